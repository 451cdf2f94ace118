/*
 * Runs the card export dialog. The constructor builds the three fields, a progress bar, a status
 * line and the Start, Cancel and Close buttons, and wires them to the private handlers. StartClick
 * stores the fields and builds a TCardExport from them and from the signal that SetSignal set. It
 * runs the export on its own QThread while a local event loop keeps the dialog answering and a
 * poll timer copies progress from the shared atomics into the bar. Report turns the result into a
 * status line and a message, and decides whether the dialog closes. While running_ is set, reject
 * and closeEvent only ask the export to stop.
 */
#include "ui/playback/karodlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include "playback/mixdown.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

constexpr int kKaroStartText = 17;
constexpr int kKaroCancelText = 19;
constexpr int kKaroWaveFilterText = 83;
constexpr int kKaroWaveTitleText = 89;
constexpr int kKaroCloseText = 319;
constexpr int kKaroWaveLabelText = 419;
constexpr int kKaroProgramLabelText = 420;
constexpr int kKaroDriveLabelText = 421;
constexpr int kKaroTitleText = 422;
constexpr int kKaroPollMs = 50;

// An empty looked-up text falls back to the built-in Default, so a missing translation still gives
// a label.
QString KaroText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Sets the object name, so the widget can be found by name, and uses one text for both the tooltip
// and the accessible name; it returns the widget so the call can wrap the new expression.
template <typename W>
W* KaroDescribed(W* Widget, const char* Name, const char* Tip) {
  Widget->setObjectName(QLatin1String(Name));
  Widget->setToolTip(QString::fromUtf8(Tip));
  Widget->setAccessibleName(QString::fromUtf8(Tip));
  return Widget;
}

// "Beschreibung|*.ext|…" as the file dialogs here write it.
QString KaroFilter(const QString& Pairs) {
  // Pairs are read two at a time: "Wav-Dateien|*.wav" gives "Wav-Dateien (*.wav)", and "A|*.a;*.b"
  // gives "A (*.a *.b)". An unpaired last part is dropped, and input with no pair comes back
  // unchanged.
  const QStringList parts = Pairs.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
  return filters.isEmpty() ? Pairs : filters.join(QStringLiteral(";;"));
}

}  // namespace

// What the mixing thread and the dialog share.
struct TKaroDlg::TShared {
  // The last mixdown time in ms that the progress callback reported; the worker writes it and the
  // poll timer reads it.
  std::atomic<int32_t> Reached{0};
  // Set by the first reject during a run; the progress callback reads it to repeat the cancel.
  std::atomic<bool> Cancel{false};
};

TKaroDlg::TKaroDlg(TShow& Show, const TMP3ToolValues& Values, QWidget* Parent)
    : QDialog(Parent), show_(Show), shared_(std::make_shared<TShared>()) {
  setObjectName(QStringLiteral("KaroDlg"));
  setWindowTitle(
      KaroText(kKaroTitleText, "Daten für KARO / VANO auf Compact Flash Karte schreiben"));
  // The show must not change while it is mixed.
  setWindowModality(Qt::ApplicationModal);

  // The fields start from the stored values; Values reads them back from the widgets, not from
  // these.
  waveEdit_ = KaroDescribed(new QLineEdit(Values.TempWavName, this), "EditTempWav",
                            "Temporäre Wave-Datei, in die die Show abgemischt wird");
  waveBtn_ = KaroDescribed(new QPushButton(QStringLiteral("..."), this), "BtnTempWav",
                           "Temporäre Wave-Datei wählen");
  programEdit_ = KaroDescribed(new QLineEdit(Values.MP3ToolFileName, this), "EditMP3Tool",
                               "Umwandlungsprogramm, das den Ton auf die Karte bringt");
  programBtn_ = KaroDescribed(new QPushButton(QStringLiteral("..."), this), "BtnMP3Tool",
                              "Umwandlungsprogramm wählen");
  for (QPushButton* b : {waveBtn_, programBtn_}) b->setFixedWidth(32);
  driveBox_ = KaroDescribed(new QComboBox(this), "DriveBox",
                            "Laufwerk (Ordner) der Speicherkarte, auf die geschrieben wird");
  driveBox_->setEditable(true);
  driveBox_->setInsertPolicy(QComboBox::NoInsert);
  // Mounted volumes that are valid, ready and writable are offered as card folders.
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady() && !volume.isReadOnly())
      driveBox_->addItem(volume.rootPath());
  // A stored folder that is not among the volumes is added, so that setCurrentText selects an
  // entry instead of only editing text.
  if (!Values.MP3OutPath.isEmpty() && driveBox_->findText(Values.MP3OutPath) < 0)
    driveBox_->addItem(Values.MP3OutPath);
  driveBox_->setCurrentText(Values.MP3OutPath);
  progress_ = KaroDescribed(new QProgressBar(this), "Progress", "Fortschritt der Abmischung");
  // A placeholder range; StartClick sets the real one (0 to the show end), and the bar stays
  // disabled until a run.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setEnabled(false);
  status_ = KaroDescribed(new QLabel(this), "LblStatus", "Zustand des Schreibens");
  status_->setWordWrap(true);
  startBtn_ = KaroDescribed(new QPushButton(KaroText(kKaroStartText, "Start"), this), "BtnStart",
                            "Ereignisliste und Ton auf die Karte schreiben");
  cancelBtn_ =
      KaroDescribed(new QPushButton(KaroText(kKaroCancelText, "Abbrechen"), this), "BtnCancel",
                    "Schreiben abbrechen bzw. den Dialog schließen, ohne die Felder zu "
                    "speichern");
  closeBtn_ = KaroDescribed(new QPushButton(KaroText(kKaroCloseText, "Schließen"), this),
                            "BtnClose", "Felder speichern und den Dialog schließen");

  auto* grid = new QGridLayout(this);
  // Each label is the buddy of its field, so the label's shortcut moves focus to the field.
  auto addRow = [&](int Row, int Text, const char* Default, QWidget* Field, QWidget* Button) {
    auto* label = new QLabel(KaroText(Text, Default), this);
    label->setBuddy(Field);
    grid->addWidget(label, Row, 0);
    grid->addWidget(Field, Row, 1);
    if (Button) grid->addWidget(Button, Row, 2);
  };
  addRow(0, kKaroWaveLabelText, "TempWavFile", waveEdit_, waveBtn_);
  addRow(1, kKaroProgramLabelText, "MP3ToolFile", programEdit_, programBtn_);
  addRow(2, kKaroDriveLabelText, "OutputPath", driveBox_, nullptr);
  grid->addWidget(progress_, 3, 0, 1, 3);
  grid->addWidget(status_, 4, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(startBtn_);
  buttons->addWidget(cancelBtn_);
  buttons->addWidget(closeBtn_);
  grid->addLayout(buttons, 5, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  resize(520, 200);

  connect(startBtn_, &QPushButton::clicked, this, [this] { StartClick(); });
  // Cancel goes through the reject override, so during a run it asks the export to stop instead of
  // closing.
  connect(cancelBtn_, &QPushButton::clicked, this, &TKaroDlg::reject);
  connect(closeBtn_, &QPushButton::clicked, this, [this] { CloseClick(); });
  connect(waveBtn_, &QPushButton::clicked, this, [this] { ChooseWaveFile(); });
  connect(programBtn_, &QPushButton::clicked, this, [this] { ChooseProgram(); });
}

TKaroDlg::~TKaroDlg() = default;

void TKaroDlg::SetSignal(TMixdownSignal Signal, bool Timecode) {
  signal_ = Signal;
  timecode_ = Timecode;
}

TMP3ToolValues TKaroDlg::Values() const {
  TMP3ToolValues v;
  v.TempWavName = waveEdit_->text();
  v.MP3ToolFileName = programEdit_->text();
  v.MP3OutPath = driveBox_->currentText();
  return v;
}

void TKaroDlg::Store() {
  if (OnStore) OnStore(Values());
}

void TKaroDlg::ChooseWaveFile() {
  const QString title = KaroText(kKaroWaveTitleText, "Temporäre Wave-Datei");
  const QString filter = KaroFilter(KaroText(kKaroWaveFilterText, "Wav-Dateien|*.wav"));
  // A set AskWaveFile hook replaces the platform's save dialog.
  QString name = AskWaveFile ? AskWaveFile(title, filter, waveEdit_->text())
                             : QFileDialog::getSaveFileName(this, title, waveEdit_->text(), filter);
  if (name.isEmpty()) return;
  // A name without a suffix gets one: "show" becomes "show.wav"; a name with any suffix is kept as
  // typed.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".wav");
  waveEdit_->setText(name);
}

void TKaroDlg::ChooseProgram() {
  const QString title = KaroText(kKaroProgramLabelText, "MP3ToolFile");
  const QString filter = QStringLiteral("Programme (*)");
  const QString name =
      AskProgram ? AskProgram(title, filter, programEdit_->text())
                 : QFileDialog::getOpenFileName(this, title, programEdit_->text(), filter);
  if (!name.isEmpty()) programEdit_->setText(name);
}

// Cancel is enabled in both states: it stops a run, and otherwise it closes. reject may disable it
// during a run; the call that ends the run enables it again.
void TKaroDlg::SetRunning(bool On) {
  running_ = On;
  for (QWidget* w : std::initializer_list<QWidget*>{waveEdit_, waveBtn_, programEdit_, programBtn_,
                                                    driveBox_, startBtn_, closeBtn_})
    w->setEnabled(!On);
  cancelBtn_->setEnabled(true);
  progress_->setEnabled(On);
}

void TKaroDlg::StartClick() {
  // Start is disabled while running, but the local event loop below still delivers events, so this
  // guard blocks re-entry.
  if (running_) return;
  Store();
  const TMP3ToolValues v = Values();
  // Each Start makes a fresh exporter; the previous one and its callback go away here.
  exporter_ = std::make_unique<TCardExport>(show_);
  exporter_->TempWaveFile = v.TempWavName;
  exporter_->Program = v.MP3ToolFileName;
  exporter_->CardDrive = v.MP3OutPath;
  exporter_->Signal = signal_;
  exporter_->Timecode = timecode_;
  // The shared state is reset so a cancel from an earlier run does not stop this one.
  shared_->Reached = 0;
  shared_->Cancel = false;
  // On the mixing thread. The export forgets a cancel that comes before its
  // mixdown has started; this repeats it.
  exporter_->OnProgress = [s = shared_, e = exporter_.get()](int32_t Ms) {
    s->Reached.store(Ms, std::memory_order_relaxed);
    if (s->Cancel.load(std::memory_order_relaxed)) e->Cancel();
  };
  // At least 1 keeps the bar's range from being empty: a show that ends at 0 gives the range 0..1.
  const int32_t end = std::max(TMixdown::ShowEnd(show_), 1);
  progress_->setRange(0, end);
  progress_->setValue(0);
  status_->setText(QStringLiteral("Die Show wird für die Karte abgemischt …"));
  SetRunning(true);

  QEventLoop loop;
  QTimer poll;
  poll.setInterval(kKaroPollMs);
  // The timer runs on the GUI thread and only reads the atomic; the clamp keeps a stray value
  // inside the range.
  connect(&poll, &QTimer::timeout, this, [this, end] {
    progress_->setValue(std::clamp(shared_->Reached.load(std::memory_order_relaxed), 0, end));
  });
  // result_ is written on the worker thread and read here only after wait() has returned.
  std::unique_ptr<QThread> worker(QThread::create([this] { result_ = exporter_->Run(); }));
  // The loop ends when the thread finishes. Until then it keeps the dialog painting and passes
  // clicks to reject.
  connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  poll.start();
  worker->start();
  loop.exec();
  worker->wait();
  poll.stop();
  SetRunning(false);
  // A successful run fills the bar; otherwise it stays where the last poll left it.
  progress_->setValue(result_.Ok ? end : progress_->value());
  Report();
}

void TKaroDlg::Report() {
  QStringList lines;
  // A cancelled run does not count as a failure, so no warning is shown for it.
  const bool failed = !result_.Ok && !result_.Cancelled;
  if (result_.Ok && result_.ProgramStarted)
    lines << QStringLiteral("„%1“ und „%2“ sind geschrieben; die Umwandlung auf die Karte läuft.")
                 .arg(result_.EventListFile, result_.WaveFile);
  if (!result_.Message.isEmpty()) lines << result_.Message;
  if (!result_.Warnings.isEmpty())
    lines << QString() << QStringLiteral("Hinweise:") << result_.Warnings;
  const QString text = lines.join(QLatin1Char('\n'));
  // The first line goes to the status label; with no lines, value(0) gives an empty text.
  status_->setText(lines.value(0));
  if (!text.isEmpty()) {
    if (ShowMessage)
      ShowMessage(text, failed);
    else if (failed)
      QMessageBox::warning(this, windowTitle(), text);
    else
      QMessageBox::information(this, windowTitle(), text);
  }
  // A fault leaves the dialog open to mend the fields; otherwise the export
  // has ended.
  if (failed) return;
  // Calls the base reject directly: a cancelled run closes as rejected without passing through the
  // override.
  if (result_.Ok)
    accept();
  else
    QDialog::reject();
}

// Ignored during a run; otherwise stores the fields and closes as accepted.
void TKaroDlg::CloseClick() {
  if (running_) return;
  Store();
  accept();
}

void TKaroDlg::reject() {
  if (running_) {
    // exchange returns the old flag, so only the first request acts; later presses change nothing.
    if (shared_->Cancel.exchange(true)) return;
    // The direct cancel may come before the mixdown has started; the progress callback then
    // repeats it.
    exporter_->Cancel();
    cancelBtn_->setEnabled(false);
    status_->setText(QStringLiteral("Wird abgebrochen …"));
    return;
  }
  QDialog::reject();
}

// Closing the window during a run is refused and becomes a cancel request; the dialog stays until
// the worker ends.
void TKaroDlg::closeEvent(QCloseEvent* E) {
  if (running_) {
    E->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(E);
}

}  // namespace kadrin
