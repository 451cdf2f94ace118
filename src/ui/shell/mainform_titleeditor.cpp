// The tray title editor as a tool window, opened from "Fenster" and the
// layouts; what it changes reaches the arranger's slide tracks.

#include "ui/pictures/traytitleform.h"
#include "ui/shell/mainform.h"

namespace kadrin {

void TMainForm::ConnectTitleEditor() {
  RegisterToolWindow(TToolWindow::TitleEditor, [this]() -> QWidget* {
    auto* w = new TTrayTitleForm(*show_, this);
    // A new title shows on the events of the slide.
    connect(w, &TTrayTitleForm::OnSlideChanged, this, [this] { RedrawTracks(false); });
    // A gap opened or closed in a tray moves slides between positions, so
    // the projectors' transports change.
    connect(w, &TTrayTitleForm::OnSlotsMoved, this, [this](int Tray) { RedrawTracks(Tray >= 0); });
    return w;
  });
}

}  // namespace kadrin
