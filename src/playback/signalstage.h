#pragma once
// Puts the control signals into bit 0 of every mixed buffer before the next
// stage sees it: the timecode, and the digital or Varilink control signal.
// The mixdown puts it before the wave writer, playback before the ring
// buffer of the sound card.
//
// Threading: Prepare on the owner's thread before the chain starts; Fill on
// the thread that drives the chain. The show must not change meanwhile.

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/audiostage.h"
#include "controller/digitalenc.h"
#include "controller/showstatesource.h"
#include "controller/timecodeenc.h"
#include "controller/varilinkenc.h"
#include "playback/mixdown.h"

namespace kadrin {

class TKdx3List;
class TShow;

class TSignalStage : public TAudioStage {
 public:
  TSignalStage(const TShow& Show, TMixdownSignal Signal, bool Timecode);
  ~TSignalStage() override;

  // The encoders start at the play start, as at every playback start, with
  // buffers of BufferMs; false when one of them cannot.
  bool Prepare(int32_t From, int32_t BufferMs);
  // The SYNC output instead: the positioning signal for the locator given
  // by SetLocator (from any thread; the next buffer picks it up).
  bool PreparePositioning(int32_t BufferMs);
  void SetLocator(int32_t Ms) { locator_.store(Ms, std::memory_order_relaxed); }
  bool Fill(TAudioBuffer& Buffer) override;

 private:
  const TShow& show_;
  TMixdownSignal signal_;
  bool timecode_;
  TShowStateSource source_;
  std::unique_ptr<TKdx3List> list_;
  TTimecodeEncoder timecodeEnc_;
  TDigitalEncoder digitalEnc_;
  TVarilinkEncoder varilinkEnc_;
  bool positioning_ = false;
  std::atomic<int32_t> locator_{0};
};

}  // namespace kadrin
