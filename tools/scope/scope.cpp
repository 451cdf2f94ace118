/*
 * Splits each block of interleaved 16-bit stereo frames into bit 0 of the left and right channels
 * and feeds them to a timecode decoder and the chosen signal decoder. Each decoder appends to its
 * own record list. Flush then passes on, in frame order, the records that start before both
 * decoders' low water. Finish must follow the last Feed and empties both lists.
 */
#include "scope/scope.h"

#include <algorithm>
#include <limits>

#include "scope/digitaldecode.h"
#include "scope/varilinkdecode.h"

namespace scope {

// timecodeRecords_ is declared before timecode_, so the list exists when the decoder binds its
// reference.
TScope::TScope(TSignal Left, TEmit Emit) : emit_(std::move(Emit)), timecode_(timecodeRecords_) {
  if (Left == TSignal::Varilink)
    signal_ = std::make_unique<TVarilinkDecoder>(&signalRecords_);
  else
    signal_ = std::make_unique<TDigitalDecoder>(signalRecords_);
}

TScope::~TScope() = default;

void LeftBits(const short* Frames, int64_t Count, std::vector<uint8_t>& Out) {
  Out.resize(static_cast<size_t>(Count));
  for (int64_t i = 0; i < Count; ++i)
    Out[static_cast<size_t>(i)] = static_cast<uint8_t>(Frames[2 * i] & 1);
}

void TScope::Feed(const short* Frames, int64_t Count) {
  LeftBits(Frames, Count, left_);
  right_.resize(static_cast<size_t>(Count));
  for (int64_t i = 0; i < Count; ++i)
    right_[static_cast<size_t>(i)] = static_cast<uint8_t>(Frames[2 * i + 1] & 1);
  timecode_.Feed(right_.data(), Count);
  signal_->Feed(left_.data(), Count);
  // Only the smaller low water is final: with timecode at 1000 and signal at 800, only records
  // before frame 800 come out.
  Flush(std::min(timecode_.LowWater(), signal_->LowWater()));
}

void TScope::Finish() {
  timecode_.Finish();
  signal_->Finish();
  // The largest frame lets every record still held pass the cut.
  Flush(std::numeric_limits<int64_t>::max());
}

void TScope::Flush(int64_t Before) {
  // Where two records start at the same frame the timecode's comes first,
  // and each decoder's keep their order.
  TRecords ready;
  for (TRecords* list : {&timecodeRecords_, &signalRecords_}) {
    // The partition keeps each list's order; records at or after Before stay for a later flush.
    const auto rest = std::stable_partition(list->begin(), list->end(),
                                            [&](const TRecord& r) { return r.Frame < Before; });
    std::move(list->begin(), rest, std::back_inserter(ready));
    list->erase(list->begin(), rest);
  }
  std::stable_sort(ready.begin(), ready.end(),
                   [](const TRecord& a, const TRecord& b) { return a.Frame < b.Frame; });
  for (const TRecord& r : ready) emit_(r);
}

}  // namespace scope
