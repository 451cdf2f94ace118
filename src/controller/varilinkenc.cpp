/*
 * Builds the Varilink stream one 10-ms slot at a time. Encode lets TSignalBits call NextSlot
 * whenever the previous slot's frames are used up. NextSlot picks the packet for the slot's index
 * within the buffer from the playback or positioning schedule, writes it as frame levels and
 * advances slot index and show time. Start or StartPositioning must run first. Both go through
 * Prepare, which resets the schedule and reads the tray lengths once.
 */
#include "controller/varilinkenc.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>

#include "platform/markerlist.h"

namespace kadrin {

namespace {

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;

}  // namespace

TVarilinkClock TVarilinkClock::Now() {
  TVarilinkClock c;
  const QDateTime now = QDateTime::currentDateTime();
  // Days from 1970-01-01 to the local date.
  c.Day = static_cast<int32_t>(QDate(1970, 1, 1).daysTo(now.date()));
  c.TimeOfDayMs = now.time().msecsSinceStartOfDay();
  // The steady clock in milliseconds, cut to 32 bits, so it wraps.
  c.TimerMs = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
  return c;
}

void TVarilinkEncoder::Prepare(const TSignalStateSource& Source, int32_t BufferMs) {
  source_ = &Source;
  // BufferMs 200 gives 20 slots; anything under 20 ms still gives at least one.
  slotsPerBuffer_ = std::max(BufferMs / 10, 1);
  slot_ = 0;
  unit_.Reset();
  for (int p = 0; p < kTrayCount; ++p) info_.DiaMax[static_cast<size_t>(p)] = Source.DiaMax(p);
  info_.Sequence = 0;
}

bool TVarilinkEncoder::Start(const TVarilinkStart& Params, int SampleRate) {
  started_ = SampleRate == kSignalRate && Params.Source;
  if (!started_) return false;
  positioning_ = false;
  Prepare(*Params.Source, Params.BufferMs);
  markers_ = Params.Markers;
  playStart_ = slotTime_ = Params.PlayStartMs;
  clock_ = Params.Clock;
  info_.TimerAtStart = clock_.TimerMs;
  // Markers before the play start have had their moment.
  nextMarker_ = markers_ ? markers_->FirstIndexAfter(Params.PlayStartMs - 1) : 0;
  return true;
}

bool TVarilinkEncoder::StartPositioning(const TSignalStateSource& Source, int32_t BufferMs,
                                        int SampleRate) {
  started_ = SampleRate == kSignalRate;
  if (!started_) return false;
  positioning_ = true;
  Prepare(Source, BufferMs);
  markers_ = nullptr;
  return true;
}

void TVarilinkEncoder::Encode(int16_t* Frames, int FrameCount) {
  if (!started_ || !Frames) return;
  unit_.Write(Frames, FrameCount, kLeftChannel, [this](TSignalBits& u) { NextSlot(u); });
}

void TVarilinkEncoder::PlaybackPacket(int I) {
  const int32_t t = slotTime_;
  // Even slots carry the projector state, slot 1 the info packet and slot 5 the time. The
  // remaining slots carry a due marker, or else aux on slots 3, 7, 11 and so on, or else nothing.
  if (I % 2 == 0) {
    source_->ProjectorsAt(t, state_);
    MakeStatePacket(state_, info_.DiaMax, packet_);
  } else if (I == 1) {
    // The clock moves on with the show from the play start; in a mixdown
    // that is the time the buffer will be heard when played from the start.
    const int64_t ms =
        int64_t{clock_.Day} * kDayMs + clock_.TimeOfDayMs + (int64_t{t} - playStart_);
    // Example: Day 100, TimeOfDayMs 86,399,000 and t two seconds past the play start give ms = 101
    // days plus 1000, so Day 101 and TimeOfDayMs 1000.
    info_.Day = static_cast<int32_t>(ms / kDayMs);
    info_.TimeOfDayMs = static_cast<int32_t>(ms % kDayMs);
    MakeInfoPacket(info_, packet_);
    ++info_.Sequence;
  } else if (I == 5) {
    MakeTimePacket(t, packet_);
  } else if (markers_ && nextMarker_ < markers_->Count() && (*markers_)[nextMarker_].Time <= t) {
    // At most one marker per slot; further due markers wait for later free slots.
    MakeCDPacket((*markers_)[nextMarker_++], packet_);
  } else if (I % 4 == 3) {
    source_->AuxAt(t, state_);
    MakeAuxPacket(state_, packet_);
  } else {
    // A zero length leaves the slot without a packet.
    packet_.Length = 0;
  }
}

void TVarilinkEncoder::PositioningPacket(int I) {
  if (I % 2 == 0) {
    source_->ProjectorsAt(locator_, state_);
    MakeStatePacket(state_, info_.DiaMax, packet_);
  } else if (I == 5) {
    MakeTimePacket(locator_, packet_);
  } else if (I % 4 == 3) {
    source_->AuxAt(locator_, state_);
    MakeAuxPacket(state_, packet_);
  } else {
    packet_.Length = 0;
  }
}

void TVarilinkEncoder::NextSlot(TSignalBits& Unit) {
  if (positioning_)
    PositioningPacket(slot_);
  else
    PlaybackPacket(slot_);
  WriteVarilinkSlot(packet_, Unit);
  // The slot index restarts with each buffer while slotTime_ keeps counting, also while
  // positioning, where it is not read.
  slot_ = (slot_ + 1) % slotsPerBuffer_;
  slotTime_ += 10;
}

}  // namespace kadrin
