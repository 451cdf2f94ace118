// The main window's remaining file commands: the version 2/3 event-list
// files, blocks, the project export and the conversion of old pictures. The
// engines do the work; this part asks the user, shows progress and reports.

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <utility>

#include "controller/legacyexport.h"
#include "pictures/diacache.h"
#include "pictures/picturefiles.h"
#include "playback/projectdocument.h"
#include "playback/projectexport.h"
#include "playback/showplayer.h"
#include "projectfile/legacy.h"
#include "projectfile/projectfile.h"
#include "settings/inifile.h"
#include "show/show.h"
#include "show/showedit.h"
#include "strings/gettext.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/apptitle.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/mediapanel.h"

namespace kadrin {

namespace {

// One filter shared by the import and the export of version 2/3 files.
const QString kKdxFilter = QStringLiteral("Kadrin 2/3 Dateien (*.kdx)");

// A numbered text, or the German default when the library has none.
QString FileCommandText(int No, const char* Default) {
  const QString t = GetText(No);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Name with Extension (".kdx") when it has none; the dialogs' default.
QString WithExtension(const QString& Name, const char* Extension) {
  // "show" becomes "show.kdx"; "show.txt" keeps its own suffix.
  return QFileInfo(Name).suffix().isEmpty() ? Name + QLatin1String(Extension) : Name;
}

// Name with its extension replaced, as the block writer does.
QString ChangedExtension(const QString& Name, const char* Extension) {
  // Only the last suffix is replaced and the folder is kept: "/a/my.show.kd5" becomes
  // "/a/my.show.kdx", and "block" becomes "block.kb5".
  const QFileInfo info(Name);
  return info.dir().filePath(info.completeBaseName() + QLatin1String(Extension));
}

// The failures of an export in one message, or nothing when there were none.
QString FailureText(const TExportResult& R, const char* Heading) {
  // The heading goes on the first line, then each failure's error on a line of its own.
  if (R.Ok()) return QString();
  QStringList lines{QString::fromUtf8(Heading)};
  for (const TExportFailure& f : R.Failed) lines << f.Error;
  return lines.join(QLatin1Char('\n'));
}

// Shows the wait cursor for exactly its scope, so every way out of a block restores it and the
// messages after the block get the normal cursor. Copying is deleted so one set is never restored
// twice.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

void TMainForm::ConnectMoreFileCommands() {
  // Each menu object name is paired with its handler, and the loop connects every pair.
  const std::pair<const char*, void (TMainForm::*)()> items[] = {
      {"ImportKadrin231", &TMainForm::ImportKadrin231Click},
      {"ExportKadrin231", &TMainForm::ExportKadrin231Click},
      {"SaveBlock1", &TMainForm::SaveBlock1Click},
      {"LoadBlock1", &TMainForm::LoadBlock1Click},
      {"LoadBlockAtLocator1", &TMainForm::LoadBlockAtLocator1Click},
      {"BitmapsExportieren1", &TMainForm::BitmapsExportieren1Click},
      {"WavesExportieren1", &TMainForm::WavesExportieren1Click},
      {"AllesExportieren1", &TMainForm::AllesExportieren1Click},
      {"BitmapsLoeschen1", &TMainForm::BitmapsLoeschen1Click},
      {"KdbToKdcConvert1", &TMainForm::KdbToKdcConvert1Click},
  };
  for (const auto& [name, slot] : items)
    connect(MenuAction(QLatin1String(name)), &QAction::triggered, this, slot);
}

// Status panel 0 carries the progress line; an empty text clears it.
void TMainForm::ShowProgress(const QString& Text) {
  QLabel* panel = arranger_->StatusPanel(0);
  panel->setText(Text);
  // The copying holds the event loop; the panel must show each file now.
  panel->repaint();
}

// ListsToo first rebuilds the cue lists and the aux list, for changes to the show's content.
// Either way, every track repaints its displayed range.
void TMainForm::RedrawTracks(bool ListsToo) {
  if (ListsToo) {
    arranger_->BuildAllCueLists();
    arranger_->BuildAuxList();
  }
  for (int i = 0; i < kAllTracks; ++i) {
    TMediaPanel* p = arranger_->TrackPanel(i);
    p->RepaintRange(p->DispMin(), p->DispMax());
  }
}

// Reads the existing layout file first, so the store is updated on top of what it already holds;
// an unreadable file leaves an empty store. Settings, window places, layout and arranger view
// follow, and only a write failure is shown.
void TMainForm::WriteLayoutFile(const QString& File) {
  TIniFile layout;
  TIniFile::Read(TSettings::LayoutFileName(File), layout);
  settings_.Store(layout);
  StoreWindowPlaces();
  layout_.Store(layout);
  arranger_->SaveView(layout);
  QString error;
  if (!layout.Write(TSettings::LayoutFileName(File), error)) ShowError(error);
}

void TMainForm::ImportKadrin231Click() {
  // After the save question the show is replaced by a new project. Cancelling the file dialog
  // leaves that new, empty project.
  if (!CanCloseProject()) return;
  LoadProject(QString());
  const QString name = AskOpenFileName(QStringLiteral("Kadrin 2/3 Import"), kKdxFilter, QString());
  if (name.isEmpty()) return;
  TLegacyResult r;
  {
    TWaitCursor wait;
    r = ImportLegacy(*show_, name);
    RedrawTracks(true);
  }
  if (!r.Ok) {
    ShowError(QStringLiteral("Import aus „%1“ nicht möglich.\n%2")
                  .arg(QFileInfo(name).fileName(), r.Error));
    return;
  }
  // A successful import may still carry a warning, which is shown as information.
  if (!r.Warning.isEmpty()) ShowInfo(r.Warning);
}

void TMainForm::ExportKadrin231Click() {
  QString current;
  // A saved project offers its own name with ".kdx"; a new project starts with none.
  if (!document_->FileName().isEmpty()) current = ChangedExtension(document_->FileName(), ".kdx");
  QString name = AskSaveFileName(QStringLiteral("Kadrin 2/3 Export"), kKdxFilter, current);
  if (name.isEmpty()) return;
  name = WithExtension(name, ".kdx");
  QString error;
  bool ok = false;
  {
    TWaitCursor wait;
    ok = ExportLegacy(*show_, name, error);
  }
  if (!ok) ShowError(error);
}

void TMainForm::SaveBlock1Click() {
  // Without a selection no file dialog opens.
  if (show_->SelectedCount() == 0) {
    ShowInfo(
        QStringLiteral("Es sind keine Events ausgewählt, die als Block gesichert werden "
                       "könnten."));
    return;
  }
  const QString name = AskSaveFileName(FileCommandText(381, "Block speichern unter"),
                                       ProjectFilter("kb5", 380), QString());
  if (name.isEmpty()) return;
  // The suffix is always set to ".kb5", e.g. "block.txt" becomes "block.kb5".
  const QString target = ChangedExtension(name, ".kb5");
  QString error;
  QStringList unwritable;
  bool ok = false;
  {
    TWaitCursor wait;
    ok = SaveShow(*show_, target, false, document_->Options, error, &unwritable);
  }
  if (!ok) {
    ShowError(error);
    return;
  }
  TellUnwritable(target, unwritable);
  // The block gets a layout file of its own, written from the current settings and windows.
  WriteLayoutFile(target);
}

void TMainForm::LoadBlock1Click() {
  LoadBlock(false);
}

void TMainForm::LoadBlockAtLocator1Click() {
  LoadBlock(true);
}

// Asks for confirmation, then for the file; a refusal at either step ends the command without
// change.
void TMainForm::LoadBlock(bool AtLocator) {
  const QString question =
      FileCommandText(386, "Der Block wird in das aktuelle Projekt eingefügt.") +
      QLatin1Char('\n') + FileCommandText(387, "Fortfahren?");
  if (Ask(question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  const QString name =
      AskOpenFileName(FileCommandText(388, "Block laden"), ProjectFilter("kb5", 380), QString());
  if (name.isEmpty()) return;
  TLoadResult r;
  {
    TWaitCursor wait;
    // With AtLocator the block is shifted so its start lands on the transport's locator: locator
    // 90000 and block start 30000 give offset 60000. Otherwise an offset of 0 keeps the block's
    // own times.
    const int32_t offset =
        AtLocator ? player_->Transport().Locator() - BlockStart(name, document_->Options) : 0;
    // One undo step takes the whole block away again, with the selection
    // as it was before.
    TShowEdit edit(*show_, FileCommandText(388, "Block laden"));
    edit.All();
    for (int i = 0; i < kAllTracks; ++i) show_->Track(i).SelectAll(false, -1);
    r = LoadShow(*show_, name, false, offset, document_->Options);
    // Commit is called whatever LoadShow returned. Errors are shown only after the wait cursor
    // ends.
    edit.Commit();
    RedrawTracks(true);
  }
  // A failed load shows its error. A successful one shows the same problem report as opening a
  // project.
  if (!r.Ok)
    ShowError(r.Error);
  else if (const QString problems = LoadProblems(name, r); !problems.isEmpty())
    ShowError(problems);
}

void TMainForm::BitmapsExportieren1Click() {
  ExportProjectFiles(TExportKind::Pictures, 274, "Zielordner für die Bitmaps des Projektes wählen");
}

void TMainForm::WavesExportieren1Click() {
  ExportProjectFiles(TExportKind::Waves, 302,
                     "Zielordner für die Wave-Dateien des Projektes wählen");
}

void TMainForm::AllesExportieren1Click() {
  ExportProjectFiles(TExportKind::All, 305,
                     "Zielordner für den Export des ganzen Projektes wählen");
}

// Cancelling the folder dialog ends the command. Each file the exporter handles is named on the
// status panel, which is cleared afterwards.
void TMainForm::ExportProjectFiles(TExportKind Kind, int TitleNo, const char* Title) {
  const QString folder = AskFolder(FileCommandText(TitleNo, Title));
  if (folder.isEmpty()) return;
  TProjectExport exporter(*show_);
  exporter.ProjectFile = document_->FileName();
  const QString doing = FileCommandText(275, "Bearbeite");
  // doing is captured by reference; it and exporter both live in this function, so it stays valid
  // for every call.
  exporter.OnFile = [this, &doing](int, int, const QString& File) {
    ShowProgress(QStringLiteral("%1  %2").arg(doing, QFileInfo(File).fileName()));
  };
  TExportResult r;
  {
    TWaitCursor wait;
    r = exporter.Export(Kind, folder);
    ShowProgress(QString());
  }
  // Our addition: a file that could not be copied is told once, at the end.
  const QString failures = FailureText(r, "Nicht alle Dateien konnten kopiert werden:");
  if (!failures.isEmpty()) ShowError(failures);
}

void TMainForm::BitmapsLoeschen1Click() {
  TProjectExport exporter(*show_);
  exporter.ProjectFile = document_->FileName();
  const TPictureDeletion plan = exporter.PlanPictureDeletion();
  // The deletion is planned before asking. A refusal or an empty plan is shown as information, and
  // nothing is deleted.
  if (!plan.Refusal.isEmpty() || plan.Files.isEmpty()) {
    ShowInfo(plan.Refusal.isEmpty()
                 ? QStringLiteral("Das Projekt hat keine Bilddateien, die gelöscht werden könnten.")
                 : plan.Refusal);
    return;
  }
  // Our addition: the question says what goes where, and No is the default.
  const qsizetype n = plan.Files.size();
  // One file gets the singular wording. The folders are joined so each stands in its own quotes,
  // e.g. folders A and B give „A“, „B“.
  QString question = FileCommandText(276, "Sollen alle Bitmaps des Projektes gelöscht werden?") +
                     QStringLiteral("\n\n") +
                     (n == 1 ? QStringLiteral("1 Bilddatei in „%2“ kommt in den Papierkorb.")
                             : QStringLiteral("%1 Bilddateien in „%2“ kommen in den Papierkorb."))
                         .arg(n)
                         .arg(plan.Folders.join(QStringLiteral("“, „")));
  if (!plan.Kept.isEmpty())
    question +=
        QStringLiteral("\n%1 Bilder außerhalb des Projektordners bleiben.").arg(plan.Kept.size());
  if (Ask(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  const QString doing = FileCommandText(168, "Lösche");
  exporter.OnFile = [this, &doing](int, int, const QString& File) {
    ShowProgress(QStringLiteral("%1:  %2").arg(doing, QFileInfo(File).fileName()));
  };
  TExportResult r;
  {
    TWaitCursor wait;
    r = exporter.DeletePictures();
    ShowProgress(QString());
    // The thumbnails of the deleted pictures must not be drawn any more.
    diaCache_->Clear();
    RedrawTracks(false);
  }
  QString failures =
      FailureText(r, "Nicht alle Bilddateien konnten in den Papierkorb gelegt werden:");
  // A refusal from the deletion run is appended. Trimming drops the leading newline when there
  // were no failures, and nothing is shown when both are empty.
  if (!r.Refusal.isEmpty()) failures += QLatin1Char('\n') + r.Refusal;
  if (!failures.trimmed().isEmpty()) ShowError(failures.trimmed());
}

void TMainForm::KdbToKdcConvert1Click() {
  TLegacyConvertResult r;
  {
    TWaitCursor wait;
    // Progress lines go straight to the status panel. The picture cache is cleared and the tracks
    // redrawn so the pictures are drawn anew.
    r = ConvertLegacyPictures(show_->Dias(), [this](const QString& Line) { ShowProgress(Line); });
    diaCache_->Clear();
    RedrawTracks(false);
  }
  // The count always comes first. Damaged and unwritten names follow under their headings, and
  // only unwritten ones make the report an error message.
  QStringList lines{QStringLiteral("%1 alte Bilder wurden umgewandelt.").arg(r.Converted)};
  if (!r.Damaged.isEmpty())
    lines << QStringLiteral("Unvollständig oder unlesbar, jetzt schwarz:") << r.Damaged;
  if (!r.Failed.isEmpty()) {
    lines << QStringLiteral("Nicht geschrieben:") << r.Failed;
    ShowError(lines.join(QLatin1Char('\n')));
  } else {
    ShowInfo(lines.join(QLatin1Char('\n')));
  }
}

// Returns an empty string when the dialog is cancelled.
QString TMainForm::AskFolder(const QString& Title) {
  return QFileDialog::getExistingDirectory(this, Title);
}

void TMainForm::ShowInfo(const QString& Text) {
  QMessageBox::information(this, QString::fromUtf8(kAppTitle), Text);
}

}  // namespace kadrin
