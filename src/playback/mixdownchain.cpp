/*
 * Sets up one mixdown's mixer over the show's audio tracks for a range, optionally puts a signal
 * stage behind it, and runs a trigger while turning the chain's exceptions into a Failed result.
 */
#include "playback/mixdownchain.h"

#include <new>

#include "audio/audiosink.h"
#include "show/show.h"

namespace kadrin {

TMixdownChain::TMixdownChain(TShow& Show, int32_t SampleRate, const TMixdownRange& Range,
                             bool SelectedOnly, std::function<void(const QString&)> Warning,
                             int64_t BufferFrames) {
  mixer_.SetSampleRate(SampleRate);
  // Buffer sizes are in bytes, four per frame. At 44100 Hz one 200 ms buffer is 44100 × 200 / 1000
  // × 4 = 35280 bytes; kLargeBufferFrames gives 65536 bytes.
  bufferBytes_ = BufferFrames > 0 ? BufferFrames * 4
                                  : int64_t{mixer_.SampleRate()} * TMixdown::kBufferMs / 1000 * 4;
  mixer_.SetBufferSize(bufferBytes_);
  mixer_.SetSelectedOnly(SelectedOnly);
  mixer_.SetPosition(Range.From);
  mixer_.SetEnd(Range.To);
  for (int t = 0; t < kAudioTracks; ++t)
    if (Show.AudioTrack(t).GetCount() > 0) mixer_.Tracks.push_back(&Show.AudioTrack(t));
  mixer_.OnWarning = std::move(Warning);
}

bool TMixdownChain::AddSignals(const TShow& Show, TMixdownSignal Signal, bool Timecode,
                               int32_t From) {
  bufferBytes_ = int64_t{mixer_.SampleRate()} * TMixdown::kBufferMs / 1000 * 4;
  mixer_.SetBufferSize(bufferBytes_);
  signal_.emplace(Show, Signal, Timecode);
  if (!signal_->Prepare(From, TMixdown::kBufferMs)) {
    // Dropping the stage keeps Output() pointing at the mixer.
    signal_.reset();
    return false;
  }
  signal_->SetInput(&mixer_);
  return true;
}

// Exceptions thrown by Run end as Failed with the error text; without one, the result is whatever
// Wait returns.
TTriggerResult RunToEnd(TTrigger& Trigger) {
  try {
    Trigger.Run();
  } catch (const EAudioError& e) {
    return {TTriggerEnd::Failed, e.Message(), 0};
  } catch (const std::bad_alloc&) {
    return {TTriggerEnd::Failed, QStringLiteral("Nicht genug Speicher für die Abmischung"), 0};
  }
  return Trigger.Wait();
}

}  // namespace kadrin
