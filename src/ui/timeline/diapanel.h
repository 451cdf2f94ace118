#pragma once
// The panel of one slide track: draws the visible slice of its events (fades,
// dissolves, durations, titles, thumbnails) into a back buffer and lets the
// user move and reshape events with the mouse.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <cstdint>
#include <memory>

#include "ui/timeline/mediapanel.h"

namespace kadrin {

class TCue;
class TCurveTable;
class TDiaCache;
class TDiaTrack;

class TDiaPanel : public TMediaPanel {
  Q_OBJECT

 public:
  explicit TDiaPanel(QWidget* parent = nullptr);
  ~TDiaPanel() override;

  // The shown track; not owned.
  TDiaTrack* Track() const { return track_; }
  void SetTrack(TDiaTrack* Track);

  bool Alpin() const { return alpin_; }
  void SetAlpin(bool V);
  bool ShowPicture() const { return showPicture_; }
  void SetShowPicture(bool V);
  bool DrawTitle() const { return drawTitle_; }
  void SetDrawTitle(bool V);
  // Dissolve curves are drawn only when the control signals allow them.
  bool CurvesAllowed() const { return curvesAllowed_; }
  void SetCurvesAllowed(bool V);
  void SetCurves(const TCurveTable* Curves);
  void SetDiaCache(TDiaCache* Cache);

  void RepaintCue(int i);

  // The drag zone of a press at P on event i (0 = none, 1..8) before coupling.
  int HitZone(int i, QPoint P) const;

 protected:
  bool PressGoesToElements(const QMouseEvent* E) const override;
  uint8_t BeginDrag(int Index, QPoint P, int Count, int32_t& MinDelta, int32_t& MaxDelta) override;
  bool IsPolyMode(uint8_t Mode) const override { return Mode == 9; }
  int32_t DragStep(int32_t D) override;
  int32_t TimeInfo() const override;
  void EndDrag() override;
  void TrackDestroyed() override;

  void paintEvent(QPaintEvent* event) override;
  void RenderSlice(int32_t From, int32_t To) override;

 private:
  void DrawCue(QPainter& P, const class TFastFill& F, int i);
  void DrawFades(QPainter& P, int i, int s, int ii, int o, int r);
  void DrawLevels(QPainter& P, int X1, int X2, int L1, int L2, int Curve, bool Rise) const;
  void DrawTexts(QPainter& P, const TCue& C, int s, int ii, int o, int r);

  struct TFonts {
    QFont small;
    QFontMetrics smallMetrics;
    QFont sans;
    QFontMetrics sansMetrics;
    int shortest;  // width of the shortest duration text
  };
  const TFonts& Fonts() const;

  TDiaTrack* track_ = nullptr;
  const TCurveTable* curves_ = nullptr;
  TDiaCache* diaCache_ = nullptr;
  bool alpin_ = false;
  bool showPicture_ = true;
  bool drawTitle_ = false;
  bool curvesAllowed_ = false;
  mutable std::unique_ptr<TFonts> fonts_;
};

}  // namespace kadrin
