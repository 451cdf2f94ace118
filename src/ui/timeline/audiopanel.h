#pragma once
// The panel of one audio track: draws the visible slice of its samples (box,
// waveform from the peak cache, fades, gain curve, handles, durations, title)
// into a back buffer and lets the user move, trim and fade them with the mouse.

#include <QImage>
#include <QSet>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "platform/wavepeaks.h"
#include "ui/timeline/mediapanel.h"

namespace kadrin {

class TAudioTrack;
class TSample;

class TAudioPanel : public TMediaPanel {
  Q_OBJECT

 public:
  explicit TAudioPanel(QWidget* parent = nullptr);
  ~TAudioPanel() override;

  // The shown track; not owned.
  TAudioTrack* Track() const { return track_; }
  void SetTrack(TAudioTrack* Track);
  // Where the waveform columns come from; not owned, shared by all tracks.
  // Without one no waveform is drawn.
  void SetWavePeaks(TWavePeaks* Peaks);

  // The display switches the owner hands down from the settings.
  bool Alpin() const { return alpin_; }
  void SetAlpin(bool V);
  bool WaveForm() const { return waveForm_; }
  void SetWaveForm(bool V);
  bool DisplaySpikes() const { return displaySpikes_; }
  void SetDisplaySpikes(bool V);

  void RedrawRange(int32_t From, int32_t To) { RepaintRange(From, To); }
  void RepaintSample(int i);

  // The drag zone of a left press at P on sample i (0 = none, 1..8).
  int HitZone(int i, QPoint P) const;
  // Whether the last drawing of sample i read its file directly.
  bool DirectMode(int i) const;
  // Edit mode: the envelope point of sample i under P, -1 when none.
  int PointAt(int i, QPoint P) const;

 signals:
  // The peak data of a sample's file could not be read; its waveform is off.
  void OnWaveError(TAudioPanel* Sender, const QString& Message);

 protected:
  uint8_t BeginDrag(int Index, QPoint P, int Count, int32_t& MinDelta, int32_t& MaxDelta) override;
  bool IsPolyMode(uint8_t Mode) const override { return Mode == 9; }
  int32_t DragStep(int32_t D) override;
  int32_t TimeInfo() const override;
  void EndDrag() override;
  void DoRangeChanged() override;
  void TrackDestroyed() override;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void BeforeFullRender() override { direct_.clear(); }

 private:
  struct TXs {
    int s, i, o, e;  // pixels of start, fade-in end, fade-out start, end
  };
  TXs Pixels(const TSample& S) const;
  // Registers the file with the peak cache; false until its peaks are in.
  bool PeaksReady(const QString& File);
  void RenderSlice(int32_t From, int32_t To) override;
  void DrawSample(QPainter& P, int i);
  // Draws the waveform columns and the gain curve; false when none was drawn.
  bool DrawWave(QPainter& P, TSample& S, const TXs& X, const QColor& Wave, bool& Direct);
  void DrawCurve(QPainter& P, const TSample& S, const QRect& Box) const;
  void DrawHandles(QPainter& P, int i, const TXs& X, const QColor& Fill, const QColor& Light);
  void DrawTexts(QPainter& P, const TSample& S, const TXs& X, const QColor& Small,
                 const QColor& TitleColor, bool Direct);
  // Envelope points on screen: y of a volume and back, x of a file frame.
  int PointY(int32_t Volume) const;
  int32_t VolumeAtY(int Y) const;
  int PointX(const TSample& S, int64_t Frame) const;
  // The file position under X in ms (edit mode works on uncut samples only).
  int32_t FileMsAt(const TSample& S, int X) const;
  void EditPress(QMouseEvent* event, int Index);
  void EditMove(QPoint P, Qt::KeyboardModifiers Mods);
  void EditRelease(QMouseEvent* event);
  void UpdateEditCursor(QPoint P);
  void ReleaseAll();
  void CheckPending();

  TAudioTrack* track_ = nullptr;
  TWavePeaks* peaks_ = nullptr;
  QSet<QString> requested_;  // files registered with the peak cache
  QSet<QString> pending_;    // files whose peaks were not ready when drawn
  QSet<const TSample*> direct_;
  QTimer pendingTimer_;
  std::vector<TPeakColumn> columns_;
  bool alpin_ = false;
  bool waveForm_ = false;
  bool displaySpikes_ = true;

  // Edit mode gestures: a point drag or a rubber band, with the button that
  // started it.
  bool pointerDragging_ = false;
  bool pointDrag_ = false;
  bool pointSelectOnRelease_ = false;
  bool pointsMoved_ = false;
  Qt::MouseButton editButton_ = Qt::NoButton;
  int hitPoint_ = -1;
  int anchorPoint_ = -1;
  int32_t anchorTime_ = 0;  // the dragged point's file position in ms
  int32_t anchorVolume_ = 0;
  int32_t minTime_ = 0, maxTime_ = 0;
  int32_t minVolume_ = 0, maxVolume_ = 0;
  int32_t bandTime_ = 0;
  int bandY_ = 0;
  QRect band_;
};

}  // namespace kadrin
