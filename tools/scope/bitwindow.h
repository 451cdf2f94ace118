#pragma once
// The bit 0 of one channel as it streams through a decoder: the bits from
// the oldest one the decoder may still look at to the last one read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace scope {

class TBitWindow {
 public:
  void Append(const uint8_t* Bits, int64_t Count) { bits_.insert(bits_.end(), Bits, Bits + Count); }
  // The frame after the last bit held.
  int64_t End() const { return base_ + static_cast<int64_t>(bits_.size() - first_); }
  // The bit of frame F, which must lie between the oldest bit kept and End.
  uint8_t operator[](int64_t F) const { return bits_[first_ + static_cast<size_t>(F - base_)]; }
  // Forgets the bits before frame F.
  void DropBefore(int64_t F) {
    if (F <= base_) return;
    const size_t n = static_cast<size_t>(std::min(F, End()) - base_);
    first_ += n;
    base_ += static_cast<int64_t>(n);
    if (first_ > bits_.size() / 2) {
      bits_.erase(bits_.begin(), bits_.begin() + static_cast<std::ptrdiff_t>(first_));
      first_ = 0;
    }
  }

 private:
  std::vector<uint8_t> bits_;
  size_t first_ = 0;  // index of the oldest bit kept
  int64_t base_ = 0;  // its frame
};

}  // namespace scope
