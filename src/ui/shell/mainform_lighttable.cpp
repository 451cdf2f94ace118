// The light table as a tool window of "Fenster" and the layouts: the screen
// names from the settings, the keys and Alt+F4 of the main window, the
// arranger repainting its slide tracks after slides moved, and the status
// texts shown in the tray editor's status bar while that is open.

#include <QAction>
#include <QKeyEvent>

#include "show/show.h"
#include "ui/pictures/diapultform.h"
#include "ui/pictures/trayform.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/mediapanel.h"

namespace kadrin {

void TMainForm::ConnectLightTable() {
  MenuAction(QStringLiteral("Leuchtpult1"))
      ->setToolTip(QStringLiteral("Das Leuchtpult mit den losen Dias öffnen oder schließen"));
  RegisterToolWindow(TToolWindow::LightTable, [this]() -> QWidget* {
    auto* pult = new TDiaPultForm(*show_, this);
    pult->ListenTo(settingsModel_);
    connect(pult, &TDiaPultForm::OnKeyPressed, this, [this](QKeyEvent* E) {
      if (HandleKey(E)) E->accept();
    });
    connect(pult, &TDiaPultForm::OnCloseRequested, this, &TMainForm::close, Qt::QueuedConnection);
    connect(pult, &TDiaPultForm::OnSlidesMoved, this, [this] {
      for (int i = 0; i < kAllTracks; ++i)
        if (arranger_->KindOf(i) == TArrangerForm::tkDia) {
          TMediaPanel* p = arranger_->TrackPanel(i);
          p->RepaintRange(p->DispMin(), p->DispMax());
        }
    });
    // The light table has no status bar of its own: while the tray editor
    // is open, the slide under the mouse is told in its status bar.
    connect(pult, &TDiaPultForm::SlotStatus, this,
            [this](const QString& Label, const QString& Screen, const QString& Use) {
              if (TTrayForm* tray = TrayEditor()) tray->ShowSlotStatus({Label, Screen, Use});
            });
    return pult;
  });
}

}  // namespace kadrin
