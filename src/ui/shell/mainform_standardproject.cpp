// "Neues Standard Projekt": a new project that already holds a plain slide
// show, built from the values of a small dialog.

#include <QAction>
#include <QApplication>

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/show.h"
#include "show/standardproject.h"
#include "ui/shell/mainform.h"
#include "ui/shell/stproform.h"

namespace kadrin {

void TMainForm::ConnectStandardProject() {
  connect(MenuAction("NeuesStandardProjekt1"), &QAction::triggered, this,
          &TMainForm::NeuesStandardProjekt1Click);
}

bool TMainForm::RunStProForm(TStProForm& Form) {
  return Form.exec() == QDialog::Accepted;
}

void TMainForm::NeuesStandardProjekt1Click() {
  if (player_->Transport().Playing()) return;
  if (!CanCloseProject()) return;
  // Cancelling the dialog leaves the new, empty project.
  if (!LoadProject(QString())) return;
  TStProForm form(this);
  if (!RunStProForm(form)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  MakeStandardProject(*show_, form.Values());
  RedrawTracks(true);
  QApplication::restoreOverrideCursor();
}

}  // namespace kadrin
