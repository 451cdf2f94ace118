// The curve editor, from the "Kurven Editor" button and the slide event
// editor's button of the same name.

#include <QToolButton>

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/curveedit.h"
#include "show/show.h"
#include "ui/shell/envelopeform.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/timepanel.h"

namespace kadrin {

void TMainForm::ConnectCurveEditor() {
  connect(ToolButton("BtnKurvenEditor"), &QToolButton::clicked, this, &TMainForm::ShowCurveEditor);
}

bool TMainForm::RunEnvelopeForm(TEnvelopeForm& Form) {
  Form.exec();
  return Form.Applied();
}

void TMainForm::ShowCurveEditor() {
  // While the show plays nothing of it may change.
  if (player_->Transport().Playing()) return;
  const TTimePanel* ruler = arranger_->TimePanel();
  TEnvelopeForm form(*show_, ruler->DispMin(), ruler->DispMax(), this);
  form.AskClose = [this](const QString& Text) {
    return Ask(Text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  };
  // The event being shaped shows the moment of its dissolve on the virtual
  // screen and the projectors.
  form.OnPreview = [this](int32_t T) { UserMoveLocator(T); };
  if (!RunEnvelopeForm(form)) return;
  // One undo step; the slide tracks draw the new shapes.
  WriteCurves(*show_, form.Curves());
}

}  // namespace kadrin
