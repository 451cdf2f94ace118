#pragma once
// The wave recorder window: the sound card's input, watched on two level
// meters, goes into a wave file the user names; auto start begins the
// recording when the input gets loud. The window only shows and drives the
// recording engine (audio/recorder.h); putting the recording into the show
// is its owner's work once the window closed with "In Projekt einfügen".

#include <QByteArray>
#include <QDialog>
#include <QTimer>
#include <functional>

#include "audio/recorder.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace kadrin {

class TLed;
class TLevelMeter;

class TRecordForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTextFile = 154;
  static constexpr int kTextCaption = 155;
  static constexpr int kTextAutoStart = 156;
  static constexpr int kTextInsert = 157;
  static constexpr int kTextExit = 158;
  static constexpr int kTimerMs = 200;
  // "In Projekt einfügen" needs more than this much recorded.
  static constexpr int64_t kMinInsertMs = 100;

  // DeviceId: the input ("DeviceIDRec"); ThresholdDb and AutoStart: the
  // auto-start slider and box as the settings keep them.
  TRecordForm(const QByteArray& DeviceId, int ThresholdDb, bool AutoStart,
              QWidget* parent = nullptr);
  ~TRecordForm() override;

  // The wave save dialog of the owner ("" = cancelled).
  std::function<QString()> AskFileName;
  // Tells the user a failure; a message box when unset.
  std::function<void(const QString&)> ShowMessage;
  // An input that delivers nothing for this long counts as stopped; the
  // first buffer after starting may take longer (the sound server's start).
  int StallMs = 2000;
  int StartMs = 6000;

  // For the settings after closing.
  int ThresholdDb() const;
  bool AutoStart() const;
  // Closed with "In Projekt einfügen": the recording to put into the show.
  bool InsertChosen() const { return insert_; }
  const QString& RecordedFile() const { return recorded_; }

  TRecorder& Recorder() { return recorder_; }
  // "File" without the dialog: monitoring into Name.
  bool MonitorInto(const QString& Name);
  // Escape and the close box: as "Beenden".
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* E) override;

 private:
  void Build();
  void FileClick();
  void StartClick();
  void StopClick();
  void ExitClick();
  void InsertClick();
  void RateClicked(int32_t Rate);
  void ThresholdChanged(int Db);
  void Tick();
  // The input stopped (no data, a failed write): what was recorded stays.
  void InputLost(const QString& Message);
  // Stops the input; true when a recording file was kept (recorded_).
  bool Finish();
  void UpdateButtons();
  void UpdatePanels();
  void Tell(const QString& Text);

  TRecorder recorder_;
  QTimer timer_;
  TLevelMeter* meterL_ = nullptr;
  TLevelMeter* meterR_ = nullptr;
  TLed* recLed_ = nullptr;
  QPushButton* fileButton_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QPushButton* insertButton_ = nullptr;
  QCheckBox* autoStart_ = nullptr;
  QSlider* autoSlider_ = nullptr;
  QLabel* thresholdLabel_ = nullptr;
  QRadioButton* rate44_ = nullptr;
  QRadioButton* rate48_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QLabel* freePanel_ = nullptr;
  QLabel* timePanel_ = nullptr;
  QString recorded_;    // the kept file after the input stopped or closed
  int64_t keptMs_ = 0;  // its length
  int64_t lastDelivered_ = 0;
  int stalledMs_ = 0;
  bool open_ = false;  // a recording file is chosen and not yet closed
  bool insert_ = false;
};

}  // namespace kadrin
