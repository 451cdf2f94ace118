/*
 * Builds the recorder window, hands the user's choices to TRecorder and polls it every kTimerMs.
 * Choosing a file goes through MonitorInto, which opens it with recorder_.Monitor. Start and Stop
 * drive the take. Tick feeds the meters, watches for an input that stopped delivering, and
 * refreshes panels and buttons. Finish closes the file and keeps a surviving recording in
 * recorded_ and keptMs_. Every way out (Beenden, Escape, close box, In Projekt einfügen) runs
 * Finish before done, and Tell routes every failure to ShowMessage or a message box.
 */
#include "ui/playback/recordform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <algorithm>

#include "strings/gettext.h"
#include "ui/widgets/led.h"
#include "ui/widgets/levelmeter.h"

namespace kadrin {

namespace {

// Names, tooltip and accessible name of a control in one go.
template <typename W>
W* RecorderControl(W* Widget, const char* Name, const QString& Tip, const QString& Accessible) {
  // Returns the same widget, so creating and setting up a control fit into one expression.
  Widget->setObjectName(QString::fromLatin1(Name));
  Widget->setToolTip(Tip);
  Widget->setAccessibleName(Accessible);
  return Widget;
}

QLabel* RecorderPanel(QWidget* Parent, const char* Name, const QString& Tip,
                      const QString& Accessible) {
  // A sunken read-only panel at least 120 pixels wide; callers may widen it, as the file label
  // does to 260.
  auto* l = RecorderControl(new QLabel(Parent), Name, Tip, Accessible);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setMinimumWidth(120);
  return l;
}

}  // namespace

TRecordForm::TRecordForm(const QByteArray& DeviceId, int ThresholdDb, bool AutoStart,
                         QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("RecordForm"));
  setWindowTitle(QStringLiteral(" KADRIN ") + GetText(kTextCaption));
  setAccessibleName(GetText(kTextCaption));
  recorder_.SetDeviceId(DeviceId);
  Build();
  // Out-of-range settings land on the nearest end of the engine's threshold range, the same range
  // the slider gets in Build.
  autoSlider_->setValue(
      std::clamp(ThresholdDb, TRecorder::kMinThresholdDb, TRecorder::kMaxThresholdDb));
  // Called directly because setValue emits valueChanged only when the value differs from the
  // slider's current one; without this the recorder and label could miss the initial threshold.
  ThresholdChanged(autoSlider_->value());
  // setChecked emits toggled only on a change, so the next line covers a box that stays unchecked.
  autoStart_->setChecked(AutoStart);
  recorder_.SetAutoStart(AutoStart);
  // Build checks 44.1 kHz, so only the 48 kHz choice depends on what the device reports.
  rate48_->setEnabled(TRecorder::SupportsRate(DeviceId, 48000));

  recorder_.OnStateChange = [this] { UpdateButtons(); };
  // Told from inside the input's delivery: the input is stopped afterwards.
  recorder_.OnError = [this](const QString& Text) {
    // Deferred to the event loop with this as context, so Finish runs outside the input's delivery
    // and the call is dropped if the dialog is gone.
    QTimer::singleShot(0, this, [this, Text] { InputLost(Text); });
  };
  timer_.setInterval(kTimerMs);
  connect(&timer_, &QTimer::timeout, this, &TRecordForm::Tick);
  // Runs for the dialog's life; closeEvent and the destructor stop it.
  timer_.start();
  UpdatePanels();
  UpdateButtons();
}

TRecordForm::~TRecordForm() {
  // Stopped first so no Tick runs while Finish closes the recording.
  timer_.stop();
  Finish();
}

void TRecordForm::Build() {
  auto* top = new QVBoxLayout(this);

  auto* fileRow = new QHBoxLayout;
  fileButton_ = RecorderControl(new QPushButton(GetText(kTextFile), this), "BtnFile",
                                QStringLiteral("Die Wave-Datei für die Aufnahme wählen und die "
                                               "Aussteuerung beginnen"),
                                QStringLiteral("Datei wählen"));
  fileLabel_ =
      RecorderPanel(this, "LblFileName", QStringLiteral("Die Datei, in die aufgenommen wird"),
                    QStringLiteral("Aufnahmedatei"));
  fileLabel_->setMinimumWidth(260);
  fileRow->addWidget(fileButton_);
  fileRow->addWidget(fileLabel_, 1);
  top->addLayout(fileRow);

  auto* meters = new QGridLayout;
  // One entry per meter with a pointer to the member it fills, so both meters come from one loop
  // on rows 0 and 1.
  const struct {
    const char* name;
    const char* side;
    TLevelMeter** meter;
  } sides[] = {{"MMMeterL", "links", &meterL_}, {"MMMeterR", "rechts", &meterR_}};
  int row = 0;
  for (const auto& s : sides) {
    const QString side = QString::fromLatin1(s.side);
    *s.meter =
        RecorderControl(new TLevelMeter(this), s.name, QStringLiteral("Eingangspegel %1").arg(side),
                        QStringLiteral("Pegel %1").arg(side));
    (*s.meter)->setMinimumSize(240, 12);
    (*s.meter)->SetSensitivity(-60);
    // The row label is L or R depending on the side's name.
    meters->addWidget(
        new QLabel(side == QLatin1String("links") ? QStringLiteral("L") : QStringLiteral("R"),
                   this),
        row, 0);
    meters->addWidget(*s.meter, row++, 1);
  }
  top->addLayout(meters);

  auto* transport = new QHBoxLayout;
  recLed_ = RecorderControl(new TLed(this), "RecLed",
                            QStringLiteral("Leuchtet rot, solange aufgenommen wird"),
                            QStringLiteral("Aufnahmeanzeige"));
  recLed_->SetColor(QColor(255, 0, 0));
  recLed_->setFixedSize(16, 16);
  startButton_ =
      RecorderControl(new QPushButton(QStringLiteral("Start"), this), "BtnStart",
                      QStringLiteral("Die Aufnahme beginnen"), QStringLiteral("Aufnahme starten"));
  stopButton_ =
      RecorderControl(new QPushButton(QStringLiteral("Stop"), this), "BtnStop",
                      QStringLiteral("Die Aufnahme anhalten"), QStringLiteral("Aufnahme anhalten"));
  transport->addWidget(recLed_);
  transport->addWidget(new QLabel(QStringLiteral("Rec"), this));
  transport->addWidget(startButton_);
  transport->addWidget(stopButton_);
  transport->addStretch(1);
  top->addLayout(transport);

  auto* autoRow = new QHBoxLayout;
  autoStart_ = RecorderControl(new QCheckBox(GetText(kTextAutoStart), this), "CBAutoStart",
                               QStringLiteral("Die Aufnahme beginnt von selbst, sobald der Pegel "
                                              "die Schwelle übersteigt"),
                               QStringLiteral("Auto Start"));
  autoSlider_ = RecorderControl(new QSlider(Qt::Horizontal, this), "AutoSlider",
                                QStringLiteral("Die Schwelle für den Auto Start in dB"),
                                QStringLiteral("Auto-Start-Schwelle"));
  autoSlider_->setRange(TRecorder::kMinThresholdDb, TRecorder::kMaxThresholdDb);
  thresholdLabel_ = RecorderControl(new QLabel(this), "LblThreshold",
                                    QStringLiteral("Die Schwelle für den Auto Start"),
                                    QStringLiteral("Schwelle"));
  thresholdLabel_->setMinimumWidth(60);
  autoRow->addWidget(autoStart_);
  autoRow->addWidget(autoSlider_, 1);
  autoRow->addWidget(thresholdLabel_);
  top->addLayout(autoRow);

  auto* rates =
      RecorderControl(new QGroupBox(QStringLiteral("Abtastrate"), this), "SampleRateGroup",
                      QStringLiteral("Die Abtastrate der Aufnahme"), QStringLiteral("Abtastrate"));
  auto* rateRow = new QHBoxLayout(rates);
  rate44_ = RecorderControl(new QRadioButton(QStringLiteral("44.1 kHz"), rates), "Rate44",
                            QStringLiteral("Mit 44100 Hz aufnehmen"), QStringLiteral("44,1 kHz"));
  rate48_ = RecorderControl(new QRadioButton(QStringLiteral("48 kHz"), rates), "Rate48",
                            QStringLiteral("Mit 48000 Hz aufnehmen (wenn die Soundkarte es kann)"),
                            QStringLiteral("48 kHz"));
  rate44_->setChecked(true);
  rateRow->addWidget(rate44_);
  rateRow->addWidget(rate48_);
  auto* group = new QButtonGroup(rates);
  group->addButton(rate44_);
  group->addButton(rate48_);
  top->addWidget(rates);

  auto* panels = new QHBoxLayout;
  freePanel_ = RecorderPanel(this, "PanelFree",
                             QStringLiteral("Freier Platz auf dem Laufwerk der Aufnahmedatei"),
                             QStringLiteral("Freier Platz"));
  timePanel_ = RecorderPanel(this, "PanelTime", QStringLiteral("Die Länge der Aufnahme"),
                             QStringLiteral("Aufnahmezeit"));
  panels->addWidget(freePanel_);
  panels->addWidget(timePanel_);
  top->addLayout(panels);

  auto* buttons = new QHBoxLayout;
  insertButton_ = RecorderControl(new QPushButton(GetText(kTextInsert), this), "BtnInsert",
                                  QStringLiteral("Die Aufnahme am Locator in das Projekt einfügen "
                                                 "und das Fenster schließen"),
                                  QStringLiteral("In Projekt einfügen"));
  exitButton_ =
      RecorderControl(new QPushButton(GetText(kTextExit), this), "BtnExit",
                      QStringLiteral("Den Recorder schließen"), QStringLiteral("Beenden"));
  buttons->addWidget(insertButton_);
  buttons->addStretch(1);
  buttons->addWidget(exitButton_);
  top->addLayout(buttons);

  // No button becomes the default, so Enter in the dialog presses none of them.
  for (QPushButton* b : {fileButton_, startButton_, stopButton_, insertButton_, exitButton_})
    b->setAutoDefault(false);
  connect(fileButton_, &QPushButton::clicked, this, &TRecordForm::FileClick);
  connect(startButton_, &QPushButton::clicked, this, &TRecordForm::StartClick);
  connect(stopButton_, &QPushButton::clicked, this, &TRecordForm::StopClick);
  connect(exitButton_, &QPushButton::clicked, this, &TRecordForm::ExitClick);
  connect(insertButton_, &QPushButton::clicked, this, &TRecordForm::InsertClick);
  connect(autoSlider_, &QSlider::valueChanged, this, &TRecordForm::ThresholdChanged);
  connect(autoStart_, &QCheckBox::toggled, this, [this](bool On) {
    recorder_.SetAutoStart(On);  // checking it arms it again
    UpdateButtons();
  });
  // clicked, not toggled: the setChecked that undoes a refused rate in RateClicked does not come
  // back here.
  connect(rate44_, &QRadioButton::clicked, this, [this] { RateClicked(44100); });
  connect(rate48_, &QRadioButton::clicked, this, [this] { RateClicked(48000); });
}

int TRecordForm::ThresholdDb() const {
  return autoSlider_->value();
}

bool TRecordForm::AutoStart() const {
  return autoStart_->isChecked();
}

void TRecordForm::ThresholdChanged(int Db) {
  recorder_.SetThresholdDb(Db);
  // Shows the negated dB value padded to two digits, e.g. Db = -6 gives "- 06 dB".
  thresholdLabel_->setText(QString::asprintf("- %2.2d dB", -Db));
}

void TRecordForm::Tell(const QString& Text) {
  if (ShowMessage)
    ShowMessage(Text);
  else
    QMessageBox::critical(this, QStringLiteral("KADRIN"), Text);
}

bool TRecordForm::MonitorInto(const QString& Name) {
  // Closes a previous file first; clearing recorded_ afterwards means an earlier take is no longer
  // offered for insertion.
  Finish();
  recorded_.clear();
  keptMs_ = 0;
  QString error;
  const bool ok = recorder_.Monitor(Name, error);
  open_ = ok;
  // The label shows the name upper-cased, or nothing when opening failed.
  fileLabel_->setText(ok ? Name.toUpper() : QString());
  // Stall counters restart, so the new input gets the longer StartMs wait until frames arrive.
  lastDelivered_ = 0;
  stalledMs_ = 0;
  UpdatePanels();
  UpdateButtons();
  if (!ok) Tell(error);
  return ok;
}

void TRecordForm::FileClick() {
  // Without the owner's dialog the File button does nothing; an empty name counts as cancelled.
  if (!AskFileName) return;
  QString name = AskFileName();
  if (name.isEmpty()) return;
  // A name without a suffix gets ".wav": "take" becomes "take.wav", while "take.aif" stays as it
  // is.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".wav");
  MonitorInto(name);
}

void TRecordForm::StartClick() {
  recorder_.Start();
  UpdateButtons();
}

void TRecordForm::StopClick() {
  recorder_.Stop();
  UpdateButtons();
}

void TRecordForm::RateClicked(int32_t Rate) {
  // While monitoring the engine restarts the input into the same file.
  if (!recorder_.SetSampleRate(Rate)) {
    (recorder_.SampleRate() == 48000 ? rate48_ : rate44_)->setChecked(true);
    return;
  }
  // The input restarts, so the stall watch starts afresh.
  lastDelivered_ = 0;
  stalledMs_ = 0;
  UpdateButtons();
}

void TRecordForm::ExitClick() {
  Finish();
  done(QDialog::Rejected);
}

void TRecordForm::InsertClick() {
  Finish();
  // Needs a kept file longer than kMinInsertMs: exactly 100 ms is rejected.
  insert_ = !recorded_.isEmpty() && keptMs_ > kMinInsertMs;
  done(insert_ ? QDialog::Accepted : QDialog::Rejected);
}

void TRecordForm::reject() {
  // Escape and the window's close box: as "Beenden".
  Finish();
  QDialog::reject();
}

void TRecordForm::closeEvent(QCloseEvent* E) {
  // Stops polling once the window closes.
  timer_.stop();
  QDialog::closeEvent(E);
}

bool TRecordForm::Finish() {
  // Nothing open: a second call changes nothing and only reports whether an earlier kept file
  // exists.
  if (!open_) return !recorded_.isEmpty();
  open_ = false;
  // Read before Close so keptMs_ belongs to the take being closed.
  const int64_t ms = recorder_.RecordedMs();
  QString error;
  // An empty recording leaves no file behind.
  recorder_.Close(error);
  const QString kept = recorder_.KeptName();
  // Only a file that still exists replaces recorded_; otherwise the previous values stay.
  if (!kept.isEmpty() && QFileInfo::exists(kept)) {
    recorded_ = kept;
    keptMs_ = ms;
  }
  // A close error is told, but a kept file is still recorded above.
  if (!error.isEmpty()) Tell(error);
  UpdatePanels();
  UpdateButtons();
  return !recorded_.isEmpty();
}

void TRecordForm::InputLost(const QString& Message) {
  Finish();
  // No file is open any more, so the name goes.
  fileLabel_->clear();
  Tell(Message);
}

void TRecordForm::Tick() {
  int32_t l = 0, r = 0;
  // The meters are fed on every tick, monitoring or not.
  recorder_.TakePeaks(l, r);
  meterL_->SetValue(l);
  meterR_->SetValue(r);
  if (recorder_.Monitoring()) {
    const int64_t delivered = recorder_.DeliveredFrames();
    if (delivered != lastDelivered_) {
      lastDelivered_ = delivered;
      stalledMs_ = 0;
    } else if ((stalledMs_ += kTimerMs) >= (delivered == 0 ? StartMs : StallMs)) {
      stalledMs_ = 0;
      InputLost(QString::fromUtf8(TRecorder::kNoDataMessage));
      return;
    }
  }
  UpdatePanels();
  UpdateButtons();
}

void TRecordForm::UpdatePanels() {
  if (!recorder_.Monitoring()) {
    freePanel_->clear();
    // After closing, the time panel keeps the last length while a kept file exists.
    if (recorded_.isEmpty()) timePanel_->clear();
    return;
  }
  // The drive of the file is its mount point here.
  const QStorageInfo storage(QFileInfo(recorder_.FileName()).absolutePath());
  const int64_t free = recorder_.FreeBytes();
  freePanel_->setText(QStringLiteral("%1:  %2 MB")
                          .arg(storage.isValid() ? storage.rootPath() : QStringLiteral("?"))
                          .arg(free < 0 ? 0 : free / 1048576));
  const int64_t seconds = recorder_.RecordedMs() / 1000;
  // Minutes and seconds: 125000 ms gives 125 s and " 2:05".
  timePanel_->setText(QString::asprintf("%2d:%2.2d", static_cast<int>(seconds / 60),
                                        static_cast<int>(seconds % 60)));
}

void TRecordForm::UpdateButtons() {
  const bool monitoring = recorder_.Monitoring();
  const bool recording = recorder_.Recording();
  startButton_->setEnabled(monitoring && !recording);
  stopButton_->setEnabled(recording);
  exitButton_->setEnabled(!recording);
  fileButton_->setEnabled(!recording);
  recLed_->SetOn(recording);
  // A rate change would end the take: not while it runs.
  rate44_->parentWidget()->setEnabled(!recording);
  // Allowed while monitoring and idle with more than 100 ms recorded (InsertClick's Finish then
  // keeps that file), or after closing with a kept file longer than that.
  insertButton_->setEnabled((monitoring && !recording && recorder_.RecordedMs() > kMinInsertMs) ||
                            (!monitoring && !recorded_.isEmpty() && keptMs_ > kMinInsertMs));
}

}  // namespace kadrin
