/*
 * Sits between the mixer and the next stage and writes the control signals into every buffer it
 * passes on. Prepare starts the encoders for playback from a position. PreparePositioning starts
 * the SYNC positioning signal instead. Fill pulls a buffer from the input and lets the chosen
 * encoders write into it.
 */
#include "playback/signalstage.h"

#include "controller/kdx3list.h"
#include "show/show.h"

namespace kadrin {

TSignalStage::TSignalStage(const TShow& Show, TMixdownSignal Signal, bool Timecode)
    : show_(Show), signal_(Signal), timecode_(Timecode), source_(Show) {}

TSignalStage::~TSignalStage() = default;

bool TSignalStage::Prepare(int32_t From, int32_t BufferMs) {
  bool ok = true;
  // Each encoder is started before ok is checked, so one failure does not keep the others from
  // starting.
  if (timecode_) ok = timecodeEnc_.Start(From, &show_.Markers()) && ok;
  if (signal_ == TMixdownSignal::Digital) {
    // The list is held as a member, so it lives as long as the stage.
    list_ = std::make_unique<TKdx3List>(show_);
    ok = digitalEnc_.Start(From, *list_) && ok;
  } else if (signal_ == TMixdownSignal::Varilink) {
    TVarilinkStart start;
    start.PlayStartMs = From;
    start.BufferMs = BufferMs;
    start.Source = &source_;
    start.Markers = &show_.Markers();
    start.Clock = TVarilinkClock::Now();
    ok = varilinkEnc_.Start(start) && ok;
  }
  return ok;
}

bool TSignalStage::PreparePositioning(int32_t BufferMs) {
  // Set even when the start fails, so Fill passes the locator on from then on.
  positioning_ = true;
  if (signal_ == TMixdownSignal::Digital) return digitalEnc_.StartPositioning(source_);
  if (signal_ == TMixdownSignal::Varilink) return varilinkEnc_.StartPositioning(source_, BufferMs);
  return false;
}

bool TSignalStage::Fill(TAudioBuffer& Buffer) {
  const bool more = Input()->Fill(Buffer);
  if (positioning_) {
    // The locator goes to both encoders, but only the one matching signal_ encodes.
    const int32_t locator = locator_.load(std::memory_order_relaxed);
    digitalEnc_.SetLocator(locator);
    varilinkEnc_.SetLocator(locator);
  }
  auto* frames = reinterpret_cast<int16_t*>(Buffer.Data);
  // Four bytes per frame of 16-bit stereo: 800 bytes give 200 frames.
  const int count = static_cast<int>(Buffer.Length / 4);
  if (count > 0) {
    if (signal_ == TMixdownSignal::Digital) digitalEnc_.Encode(frames, count);
    if (signal_ == TMixdownSignal::Varilink) varilinkEnc_.Encode(frames, count);
    if (timecode_) timecodeEnc_.Encode(frames, count);
  }
  return more;
}

}  // namespace kadrin
