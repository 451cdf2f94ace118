// The settings dialog from "Einstellungen" and the "Optionen" button.

#include <QAction>
#include <QToolButton>

#include "audio/audiodevices.h"
#include "audio/audiooutput.h"
#include "controller/hardware.h"
#include "playback/showplayer.h"
#include "show/show.h"
#include "ui/shell/mainform.h"
#include "ui/shell/optionsform.h"

namespace kadrin {

void TMainForm::ConnectOptionsCommands() {
  connect(MenuAction("Einstellungen1"), &QAction::triggered, this, &TMainForm::Einstellungen1Click);
  connect(ToolButton("BtnOptionen"), &QToolButton::clicked, this, &TMainForm::Einstellungen1Click);
}

TOptionsResult TMainForm::RunOptionsForm(TOptionsForm& Form) {
  Form.exec();
  return Form.Result();
}

void TMainForm::Einstellungen1Click() {
  TOptionsContext context;
  context.OutputDevices = OutputDeviceNames();
  context.InputDevices = InputDeviceNames();
  context.HasAudioOutput = TAudioOutput::HasDevice();
  context.Hardware = player_->Hardware().GetHardwareText();  // empty before the first
  TOptionsForm form(settings_, context, this);
  ConnectHelp(form);
  if (RunOptionsForm(form) != TOptionsResult::Cancelled) {
    settings_ = form.Values();
    // The settings travel in the project's layout file; no undo step.
    show_->SetModified(true);
  }
  ApplySettings();
}

}  // namespace kadrin
