#pragma once
// The sound of a show range as every mixdown writes it: the show's audio
// tracks mixed in 200 ms buffers, the control signals put in when asked, and
// the trigger run that drives it to its sink.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "audio/mixer.h"
#include "audio/trigger.h"
#include "playback/mixdown.h"
#include "playback/signalstage.h"

namespace kadrin {

class TShow;

class TMixdownChain {
 public:
  // The mixer over the show's audio tracks for Range; Warning receives the
  // mixer's warnings (unreadable samples).
  TMixdownChain(TShow& Show, int32_t SampleRate, const TMixdownRange& Range, bool SelectedOnly,
                std::function<void(const QString&)> Warning);

  // Puts the control signals behind the mixer, starting at From; false when
  // they cannot be made.
  bool AddSignals(const TShow& Show, TMixdownSignal Signal, bool Timecode, int32_t From);

  // The stage the sink reads from.
  TAudioStage& Output() { return signal_ ? static_cast<TAudioStage&>(*signal_) : mixer_; }
  int64_t BufferBytes() const { return bufferBytes_; }

 private:
  TMixer mixer_;
  std::optional<TSignalStage> signal_;
  int64_t bufferBytes_ = 0;
};

// Runs Trigger to its end. A chain that cannot start (a stage's error, no
// memory) ends as Failed with the German reason.
TTriggerResult RunToEnd(TTrigger& Trigger);

}  // namespace kadrin
