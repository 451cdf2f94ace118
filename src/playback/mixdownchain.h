#pragma once
// The sound of a show range as every mixdown writes it: the show's audio
// tracks mixed in 200 ms buffers (or larger ones where nothing needs that
// grid), the control signals put in when asked, and the trigger run that
// drives it to its sink.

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
  // Frames per buffer of a wave mixdown without signals: fewer, larger
  // requests through the chain and to the file, still small enough for the
  // eight track buffers to stay in the processor's cache.
  static constexpr int64_t kLargeBufferFrames = 16384;

  // The mixer over the show's audio tracks for Range; Warning receives the
  // mixer's warnings (unreadable samples). BufferFrames 0: one 200 ms buffer.
  TMixdownChain(TShow& Show, int32_t SampleRate, const TMixdownRange& Range, bool SelectedOnly,
                std::function<void(const QString&)> Warning, int64_t BufferFrames = 0);

  // Puts the control signals behind the mixer, starting at From; false when
  // they cannot be made. The buffers become 200 ms long, as the signals need.
  bool AddSignals(const TShow& Show, TMixdownSignal Signal, bool Timecode, int32_t From);

  // "Volume Kurven ignorieren": the samples play without their volume curves.
  void SetIgnoreVolume(bool V) { mixer_.SetIgnoreVolume(V); }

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
