/*
 * Runs the controller memory dialog, which writes the show's cue list into a storage slot. The
 * constructor builds list_ from the show and wraps the given port in TResponsivePort. It hands
 * that wrapper to a TMemoryTransfer and fills the table from the transfer's directory, which
 * ReadDirectory reloads through Open. StartClick checks the chosen slot's capacity and asks before
 * overwriting. Transfer then writes with the wrapper in responsive mode, so the dialog keeps
 * handling input, and closes with the outcome. While transferring_ is set, reject, done and
 * closeEvent keep the dialog open; Esc or the close button becomes a cancel request.
 */
#include "ui/playback/memform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "strings/gettext.h"

namespace kadrin {

namespace {

constexpr int kMemWindowText = 349;
constexpr int kMemOldContentsText = 350;
constexpr int kMemIntClockText = 351;
constexpr int kMemStartText = 352;
constexpr int kMemOverwriteText = 354;
constexpr int kMemEscText = 19;

// An empty looked-up text falls back to Default.
QString MemFormText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Every control is told in words: a tooltip and a name for assistive tools.
template <typename W>
W* MemFormDescribed(W* Widget, const char* Name, const char* Tip) {
  Widget->setObjectName(QLatin1String(Name));
  Widget->setToolTip(QString::fromUtf8(Tip));
  Widget->setAccessibleName(QString::fromUtf8(Tip));
  return Widget;
}

}  // namespace

// The controller's link as the dialog lends it to the transfer. Reading the
// directory waits as the controller unit does (no user input, the dialog is
// not shown yet). While records go out the waits take user input too, so the
// dialog answers and "Abbrechen" can stop the transfer: a stopped transfer
// reads no more acknowledgements.
class TMemForm::TResponsivePort : public TMemoryPort {
 public:
  // Holds only a reference: the wrapped port must outlive this wrapper.
  explicit TResponsivePort(TMemoryPort& Inner) : inner_(Inner) {}

  // Each switch also clears an earlier cancel, so a new transfer does not start out cancelled.
  void SetResponsive(bool On) {
    responsive_ = On;
    cancelled_ = false;
  }
  void Cancel() { cancelled_ = true; }

  // The link calls are passed straight through; only reading and waiting change in responsive
  // mode.
  bool Connect() override { return inner_.Connect(); }
  void Disconnect() override { inner_.Disconnect(); }
  int Model() const override { return inner_.Model(); }
  void PauseReplies(bool Pause) override { inner_.PauseReplies(Pause); }
  void ClearTx() override { inner_.ClearTx(); }
  void ClearRx() override { inner_.ClearRx(); }
  void SendLine(const QByteArray& Text) override { inner_.SendLine(Text); }
  int TxWaiting() override { return inner_.TxWaiting(); }

  // In responsive mode the inner port is polled without waiting, and events run for about 1 ms
  // between polls. With TimeoutMs 500 it gives up 500 ms after the call, however many polls that
  // took. With TimeoutMs 0 it makes one poll, then returns -1.
  int ReadByte(int TimeoutMs) override {
    if (!responsive_) return inner_.ReadByte(TimeoutMs);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      // Checked before each poll, so a cancel that arrives during Pump ends the read on the next
      // pass.
      if (cancelled_) return -1;
      const int c = inner_.ReadByte(0);
      if (c >= 0) return c;
      if (timer.elapsed() >= TimeoutMs) return -1;
      Pump(1);
    }
  }

  // A responsive wait runs the event loop for the whole time instead of blocking.
  void Wait(int Ms) override {
    if (!responsive_) {
      inner_.Wait(Ms);
      return;
    }
    Pump(Ms);
  }

 private:
  // A nested loop that a single-shot timer quits; a negative Ms waits 0. AllEvents includes user
  // input, which is how a click on "Abbrechen" reaches reject during a write.
  static void Pump(int Ms) {
    QEventLoop loop;
    QTimer::singleShot(std::max(Ms, 0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
  }

  TMemoryPort& inner_;
  bool responsive_ = false;
  bool cancelled_ = false;
};

// The transfer talks through the wrapper, not through the raw port, so the dialog can switch
// responsiveness and cancel.
TMemForm::TMemForm(TMemoryPort& Port, const TShow& Show, QWidget* Parent)
    : QDialog(Parent),
      port_(std::make_unique<TResponsivePort>(Port)),
      transfer_(std::make_unique<TMemoryTransfer>(*port_)) {
  setObjectName(QStringLiteral("MemForm"));
  setWindowTitle(QStringLiteral(" KADRIN  ") + MemFormText(kMemWindowText, "Speicherfunktionen"));
  // Nothing else may change the show or talk to the controller meanwhile.
  setWindowModality(Qt::ApplicationModal);
  // Built first: the Start button's text and Transfer's record count both read it.
  list_.Build(Show);

  oldContents_ = new QLabel(MemFormText(kMemOldContentsText, "old contents :"), this);
  oldContents_->setObjectName(QStringLiteral("LblOldContents"));
  const QStringList titles = TMemoryDirectory::ColumnTitles();
  // One column for each directory column title.
  grid_ = MemFormDescribed(new QTableWidget(0, static_cast<int>(titles.size()), this), "Grid",
                           "Im Steuergerät gespeicherte Shows; Zeile des Speicherplatzes wählen");
  grid_->setHorizontalHeaderLabels(titles);
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grid_->horizontalHeader()->setStretchLastSection(true);
  oldContents_->setBuddy(grid_);
  intClock_ =
      MemFormDescribed(new QCheckBox(MemFormText(kMemIntClockText, "int clk"), this), "CBIntClock",
                       "Die gespeicherte Show läuft auf der Uhr des Steuergeräts");
  progress_ = MemFormDescribed(new QProgressBar(this), "Progress",
                               "Fortschritt der Übertragung in Datensätzen");
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setEnabled(false);
  status_ = MemFormDescribed(new QLabel(this), "LblStatus", "Zustand der Übertragung");
  status_->setWordWrap(true);
  startBtn_ = MemFormDescribed(new QPushButton(this), "BtnStart",
                               "Die Show in den gewählten Speicherplatz übertragen");
  // The button shows the number of cues, such as "Start (12 Cues)".
  startBtn_->setText(MemFormText(kMemStartText, "Start") +
                     QString::asprintf(" (%d Cues)", list_.Count()));
  cancelBtn_ = MemFormDescribed(new QPushButton(MemFormText(kMemEscText, "Esc"), this), "BtnEsc",
                                "Dialog schließen; während der Übertragung: sie abbrechen");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(oldContents_);
  layout->addWidget(grid_, 1);
  layout->addWidget(intClock_);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(startBtn_);
  buttons->addWidget(cancelBtn_);
  layout->addLayout(buttons);
  resize(560, 300);

  connect(startBtn_, &QPushButton::clicked, this, [this] { StartClick(); });
  connect(cancelBtn_, &QPushButton::clicked, this, &TMemForm::reject);
  // Start needs a selected row and no running transfer.
  connect(grid_, &QTableWidget::itemSelectionChanged, this,
          [this] { startBtn_->setEnabled(!transferring_ && grid_->currentRow() >= 0); });
  // Until ReadDirectory is called, the table shows the transfer's current directory; an invalid
  // one gives no rows and the no-controller status.
  FillGrid();
}

TMemForm::~TMemForm() {
  // The transfer disconnects before the port it talks through goes.
  transfer_.reset();
}

// Kept for Write; Transfer adds the clock flag from the checkbox.
void TMemForm::SetShowInfo(const QString& ProjectFile, int Tolerance) {
  info_.ProjectFile = ProjectFile;
  info_.Tolerance = Tolerance;
}

// The table is refilled whether or not the directory could be read.
bool TMemForm::ReadDirectory() {
  const bool valid = transfer_->Open().Valid;
  FillGrid();
  return valid;
}

void TMemForm::FillGrid() {
  const TMemoryDirectory& dir = transfer_->Directory();
  // An invalid directory shows no rows.
  const int rows = dir.Valid ? static_cast<int>(dir.Slots.size()) : 0;
  grid_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const QStringList cells = dir.Slots[static_cast<size_t>(r)].Cells();
    // Cells beyond the table's columns are dropped.
    for (int c = 0; c < grid_->columnCount() && c < cells.size(); ++c)
      grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  if (rows > 0) {
    // The first slot is preselected, so Start is usable at once.
    grid_->selectRow(0);
    status_->setText(QString());
  } else {
    status_->setText(QStringLiteral("Kein Steuergerät verbunden: es gibt keine Speicherplätze."));
  }
  startBtn_->setEnabled(rows > 0 && grid_->currentRow() >= 0);
}

void TMemForm::StartClick() {
  const int slot = grid_->currentRow();
  const TMemoryDirectory& dir = transfer_->Directory();
  // Also rejects a row that the directory does not have.
  if (transferring_ || !dir.Valid || slot < 0 || slot >= static_cast<int>(dir.Slots.size())) return;
  // The slot's room first, then the question; the dialog closes afterwards
  // whatever the answer.
  QString error;
  if (!list_.FitsSlot(dir.Slots[static_cast<size_t>(slot)].Capacity, error)) {
    result_ = {};
    result_.Status = TMemoryWriteResult::kTooSmall;
    result_.Error = error;
    if (ShowError)
      ShowError(error);
    else
      QMessageBox::warning(this, windowTitle(), error);
    // done also closes the transfer.
    done(Rejected);
    return;
  }
  QString question = MemFormText(kMemOverwriteText, "Speicherplatz %d überschreiben?");
  // The row is shown 1-based: row 0 asks "Speicherplatz 1 überschreiben?".
  question.replace(QLatin1String("%d"), QString::number(slot + 1));
  const QMessageBox::StandardButton answer =
      AskOverwrite ? AskOverwrite(question)
                   : QMessageBox::question(this, windowTitle(), question,
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           QMessageBox::No);
  // No, Cancel or closing the question box all close the dialog as rejected.
  if (answer != QMessageBox::Yes) {
    done(Rejected);
    return;
  }
  Transfer(slot);
}

void TMemForm::Transfer(int Slot) {
  transferring_ = true;
  cancelled_ = false;
  startBtn_->setEnabled(false);
  grid_->setEnabled(false);
  intClock_->setEnabled(false);
  cancelBtn_->setText(QStringLiteral("Abbrechen"));
  const bool big = memory::IsBigModel(transfer_->Model());
  // The first maximum is the size of the encoded event data divided by the block size (rounded
  // down, at least 1); OnProgress then sets the transfer's own total.
  const int records =
      static_cast<int>(memory::EventData(list_.Entries(), big).size() / memory::kBlockSize);
  progress_->setEnabled(true);
  progress_->setRange(0, std::max(records, 1));
  progress_->setValue(0);
  status_->setText(QStringLiteral("Die Show wird in Speicherplatz %1 übertragen …").arg(Slot + 1));
  transfer_->OnProgress = [this](int Done, int Total) {
    progress_->setMaximum(std::max(Total, 1));
    progress_->setValue(Done);
  };

  info_.IntClock = intClock_->isChecked();
  // Write blocks here, but the wrapper runs events inside its reads and waits, so reject can set
  // cancelled_ and cancel the port while Write is running.
  port_->SetResponsive(true);
  result_ = transfer_->Write(Slot, list_, info_);
  port_->SetResponsive(false);
  transfer_->OnProgress = nullptr;
  // Cleared before done below, which would otherwise return at once.
  transferring_ = false;

  const QString message = Outcome(Slot);
  status_->setText(message.isEmpty() ? QStringLiteral("Übertragen.") : message);
  if (!message.isEmpty()) {
    if (ShowError)
      ShowError(message);
    else
      QMessageBox::warning(this, windowTitle(), message);
  }
  // Only a written slot closes as accepted.
  done(result_.Status == TMemoryWriteResult::kWritten ? Accepted : Rejected);
}

QString TMemForm::Outcome(int Slot) const {
  switch (result_.Status) {
    case TMemoryWriteResult::kWritten:
      return {};
    case TMemoryWriteResult::kTooSmall:
      return result_.Error;
    case TMemoryWriteResult::kAborted: {
      // cancelled_ separates a user stop from a missing acknowledgement.
      if (cancelled_)
        return QStringLiteral(
                   "Die Übertragung wurde abgebrochen; Speicherplatz %1 ist nur teilweise "
                   "beschrieben.")
            .arg(Slot + 1);
      // Erase (models 7 and 8), program, data, header and end records.
      const int total = result_.DataRecords + (memory::IsBigModel(transfer_->Model()) ? 4 : 3);
      return QStringLiteral(
                 "Übertragung abgebrochen: Satz %1 von %2 wurde vom Steuergerät nicht "
                 "quittiert; Speicherplatz %3 ist nur teilweise beschrieben.")
          .arg(result_.FailedRecord)
          .arg(total)
          .arg(Slot + 1);
    }
    case TMemoryWriteResult::kNoSlot:
      return QStringLiteral("Speicherplatz %1 gibt es nicht.").arg(Slot + 1);
  }
  // A status outside these cases gives no message.
  return {};
}

void TMemForm::reject() {
  if (transferring_) {
    // Only the first request acts; the port then answers every read with -1.
    if (cancelled_) return;
    cancelled_ = true;
    port_->Cancel();
    cancelBtn_->setEnabled(false);
    status_->setText(QStringLiteral("Die Übertragung wird abgebrochen …"));
    return;
  }
  QDialog::reject();
}

void TMemForm::done(int Result) {
  // Never in the middle of a transfer: the records still to come would go
  // to a closed dialog.
  if (transferring_) return;
  // Every path that closes the dialog through done closes the transfer here.
  transfer_->Close();
  QDialog::done(Result);
}

void TMemForm::closeEvent(QCloseEvent* E) {
  // Closing the window during a transfer is refused and becomes a cancel request.
  if (transferring_) {
    E->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(E);
}

}  // namespace kadrin
