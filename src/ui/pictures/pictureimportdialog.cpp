/*
 * Wraps picture importing for the user interface: an open dialog whose filter lists the readable
 * image types, and an interactive import around ImportPictures. The import shows a wait cursor
 * and, for more than kQuietImportFiles files, an application-modal progress dialog. The progress
 * callback handed to ImportPictures moves the bar, processes events and returns false once
 * Abbrechen is pressed. A cancelled import returns without a message. Otherwise
 * PictureImportReport builds one text from the skipped files and the count of pictures that found
 * no free place, and a message box shows it only when it is not empty.
 */
#include "ui/pictures/pictureimportdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <memory>

#include "pictures/imagefile.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

// Up to this many files are imported without a progress dialog.
constexpr int kQuietImportFiles = 3;
// The closing message names at most this many skipped files.
constexpr int kNamedFailures = 15;

QString PictureOpenFilter() {
  QStringList patterns;
  QStringList extensions = ReadableImageExtensions();
  // KDC is removed and appended again, so it appears exactly once and at the end of the list.
  extensions.removeAll(QStringLiteral("KDC"));
  extensions << QStringLiteral("KDC");
  for (const QString& ext : extensions)
    patterns << QStringLiteral("*.") + ext.toLower() << QStringLiteral("*.") + ext;
  return QStringLiteral("Bilder (%1);;Dia-Bilder (*.kdc *.KDC);;Alle Dateien (*)")
      .arg(patterns.join(QLatin1Char(' ')));
}

QString PictureImportReport(const TPictureImportResult& Result) {
  QStringList parts;
  if (!Result.Failed.isEmpty()) {
    // At most kNamedFailures names are listed; with 20 failures the first 15 appear, followed by
    // "… und 5 weitere".
    QStringList named = Result.Failed.mid(0, kNamedFailures);
    if (Result.Failed.size() > kNamedFailures)
      named << QStringLiteral("… und %1 weitere").arg(Result.Failed.size() - kNamedFailures);
    parts << (Result.Failed.size() == 1 ? QStringLiteral("Diese Datei wurde übersprungen:")
                                        : QStringLiteral("Diese Dateien wurden übersprungen:")) +
                 QStringLiteral("\n") + named.join(QLatin1Char('\n'));
  }
  // A NotPlaced of 0 adds no paragraph.
  if (Result.NotPlaced == 1)
    parts << QStringLiteral("Ein Bild passte nicht mehr hinein: es ist kein Platz mehr frei.");
  else if (Result.NotPlaced > 1)
    parts << QStringLiteral("%1 Bilder passten nicht mehr hinein: es ist kein Platz mehr frei.")
                 .arg(Result.NotPlaced);
  // Empty when nothing was skipped and everything found a place; the caller then shows no message.
  return parts.join(QStringLiteral("\n\n"));
}

}  // namespace

QStringList AskPictureFiles(QWidget* Parent) {
  return QFileDialog::getOpenFileNames(Parent, GetText(296), QString(), PictureOpenFilter());
}

TPictureImportResult ImportPicturesInteractive(QWidget* Parent, TShow& Show, int t, int p,
                                               const QStringList& Files,
                                               TImportPlacement Placement) {
  std::unique_ptr<QProgressDialog> progress;
  // With three files or fewer there is no dialog, and the report callback always answers true.
  if (Files.size() > kQuietImportFiles) {
    progress = std::make_unique<QProgressDialog>(QStringLiteral("Bilder werden importiert …"),
                                                 QStringLiteral("Abbrechen"), 0,
                                                 static_cast<int>(Files.size()), Parent);
    progress->setWindowTitle(GetText(296));
    progress->setAccessibleName(QStringLiteral("Fortschritt des Bildimports"));
    progress->setToolTip(QStringLiteral("Wie viele der gewählten Bilder schon umgewandelt sind"));
    if (auto* cancel = progress->findChild<QPushButton*>()) {
      cancel->setAccessibleName(QStringLiteral("Import abbrechen"));
      cancel->setToolTip(
          QStringLiteral("Bricht den Import ab; kein Dia und kein Bild bleibt davon zurück"));
    }
    // The show must not change under the import: every window waits.
    progress->setWindowModality(Qt::ApplicationModal);
    // Without these two settings the dialog would hide or reset when the value reaches the
    // maximum; here it stays until progress.reset().
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // Zero minimum duration shows the dialog at once instead of after a delay.
    progress->setMinimumDuration(0);
    progress->setValue(0);
  }
  // Returns true to go on and false after a cancel. The maximum is set on every call because the
  // Total that ImportPictures reports may differ from the number of files chosen.
  auto report = [&progress](int Done, int Total) {
    if (!progress) return true;
    progress->setMaximum(Total);
    progress->setValue(Done);
    // The window keeps painting and the cancel button answers.
    QCoreApplication::processEvents();
    return !progress->wasCanceled();
  };

  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TPictureImportResult result = ImportPictures(Show, t, p, Files, Placement, report);
  QApplication::restoreOverrideCursor();
  // The progress dialog is destroyed before the message box, so the two never show together.
  progress.reset();

  // A cancelled import ends silently, even if some files failed.
  if (result.Cancelled) return result;
  const QString text = PictureImportReport(result);
  if (!text.isEmpty()) {
    // A warning when no picture was imported at all, an information otherwise.
    QMessageBox box(result.Slots.empty() ? QMessageBox::Warning : QMessageBox::Information,
                    GetText(296), text, QMessageBox::Ok, Parent);
    box.setAccessibleName(QStringLiteral("Ergebnis des Bildimports"));
    // Exactly one imported picture gets the singular text; every other count, 0 included, uses the
    // plural form.
    box.setInformativeText(
        result.Slots.size() == 1
            ? QStringLiteral("Ein Bild wurde importiert.")
            : QStringLiteral("%1 Bilder wurden importiert.").arg(result.Slots.size()));
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
      ok->setAccessibleName(QStringLiteral("OK"));
      ok->setToolTip(QStringLiteral("Schließt die Meldung"));
    }
    box.exec();
  }
  return result;
}

}  // namespace kadrin
