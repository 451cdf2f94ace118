// The main window's tray editor: opened from "Fenster" and the layouts, its
// rows kept with the window layout, its changes passed on to the arranger.

#include <QAction>
#include <QKeyEvent>

#include "ui/pictures/trayform.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/widgets/windowplace.h"

namespace kadrin {

void TMainForm::ConnectTrayEditor() {
  RegisterToolWindow(
      TToolWindow::TrayEditor,
      [this]() -> QWidget* {
        auto* w = new TTrayForm(*show_, settingsModel_, this);
        w->LoadRows(layout_);
        w->SetRowCount(layout_.TrayEditorRows);
        connect(w, &TTrayForm::OnSlidesMoved, this, [this] { RedrawTracks(true); });
        connect(w, &TTrayForm::OnSlidesChanged, this, [this] { RedrawTracks(false); });
        connect(w, &TTrayForm::OnSaveRequested, this, &TMainForm::Speichern1Click);
        // The rows stay in the layout when the window closes.
        connect(w, &TTrayForm::OnRowsChanged, this, [this] {
          if (!closing_) StoreTrayRows();
        });
        connect(w, &TTrayForm::OnKeyPressed, this, [this](QKeyEvent* E) {
          // Alt+F4 ends the program as it does in this window.
          if (E->key() == Qt::Key_F4 && E->modifiers() == Qt::AltModifier) {
            close();
            return;
          }
          if (HandleKey(E)) E->accept();
        });
        return w;
      },
      [this] {
        const QMargins m = FrameMargins(this);
        return TTrayForm::ClientSizeFor(3, TTrayForm::kMinColumns).height() + m.top() + m.bottom();
      });
}

TTrayForm* TMainForm::TrayEditor() const {
  return qobject_cast<TTrayForm*>(ToolWindow(TToolWindow::TrayEditor));
}

void TMainForm::StoreTrayRows() {
  if (const TTrayForm* w = TrayEditor()) {
    w->StoreRows(layout_);
    layout_.TrayEditorRows = w->Rows();
  }
}

void TMainForm::ApplyTrayRows() {
  if (TTrayForm* w = TrayEditor()) {
    w->LoadRows(layout_);
    w->SetRowCount(layout_.TrayEditorRows);
  }
}

}  // namespace kadrin
