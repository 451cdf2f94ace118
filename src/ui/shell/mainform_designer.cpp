// The screen designer from "ScreenDesigner" (options menu) and
// "Leinwand/Flächen - Designer" (layout menu); the virtual screen's popup
// menu triggers the first.

#include <QAction>

#include "show/show.h"
#include "ui/shell/mainform.h"
#include "ui/shell/screendesigner.h"

namespace kadrin {

void TMainForm::ConnectDesignerCommands() {
  for (const char* name : {"ScreenDesigner1", "LeinwandDesigner1"})
    connect(MenuAction(QLatin1String(name)), &QAction::triggered, this,
            &TMainForm::ScreenDesigner1Click);
}

int TMainForm::RunScreenDesigner(TScreenDesigner& Designer) {
  return Designer.exec();
}

void TMainForm::ScreenDesigner1Click() {
  TScreenDesigner designer(settings_, this);
  if (RunScreenDesigner(designer) != QDialog::Accepted) return;
  designer.WriteTo(settings_);
  // The settings travel in the project's layout file; no undo step.
  show_->SetModified(true);
  // The virtual screen, the picture mixer and the slides' areas follow.
  ApplySettings();
}

}  // namespace kadrin
