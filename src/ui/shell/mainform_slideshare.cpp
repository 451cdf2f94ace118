// The virtual screen follows the tray windows: while the tray editor, the
// light table or the title editor is active it shows the slide last clicked
// there, otherwise the show at the locator.

#include "ui/pictures/virtualscreen.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/diagrid.h"

namespace kadrin {

namespace {

// Holds the subscription to the grids' shared state for as long as the main
// window lives.
class TSlideShareListener : public QObject {
 public:
  TSlideShareListener(QObject* Owner, std::function<void()> Changed)
      : QObject(Owner), id_(TSlideShare::Instance().Subscribe(std::move(Changed))) {}
  ~TSlideShareListener() override { TSlideShare::Instance().Unsubscribe(id_); }

 private:
  int id_;
};

}  // namespace

void TMainForm::ConnectSlideShare() {
  new TSlideShareListener(this, [this] { FollowClickedSlide(); });
}

void TMainForm::FollowClickedSlide() {
  auto* screen = qobject_cast<TVirtualScreen*>(ToolWindow(TToolWindow::VirtualScreen));
  if (!screen) return;
  const TSlideShare& share = TSlideShare::Instance();
  const TSlotRef slot = share.LastClicked();
  if (share.TrayWindowActive() && slot.Tray >= -1)
    screen->SetSingleSlide(slot.Tray, slot.Position);
  else if (screen->SingleSlide())
    screen->SetShowMode();
}

}  // namespace kadrin
