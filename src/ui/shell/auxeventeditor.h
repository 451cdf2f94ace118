#pragma once
// The aux event editor: the relays one aux event switches and whether on or
// off, the dimmer channels it ramps with their target voltage and rate, its
// title and whether it is frozen. The dialog works on a private copy of the
// event (TAuxEdit); only OK writes it back, as one undo step.

#include <QDialog>
#include <array>

#include "show/auxcue.h"
#include "show/auxedit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace kadrin {

class TShow;

class TAuxEventEditor : public QDialog {
  Q_OBJECT

 public:
  // Track 0..3 among the aux tracks, Index the event on it. The dimmer part
  // can be changed only with CueSignalMode 2. Loaded() is false when there
  // is no such event.
  TAuxEventEditor(TShow& Show, int Track, int Index, int CueSignalMode, QWidget* parent = nullptr);
  ~TAuxEventEditor() override;

  bool Loaded() const { return loaded_; }
  // OK wrote the event; false after cancel or when the event had gone.
  bool Applied() const { return applied_; }
  // OK found the event deleted meanwhile and closed without writing.
  bool EventGone() const { return gone_; }
  const TAuxEdit& Edit() const { return edit_; }

  QToolButton* RelayButton(int Relay) const { return relays_[static_cast<size_t>(Relay)]; }
  QToolButton* DimmerButton(int Channel) const { return dimmers_[static_cast<size_t>(Channel)]; }

 public slots:
  void accept() override;

 private:
  void CreateControls();
  void ShowLevels();

  TShow& show_;
  int track_;
  TAuxEdit edit_;
  bool loaded_ = false;
  bool applied_ = false;
  bool gone_ = false;

  std::array<QToolButton*, kRelayCount> relays_{};
  std::array<QToolButton*, kDimmerCount> dimmers_{};
  QSlider* sliderRate_ = nullptr;
  QSlider* slider10V_ = nullptr;
  QLabel* lblRate_ = nullptr;
  QLabel* lbl10V_ = nullptr;
  QLabel* levelReason_ = nullptr;
  QLabel* rateReason_ = nullptr;
  QLabel* label3_ = nullptr;
  QRadioButton* rbOn_ = nullptr;
  QRadioButton* rbOff_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QCheckBox* cbFreezed_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace kadrin
