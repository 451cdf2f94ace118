#pragma once
// Playing a show through the dissolve controller without the main window, on
// the internal clock: connect, send the event list's initial state, run the
// show clock from the start position and feed the controller every 100 ms,
// and at the end send the full state at the stop position and disconnect.
//
// Threading: everything runs on the thread of the controller unit, driven by
// its Qt event loop; Start and Stop are meant to be called from that loop
// (Stop may come from inside one of the unit's waits).

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "controller/kdx3list.h"

class QTimer;

namespace kadrin {

class THardware;
class TShow;

struct TControllerRunResult {
  bool Ok = false;
  QString Error;  // one line when not Ok
  int32_t From = 0;
  int32_t To = 0;
  // Where the clock stopped; its state was the last thing sent. -1 when the
  // clock never ran.
  int32_t StopPosition = -1;
  bool Identified = false;
  int Model = 0;
  QString HardwareText;
};

class TControllerRun {
 public:
  static constexpr int kTickMs = 100;         // feed period
  static constexpr int kStartGridMs = 200;    // the internal clock starts on this grid
  static constexpr int kDrainLimitMs = 5000;  // longest wait for the connection's state

  // Hardware and Show must outlive the run. The run takes the unit's
  // OnErrorDialog and OnConnectionLost for its lifetime.
  TControllerRun(THardware& Hardware, const TShow& Show);
  ~TControllerRun();
  TControllerRun(const TControllerRun&) = delete;
  TControllerRun& operator=(const TControllerRun&) = delete;

  // Plays from From (rounded down to 200 ms, as the internal clock starts)
  // to To; a negative To plays to the end of the show. Every outcome ends in
  // OnFinished, a failure to start included.
  void Start(int32_t From, int32_t To = -1);
  // Ends the run at the current clock time. During the connect it ends the
  // run right after the connection is made, at the start position.
  void Stop();

  bool Running() const { return state_ != TState::Idle && state_ != TState::Finished; }
  // The show's end: its last event list entry, lamp or aux event.
  static int32_t ShowEnd(const TShow& Show, const TKdx3List& List);

  // --- Events ---
  // The clock started at From and will stop at To.
  std::function<void(int32_t From, int32_t To)> OnStarted;
  // Each feed, with the clock time.
  std::function<void(int32_t Ms)> OnPosition;
  // Things worth telling that do not end the run (the controller's
  // identification, link errors).
  std::function<void(const QString& Text)> OnMessage;
  std::function<void(const TControllerRunResult& Result)> OnFinished;

 private:
  enum class TState { Idle, Starting, Playing, Stopping, Finished };

  void Tick();
  void SetWantedState(int32_t Ms);
  // Ends the run at Position: the state there (when connected and
  // SendState), disconnect, OnFinished.
  void Finish(int32_t Position, bool SendState);
  void Fail(const QString& Error);
  QString ConnectError() const;

  THardware& hardware_;
  const TShow& show_;
  TKdx3List list_;
  std::unique_ptr<QTimer> timer_;
  // Cleared by the destructor; code that ran a wait or an event checks it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TState state_ = TState::Idle;
  bool stopRequested_ = false;
  TControllerRunResult result_;
  QString linkError_;  // the last error text of the unit
};

}  // namespace kadrin
