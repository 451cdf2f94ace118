/*
 * Builds and runs the print dialog for slide lists. Two radio groups choose titles or pictures and
 * trays or pool, one toggle button per tray picks the trays, and a combo box picks a printer or
 * the PDF entry. Every change to these controls recounts the pages through PrintPages and shows
 * the count. Choice() gathers the controls into a TPrintChoice, and PageCount, PaintTo, PrintToPdf
 * and PrintToPrinter each read it anew, so each works on what the controls show at that moment.
 * accept prints and closes only on success; the file name, errors and the header's time pass
 * through the replaceable AskPdfFile, ShowError and Now.
 */
#include "ui/shell/printform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

#include "show/show.h"
#include "strings/gettext.h"
#include "ui/shell/apptitle.h"

namespace kadrin {

namespace {

// Looks up text N and falls back to the built-in Default when the lookup gives an empty string.
QString PrintFormText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Every control is told in words: a tooltip and a name for assistive tools.
template <typename W>
W* PrintDescribed(W* Widget, const QString& Name, const QString& Tip) {
  // The tip serves both as tooltip and accessible name; the widget is returned so a new expression
  // can be wrapped in place.
  Widget->setObjectName(Name);
  Widget->setToolTip(Tip);
  Widget->setAccessibleName(Tip);
  return Widget;
}

// The cursor shows the hourglass while an object of this lives.
struct TPrintBusy {
  // The destructor restores the cursor on every return path, including the early error returns of
  // PrintToPdf and PrintToPrinter; override cursors stack, so each object undoes only its own.
  TPrintBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TPrintBusy() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Controls first, then the layout, then the connections, and UpdateTrayButtons last: it reads
// rbTrays_, every tray button and lblPages_, which must all exist by then.
TPrintForm::TPrintForm(const TShow& Show, const std::array<bool, kTrayCount>& DefProjectors,
                       TDiaCache* Cache, const QString& ProjectFile, QWidget* Parent)
    : QDialog(Parent), show_(Show), cache_(Cache), projectFile_(ProjectFile) {
  setObjectName(QStringLiteral("PrintForm"));
  setWindowTitle(PrintFormText(364, "Drucken"));

  auto* rg1 = new QGroupBox(PrintFormText(365, "Umfang"), this);
  rg1->setObjectName(QStringLiteral("RG1"));
  rbTitles_ =
      PrintDescribed(new QRadioButton(QStringLiteral("Titel"), rg1), QStringLiteral("RBTitles"),
                     QStringLiteral("Nur die Titel drucken: 256 Positionen je Seite"));
  rbPictures_ = PrintDescribed(
      new QRadioButton(QStringLiteral("+ Bitmaps"), rg1), QStringLiteral("RBPictures"),
      QStringLiteral("Titel mit den Bildern der Dias drucken: 32 Positionen je Seite"));
  // Titles and trays are the starting choice.
  rbTitles_->setChecked(true);
  auto* rg1Layout = new QVBoxLayout(rg1);
  rg1Layout->addWidget(rbTitles_);
  rg1Layout->addWidget(rbPictures_);

  auto* rg2 = new QGroupBox(PrintFormText(366, "Quelle"), this);
  rg2->setObjectName(QStringLiteral("RG2"));
  rbTrays_ = PrintDescribed(new QRadioButton(QStringLiteral("Mag"), rg2), QStringLiteral("RBTrays"),
                            QStringLiteral("Die Dias der gewählten Magazine drucken"));
  rbPool_ = PrintDescribed(new QRadioButton(QStringLiteral("pult"), rg2), QStringLiteral("RBPool"),
                           QStringLiteral("Die losen Dias des Leuchtpults drucken"));
  rbTrays_->setChecked(true);
  auto* rg2Layout = new QVBoxLayout(rg2);
  rg2Layout->addWidget(rbTrays_);
  rg2Layout->addWidget(rbPool_);

  auto* trays = new QGroupBox(PrintFormText(367, "Magazine"), this);
  trays->setObjectName(QStringLiteral("GBTrays"));
  auto* trayGrid = new QGridLayout(trays);
  trayGrid->setSpacing(2);
  for (int t = 0; t < kTrayCount; ++t) {
    const QString letter = TrayLetter(t);
    auto* b = PrintDescribed(new QToolButton(trays), QStringLiteral("BtnTray") + letter,
                             QStringLiteral("Magazin %1 drucken").arg(letter));
    b->setText(letter);
    b->setCheckable(true);
    b->setFixedSize(24, 24);
    // Down is silver, so a pressed tray stands out.
    b->setStyleSheet(QStringLiteral("QToolButton:checked { background-color: silver; }"));
    // A tray pressed here is still released by UpdateTrayButtons at the end of the constructor if
    // it holds no slides.
    b->setChecked(DefProjectors[static_cast<size_t>(t)]);
    connect(b, &QToolButton::toggled, this, [this] { UpdatePages(); });
    trayButtons_[static_cast<size_t>(t)] = b;
    // Four buttons per grid row: tray t lands at row t / 4, column t % 4, so tray 5 sits at row 1,
    // column 1.
    trayGrid->addWidget(b, t / 4, t % 4);
  }

  comboBoxPrinter_ = PrintDescribed(new QComboBox(this), QStringLiteral("ComboBoxPrinter"),
                                    QStringLiteral("Drucker, auf dem gedruckt wird, oder "
                                                   "eine PDF-Datei"));
  // The PDF entry comes after all printers, so it is the last entry. With printers A and B and
  // default B the index is 1; with no printers, or a default missing from the list, the PDF entry
  // is chosen.
  const QStringList printers = QPrinterInfo::availablePrinterNames();
  comboBoxPrinter_->addItems(printers);
  comboBoxPrinter_->addItem(PdfEntry());
  const QString standard = QPrinterInfo::defaultPrinterName();
  comboBoxPrinter_->setCurrentIndex(printers.contains(standard)
                                        ? static_cast<int>(printers.indexOf(standard))
                                        : comboBoxPrinter_->count() - 1);
  auto* printerLabel = new QLabel(PrintFormText(368, "Drucker"), this);
  printerLabel->setBuddy(comboBoxPrinter_);

  lblPages_ = PrintDescribed(new QLabel(this), QStringLiteral("LblPages"),
                             QStringLiteral("So viele Seiten werden gedruckt"));

  btnOk_ = PrintDescribed(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("BtnOk"),
                          QStringLiteral("Drucken und den Dialog schließen"));
  btnOk_->setDefault(true);
  btnPreview_ = PrintDescribed(new QPushButton(QStringLiteral("&Vorschau"), this),
                               QStringLiteral("BtnPreview"),
                               QStringLiteral("Die Seiten vor dem Drucken ansehen"));
  btnEsc_ =
      PrintDescribed(new QPushButton(PrintFormText(19, "Abbrechen"), this),
                     QStringLiteral("BtnEsc"), QStringLiteral("Dialog schließen, ohne zu drucken"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(rg1, 0, 0);
  grid->addWidget(rg2, 1, 0);
  grid->addWidget(trays, 0, 1, 2, 1);
  auto* printerRow = new QHBoxLayout;
  printerRow->addWidget(printerLabel);
  printerRow->addWidget(comboBoxPrinter_, 1);
  grid->addLayout(printerRow, 2, 0, 1, 2);
  grid->addWidget(lblPages_, 3, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnPreview_);
  buttons->addStretch();
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnEsc_);
  grid->addLayout(buttons, 4, 0, 1, 2);

  // An auto-exclusive radio button also emits toggled when it is unchecked, so one connection per
  // group covers both directions of each choice.
  connect(rbTrays_, &QRadioButton::toggled, this, [this] { UpdateTrayButtons(); });
  connect(rbTitles_, &QRadioButton::toggled, this, [this] { UpdatePages(); });
  connect(btnOk_, &QPushButton::clicked, this, &TPrintForm::accept);
  connect(btnEsc_, &QPushButton::clicked, this, &TPrintForm::reject);
  connect(btnPreview_, &QPushButton::clicked, this, [this] { Preview(); });

  // The defaults of the three replaceable hooks: a save dialog filtered to PDF files, a warning
  // box under the app title, and the current time.
  AskPdfFile = [this](const QString& Current) {
    return QFileDialog::getSaveFileName(this, PrintFormText(364, "Drucken"), Current,
                                        QStringLiteral("PDF-Dateien (*.pdf)"));
  };
  ShowError = [this](const QString& Text) {
    QMessageBox::warning(this, QString::fromUtf8(kAppTitle), Text);
  };
  Now = [] { return QDateTime::currentDateTime(); };
  // Without a project file lastPdf_ stays empty; otherwise it is the project's folder and complete
  // base name with .pdf, so /a/show.v2.xyz gives /a/show.v2.pdf.
  if (!projectFile_.isEmpty())
    lastPdf_ = QFileInfo(projectFile_).absolutePath() + QLatin1Char('/') +
               QFileInfo(projectFile_).completeBaseName() + QStringLiteral(".pdf");
  UpdateTrayButtons();
}

TPrintForm::~TPrintForm() = default;

QString TPrintForm::PdfEntry() {
  return QStringLiteral("PDF-Datei");
}

// Reads the controls on every call; Trays copies the state of every tray button even when the pool
// is chosen.
TPrintChoice TPrintForm::Choice() const {
  TPrintChoice c;
  c.Kind = rbPictures_->isChecked() ? TPrintKind::Pictures : TPrintKind::Titles;
  c.Source = rbPool_->isChecked() ? TPrintSource::Pool : TPrintSource::Trays;
  for (int t = 0; t < kTrayCount; ++t)
    c.Trays[static_cast<size_t>(t)] = trayButtons_[static_cast<size_t>(t)]->isChecked();
  return c;
}

// Counts by building every page through PrintPages, so each call does the full page split.
int TPrintForm::PageCount() const {
  return static_cast<int>(PrintPages(show_.Dias(), Choice()).size());
}

void TPrintForm::UpdateTrayButtons() {
  // Only a tray that holds slides can be printed; a disabled tray is let go.
  const bool trays = rbTrays_->isChecked();
  for (int t = 0; t < kTrayCount; ++t) {
    QToolButton* b = trayButtons_[static_cast<size_t>(t)];
    // With the pool chosen every tray button is disabled and released, so switching back to trays
    // starts with no tray pressed.
    const bool on = trays && TrayHoldsSlides(show_.Dias(), t);
    b->setEnabled(on);
    if (!on) b->setChecked(false);
  }
  // Recounts after releasing, since released trays change the choice.
  UpdatePages();
}

void TPrintForm::UpdatePages() {
  const int n = PageCount();
  // 0 pages reads "Nichts zu drucken", 1 the singular, and any other n "n Seiten".
  lblPages_->setText(n == 0   ? QStringLiteral("Nichts zu drucken")
                     : n == 1 ? QStringLiteral("1 Seite")
                              : QStringLiteral("%1 Seiten").arg(n));
}

QString TPrintForm::Header() const {
  // Now is asked on each call, so every print or preview heads its pages with the moment it
  // starts.
  return PrintHeader(QString::fromUtf8(kAppTitle).trimmed(), projectFile_, Now());
}

// Hands on PaintPrintPages' result; the preview's handler ignores it.
int TPrintForm::PaintTo(QPrinter& Printer) {
  const TPrintChoice choice = Choice();
  return PaintPrintPages(Printer, PrintPages(show_.Dias(), choice), choice.Kind, Header(), cache_);
}

// An empty choice returns true before any file is opened, so no PDF is written.
bool TPrintForm::PrintToPdf(const QString& File) {
  const TPrintChoice choice = Choice();
  const std::vector<TPrintPage> pages = PrintPages(show_.Dias(), choice);
  if (pages.empty()) return true;
  TPrintBusy busy;
  // Written beside the target and renamed into place only when complete, so
  // a full disk never leaves half a file.
  QSaveFile file(File);
  // On failure the path and Qt's error string are told and any older file stays untouched.
  if (!file.open(QIODevice::WriteOnly)) {
    ShowError(QStringLiteral("Die Datei „%1“ kann nicht angelegt werden: %2\n"
                             "Wählen Sie einen Ordner, in den Sie schreiben dürfen.")
                  .arg(QDir::toNativeSeparators(File), file.errorString()));
    return false;
  }
  int painted = 0;
  {
    // The writer lives in its own block, so it is gone before the file is cancelled or committed
    // and nothing writes to the file after that.
    QPdfWriter writer(&file);
    // 300 dots per inch on portrait A4 with 10 mm margins on every side.
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Dia-Listen"));
    writer.setCreator(QString::fromUtf8(kAppTitle).trimmed());
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    painted = PaintPrintPages(writer, pages, choice.Kind, Header(), cache_);
  }
  // A negative result counts as failure; cancelling the save file leaves the target as it was.
  if (painted < 0) {
    file.cancelWriting();
    ShowError(QStringLiteral("Die PDF-Datei „%1“ konnte nicht erzeugt werden.")
                  .arg(QDir::toNativeSeparators(File)));
    return false;
  }
  if (!file.commit()) {
    ShowError(QStringLiteral("Die Datei „%1“ konnte nicht vollständig geschrieben werden "
                             "(ist der Datenträger voll?): %2\nEine ältere Datei dieses "
                             "Namens ist unverändert.")
                  .arg(QDir::toNativeSeparators(File), file.errorString()));
    return false;
  }
  // lastPdf_ changes only after a successful commit, so the next save dialog opens at the last
  // file actually written.
  lastPdf_ = File;
  return true;
}

// Same early return as PrintToPdf for an empty choice; only a negative result of PaintPrintPages
// counts as failure.
bool TPrintForm::PrintToPrinter(const QString& PrinterName) {
  const TPrintChoice choice = Choice();
  const std::vector<TPrintPage> pages = PrintPages(show_.Dias(), choice);
  if (pages.empty()) return true;
  TPrintBusy busy;
  QPrinter printer(QPrinterInfo::printerInfo(PrinterName), QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Dia-Listen"));
  if (PaintPrintPages(printer, pages, choice.Kind, Header(), cache_) < 0) {
    ShowError(QStringLiteral("Auf dem Drucker „%1“ kann nicht gedruckt werden.").arg(PrinterName));
    return false;
  }
  return true;
}

// With the PDF entry chosen the preview uses a printer with default settings, otherwise the chosen
// printer; each time the preview asks for pages it repaints them through PaintTo from the current
// choice.
void TPrintForm::Preview() {
  const bool pdf = comboBoxPrinter_->currentText() == PdfEntry();
  QPrinter printer(QPrinter::HighResolution);
  if (!pdf) printer.setPrinterName(comboBoxPrinter_->currentText());
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(PrintFormText(364, "Drucken") + QStringLiteral(" - Vorschau"));
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* P) { PaintTo(*P); });
  preview.exec();
}

void TPrintForm::accept() {
  // Nothing is printed when the choice has no page.
  if (PageCount() == 0) {
    // An empty choice still closes the dialog as accepted, without asking for a file.
    QDialog::accept();
    return;
  }
  const QString printer = comboBoxPrinter_->currentText();
  if (printer == PdfEntry()) {
    QString file = AskPdfFile(lastPdf_);
    // Cancelling the file dialog keeps the print dialog open.
    if (file.isEmpty()) return;
    // Only a name without suffix gets one: "liste" becomes "liste.pdf", while "liste.txt" stays as
    // it is.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".pdf");
    // After any failure, already told by ShowError, the dialog stays open so another file or
    // printer can be chosen.
    if (!PrintToPdf(file)) return;
  } else if (!PrintToPrinter(printer)) {
    return;
  }
  QDialog::accept();
}

}  // namespace kadrin
