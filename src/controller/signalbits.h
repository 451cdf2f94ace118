#pragma once
// Writing the control signals into the least significant bit of 16-bit stereo
// audio. An encoder produces its signal one unit at a time (a millisecond or a
// 10-ms slot) as a run of frame levels; the unit is then copied into the
// buffers as they come, so a unit may straddle two buffers and any buffer
// length works.

#include <algorithm>
#include <array>
#include <cstdint>

namespace kadrin {

// The only rate the control signals know: 44.1 frames per millisecond.
constexpr int kSignalRate = 44100;

enum TSignalChannel : int { kLeftChannel = 0, kRightChannel = 1 };

// Sets bit 0 of one sample and leaves the other fifteen.
inline void SetSampleBit(int16_t& Sample, uint8_t Level) {
  Sample = static_cast<int16_t>((static_cast<uint16_t>(Sample) & 0xFFFEu) | (Level & 1u));
}

// Value n (0..99) as the signals carry it: tens in bits 8..11, units in 0..3.
constexpr uint16_t BcdWord(int N) {
  return static_cast<uint16_t>((N / 10) * 256 + N % 10);
}

class TSignalBits {
 public:
  // A frame that keeps whatever bit the audio has.
  static constexpr uint8_t kKeep = 2;
  static constexpr int kCapacity = 441;

  void Reset() { length_ = position_ = 0; }
  // Appends Count frames of one level (0, 1 or kKeep).
  void Push(uint8_t Level, int Count) {
    const int n = std::min(Count, kCapacity - length_);
    std::fill_n(levels_.begin() + length_, std::max(n, 0), Level);
    length_ += std::max(n, 0);
  }
  int Length() const { return length_; }
  uint8_t At(int i) const { return levels_[static_cast<size_t>(i)]; }

  // Writes FrameCount frames of Channel; NextUnit(*this) is called with an
  // emptied unit whenever the current one is used up and must push at least
  // one frame.
  template <class TNext>
  void Write(int16_t* Frames, int FrameCount, int Channel, TNext&& NextUnit) {
    int k = 0;
    while (k < FrameCount) {
      if (position_ >= length_) {
        length_ = position_ = 0;
        NextUnit(*this);
        if (length_ == 0) return;  // an encoder with nothing to say
      }
      const int n = std::min(length_ - position_, FrameCount - k);
      int16_t* sample = Frames + 2 * k + Channel;
      for (int i = 0; i < n; ++i, sample += 2) {
        const uint8_t level = levels_[static_cast<size_t>(position_ + i)];
        if (level != kKeep) SetSampleBit(*sample, level);
      }
      position_ += n;
      k += n;
    }
  }

 private:
  std::array<uint8_t, kCapacity> levels_{};
  int length_ = 0;
  int position_ = 0;
};

}  // namespace kadrin
