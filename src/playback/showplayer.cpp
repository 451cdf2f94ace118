/*
 * Ties the controller unit, the transport and the optional remote control together. The
 * constructor gives the transport a pointer to the unit and routes the unit's timecode changes
 * through the transport first. ApplySettings pushes the settings into both, and StartRemote wires
 * the peer's events to the locator, the clock, the start and the stop. A locator move by the user
 * goes through the transport before it reaches the peer.
 */
#include "playback/showplayer.h"

#include <algorithm>
#include <climits>

#include "audio/audiodevices.h"
#include "controller/hardware.h"
#include "playback/remote.h"
#include "settings/settings.h"

namespace kadrin {

TTransportSettings TransportSettingsOf(const TSettings& Settings) {
  TTransportSettings t;
  t.GlobalMode = Settings.General.GlobalMode;
  t.CueSignalMode = Settings.General.CueSignalMode;
  t.PreRollSize = Settings.Audio.PreRollSize;
  t.IgnoreStop = Settings.AVHardware.IgnoreStop;
  t.MaxArrangerTime = Settings.General.MaxArrangerTime;
  t.TcBit16 = Settings.AVHardware.TcBit16;
  t.DetectPeaks = Settings.Audio.ShowTrackVolume;
  t.IgnoreVolume = Settings.Audio.IgnoreVolume;
  t.OutputLatencyMs = Settings.Audio.OutputLatencyMs;
  t.DeviceId = OutputDeviceId(Settings.Audio.DeviceIDPlay);
  t.SampleRate = Settings.Audio.SampleFreq;
  return t;
}

TShowPlayer::TShowPlayer(TShow& Show)
    : hardware_(std::make_unique<THardware>()),
      transport_(std::make_unique<TTransport>(Show, hardware_.get())) {
  hardware_->OnTimecodeChange = [this](THardware* Sender) {
    // The transport follows the new time before the owner's handler sees the change.
    transport_->TimecodeChange();
    if (OnTimecodeChange) OnTimecodeChange(Sender);
  };
}

TShowPlayer::~TShowPlayer() {
  if (remote_) remote_->Shutdown();
}

void TShowPlayer::ApplySettings(const TSettings& Settings) {
  // "ComPort" counts the ports from 0, the serial link from 1; each port
  // may name the device it opens ("ComDevice<n>").
  for (int p = 1; p <= static_cast<int>(Settings.AVHardware.ComDevice.size()); ++p)
    hardware_->SetDevice(p, Settings.AVHardware.ComDevice[static_cast<size_t>(p - 1)]);
  // ComPort is clamped to 0..3 and shifted to the link's numbering, so 5 gives port 4 and -1 gives
  // port 1.
  hardware_->SetComPort(std::clamp(Settings.AVHardware.ComPort, 0, 3) + 1);
  hardware_->SetTimecodeTolerance(
      std::clamp(Settings.AVHardware.TcTol, 0, THardware::kMaxTolerance));
  TTransportSettings t = TransportSettingsOf(Settings);
  // The transport's current SYNC state is carried over, because TransportSettingsOf cannot know
  // it.
  t.SyncDown = transport_->Settings().SyncDown;
  ApplyTransportSettings(t);
  // With the control signal in the sound the controller is not fed; it
  // stays connected only on the serial link's signal mode.
  if (!transport_->Playing() && t.CueSignalMode != 0 && hardware_->GetConnected())
    hardware_->SetConnected(false);
}

void TShowPlayer::ApplyTransportSettings(const TTransportSettings& Settings) {
  transport_->ApplySettings(Settings);
  // The mode is read back from the transport. The transport may have kept its old one while
  // playing, or replaced the sound-card mode when there is no device.
  if (remote_) remote_->SetMode(static_cast<int>(transport_->Mode()));
}

bool TShowPlayer::StartRemote(QString* Error) {
  // An open remote control counts as success and is left as it is.
  if (remote_) return true;
  auto remote = std::make_unique<TRemoteControl>();
  remote->SetMode(static_cast<int>(transport_->Mode()));
  // The peer's pokes arrive only in mode 3 (the remote control checks).
  remote->OnLocator = [this](int64_t Ms) {
    // Times past INT32_MAX are cut to it. Negative ones reach the transport's SetLocator, which
    // makes them 0.
    transport_->SetLocator(static_cast<int32_t>(std::min<int64_t>(Ms, INT32_MAX)));
  };
  remote->OnRunStart = [this](int64_t Clock) {
    // The peer's clock value is held to 0..INT32_MAX before it sets the unit's time.
    hardware_->SetTime(static_cast<int32_t>(std::clamp<int64_t>(Clock, 0, INT32_MAX)));
  };
  remote->OnPlay = [this] {
    // The unit's clock runs before the owner's or the transport's start is called.
    hardware_->SetRunning(true);
    if (OnRemotePlay)
      OnRemotePlay();
    else
      transport_->StartPlay();
  };
  remote->OnStop = [this] {
    hardware_->SetRunning(false);
    if (OnRemoteStop)
      OnRemoteStop();
    else
      transport_->StopPlay();
  };
  // On failure the new object is destroyed here and remote_ stays null, so a later call tries
  // again.
  if (!remote->Start(Error)) return false;
  remote_ = std::move(remote);
  return true;
}

void TShowPlayer::StopRemote() {
  if (!remote_) return;
  remote_->Shutdown();
  remote_.reset();
}

void TShowPlayer::UserMoveLocator(int32_t Ms) {
  transport_->UserMoveLocator(Ms);
  // The transport's locator is sent rather than Ms, so the peer gets the position the transport
  // kept after the move.
  if (remote_) remote_->LocatorMoved(transport_->Locator());
}

}  // namespace kadrin
