// The marker editor and the marker list window, from the arranger's marker
// menu, the "Marker" menu, the "F" button and "Fenster".

#include <QAction>
#include <QKeyEvent>
#include <QToolButton>

#include "playback/showplayer.h"
#include "show/show.h"
#include "show/showedit.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/markereditor.h"
#include "ui/timeline/markerfinder.h"
#include "ui/timeline/timepanel.h"

namespace kadrin {

void TMainForm::ConnectMarkerCommands() {
  // Only the marker kinds: the other editors the arranger asks for are
  // opened elsewhere.
  connect(arranger_, &TArrangerForm::OnEditorRequested, this,
          [this](TArrangerForm::TEditorKind Kind, int, int Index) {
            if (Kind == TArrangerForm::ekMarker)
              OpenMarkerEditor(Index, arranger_->MarkerTime());
            else if (Kind == TArrangerForm::ekMarkerFinder)
              ShowMarkerFinder();
          });
  // A new marker at the locator.
  connect(MenuAction(QStringLiteral("MarkerHinzufuegen1")), &QAction::triggered, this,
          [this] { OpenMarkerEditor(-1, arranger_->TimePanel()->Locator()); });
  connect(MenuAction(QStringLiteral("MarkerFinden1")), &QAction::triggered, this,
          &TMainForm::ShowMarkerFinder);
  connect(ToolButton("BtnMarkerFinden"), &QToolButton::clicked, this, &TMainForm::ShowMarkerFinder);
  RegisterToolWindow(TToolWindow::MarkerList, [this]() -> QWidget* {
    // A window of the arranger's: it goes with the arranger, before this
    // window's own parts.
    auto* finder = new TFindMarkerForm(*show_, *arranger_, arranger_);
    finder->Playing = [this] { return player_->Transport().Playing(); };
    connect(finder, &TFindMarkerForm::OnEditMarker, this,
            [this](int Index) { OpenMarkerEditor(Index, arranger_->TimePanel()->Locator()); });
    connect(finder, &TFindMarkerForm::OnStartRequested, this, [this] {
      if (ToolButton("BtnStart")->isEnabled()) StartPlay();
    });
    connect(finder, &TFindMarkerForm::OnStopRequested, this, &TMainForm::StopPlay);
    connect(finder, &TFindMarkerForm::OnKeyPressed, this, [this](QKeyEvent* E) {
      if (HandleKey(E)) E->accept();
    });
    return finder;
  });
}

TFindMarkerForm* TMainForm::MarkerFinder() const {
  return qobject_cast<TFindMarkerForm*>(ToolWindow(TToolWindow::MarkerList));
}

void TMainForm::ShowMarkerFinder() {
  const TWindowPlace& p = layout_.FindMarker;
  ShowToolWindow(TToolWindow::MarkerList, true, QRect(p.Left, p.Top, p.Width, p.Height));
  if (TFindMarkerForm* finder = MarkerFinder()) {
    finder->Fill(0);
    finder->activateWindow();
  }
}

bool TMainForm::RunMarkerEditor(TMarkerEditor& Form) {
  return Form.exec() == QDialog::Accepted;
}

void TMainForm::OpenMarkerEditor(int Current, int32_t Time) {
  if (player_->Transport().Playing()) return;  // the show is not changed under the running show
  TMarkerEditor form(show_->Markers(), Current, Time, settings_.Display.SecMode, this);
  if (!RunMarkerEditor(form)) return;
  TShowEdit edit(*show_, form.CurrentMarker() < 0 ? QStringLiteral("Marker hinzufügen")
                                                  : QStringLiteral("Marker bearbeiten"));
  edit.Markers();
  form.Store(show_->Markers());
  edit.Commit();
}

}  // namespace kadrin
