/*
 * Runs the show's play: the locator, start and stop, the sound card chain and the feeding of the
 * controller unit. A fixed tick (Tick) moves the locator from the chosen time source and feeds the
 * compiled event list to the unit. In sound-card mode a second timer (FollowAudio) follows the
 * played position instead. Settings change only while stopped. Stop puts the locator where play
 * ended, sends the full state there and reopens the SYNC output when wanted. The shared alive_
 * flag lets posted or late callbacks see that the transport was destroyed.
 */
#include "playback/transport.h"

#include <QTimer>
#include <algorithm>
#include <climits>
#include <new>

#include "audio/audiooutput.h"
#include "audio/audiosink.h"
#include "audio/mixer.h"
#include "controller/hardware.h"
#include "controller/kdx3list.h"
#include "controller/serialav.h"
#include "controller/windowport.h"
#include "playback/signalstage.h"
#include "show/show.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

// The sound card's buffer: 200 ms of 16-bit stereo at the mixer's rate.
int64_t BufferBytes(int SampleRate) {
  // Example: 44100 Hz gives 44100 * 200 / 1000 * 4 = 35280 bytes.
  return int64_t{SampleRate} * TAudioOutput::kBufferMs / 1000 * 4;
}

}  // namespace

TTransport::TTransport(TShow& Show, THardware* Hardware)
    : show_(Show),
      hardware_(Hardware),
      timer100_(std::make_unique<QTimer>()),
      locatorTimer_(std::make_unique<QTimer>()) {
  timer100_->setInterval(kTickMs);
  timer100_->setTimerType(Qt::PreciseTimer);
  // The tick runs from construction on, in every mode; locatorTimer_ runs only between StartAudio
  // and CloseAudio.
  QObject::connect(timer100_.get(), &QTimer::timeout, [this] { Tick(); });
  timer100_->start();
  locatorTimer_->setTimerType(Qt::PreciseTimer);
  locatorTimer_->setInterval(kTickMs);
  QObject::connect(locatorTimer_.get(), &QTimer::timeout, [this] { FollowAudio(); });
  // Applies the default settings with a sound card assumed present, so the mode is only clamped
  // and not downgraded.
  ApplySettings(settings_, true);
}

// Posted callbacks and the checks after Stop read alive_, so it is cleared before anything is shut
// down.
TTransport::~TTransport() {
  *alive_ = false;
  timer100_->stop();
  locatorTimer_->stop();
  CloseAudio();
}

void TTransport::ApplySettings(const TTransportSettings& Settings) {
  ApplySettings(Settings, TAudioOutput::HasDevice());
}

void TTransport::ApplySettings(const TTransportSettings& Settings, bool HasAudioDevice) {
  // A running play keeps its settings until the stop; the call is dropped, not queued.
  if (playing_) return;
  // The SYNC output closes and is not reopened here; SetSync or the next Stop opens it again.
  CloseAudio();
  settings_ = Settings;
  // The SYNC output is only asked for with the signal in the sound.
  if (settings_.CueSignalMode == 0) settings_.SyncDown = false;
  hasDevice_ = HasAudioDevice;
  // GlobalMode outside 0..3 is clamped, so 7 becomes 3. Without a sound card the sound-card mode
  // falls back to the internal clock.
  mode_ = static_cast<TTimeSource>(std::clamp(Settings.GlobalMode, 0, 3));
  if (mode_ == TTimeSource::Hdr && !HasAudioDevice) mode_ = TTimeSource::Int;
}

void TTransport::UserMoveLocator(int32_t Ms) {
  // Locator moves by the user are ignored while playing.
  if (playing_) return;
  SetLocator(Ms);
  if (Connected()) {
    try {
      // A serial error is swallowed, so the locator still moves.
      hardware_->SendState();
    } catch (const ESerialError&) {
      // Reported by the unit.
    }
  }
  // Remembered so that a SYNC output opened later starts at this position; a running one gets it
  // with its next buffer.
  lastSentLocator_ = locator_;
  if (signal_) signal_->SetLocator(lastSentLocator_);
}

void TTransport::SetSync(bool Down) {
  // SyncDown holds only with the signal in the sound. While playing only the flag changes, and
  // Stop opens the output if it is set.
  settings_.SyncDown = Down && settings_.CueSignalMode != 0;
  if (playing_) return;
  if (settings_.SyncDown && !syncOutput_) StartSync();
  if (!settings_.SyncDown && syncOutput_) CloseAudio();
}

void TTransport::StartSync() {
  // Without a device nothing opens and syncOutput_ stays false.
  if (!hasDevice_) return;
  CloseAudio();
  // Silence from the mixer with the positioning signal in it.
  mixer_ = std::make_unique<TMixer>();
  mixer_->SetSampleRate(settings_.SampleRate);
  mixer_->SetBufferSize(BufferBytes(mixer_->SampleRate()));
  // A clock-only mixer gives silence that carries the positioning signal, starting at 0 because
  // the locator comes from the stage.
  mixer_->SetClockOnly(true);
  mixer_->SetPosition(0);
  signal_ = std::make_unique<TSignalStage>(
      show_, settings_.CueSignalMode == 1 ? TMixdownSignal::Digital : TMixdownSignal::Varilink,
      false);
  signal_->SetLocator(lastSentLocator_);
  signal_->SetInput(mixer_.get());
  output_ = std::make_unique<TAudioOutput>();
  output_->DeviceId = settings_.DeviceId;
  // The SYNC output uses its own pre-roll rather than the play setting.
  output_->PreRollSize = kSyncBuffers;
  output_->SetInput(signal_.get());
  try {
    if (!signal_->PreparePositioning(TAudioOutput::kBufferMs))
      throw EAudioError(QStringLiteral("Das SYNC-Signal lässt sich nicht erzeugen"));
    output_->Open();
    output_->Start();
  } catch (const EAudioError& e) {
    CloseAudio();
    Error(e.Message());
    return;
  } catch (const std::bad_alloc&) {
    CloseAudio();
    Error(QStringLiteral("Nicht genug Speicher für das SYNC-Signal"));
    return;
  }
  // Set only once the output opened and started; any failure above leaves it false.
  syncOutput_ = true;
}

void TTransport::SetLocator(int32_t Ms) {
  // A negative time becomes 0.
  MoveLocator(std::max(Ms, 0));
}

void TTransport::MoveLocator(int32_t Ms, bool SetClock) {
  locator_ = Ms;
  if (hardware_) {
    // The internal mode passes false, because there the running clock is the source and must not
    // be reset.
    if (SetClock) hardware_->SetTime(Ms);
    SetWantedState(Ms);
  }
  if (OnLocatorChange) OnLocatorChange(Ms);
}

void TTransport::SetWantedState(int32_t Ms) {
  const auto states = show_.StateAt(Ms);
  for (int p = 0; p < THardware::kProjectorCount; ++p) {
    const TProjectorState& s = states[static_cast<size_t>(p)];
    hardware_->SetProjectorPos(p, s.Position);
    hardware_->SetProjectorBrightness(p, s.Brightness);
    hardware_->SetProjectorSnap(p, s.Snap);
  }
  const TAuxList& aux = show_.AuxList();
  const int32_t relays = aux.RelayStateAt(Ms);
  for (int r = 0; r < THardware::kRelayCount; ++r) hardware_->SetRelay(r, RelayInMask(relays, r));
  for (int c = 0; c < THardware::kDimmerCount; ++c)
    hardware_->SetDimmer(c, aux.DimmerLevelAt(Ms, c));
}

bool TTransport::Connected() const {
  return hardware_ && hardware_->GetConnected();
}

int32_t TTransport::NextStop(const TShow& Show, int32_t Locator, int32_t MaxArrangerTime) {
  int32_t end = MaxArrangerTime;
  // Summed in 64 bits, so a locator near INT32_MAX plus the margin cannot overflow.
  const int64_t after = int64_t{Locator} + kStopMarginMs;
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = Show.DiaTrack(t);
    // The first event in the track that stops, by its fade-up or else its
    // fade-down.
    for (int i = 0; i < track.Count(); ++i) {
      const TCue& cue = *track.Cue(i);
      // The first cue past the margin that waits ends the search in its track. Its fade-up is
      // checked before its fade-down. Example: one track waiting at 30000 and another at a
      // fade-down of 25000 give 25000.
      if (cue.WaitIn && cue.Start > after) {
        end = std::min(end, cue.Start);
        break;
      }
      if (cue.WaitOut && cue.FadeOutStart > after) {
        end = std::min(end, cue.FadeOutStart);
        break;
      }
    }
  }
  // MaxArrangerTime is returned when no track waits after the locator.
  return end;
}

void TTransport::BuildEventList(bool StartClock) {
  try {
    list_ = std::make_unique<TKdx3List>(show_);
    // The list is positioned before the clock may start, so its first commands are timed from the
    // locator.
    list_->Seek(locator_);
    // The internal clock starts as the initial state goes out: the list is
    // compiled by then, and the show's first commands are timed from there.
    if (StartClock) hardware_->SetRunning(true);
    if (settings_.CueSignalMode == 0) list_->SendInitialState(*hardware_);
  } catch (const std::bad_alloc&) {
    // A failure leaves no list. Play still goes on, and Tick then feeds nothing to the unit.
    list_.reset();
  } catch (const ESerialError&) {
    list_.reset();
  }
}

bool TTransport::StartPlay() {
  if (playing_) return true;
  CloseAudio();  // the SYNC output exists only while stopped
  const int cueMode = settings_.CueSignalMode;
  switch (mode_) {
    case TTimeSource::Hdr:
      playStart_ = locator_;
      // On the sound card a list is built for the serial mode with a connected unit, or for the
      // digital signal with SYNC down.
      if ((Connected() && cueMode == 0) || (cueMode == 1 && settings_.SyncDown))
        BuildEventList(false);
      break;
    case TTimeSource::Int:
      // The start is rounded down to a multiple of kStartGridMs, and MoveLocator also sets the
      // unit's clock there.
      MoveLocator(locator_ / kStartGridMs * kStartGridMs);
      playStart_ = locator_;
      if (Connected() && cueMode == 0) BuildEventList(true);
      // The clock runs even when no list was built or the unit is not connected.
      if (hardware_) hardware_->SetRunning(true);  // without a list too
      break;
    case TTimeSource::Ext:
    case TTimeSource::Remote:
      playStart_ = locator_;
      // The Varilink mode (2) gets no list.
      if (Connected() && cueMode != 2) BuildEventList(false);
      break;
  }
  // With IgnoreStop the play runs to MaxArrangerTime; otherwise it ends at the next waiting cue.
  playEnd_ = settings_.IgnoreStop ? settings_.MaxArrangerTime
                                  : NextStop(show_, locator_, settings_.MaxArrangerTime);
  // Set before the audio starts, so the Stop in the handlers below has a play to stop.
  playing_ = true;
  if (mode_ == TTimeSource::Hdr) {
    // A copy of the flag, because Stop's handlers may destroy the transport before Error is
    // called.
    const std::shared_ptr<bool> alive = alive_;
    try {
      StartAudio();
    } catch (const EAudioError& e) {
      Stop(TStopReason::AudioError);
      if (*alive) Error(e.Message());
      return false;
    } catch (const std::bad_alloc&) {
      Stop(TStopReason::AudioError);
      if (*alive) Error(QStringLiteral("Nicht genug Speicher für die Wiedergabe"));
      return false;
    }
  }
  if (OnStarted) OnStarted(playStart_);
  // False when the OnStarted handler already stopped the play.
  return playing_;
}

void TTransport::StartAudio() {
  CloseAudio();
  mixer_ = std::make_unique<TMixer>();
  mixer_->SetSampleRate(settings_.SampleRate);
  mixer_->SetBufferSize(BufferBytes(mixer_->SampleRate()));
  mixer_->SetPosition(playStart_);
  mixer_->SetEnd(playEnd_);
  mixer_->SetDetectPeaks(settings_.DetectPeaks);
  mixer_->SetIgnoreVolume(settings_.IgnoreVolume);
  // Empty tracks are not handed to the mixer.
  for (int t = 0; t < kAudioTracks; ++t)
    if (show_.AudioTrack(t).GetCount() > 0) mixer_->Tracks.push_back(&show_.AudioTrack(t));

  output_ = std::make_unique<TAudioOutput>();
  output_->DeviceId = settings_.DeviceId;
  output_->PreRollSize = settings_.PreRollSize;
  output_->OutputLatencyMs = settings_.OutputLatencyMs;

  // The control signals go into every buffer on its way to the ring.
  TMixdownSignal signal = TMixdownSignal::None;
  if (settings_.SyncDown && settings_.CueSignalMode == 1) signal = TMixdownSignal::Digital;
  if (settings_.SyncDown && settings_.CueSignalMode == 2) signal = TMixdownSignal::Varilink;
  // The signal stage is built only when there is something to encode; otherwise the output reads
  // the mixer directly.
  if (signal != TMixdownSignal::None || settings_.TcBit16) {
    signal_ = std::make_unique<TSignalStage>(show_, signal, settings_.TcBit16);
    // The thrown error reaches StartPlay, which stops the play and reports it.
    if (!signal_->Prepare(playStart_, TAudioOutput::kBufferMs))
      throw EAudioError(QStringLiteral("Die Steuersignale lassen sich nicht erzeugen"));
    signal_->SetInput(mixer_.get());
    output_->SetInput(signal_.get());
  } else {
    output_->SetInput(mixer_.get());
  }

  // The output reports from inside its own timer; it is closed later.
  const std::shared_ptr<bool> alive = alive_;
  // The output's reports are posted to the event loop, so Stop closes the output only after its
  // own timer call has returned.
  auto later = [this, alive](TStopReason Reason, const QString& Text) {
    QTimer::singleShot(0, [this, alive, Reason, Text] {
      // Nothing happens when the transport was destroyed or the play already stopped.
      if (!*alive || !playing_) return;
      Stop(Reason);
      if (*alive && !Text.isEmpty()) Error(Text);
    });
  };
  output_->OnEnded = [later] { later(TStopReason::End, QString()); };
  output_->OnUnderrun = [later] {
    later(TStopReason::Underrun,
          GetText(kTextUnderrun) + QStringLiteral("\n\r") + GetText(kTextUnderrun + 1));
  };
  output_->OnError = [later](const QString& Text) { later(TStopReason::AudioError, Text); };
  output_->Open();
  output_->Start();
  // Started last, so the locator follows only a running output.
  locatorTimer_->start();
}

void TTransport::CloseAudio() {
  // Every audio chain is torn down here, the SYNC output included.
  syncOutput_ = false;
  locatorTimer_->stop();
  // The output is closed before the stage and mixer it reads from are destroyed.
  if (output_) output_->Close();
  output_.reset();
  signal_.reset();
  mixer_.reset();
}

void TTransport::FollowAudio() {
  // Only in sound-card mode is this timer started, and only while the output runs.
  if (!playing_ || !output_ || !output_->Running()) return;
  MoveLocator(PlayPosition());
}

int32_t TTransport::PlayPosition() const {
  if (!playing_ || !output_ || !output_->Running()) return locator_;
  // Example: start 60000 and 2500 ms played give 62500, never past MaxArrangerTime.
  return static_cast<int32_t>(
      std::min<int64_t>(int64_t{playStart_} + output_->PlayedMs(), settings_.MaxArrangerTime));
}

TLevels TTransport::OutputLevels() const {
  if (!playing_ || !output_ || !output_->Running()) return {};
  // Looked up at the played time, so the levels match what the card has played.
  return output_->Levels().At(output_->PlayedMs());
}

TSpectrumBands TTransport::OutputSpectrum() const {
  if (!playing_ || !output_ || !output_->Running()) return {};
  return output_->Samples().At(output_->PlayedMs());
}

std::array<int32_t, 8> TTransport::TrackPeaks() const {
  std::array<int32_t, 8> peaks{};
  if (!playing_ || !mixer_ || !output_ || !output_->Running()) return peaks;
  std::array<int16_t, 8> raw{};
  // The mixer's 16-bit peaks are widened into the returned array.
  mixer_->GetPeaks(PlayPosition(), raw.data(), static_cast<int>(raw.size()));
  std::copy(raw.begin(), raw.end(), peaks.begin());
  return peaks;
}

bool TTransport::Overload() const {
  // False while no mixer exists.
  return mixer_ && mixer_->Overload();
}

void TTransport::ResetOverload() {
  if (mixer_) mixer_->ResetOverload();
}

void TTransport::Tick() {
  switch (mode_) {
    case TTimeSource::Ext:
      // Follows the unit's timecode only while playing with the unit connected.
      if (playing_ && Connected()) MoveLocator(hardware_->GetTime());
      break;
    case TTimeSource::Int:
      if (playing_) {
        // The end is checked before stepping, so the last step lands exactly on playEnd_ and the
        // next tick stops.
        if (locator_ >= playEnd_) {
          Stop(TStopReason::End);
          return;
        }
        // The running clock is the show's time; the locator shows it.
        MoveLocator(std::min(NextInternalStep(), playEnd_), false);
      }
      break;
    case TTimeSource::Remote:
      // The unit's clock, set by the peer, moves the locator even while stopped.
      if (hardware_) MoveLocator(hardware_->GetTime());
      break;
    case TTimeSource::Hdr:
      // The locator is moved by FollowAudio.
      break;
  }
  // Feeding happens only in the serial mode with a list and a connected unit; on timecode, only
  // while the controller runs.
  if (playing_ && list_ && Connected() && settings_.CueSignalMode == 0 &&
      (mode_ != TTimeSource::Ext || hardware_->GetControllerRunning())) {
    try {
      // On the sound card's or the internal clock the play ends at a known
      // time; nothing for after it goes out.
      const bool ends = mode_ == TTimeSource::Hdr || mode_ == TTimeSource::Int;
      // Without a known end, the window lets everything through.
      TWindowPort window(*hardware_, *list_, ends ? playEnd_ : INT32_MAX);
      list_->Feed(window, hardware_->GetTime(), hardware_->Serial().GetBaudrate());
    } catch (const ESerialError&) {
      // The unit reports its link errors itself; feeding goes on next tick.
    }
  }
}

int32_t TTransport::NextInternalStep() const {
  if (!hardware_) return locator_ + kTickMs;
  // A step of 100 ms on the grid of the start, taken from the clock the
  // controller is fed by, which runs from the start on its own: a late tick
  // catches up instead of slowing the show down.
  const int64_t clock = hardware_->GetTime();
  // Example, with the 100 ms step: start 10000 and clock 10260 give (260 + 50) / 100 = 3 steps, so
  // 10300.
  const int64_t steps = (clock - playStart_ + kTickMs / 2) / kTickMs;
  return static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{playStart_} + steps * kTickMs, locator_, INT32_MAX));
}

void TTransport::TimecodeChange() {
  // Only the timecode mode follows timecode changes.
  if (mode_ != TTimeSource::Ext || !hardware_) return;
  MoveLocator(hardware_->GetTime());
  if (!playing_ || !list_ || !Connected()) return;
  try {
    // Commands still queued for the old position are cleared before the list seeks to the new one.
    hardware_->ClearTx();
    list_->Seek(locator_);
    if (settings_.CueSignalMode == 0) list_->SendInitialState(*hardware_);
  } catch (const ESerialError&) {
    // Reported by the unit; the next tick feeds from here.
  }
}

void TTransport::Stop(TStopReason Reason) {
  if (!playing_) return;
  const std::shared_ptr<bool> alive = alive_;
  // The position the sound card reached is where the show stopped.
  if (output_)
    MoveLocator(static_cast<int32_t>(
        std::min<int64_t>(int64_t{playStart_} + output_->PlayedMs(), settings_.MaxArrangerTime)));
  CloseAudio();
  playing_ = false;
  if (hardware_) {
    hardware_->SetRunning(false);
    if (Connected()) {
      try {
        hardware_->ClearTx();
        // Forgetting the sent state makes SendState send the whole state at the stop position.
        hardware_->ForgetSentState();
        SetWantedState(locator_);
        hardware_->SendState();
      } catch (const ESerialError&) {
        // Reported by the unit; the transport stops all the same.
      }
    }
  }
  list_.reset();
  lastSentLocator_ = locator_;
  // The SYNC output comes back after every stop while SyncDown is set, including one asked for
  // during play.
  if (settings_.SyncDown) StartSync();
  // OnStopped is skipped when the transport was destroyed during the stop.
  if (*alive && OnStopped) OnStopped(Reason);
}

void TTransport::Error(const QString& Text) {
  // Without a handler the message is dropped.
  if (OnError) OnError(Text);
}

}  // namespace kadrin
