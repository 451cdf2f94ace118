#pragma once
// The column of 28 track buttons: a pressed button shows its track, and the
// order of the buttons is the order of the tracks on screen. Dragging a
// button onto another reorders them.

#include <array>
#include <vector>

#include "ui/widgets/bevelpanel.h"
#include "ui/widgets/speedbutton.h"

class QMimeData;

namespace kadrin {

class TButtonPanel;

constexpr int kTrackButtons = 28;
// The drag payload of a track button: its track index as text.
inline constexpr char kTrackButtonMime[] = "application/x-kadrin-track-button";

class TPanelButton : public TSpeedButton {
  Q_OBJECT

 public:
  enum TKind : uint8_t { bkAudio, bkDia, bkAux };

  TPanelButton(TButtonPanel* Panel, int Track);

  int Track() const { return track_; }
  TKind Kind() const { return kind_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The track button a drag carries, when it is another button of this column.
  TPanelButton* DraggedButton(const QMimeData* Data) const;

  TButtonPanel* panel_;
  int track_;
  TKind kind_;
};

class TButtonPanel : public TBevelPanel {
  Q_OBJECT

 public:
  explicit TButtonPanel(QWidget* parent = nullptr);

  // The button in display position i (0..27); nullptr outside.
  TPanelButton* Buttons(int i) const;
  // The N-th pressed button in display order (from 0); nullptr when fewer.
  TPanelButton* PressedButton(int N) const;
  TPanelButton* LastPressedButton() const;
  TPanelButton* ButtonByTag(int Tag) const;
  // Display position of the button of that track; 0 when there is none.
  int OrderIndexOf(const TPanelButton* Button) const;
  int AudioCount() const { return CountDown(TPanelButton::bkAudio); }
  int DiaCount() const { return CountDown(TPanelButton::bkDia); }
  int AuxCount() const { return CountDown(TPanelButton::bkAux); }

  // Display order and pressed states at once; Tags holds every track once.
  // Returns false (and changes nothing) when it does not.
  bool SetOrder(const std::array<int, kTrackButtons>& Tags,
                const std::array<bool, kTrackButtons>& Downs);
  // Moves Dragged to the place of Target as a drop does; false when refused.
  bool DropButton(TPanelButton* Dragged, TPanelButton* Target);

  QColor AudioColor() const { return audioColor_; }
  void SetAudioColor(const QColor& C);
  QColor DiaColor() const { return diaColor_; }
  void SetDiaColor(const QColor& C);
  QColor AuxColor() const { return auxColor_; }
  void SetAuxColor(const QColor& C);

  void LayoutButtons();

 signals:
  void OnButtonsChanged(TButtonPanel* Sender, TPanelButton* Button);
  void OnOrderChanged(TButtonPanel* Sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TPanelButton;
  int CountDown(TPanelButton::TKind K) const;
  void Recolor();
  void MoveTo(TPanelButton* B, int Position);

  std::vector<TPanelButton*> order_;  // display order; children, owned by Qt
  QColor audioColor_ = ColorFromRgb(16711680);
  QColor diaColor_ = ColorFromRgb(255);
  QColor auxColor_ = ColorFromRgb(32768);
  bool pressed_ = false;  // the left button went down on a button
};

}  // namespace kadrin
