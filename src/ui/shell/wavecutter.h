#pragma once
// The wave cutter: one audio event's whole wave file, to cut regions out of
// it, to place its in and out point and to shape its volume envelope, and to
// listen to it as it will sound. It works on a TWaveCut only; whoever opened
// it hands the result to the event after OK (Abbrechen leaves the event as
// it was).
//
// The wave view: the file's waveform from the peak cache, zoomable; cut
// regions hatched grey; outside in and out dimmed; the envelope as a line
// with points. Left drag selects, drags the in or out marker or an envelope
// point; a double click adds an envelope point or removes the one under the
// pointer (not the first or the last). The arrow keys move the cursor (with
// Shift they select), Home and End go to the in and out point.

#include <QByteArray>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wavepeaks.h"

class QAction;
class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace kadrin {

class TWaveCut;
class TWavePreview;

class TWaveCutView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRulerHeight = 18;
  static constexpr int kPointSize = 7;
  static constexpr int kHitRange = 3;

  TWaveCutView(TWaveCut& Cut, TWavePeaks* Peaks, QWidget* Parent = nullptr);
  ~TWaveCutView() override;

  // The frames shown, [ViewFrom, ViewTo).
  int64_t ViewFrom() const { return viewFrom_; }
  int64_t ViewTo() const { return viewTo_; }
  // Kept within the file and at least a few frames per pixel column wide.
  void SetView(int64_t From, int64_t To);
  // Halves or doubles the view around the cursor (the selection's middle,
  // the play cursor while playing) when it is visible, else its middle.
  void ZoomIn();
  void ZoomOut();
  void ZoomAll();

  // The selection [SelFrom, SelTo); empty, it is the cursor at SelFrom.
  int64_t SelFrom() const { return selFrom_; }
  int64_t SelTo() const { return selTo_; }
  bool HasSelection() const { return selTo_ > selFrom_; }
  void SetSelection(int64_t From, int64_t To);
  // The frame being heard, -1 when nothing plays.
  void SetPlayFrame(int64_t Frame);
  int64_t PlayFrame() const { return playFrame_; }

  // Where things are drawn.
  int XOfFrame(int64_t Frame) const;
  int64_t FrameAtX(int X) const;
  int YOfVolume(int64_t Volume) const;
  int32_t VolumeAtY(int Y) const;
  // The envelope point drawn at P, -1 when none.
  int PointAt(QPoint P) const;

 signals:
  // The cutter's data changed (a step was made).
  void Changed();
  void SelectionChanged();
  void ViewChanged();

 protected:
  void paintEvent(QPaintEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;

 private:
  enum TDrag { dNone, dSelect, dIn, dOut, dPoint };
  int WaveTop() const { return kRulerHeight; }
  int WaveBottom() const { return height() - 1; }
  void DrawRuler(QPainter& P);
  void DrawWave(QPainter& P);
  void DrawEnvelope(QPainter& P);
  void DrawMarker(QPainter& P, int64_t Frame, const QColor& Color, const QString& Text);
  void CheckPeaks();
  void ZoomBy(int Num, int Den);

  TWaveCut& cut_;
  TWavePeaks* peaks_;
  int64_t viewFrom_ = 0;
  int64_t viewTo_ = 1;
  int64_t selFrom_ = 0;
  int64_t selTo_ = 0;
  int64_t playFrame_ = -1;
  TDrag drag_ = dNone;
  int64_t anchor_ = 0;  // frame under the press
  // The fixed and the moving end of the selection for the keys.
  int64_t selAnchor_ = 0;
  int64_t caret_ = 0;
  int32_t anchorVolume_ = 0;
  int64_t movedFrames_ = 0;  // what a point drag has applied so far
  int32_t movedVolume_ = 0;
  int64_t minFrames_ = 0, maxFrames_ = 0;
  int32_t minVolume_ = 0, maxVolume_ = 0;
  std::vector<TPeakColumn> columns_;
  QTimer peaksTimer_;
};

class TWaveCutterForm : public QDialog {
  Q_OBJECT

 public:
  // Cut must be loaded; Peaks may be null (no waveform then). Title names
  // the event in the caption.
  TWaveCutterForm(TWaveCut& Cut, TWavePeaks* Peaks, const QByteArray& DeviceId,
                  const QString& Title, QWidget* Parent = nullptr);
  ~TWaveCutterForm() override;

  TWaveCutView* View() const { return view_; }
  QScrollBar* ScrollBar() const { return scroll_; }
  QLabel* InfoLabel() const { return info_; }
  QLabel* NoteLabel() const { return note_; }

  // Listening: the selection, or from the cursor on.
  void TogglePlay();
  void StartPlay();
  void StopPlay();
  bool Playing() const;
  // The commands of the buttons and keys.
  void CutSelection();
  void RestoreSelection();
  void UndoStep();
  void SetInHere();
  void SetOutHere();

  void accept() override;
  void reject() override;

 private:
  QToolButton* Tool(const char* Name, const QString& Text, const QString& Tip,
                    const QKeySequence& Key = {});
  void ShowState();
  void ShowScroll();
  void ScrollMoved(int Value);
  void PlayTick();

  TWaveCut& cut_;
  std::unique_ptr<TWavePreview> preview_;
  TWaveCutView* view_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QLabel* info_ = nullptr;
  QLabel* note_ = nullptr;
  QToolButton* btnPlay_ = nullptr;
  QToolButton* btnCut_ = nullptr;
  QToolButton* btnRestore_ = nullptr;
  QToolButton* btnUndo_ = nullptr;
  QToolButton* btnIn_ = nullptr;
  QToolButton* btnOut_ = nullptr;
  QPushButton* okBtn_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  QTimer playTimer_;
  bool scrolling_ = false;
};

}  // namespace kadrin
