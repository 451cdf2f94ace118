#pragma once
// The panel of one aux track: draws the visible slice of its aux events
// (50-pixel boxes with the relay command, the addressed relays, a dimmer mark
// and the title) into a back buffer and moves events with the mouse.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <cstdint>
#include <memory>

#include "ui/timeline/mediapanel.h"

namespace kadrin {

class TAuxCue;
class TAuxTrack;

class TAuxPanel : public TMediaPanel {
  Q_OBJECT

 public:
  explicit TAuxPanel(QWidget* parent = nullptr);
  ~TAuxPanel() override;

  // The shown track; not owned. The panel hands it its zoom, which sets how
  // long an event is in ms.
  TAuxTrack* Track() const { return track_; }
  void SetTrack(TAuxTrack* Track);

  // The drag zone of a press at X on event i: 1 = the whole body, 0 = none
  // (frozen, or X not on the event).
  int HitZone(int i, int X) const;

 protected:
  // Only event starts catch a time: an event's end is a matter of zoom.
  bool SnapsToEnds() const override { return false; }
  uint8_t BeginDrag(int Index, QPoint P, int Count, int32_t& MinDelta, int32_t& MaxDelta) override;
  bool IsPolyMode(uint8_t Mode) const override { return Mode == 2; }
  int32_t DragStep(int32_t D) override;
  int32_t TimeInfo() const override;
  bool HidesHelpLocator() const override { return true; }
  void DoRangeChanged() override;
  void TrackDestroyed() override;
  void ColorChanged() override { RepaintAll(); }
  void changeEvent(QEvent* event) override;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RenderSlice(int32_t From, int32_t To) override;
  void DrawCue(QPainter& P, const TAuxCue& C);
  void DrawTexts(QPainter& P, const TAuxCue& C, int X, int Top, int Bottom);
  // Events are as long as their fixed width at this panel's zoom.
  void SyncZoom();
  // The length of one pixel in ms, at least 1.
  int32_t PixelMs() const;

  TAuxTrack* track_ = nullptr;
  struct TFonts {
    QFont small;
    QFontMetrics smallMetrics;
    QFont sans;
    QFontMetrics sansMetrics;
  };
  const TFonts& Fonts() const;
  mutable std::unique_ptr<TFonts> fonts_;
  const QImage& Icon(bool On, qreal Dpr) const;
  mutable QImage icons_[2];
  mutable qreal iconDpr_ = 0;
};

}  // namespace kadrin
