/*
 * Records the left and right peak of each 20 ms block of outgoing sound. The writer builds a block
 * in plain fields and publishes it as one atomic word tagged with the block's number. At turns a
 * stream time into a block number and returns the peaks only if that slot still carries that
 * block's tag.
 */
#include "audio/levelhistory.h"

#include <algorithm>
#include <cstring>

namespace kadrin {

namespace {

// A block's word: its number + 1 (0 = never written), then left and right.
uint64_t Pack(int64_t Block, int32_t Left, int32_t Right) {
  // The top 32 bits hold the block number plus 1, then come left and right in 16 bits each.
  // Magnitudes never exceed 32767, so they fit.
  return (static_cast<uint64_t>(Block + 1) << 32) | (static_cast<uint64_t>(Left) << 16) |
         static_cast<uint64_t>(Right);
}

int32_t Magnitude(int16_t S) {
  // The magnitude of -32768 is clamped to 32767 so it fits its 16 bits.
  return std::min<int32_t>(S < 0 ? -int32_t{S} : S, 32767);
}

}  // namespace

TLevelHistory::TLevelHistory() : blocks_(std::make_unique<std::atomic<uint64_t>[]>(kBlocks)) {
  Reset(TAudioFormat{});
}

void TLevelHistory::Reset(const TAudioFormat& Format) {
  format_ = Format;
  // At 44100 Hz a block is 882 frames; it is never below 1.
  blockFrames_ = std::max<int64_t>(int64_t{Format.SampleRate} * kBlockMs / 1000, 1);
  for (int32_t i = 0; i < kBlocks; ++i) blocks_[static_cast<size_t>(i)].store(0);
  frames_ = 0;
  block_ = 0;
  left_ = 0;
  right_ = 0;
}

void TLevelHistory::Publish() {
  // The block kBlocks earlier shares this slot and is overwritten.
  blocks_[static_cast<size_t>(block_ % kBlocks)].store(Pack(block_, left_, right_),
                                                       std::memory_order_release);
}

void TLevelHistory::Add(const uint8_t* Data, int64_t Bytes) {
  const int32_t channels = format_.Channels;
  if (format_.Bits != 16 || channels < 1 || !Data) return;
  const int64_t frames = Bytes / format_.BlockAlign();
  for (int64_t f = 0; f < frames; ++f) {
    int16_t s[2];
    const uint8_t* frame = Data + f * format_.BlockAlign();
    std::memcpy(&s[0], frame, 2);
    // A mono stream shows the same on both meters.
    std::memcpy(&s[1], frame + (channels > 1 ? 2 : 0), 2);
    left_ = std::max(left_, Magnitude(s[0]));
    right_ = std::max(right_, Magnitude(s[1]));
    ++frames_;
    if (frames_ % blockFrames_ == 0) {
      Publish();
      ++block_;
      left_ = 0;
      right_ = 0;
    }
  }
  // The block still filling is shown as far as it goes.
  if (frames_ % blockFrames_ != 0) Publish();
}

TLevels TLevelHistory::At(int64_t Ms) const {
  if (Ms < 0) return {};
  // Ms=1000 at 44100 Hz gives frame 44100, which falls in block 50.
  const int64_t block = Ms * format_.SampleRate / 1000 / blockFrames_;
  const uint64_t word =
      blocks_[static_cast<size_t>(block % kBlocks)].load(std::memory_order_acquire);
  // A slot holding another block, or never written, reads as zero.
  if (static_cast<int64_t>(word >> 32) != block + 1) return {};
  return {static_cast<int32_t>((word >> 16) & 0xFFFF), static_cast<int32_t>(word & 0xFFFF)};
}

}  // namespace kadrin
