// The main window's file commands: new, open, save, save as, the save
// question, start-up and autosave. The file work itself is the project
// document's; this part asks the user and reports.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "audio/recorderfile.h"
#include "playback/projectdocument.h"
#include "playback/showplayer.h"
#include "settings/inifile.h"
#include "show/show.h"
#include "show/undo.h"
#include "strings/gettext.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/apptitle.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/buttonpanel.h"

namespace kadrin {

// Wires the file menu entries, undo and redo, the undo stack's change callback and the autosave
// timer. ConnectMoreFileCommands adds the remaining file entries last.
void TMainForm::ConnectFileCommands() {
  connect(MenuAction("NeuesProjekt1"), &QAction::triggered, this, &TMainForm::NeuesProjekt1Click);
  connect(MenuAction("Oeffnen1"), &QAction::triggered, this, &TMainForm::Oeffnen1Click);
  connect(MenuAction("Open427Project1"), &QAction::triggered, this,
          &TMainForm::Open427Project1Click);
  connect(MenuAction("Speichern1"), &QAction::triggered, this, &TMainForm::Speichern1Click);
  connect(MenuAction("SpeichernUnter1"), &QAction::triggered, this,
          &TMainForm::SpeichernUnter1Click);
  // Undo and redo of every edit, from the first one on.
  QAction* undo = MenuAction("Rueckgaengig1");
  QAction* redo = MenuAction("Wiederherstellen1");
  connect(undo, &QAction::triggered, this, [this] {
    // Undo runs only while the show is stopped and a step exists, but the track headers are
    // refreshed either way.
    if (!player_->Transport().Playing() && show_->Undo().CanUndo()) show_->Undo().Undo();
    // The headers show the tracks as the step left them.
    arranger_->ShowTrackStates();
  });
  connect(redo, &QAction::triggered, this, [this] {
    if (!player_->Transport().Playing() && show_->Undo().CanRedo()) show_->Undo().Redo();
    arranger_->ShowTrackStates();
  });
  // Every change of the undo stack refreshes the menu texts, their enabled state and the window
  // title. The direct call sets them for the stack as it is now.
  show_->Undo().OnChanged = [this] { UpdateUndoActions(); };
  UpdateUndoActions();
  // setInterval takes milliseconds, so kAutosaveStepS is scaled by 1000. Each timeout runs
  // SlowTimerTick.
  slowTimer_.setInterval(TProjectDocument::kAutosaveStepS * 1000);
  connect(&slowTimer_, &QTimer::timeout, this, &TMainForm::SlowTimerTick);
  ConnectMoreFileCommands();
}

// StartRemote runs first. Then come the standard settings and their file options, the project to
// load, the recovery offer, the autosave timer and, last, the question about unfinished
// recordings.
void TMainForm::StartUp() {
  StartRemote();
  settings_.ReadStandard();
  ApplyFileOptions(settings_);
  // projectToOpen_, when set, replaces the choice made from AutoLoad and the last file.
  QString name = settings_.General.AutoLoad ? TSettings::LastFile() : QString();
  if (!projectToOpen_.isEmpty()) name = projectToOpen_;
  // A last project that is gone starts a new one without a word; one named
  // on the command line is reported.
  if (!name.isEmpty() && projectToOpen_.isEmpty() && !QFileInfo::exists(name)) name.clear();
  PlaceArranger();
  // LoadProject reports a project that fails to open, and a new one is then created in its place.
  if (!LoadProject(name)) LoadProject(QString());
  OfferRecovery();
  slowTimer_.start();
  OfferLeftTakes();
}

void TMainForm::OfferLeftTakes() {
  // takeFolder_ overrides the recorder's default folder when set.
  const QString folder = takeFolder_.isEmpty() ? TRecorderFile::DefaultTakeFolder() : takeFolder_;
  for (const TLeftTake& take : TRecorderFile::LeftTakes(folder)) {
    // A sample rate of zero or below gives a length of 0:00 instead of a division. For example,
    // 2,910,600 frames at 44,100 Hz give 66 s, shown as "1:06" with the seconds padded to two
    // digits.
    const int64_t seconds = take.SampleRate > 0 ? take.Frames / take.SampleRate : 0;
    const QString length =
        QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const QFileInfo target(take.Target);
    QString name = take.Target;
    // When the target exists, the name proposed to the user gets "-2" before its suffix, e.g.
    // take.wav becomes take-2.wav. The name actually used comes from KeepLeftTake.
    if (QFileInfo::exists(name))
      name = target.absolutePath() + QStringLiteral("/") + target.completeBaseName() +
             QStringLiteral("-2.") + target.suffix();
    const QString text =
        QStringLiteral(
            "Eine Aufnahme für „%1“ (%2) wurde nicht abgeschlossen, weil das Programm "
            "unerwartet beendet wurde. Sie liegt versteckt in „%3“.\n\n"
            "„Behalten“ speichert sie sichtbar als „%4“ (ist der Name inzwischen vergeben, "
            "unter dem nächsten freien). „Später“ lässt sie liegen; beim nächsten Start "
            "werden Sie wieder gefragt.")
            .arg(take.Target, length, take.File, name);
    // AskChoice gives 0 for "Behalten". "Später" (1) or closing the box (-1) leaves the take where
    // it is until the next start.
    if (AskChoice(text, {QStringLiteral("Behalten"), QStringLiteral("Später")}) != 0) continue;
    QString error;
    const QString kept = TRecorderFile::KeepLeftTake(take, error);
    // An empty result means the take was not kept, and error holds the reason. A kept name other
    // than the proposed one is told, since the question named that one.
    if (kept.isEmpty())
      ShowError(error);
    else if (kept != name)
      ShowInfo(QStringLiteral("Die Aufnahme ist unter „%1“ gespeichert.").arg(kept));
  }
}

// Copies each track row's button tag and pressed state into layout_. Rows without a button keep
// their stored values.
void TMainForm::StoreTrackRows() {
  for (int i = 0; i < kAllTracks; ++i)
    if (const TPanelButton* b = arranger_->ButtonPanel()->Buttons(i)) {
      layout_.Tracks[static_cast<size_t>(i)].Number = b->Tag();
      layout_.Tracks[static_cast<size_t>(i)].Active = b->Down();
    }
}

void TMainForm::UpdateUndoActions() {
  const TUndoStack& stack = show_->Undo();
  // Runs on every change of the undo stack, so each edit, undo and redo flags recoveryDirty_.
  recoveryDirty_ = true;
  QAction* undo = MenuAction("Rueckgaengig1");
  QAction* redo = MenuAction("Wiederherstellen1");
  undo->setEnabled(stack.CanUndo());
  redo->setEnabled(stack.CanRedo());
  // With a step to undo, the entry reads "Rückgängig: " followed by the step's text. Without one
  // it falls back to the bare label and is disabled.
  undo->setText(stack.CanUndo() ? QStringLiteral("&Rückgängig: %1").arg(stack.UndoText())
                                : QStringLiteral("&Rückgängig"));
  redo->setText(stack.CanRedo() ? QStringLiteral("&Wiederherstellen: %1").arg(stack.RedoText())
                                : QStringLiteral("&Wiederherstellen"));
  UpdateTitle();
}

void TMainForm::UpdateTitle() {
  // A new project has no file name. The main title is then the program's alone, and the arranger
  // shows "neues Projekt" instead.
  const QString file = QFileInfo(document_->FileName()).fileName();
  QString title = QString::fromUtf8(kAppTitle);
  if (!file.isEmpty()) title += QStringLiteral("  Projekt: ") + file;
  setWindowTitle(title);
  // The working area names the show it holds: its title and its file.
  arranger_->setWindowTitle(QStringLiteral(" KADRIN :  %1   < %2 >")
                                .arg(settings_.General.ProjectTitle,
                                     file.isEmpty() ? QStringLiteral("neues Projekt") : file));
  arranger_->StatusPanel(1)->setText(file);
}

bool TMainForm::LoadProject(const QString& FileName) {
  // The wait cursor set here is restored on each of the two return paths.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = true;
  // Without a screen, the default layout is computed for a width of 1024.
  const int screenWidth = screen() ? screen()->geometry().width() : 1024;
  // Windows below this one start below its frame, caption included.
  const int mainHeight = frameGeometry().height();
  // New project: standard settings and standard layout, the file options before document_->New(),
  // then the window places and a view from an empty layout store.
  if (FileName.isEmpty()) {
    settings_.ReadStandard();
    // The standard store holds no status tiles: they start from the defaults.
    layout_ = TWindowLayout::Defaults(screenWidth, mainHeight, false);
    ReadStandardLayout();
    ApplyFileOptions(settings_);
    document_->New();
    ApplySettings();
    PlaceWindows();
    arranger_->LoadView(TIniFile());
  } else {
    // The project's own settings travel in its layout file; without one the
    // standard applies.
    TSettings project = settings_;
    project.ReadLayoutFile(TSettings::LayoutFileName(FileName));
    ApplyFileOptions(project);
    const TLoadResult r = document_->Open(FileName);
    ok = r.Ok;
    if (ok) {
      settings_ = project;
      TIniFile file;
      // The layout starts from the defaults. When the layout file can't be read or loaded, the
      // standard layout is read instead.
      layout_ = TWindowLayout::Defaults(screenWidth, mainHeight, false);
      if (!TIniFile::Read(TSettings::LayoutFileName(FileName), file) ||
          !layout_.Load(file, screenWidth, mainHeight))
        ReadStandardLayout();
      ApplySettings();
      PlaceWindows();
      arranger_->LoadView(file);
      // Damage, missing waves and skipped records of the opened project are shown together in one
      // message.
      if (const QString problems = LoadProblems(FileName, r); !problems.isEmpty())
        ShowError(problems);
    } else {
      ApplyFileOptions(settings_);
    }
    QApplication::restoreOverrideCursor();
    if (!ok) ShowError(r.Error);
    UpdateTitle();
    // Only the open branch returns here. The lines below are reached only for a new project, where
    // ok stays true.
    return ok;
  }
  QApplication::restoreOverrideCursor();
  UpdateTitle();
  return ok;
}

// Joins up to three reports, separated by blank lines, or returns an empty string when the load
// had none. For example, no damage and 3 missing waves give "show.kd5: 3 " followed by library
// text 268.
QString TMainForm::LoadProblems(const QString& File, const TLoadResult& Result) {
  const QString name = QFileInfo(File).fileName();
  QString text;
  if (!Result.Damage.isEmpty()) {
    text = QStringLiteral(
               "Die Datei „%1“ ist beschädigt. Geladen wurde, was lesbar war; verloren oder "
               "verfälscht sein kann:\n")
               .arg(name);
    for (const QString& reason : Result.Damage) text += QStringLiteral("• %1\n").arg(reason);
    text += QStringLiteral(
        "Das Projekt gilt darum als geändert. Prüfen Sie es, bevor Sie es speichern; wer die "
        "beschädigte Datei behalten will, speichert unter einem neuen Namen.");
  }
  if (Result.MissingWaves > 0)
    text += QStringLiteral("%1%2: %3 %4")
                .arg(text.isEmpty() ? QString() : QStringLiteral("\n\n"), name)
                .arg(Result.MissingWaves)
                .arg(GetText(268));
  if (Result.LateRecords > 0)
    text += QStringLiteral(
                "%1%2: %3 Einträge nach dem Ende der größten Showzeit wurden "
                "übersprungen.")
                .arg(text.isEmpty() ? QString() : QStringLiteral("\n\n"), name)
                .arg(Result.LateRecords);
  return text;
}

// Lists at most kListed fields. With 23 fields, 20 are bulleted and a last line reads "… und 3
// weitere". Nothing is shown when every text could be written.
void TMainForm::TellUnwritable(const QString& File, const QStringList& Fields) {
  if (Fields.isEmpty()) return;
  constexpr int kListed = 20;
  QString text = QStringLiteral(
                     "„%1“ ist gespeichert. Einige Texte enthalten Zeichen, die die Datei "
                     "(Zeichensatz Windows-1252) nicht aufnehmen kann; dort stehen „?“ dafür:\n")
                     .arg(QFileInfo(File).fileName());
  for (const QString& field : Fields.mid(0, kListed)) text += QStringLiteral("• %1\n").arg(field);
  if (Fields.size() > kListed)
    text += QStringLiteral("• … und %1 weitere\n").arg(Fields.size() - kListed);
  text += QStringLiteral(
      "Im geöffneten Projekt bleiben die Texte vollständig; nach dem Schließen sind sie "
      "verloren. Ersetzen Sie die Zeichen, wenn sie erhalten bleiben sollen.");
  ShowInfo(text);
}

// An empty name asks for one, and a cancelled dialog returns false. A chosen name without suffix
// gets ".kd5", so "show" becomes "show.kd5" while "show.txt" is kept.
bool TMainForm::SaveProject(const QString& FileName) {
  QString target = FileName;
  if (target.isEmpty()) {
    target = AskSaveFileName(GetText(84), ProjectFilter("kd5", 82), document_->FileName());
    if (target.isEmpty()) return false;
    if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".kd5");
  }
  QString error;
  QStringList unwritable;
  // The name before saving is held because after Save the document reports the new target. The
  // recovery copy filed under the old name is removed with it.
  const QString before = document_->FileName();
  if (!document_->Save(target, error, &unwritable)) {
    ShowError(error);
    return false;
  }
  // The saved file holds the show: no copy of it is needed any more.
  TProjectDocument::RemoveRecovery(before, TSettings::ProgramFolder());
  RemoveRecovery();
  TellUnwritable(document_->FileName(), unwritable);
  // The settings and the window layout travel with the project.
  WriteLayoutFile(document_->FileName());
  ReportPictureProblems();
  UpdateTitle();
  return true;
}

// Names the picture files the document could not move to the trash, one per line. Nothing is shown
// when there are none.
void TMainForm::ReportPictureProblems() {
  const QStringList& problems = document_->PictureProblems();
  if (!problems.isEmpty())
    ShowError(QStringLiteral("Diese Bilddateien konnten nicht in den Papierkorb gelegt werden "
                             "und bleiben liegen:\n") +
              problems.join(QLatin1Char('\n')));
}

bool TMainForm::CanCloseProject() {
  if (!document_->Modified()) return true;
  // Yes saves under the current name, which asks for one when the project has none; a failed or
  // cancelled save keeps the project open. Any answer other than Yes or No returns false.
  switch (Ask(GetText(111), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      return SaveProject(document_->FileName());
    case QMessageBox::No:
      // Discarding can leave picture files behind, which are reported right after.
      document_->Discard();
      ReportPictureProblems();
      return true;
    default:
      return false;
  }
}

// The window comes to the front even for an empty name. A file is opened only once the save
// question lets the current project close.
void TMainForm::OpenFromOtherInstance(const QString& FileName) {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  if (FileName.isEmpty() || !CanCloseProject()) return;
  RemoveRecovery();
  LoadProject(FileName);
}

// On each timer step the document decides, from the autosave mode and time, whether to save; only
// a failure is shown. RecoveryTick runs on every tick.
void TMainForm::SlowTimerTick() {
  QString error;
  const auto r =
      document_->AutosaveTick(settings_.General.AutoSaveMode, settings_.General.AutoSaveTime,
                              TSettings::ProgramFolder(), error);
  if (r == TProjectDocument::TAutosave::Failed)
    ShowError(QStringLiteral("Automatisches Sichern fehlgeschlagen: %1").arg(error));
  RecoveryTick();
}

// For example, ("kd5", 82) gives library text 82 followed by " (*.kd5)".
QString TMainForm::ProjectFilter(const char* Extension, int TextNo) const {
  const QString ext = QString::fromLatin1(Extension);
  return QStringLiteral("%1 (*.%2)").arg(GetText(TextNo), ext);
}

void TMainForm::NeuesProjekt1Click() {
  if (!CanCloseProject()) return;
  RemoveRecovery();
  LoadProject(QString());
}

void TMainForm::Oeffnen1Click() {
  if (!CanCloseProject()) return;
  RemoveRecovery();
  // A name of another kind is not offered again.
  QString current = document_->FileName();
  // Only a kd5 name is offered as the dialog's start. After a kd4 project, for example, the dialog
  // opens without a name.
  if (QFileInfo(current).suffix().toLower() != QLatin1String("kd5")) current.clear();
  const QString name = AskOpenFileName(GetText(85), ProjectFilter("kd5", 82), current);
  if (!name.isEmpty()) LoadProject(name);
}

void TMainForm::Open427Project1Click() {
  if (!CanCloseProject()) return;
  RemoveRecovery();
  QString text = GetText(82);
  QString title = GetText(85);
  // Each '5' in both library texts is turned into '4' to reuse them here. The filter names *.kd4,
  // and the dialog starts without a name.
  text.replace(QLatin1Char('5'), QLatin1Char('4'));
  title.replace(QLatin1Char('5'), QLatin1Char('4'));
  const QString name = AskOpenFileName(title, text + QStringLiteral(" (*.kd4)"), QString());
  if (!name.isEmpty()) LoadProject(name);
}

void TMainForm::Speichern1Click() {
  SaveProject(document_->FileName());
}

void TMainForm::SpeichernUnter1Click() {
  SaveProject(QString());
}

QString TMainForm::AskOpenFileName(const QString& Title, const QString& Filter,
                                   const QString& Current) {
  return QFileDialog::getOpenFileName(this, Title, Current, Filter);
}

QString TMainForm::AskSaveFileName(const QString& Title, const QString& Filter,
                                   const QString& Current) {
  return QFileDialog::getSaveFileName(this, Title, Current, Filter);
}

QMessageBox::StandardButton TMainForm::Ask(const QString& Text,
                                           QMessageBox::StandardButtons Buttons,
                                           QMessageBox::StandardButton Default) {
  return QMessageBox::question(this, QString::fromUtf8(kAppTitle), Text, Buttons, Default);
}

// All buttons share the accept role. The result is the clicked button's index in Buttons order, or
// -1 when the box closes without a click.
int TMainForm::AskChoice(const QString& Text, const QStringList& Buttons) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(kAppTitle), Text, QMessageBox::NoButton,
                  this);
  QList<QAbstractButton*> buttons;
  for (const QString& b : Buttons) buttons.append(box.addButton(b, QMessageBox::AcceptRole));
  box.exec();
  return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

void TMainForm::ShowError(const QString& Text) {
  QMessageBox::warning(this, QString::fromUtf8(kAppTitle), Text);
}

}  // namespace kadrin
