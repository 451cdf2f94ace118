/*
 * Plays a show on the controller's internal clock. Start builds the event list, works out the end,
 * sets the wanted state and connects, waits until the send queue is empty, and then sends the
 * list's initial state. After that it starts the clock and a 100 ms timer whose Tick feeds the
 * list up to the current clock time. Every ending goes through Finish, which runs only once: it
 * can send the full state at the stop position, then disconnects and calls OnFinished. Waits and
 * callbacks may destroy the object, so methods take a copy of alive_ beforehand and check it
 * afterwards.
 */
#include "playback/controllerrun.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <new>

#include "controller/hardware.h"
#include "controller/serialav.h"
#include "controller/windowport.h"
#include "show/show.h"
#include "strings/gettext.h"

namespace kadrin {

// The unit's error text is kept for later messages and passed on at once only while playing.
TControllerRun::TControllerRun(THardware& Hardware, const TShow& Show)
    : hardware_(Hardware), show_(Show), timer_(std::make_unique<QTimer>()) {
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(kTickMs);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
  hardware_.OnErrorDialog = [this](THardware*, const QString& Text) {
    linkError_ = Text;
    if (state_ == TState::Playing && OnMessage) OnMessage(Text);
  };
  hardware_.OnConnectionLost = [this](THardware*) {
    // While starting, the wait for the idle line notices it.
    if (state_ != TState::Playing) return;
    result_.Error = QStringLiteral("Verbindung zum Steuergerät verloren: %1").arg(linkError_);
    Finish(hardware_.GetTime(), false);
  };
}

// The flag is cleared first, so methods still running inside a wait see that the object is gone.
TControllerRun::~TControllerRun() {
  *alive_ = false;
  timer_->stop();
  hardware_.OnErrorDialog = nullptr;
  hardware_.OnConnectionLost = nullptr;
  hardware_.SetRunning(false);
}

// Example: a last entry with Time 1200 gives 1200 * 50 + 50 = 60050 ms, and an aux cue at 76000
// with Rate 5 gives 81050. The sums are 64-bit and clamped to INT32_MAX.
int32_t TControllerRun::ShowEnd(const TShow& Show, const TKdx3List& List) {
  int64_t end = 0;
  if (List.Count() > 0) end = int64_t{List.Entries().back().Time} * 50 + 50;
  // A lamp may still be fading after the last command.
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = Show.DiaTrack(t);
    for (int i = 0; i < track.Count(); ++i) end = std::max<int64_t>(end, track.Cue(i)->FadeOutEnd);
  }
  const TAuxList& aux = Show.AuxList();
  for (int i = 0; i < aux.Count(); ++i) {
    const TAuxCue& cue = *aux.Item(i);
    end = std::max<int64_t>(end, int64_t{cue.Time()} + int64_t{cue.Rate} * 1000 + 50);
  }
  return static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
}

void TControllerRun::Start(int32_t From, int32_t To) {
  if (state_ != TState::Idle) return;
  const std::shared_ptr<bool> alive = alive_;
  state_ = TState::Starting;
  stopRequested_ = false;
  result_ = TControllerRunResult();
  // Example: 1234 becomes 1200, and a negative From becomes 0.
  result_.From = std::max(From, 0) / kStartGridMs * kStartGridMs;
  try {
    list_.Build(show_);
  } catch (const std::bad_alloc&) {
    Fail(QStringLiteral("Die Eventliste passt nicht in den Speicher"));
    return;
  }
  result_.To = To >= 0 ? To : ShowEnd(show_, list_);
  if (result_.To <= result_.From) {
    Fail(QStringLiteral("Das Ende (%1 ms) liegt nicht hinter dem Anfang (%2 ms)")
             .arg(result_.To)
             .arg(result_.From));
    return;
  }

  // Connecting sends the wanted state: the show at the start position.
  SetWantedState(result_.From);
  linkError_.clear();
  hardware_.SetConnected(true);
  // Connecting may run events that destroy the run; in that case no member is touched.
  if (!*alive) return;
  if (!hardware_.GetConnected()) {
    Fail(ConnectError());
    return;
  }
  result_.Identified = hardware_.GetIdentified();
  result_.Model = hardware_.GetIdentified() ? hardware_.GetModelCode() : 0;
  result_.HardwareText = hardware_.GetIdentified() ? hardware_.GetHardwareText() : QString();
  if (OnMessage) {
    OnMessage(result_.Identified
                  ? QStringLiteral("Steuergerät: %1").arg(result_.HardwareText)
                  : QStringLiteral("Keine Kennung vom Steuergerät; es wird trotzdem gespielt"));
  }

  // Start from an idle line, as when the user connects and then starts: the
  // initial state goes out at the moment the clock starts.
  QElapsedTimer drain;
  drain.start();
  // Waits in 10 ms steps for at most 5 s while events run; a Stop in this time only sets
  // stopRequested_.
  while (hardware_.GetConnected() && hardware_.TxWaiting() > 0 && drain.elapsed() < kDrainLimitMs &&
         !stopRequested_) {
    if (!hardware_.WaitWithEvents(10) || !*alive) return;
  }
  // The connection-lost handler ignores this state, so a loss during the wait is reported here.
  if (!hardware_.GetConnected()) {
    Fail(QStringLiteral("Verbindung zum Steuergerät verloren: %1").arg(linkError_));
    return;
  }
  // A Stop during the connect ends the run at From, with the state sent.
  if (stopRequested_) {
    Finish(result_.From, true);
    return;
  }

  try {
    list_.Seek(result_.From);
    list_.SendInitialState(hardware_);
  } catch (const ESerialError& e) {
    result_.Error = e.Message();
    Finish(result_.From, true);
    return;
  }
  // The clock is set before it runs, so the first Tick reads From.
  hardware_.SetTime(result_.From);
  hardware_.SetRunning(true);
  state_ = TState::Playing;
  if (OnStarted) OnStarted(result_.From, result_.To);
  // OnStarted may have stopped or destroyed the run.
  if (!*alive || state_ != TState::Playing) return;
  timer_->start();
  // Feeds at once rather than 100 ms later.
  Tick();
}

void TControllerRun::Stop() {
  if (state_ == TState::Starting) {
    stopRequested_ = true;
  } else if (state_ == TState::Playing) {
    // The clock may already be past To; the clamp keeps the stop position within [From, To].
    Finish(std::clamp(hardware_.GetTime(), result_.From, result_.To), true);
  }
}

void TControllerRun::Tick() {
  if (state_ != TState::Playing) return;
  if (!hardware_.GetConnected()) {
    result_.Error = QStringLiteral("Verbindung zum Steuergerät verloren: %1").arg(linkError_);
    Finish(hardware_.GetTime(), false);
    return;
  }
  const int32_t now = hardware_.GetTime();
  if (now >= result_.To) {
    Finish(result_.To, true);
    return;
  }
  try {
    // The port is bounded by To, and Feed is told the baud rate.
    TWindowPort port(hardware_, list_, result_.To);
    list_.Feed(port, now, hardware_.Serial().GetBaudrate());
  } catch (const ESerialError& e) {
    result_.Error = e.Message();
    Finish(now, true);
    return;
  }
  if (OnPosition) OnPosition(now);
}

void TControllerRun::SetWantedState(int32_t Ms) {
  const auto states = show_.StateAt(Ms);
  for (int p = 0; p < THardware::kProjectorCount; ++p) {
    const TProjectorState& s = states[static_cast<size_t>(p)];
    hardware_.SetProjectorPos(p, s.Position);
    hardware_.SetProjectorBrightness(p, s.Brightness);
    hardware_.SetProjectorSnap(p, s.Snap);
  }
  const TAuxList& aux = show_.AuxList();
  const int32_t relays = aux.RelayStateAt(Ms);
  for (int r = 0; r < THardware::kRelayCount; ++r) hardware_.SetRelay(r, RelayInMask(relays, r));
  for (int c = 0; c < THardware::kDimmerCount; ++c)
    hardware_.SetDimmer(c, aux.DimmerLevelAt(Ms, c));
}

// Makes later calls do nothing, for example a connection loss while the final state is being sent.
void TControllerRun::Finish(int32_t Position, bool SendState) {
  if (state_ == TState::Stopping || state_ == TState::Finished) return;
  const std::shared_ptr<bool> alive = alive_;
  state_ = TState::Stopping;
  timer_->stop();
  hardware_.SetRunning(false);
  if (SendState && hardware_.GetConnected()) {
    // What is still queued belongs to times after the stop.
    try {
      hardware_.ClearTx();
      hardware_.ForgetSentState();
      SetWantedState(Position);
      hardware_.SendState();
      // Set only when the state went out, so otherwise it stays -1.
      result_.StopPosition = Position;
    } catch (const ESerialError& e) {
      // The first error is kept.
      if (result_.Error.isEmpty()) result_.Error = e.Message();
    }
  }
  hardware_.SetConnected(false);
  // Disconnecting may run events that destroy the run.
  if (!*alive) return;
  state_ = TState::Finished;
  result_.Ok = result_.Error.isEmpty();
  if (OnFinished) OnFinished(result_);
}

// A failure ends the run at From and sends no state.
void TControllerRun::Fail(const QString& Error) {
  result_.Error = Error;
  Finish(result_.From, false);
}

QString TControllerRun::ConnectError() const {
  TSerialAV& serial = hardware_.Serial();
  // Uses the port's own reason when it has an error code, otherwise the unit's last error text.
  const QString reason = serial.GetErrorCode() != 0 ? serial.GetErrorReason() : linkError_;
  return QStringLiteral("%1: %2 (%3)")
      .arg(serial.DeviceName(), GetText(THardware::kTextPortError), reason);
}

}  // namespace kadrin
