// The main window's settings path. The settings model owned here tells
// everybody who subscribed whenever the settings are applied: the engine
// objects this window owns (transport, controller, remote control, the
// show's projector lists and slides, the file work), the arranger, and this
// window's own displays. A window made later subscribes the same way.

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QToolTip>

#include "audio/audiodevices.h"
#include "controller/hardware.h"
#include "pictures/diacache.h"
#include "pictures/picturefiles.h"
#include "playback/projectdocument.h"
#include "playback/showplayer.h"
#include "projectfile/projectfile.h"
#include "show/show.h"
#include "show/showsettings.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/buttonpanel.h"
#include "ui/timeline/timelabel.h"

namespace kadrin {

namespace {

// Swallows the tooltips of the whole program while "Hints" is off.
class TMainHintSwitch : public QObject {
 public:
  explicit TMainHintSwitch(QObject* Parent) : QObject(Parent) {}
  bool On = true;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (!On && Event->type() == QEvent::ToolTip) return true;
    return QObject::eventFilter(Watched, Event);
  }
};

}  // namespace

void TMainForm::ListenToSettings() {
  auto* hints = new TMainHintSwitch(this);
  qApp->installEventFilter(hints);
  hintSwitch_ = hints;
  // The peer starts and stops the show as the buttons do.
  player_->OnRemotePlay = [this] { StartPlay(); };
  player_->OnRemoteStop = [this] { StopPlay(); };
  // In this order: the engine first, then the windows that show it. They
  // hear the settings from the first ApplySettings on (start-up).
  settingsSubscriptions_.push_back(settingsModel_.Subscribe(
      [this](const TSettings& S, const TSettings&) {
        player_->ApplySettings(S);
        ApplyShowSettings(*show_, S);
        ApplyFileSettings(S);
      },
      false));
  arranger_->ListenTo(settingsModel_);
  settingsSubscriptions_.push_back(settingsModel_.Subscribe(
      [this](const TSettings& S, const TSettings&) {
        ApplyHints(S.Display.Hints);
        findChild<TTimeLabel*>(QStringLiteral("TimeDisplay"))->SetSecMode(S.Display.SecMode);
        ApplyLevelSettings();
        UpdateTitle();
        // The projector timing may have moved the slide events' transports.
        RedrawTracks(false);
        TellVanishedDevices(S);
      },
      false));
}

void TMainForm::ApplySettings() {
  // Applying settings and the layout is no edit of the show.
  const bool modified = show_->Modified();
  wavesReloaded_ = false;
  settingsModel_.Set(settings_);
  // A connected controller stays on its old port when the new one cannot be
  // opened: the setting names the port in use.
  settings_.AVHardware.ComPort = player_->Hardware().GetComPort() - 1;
  statusWindow_->ApplyLayout(layout_);
  statusPlaced_ = statusPlaced_ || layout_.StatusValid;
  // Which tracks are shown, in which order: the layout's track rows.
  std::array<int, kAllTracks> tags{};
  std::array<bool, kAllTracks> downs{};
  for (int i = 0; i < kAllTracks; ++i) {
    tags[static_cast<size_t>(i)] = layout_.Tracks[static_cast<size_t>(i)].Number;
    downs[static_cast<size_t>(i)] = layout_.Tracks[static_cast<size_t>(i)].Active;
  }
  arranger_->ButtonPanel()->SetOrder(tags, downs);
  // Samples found in new wave folders are an edit and keep the mark.
  if (!modified && !wavesReloaded_) show_->SetModified(false);
}

bool TMainForm::ApplyFileOptions(const TSettings& S) {
  TProjectFileOptions& o = document_->Options;
  o.Keys = {S.ProjectFile.InitialKey, S.ProjectFile.Seed};
  o.WaveDir = S.Path.WavPath;
  o.AltWaveDir = S.Path.AltWavPath;
  o.RangeMax = S.General.MaxArrangerTime;
  return SetPicturePaths(S.Path.PicPath, S.Path.AltPicPath);
}

void TMainForm::ApplyFileSettings(const TSettings& S) {
  const TProjectFileOptions& o = document_->Options;
  const bool wavesMoved = o.WaveDir != S.Path.WavPath || o.AltWaveDir != S.Path.AltWavPath;
  if (ApplyFileOptions(S)) {
    // Other picture folders: every slide is drawn from its file again.
    diaCache_->Clear();
    RedrawTracks(false);
  }
  // Samples whose waves were missing are looked for in the new folders;
  // finding them is an edit of the show the user can take back.
  if (wavesMoved && document_->ReloadMissingWaves() > 0) {
    wavesReloaded_ = true;
    arranger_->ShowTrackStates();
    RedrawTracks(false);
  }
}

void TMainForm::ApplyHints(bool On) {
  auto* hints = static_cast<TMainHintSwitch*>(hintSwitch_);
  if (hints->On == On) return;
  hints->On = On;
  if (!On) QToolTip::hideText();
}

void TMainForm::TellVanishedDevices(const TSettings& S) {
  // A device that is gone stays in the settings (it may come back); the
  // system's default plays or records meanwhile.
  QStringList gone;
  const int outputs = static_cast<int>(OutputDeviceNames().size());
  const int inputs = static_cast<int>(InputDeviceNames().size());
  if (S.Audio.DeviceIDPlay < 0 || S.Audio.DeviceIDPlay >= outputs)
    gone << QStringLiteral("Wiedergabe (Nr. %1)").arg(S.Audio.DeviceIDPlay);
  if (S.Audio.DeviceIDRec < 0 || S.Audio.DeviceIDRec >= inputs)
    gone << QStringLiteral("Aufnahme (Nr. %1)").arg(S.Audio.DeviceIDRec);
  const QString told = gone.join(QLatin1Char('\n'));
  if (told == toldDevices_) return;
  toldDevices_ = told;
  if (gone.isEmpty()) return;
  ShowInfo(QStringLiteral("Diese Soundkarte aus den Einstellungen ist nicht mehr vorhanden:\n%1\n"
                          "Bis sie wieder angeschlossen ist, wird das Standardgerät benutzt.")
               .arg(told));
}

void TMainForm::StartRemote() {
  if (remoteTried_) return;
  remoteTried_ = true;
  QString error;
  if (!player_->StartRemote(&error))
    ShowError(QStringLiteral("Die Fernsteuerung durch den DAT-Player (Betriebsart „solant DAT "
                             "Slave“) ist nicht verfügbar: %1\nDas Programm arbeitet ohne sie "
                             "weiter.")
                  .arg(error));
}

}  // namespace kadrin
