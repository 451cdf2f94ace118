#pragma once
// The print dialog: slide lists of the chosen trays or of the light table's
// pool, titles only or with pictures, to a printer or into a PDF file, with a
// preview. What goes on which page is PrintPages'; this dialog only chooses.

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

#include "pictures/printpages.h"

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kadrin {

class TShow;
class TDiaCache;

class TPrintForm : public QDialog {
  Q_OBJECT

 public:
  // DefProjectors: the trays pressed at the start (those that hold slides).
  // ProjectFile heads every page.
  TPrintForm(const TShow& Show, const std::array<bool, kTrayCount>& DefProjectors, TDiaCache* Cache,
             const QString& ProjectFile, QWidget* Parent = nullptr);
  ~TPrintForm() override;

  // The name of the printer list's entry that writes a PDF file.
  static QString PdfEntry();

  // What the controls choose now.
  TPrintChoice Choice() const;
  // The pages of that choice.
  int PageCount() const;

  QRadioButton* TitlesButton() const { return rbTitles_; }
  QRadioButton* PicturesButton() const { return rbPictures_; }
  QRadioButton* TraysButton() const { return rbTrays_; }
  QRadioButton* PoolButton() const { return rbPool_; }
  QToolButton* TrayButton(int t) const { return trayButtons_[static_cast<size_t>(t)]; }
  QComboBox* PrinterBox() const { return comboBoxPrinter_; }
  QLabel* PagesLabel() const { return lblPages_; }
  QPushButton* OkButton() const { return btnOk_; }
  QPushButton* EscButton() const { return btnEsc_; }
  QPushButton* PreviewButton() const { return btnPreview_; }

  // Where the user is asked and told; tests answer instead. AskPdfFile
  // returns "" when cancelled.
  std::function<QString(const QString& Current)> AskPdfFile;
  std::function<void(const QString&)> ShowError;
  // The moment the pages' header names (now, unless set).
  std::function<QDateTime()> Now;

  // Prints the choice: to the chosen printer, or into File when the PDF
  // entry is chosen. True when printed (or when there is nothing to print);
  // false after an error, which was told.
  bool PrintToPdf(const QString& File);
  bool PrintToPrinter(const QString& PrinterName);
  // Paints the choice onto a printer (the preview's pages).
  int PaintTo(QPrinter& Printer);

  void accept() override;

 private:
  void UpdateTrayButtons();
  void UpdatePages();
  void Preview();
  QString Header() const;

  const TShow& show_;
  TDiaCache* cache_;
  QString projectFile_;
  QString lastPdf_;
  QRadioButton* rbTitles_ = nullptr;
  QRadioButton* rbPictures_ = nullptr;
  QRadioButton* rbTrays_ = nullptr;
  QRadioButton* rbPool_ = nullptr;
  std::array<QToolButton*, kTrayCount> trayButtons_{};
  QComboBox* comboBoxPrinter_ = nullptr;
  QLabel* lblPages_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnEsc_ = nullptr;
  QPushButton* btnPreview_ = nullptr;
};

}  // namespace kadrin
