// The wave recorder, opened from the record button; its recording goes into
// the show at the locator when it closes with "In Projekt einfügen".

#include <QToolButton>

#include "audio/audiodevices.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "strings/filefilters.h"
#include "ui/playback/recordform.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"

namespace kadrin {

void TMainForm::ConnectRecorder() {
  connect(ToolButton("BtnRecord"), &QToolButton::clicked, this, &TMainForm::ShowRecorder);
}

bool TMainForm::RunRecordForm(TRecordForm& Form) {
  Form.exec();
  return Form.InsertChosen();
}

void TMainForm::ShowRecorder() {
  if (player_->Transport().Playing()) return;
  TAudioValues& audio = settings_.Audio;
  TRecordForm form(InputDeviceId(audio.DeviceIDRec), audio.RecAutoLevel, audio.RecAutoStart, this);
  form.AskFileName = [this] {
    return AskSaveFileName(QStringLiteral("Wave Datei-Namen angeben"), WaveSaveFilter(), QString());
  };
  form.ShowMessage = [this](const QString& Text) { ShowError(Text); };
  const bool insert = RunRecordForm(form);
  audio.RecAutoLevel = form.ThresholdDb();
  audio.RecAutoStart = form.AutoStart();
  if (insert) arranger_->InsertWaveAtLocator(form.RecordedFile());
}

}  // namespace kadrin
