// The main window's picture windows: the virtual screen, opened from
// "Fenster" and the layouts, following the locator and the settings.

#include <QAction>
#include <QLabel>

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "ui/pictures/virtualscreen.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"

namespace kadrin {

void TMainForm::ConnectPictureWindows() {
  RegisterToolWindow(TToolWindow::VirtualScreen, [this]() -> QWidget* {
    auto* w = new TVirtualScreen(*show_, settingsModel_, this);
    w->SetDesignerAction(MenuAction(QStringLiteral("ScreenDesigner1")));
    w->SetLocator(player_->Transport().Locator());
    // The locator, while editing and while playing (the arranger follows
    // the transport).
    connect(arranger_, &TArrangerForm::OnLocatorMoved, w, &TVirtualScreen::SetLocator);
    connect(w, &TVirtualScreen::OnKeyPressed, this, [this](QKeyEvent* E) { HandleKey(E); });
    // A size the user gives the window is the zoom from now on.
    connect(w, &TVirtualScreen::OnScreenScaleChanged, this,
            [this](int PerMille) { settings_.VirtualScreen.ScreenScale = PerMille; });
    // A picture that cannot be read is told where it never stops the show.
    connect(w, &TVirtualScreen::OnWarning, this,
            [this](const QString& Text) { arranger_->StatusPanel(1)->setText(Text); });
    return w;
  });
}

}  // namespace kadrin
