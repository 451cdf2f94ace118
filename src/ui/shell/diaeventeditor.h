#pragma once
// The slide event editor: one slide event of one slide track edited
// numerically, with the title, fixing and picture of its slide. The dialog
// works on a private copy of the event (TCueEdit); only OK writes it back,
// together with its coupled neighbours, as one undo step. The pictures act on
// the slide at once, as they do everywhere else.

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "settings/settings.h"
#include "show/cueedit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QFrame;

namespace kadrin {

class TShow;
class TDia;
class TDiaCache;

class TDiaEventEditor : public QDialog {
  Q_OBJECT

 public:
  // Track 0..15, Index the event on it. Cache draws the picture (none: an
  // empty area). Loaded() is false when there is no such event.
  TDiaEventEditor(TShow& Show, int Track, int Index, const TSettings& Settings, TDiaCache* Cache,
                  QWidget* parent = nullptr);
  ~TDiaEventEditor() override;

  bool Loaded() const { return loaded_; }
  // OK wrote the event; false after cancel or when the event had gone.
  bool Applied() const { return applied_; }
  // OK found the event deleted meanwhile and closed without writing.
  bool EventGone() const { return gone_; }
  const TCueEdit& Edit() const { return edit_; }

  // The questions the picture buttons ask; the main window answers them
  // (and tests through it). Without them the buttons do nothing.
  std::function<QString(const QString& Title, const QString& Filter)> AskPictureFile;
  std::function<bool(const QString& Text)> Confirm;
  // The program's dissolve curve editor; without it the button is off.
  void SetCurveEditor(std::function<void()> Open);

  // The time fields and how they read and show their values.
  enum TTimeField : uint8_t { tfStart, tfFadeIn, tfHold, tfFadeOut };
  static constexpr int kTimeFields = 4;
  QLineEdit* TimeEdit(TTimeField F) const { return times_[F]; }
  // Why the field's last value was not taken as typed; empty when it was.
  QString Reason(TTimeField F) const;
  // Milliseconds from the field's text; Ok false when no digit was typed.
  int32_t ReadTime(TTimeField F, bool* Ok = nullptr) const;
  QString TimeText(TTimeField F, int32_t Ms) const;
  // The pulse labels: " .05" for index 0, " 0.k" for 1..9.
  static QString PulseLabel(int Index);

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateControls();
  QLineEdit* MakeTimeEdit(TTimeField F, const char* Name, int Text, const char* Default,
                          const QString& Tip);
  void Refresh(QLineEdit* Except = nullptr);
  void ShowTime(TTimeField F);
  void TimeEdited(TTimeField F);
  void TimeLeft(TTimeField F);
  void UpdateOk();
  bool PulseKey(QLineEdit* Field, QKeyEvent* Key);
  void PulseMenu(QLineEdit* Field, const QPoint& Pos);
  void SetPulseIndex(QLineEdit* Field, int Index);
  void DrawPicture();
  void NewPicture();
  void DeletePicture();
  TDia* Slide() const;

  TShow& show_;
  int track_;
  TSettings settings_;
  TDiaCache* cache_;
  TCueEdit edit_;
  std::function<void()> curveEditor_;
  bool loaded_ = false;
  bool applied_ = false;
  bool gone_ = false;
  bool refreshing_ = false;

  QLineEdit* editTitle_ = nullptr;
  QLabel* titleReason_ = nullptr;
  QCheckBox* cbFixed_ = nullptr;
  QLabel* lblAdr_ = nullptr;
  QLabel* lblPos_ = nullptr;
  QFrame* pictPanel_ = nullptr;
  QLabel* image_ = nullptr;
  QLabel* pictureReason_ = nullptr;
  QPushButton* btnMapNeu_ = nullptr;
  QPushButton* btnMapDel_ = nullptr;
  std::array<QLineEdit*, kTimeFields> times_{};
  std::array<QLabel*, kTimeFields> reasons_{};
  std::array<bool, kTimeFields> refused_{};
  QCheckBox* cbActive_ = nullptr;
  QCheckBox* cbFreezed_ = nullptr;
  QCheckBox* cbConnect_ = nullptr;
  QCheckBox* cbUpSnap_ = nullptr;
  QCheckBox* cbDownSnap_ = nullptr;
  QCheckBox* cbWaitUp_ = nullptr;
  QCheckBox* cbWaitDown_ = nullptr;
  QCheckBox* cbPulse_ = nullptr;
  QLineEdit* pulsOn_ = nullptr;
  QLineEdit* pulsOff_ = nullptr;
  QLabel* pulseReason_ = nullptr;
  QComboBox* curveIn_ = nullptr;
  QComboBox* curveOut_ = nullptr;
  QSlider* maxHell_ = nullptr;
  QSlider* startHell_ = nullptr;
  QSlider* endHell_ = nullptr;
  QPushButton* btnKurve_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnEsc_ = nullptr;
};

}  // namespace kadrin
