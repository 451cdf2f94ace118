#pragma once
// Runs a chain as fast as its sink takes the data, on a thread of its own:
// the mixdown. Without a sink it only runs the stream through (measuring its
// length).

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "audio/audiosink.h"
#include "audio/audiostage.h"
#include "audio/levelhistory.h"

namespace kadrin {

enum class TTriggerEnd { Finished, Cancelled, Failed };

struct TTriggerResult {
  TTriggerEnd End = TTriggerEnd::Finished;
  QString Error;      // German, set when Failed
  int64_t Bytes = 0;  // bytes that went through
};

class TTrigger {
 public:
  TTrigger() = default;
  ~TTrigger();  // cancels and waits
  TTrigger(const TTrigger&) = delete;
  TTrigger& operator=(const TTrigger&) = delete;

  void SetInput(TAudioStage* Stage) { input_ = Stage; }
  void SetSink(TAudioSink* Sink) { sink_ = Sink; }  // nullptr: measure only
  int64_t BufferSize = 35280;  // bytes per request; rounded down to whole frames
  // Keep the level history of the stream (for meters that show it); off, a
  // mixdown spends nothing on it.
  bool KeepLevels = false;
  // Run the stream at a lower priority (nice + 5), so that the program's
  // windows stay responsive; a mixdown on the command line has none.
  bool LowerPriority = true;

  // Milliseconds of the stream done so far; called on the trigger's thread.
  std::function<void(int64_t)> OnProgress;

  // Opens and starts the chain and the sink on the caller's thread, then runs
  // the stream on the trigger's thread. Throws (EAudioError, std::bad_alloc)
  // with nothing left open when the chain cannot start.
  void Run();
  // Stops at once: the chain is told to stop, the sink discards its file.
  // Safe from any thread, also from OnProgress.
  void Cancel();
  // Waits for the end, closes the chain and tells how it ended.
  TTriggerResult Wait();
  bool Running() const { return thread_.joinable(); }
  // The peaks of what went to the sink, by stream position in ms, when
  // KeepLevels was set at Run (else nothing); readable from any thread while
  // the trigger runs, kept until the next Run.
  const TLevelHistory& Levels() const { return levels_; }

 private:
  void Loop();

  TAudioStage* input_ = nullptr;
  TAudioSink* sink_ = nullptr;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::vector<uint8_t> buffer_;
  TAudioFormat format_;
  TTriggerResult result_;
  TLevelHistory levels_;
};

}  // namespace kadrin
