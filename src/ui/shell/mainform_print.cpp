// The print dialog, opened from the "Drucken" speed button.

#include <QToolButton>

#include "playback/projectdocument.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "ui/shell/mainform.h"
#include "ui/shell/printform.h"

namespace kadrin {

void TMainForm::ConnectPrint() {
  connect(ToolButton("BtnPrint"), &QToolButton::clicked, this, &TMainForm::ShowPrintForm);
}

// Runs the dialog modally and ignores its result, so the caller does nothing after it closes.
void TMainForm::RunPrintForm(TPrintForm& Form) {
  Form.exec();
}

void TMainForm::ShowPrintForm() {
  // Nothing opens while the show is playing.
  if (player_->Transport().Playing()) return;
  // One flag per tray: tray i is preset from projector i's DefProjector setting.
  std::array<bool, kTrayCount> trays{};
  for (size_t i = 0; i < trays.size(); ++i) trays[i] = settings_.Projectors[i].DefProjector;
  TPrintForm form(*show_, trays, diaCache_.get(), document_->FileName(), this);
  RunPrintForm(form);
}

}  // namespace kadrin
