// The main window's recovery copy: kept by the slow timer while the show is
// modified, removed when the project is left in order, offered at start-up
// after a crash. The file work is the project document's.

#include <QLabel>
#include <QLocale>
#include <algorithm>

#include "playback/projectdocument.h"
#include "settings/settings.h"
#include "show/show.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"

namespace kadrin {

void TMainForm::RecoveryTick() {
  if (!document_->Modified() || !recoveryDirty_) {
    recoveryCount_ = 0;
    return;
  }
  int interval = kRecoveryIntervalS;
  if (settings_.General.AutoSaveMode && settings_.General.AutoSaveTime > 0)
    interval = std::min(interval, settings_.General.AutoSaveTime);
  recoveryCount_ += TProjectDocument::kAutosaveStepS;
  if (recoveryCount_ < interval) return;
  recoveryCount_ = 0;
  QString error;
  if (document_->WriteRecovery(TSettings::ProgramFolder(), error))
    recoveryDirty_ = false;
  else
    // Only a note: the user is working and the next tick tries again.
    arranger_->StatusPanel(0)->setText(
        QStringLiteral("Wiederherstellungsdatei nicht geschrieben: %1").arg(error));
}

void TMainForm::RemoveRecovery() {
  TProjectDocument::RemoveRecovery(document_->FileName(), TSettings::ProgramFolder());
  recoveryDirty_ = true;
  recoveryCount_ = 0;
}

void TMainForm::OfferRecovery() {
  const QString project = document_->FileName();
  const auto found = TProjectDocument::FindRecovery(project, TSettings::ProgramFolder());
  if (found.File.isEmpty()) return;
  const QString time =
      QLocale(QLocale::German).toString(found.Time, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  const QString name = project.isEmpty() ? QStringLiteral("einem neuen Projekt")
                                         : QStringLiteral("„%1“").arg(project);
  const QString text =
      QStringLiteral(
          "Das Programm wurde nicht ordnungsgemäß beendet. Von %1 gibt es einen "
          "ungespeicherten Stand vom %2.\n\n"
          "„Wiederherstellen“ lädt diesen Stand; das Projekt gilt dann als geändert und wird "
          "beim nächsten Speichern unter seinem eigenen Namen geschrieben. „Verwerfen“ löscht "
          "die Wiederherstellungsdatei.")
          .arg(name, time);
  const int choice =
      AskChoice(text, {QStringLiteral("Wiederherstellen"), QStringLiteral("Verwerfen")});
  if (choice == 1) {
    TProjectDocument::RemoveRecovery(project, TSettings::ProgramFolder());
    return;
  }
  if (choice != 0) return;  // closed: asked again at the next start
  const TLoadResult r = document_->RestoreRecovery(found.File, project);
  if (!r.Ok) {
    ShowError(r.Error);
    return;
  }
  RedrawTracks(true);
  UpdateUndoActions();
}

}  // namespace kadrin
