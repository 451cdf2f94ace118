#pragma once
// Reading the control signals back out of a buffer for the encoder tests:
// noise buffers, the frames an encoder leaves alone, and readers that know
// the layouts (words of the "Tonlink Digital" stream, "Varilink" slots).

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "controller/signalstate.h"

namespace kadrin::test {

// Stereo frames of noise, so that a changed upper bit would show.
inline std::vector<int16_t> Noise(int Frames, uint32_t Seed = 1) {
  std::mt19937 rng(Seed);
  std::uniform_int_distribution<int> d(-32768, 32767);
  std::vector<int16_t> v(static_cast<size_t>(2 * Frames));
  for (auto& s : v) s = static_cast<int16_t>(d(rng));
  return v;
}

inline int Lsb(const std::vector<int16_t>& B, int Frame, int Channel) {
  return B[static_cast<size_t>(2 * Frame + Channel)] & 1;
}

// Frames of Channel whose bit 0 the encoding leaves as the audio had it:
// encodes once over all-zero and once over all-one bits and compares.
inline std::vector<int> KeptFrames(int Frames, int Channel,
                                   const std::function<void(std::vector<int16_t>&)>& Encode) {
  std::vector<int16_t> zeros(static_cast<size_t>(2 * Frames), 0);
  std::vector<int16_t> ones(static_cast<size_t>(2 * Frames), 1);
  Encode(zeros);
  Encode(ones);
  std::vector<int> kept;
  for (int f = 0; f < Frames; ++f)
    if (Lsb(zeros, f, Channel) != Lsb(ones, f, Channel)) kept.push_back(f);
  return kept;
}

// The 32-bit word of the Digital frame starting at First (a frame start on
// the 50-ms grid); false when a bit has the wrong shape or the framing bits
// are wrong.
inline bool DigitalWordAt(const std::vector<int16_t>& B, int First, uint32_t& Word) {
  int f = First;
  Word = 0;
  for (int j = 0; j < 50; ++j) {
    if (j % 10 == 0) ++f;  // the frame the audio keeps
    int level[4];
    for (int q = 0; q < 4; ++q) {
      level[q] = Lsb(B, f + 11 * q, 0);
      for (int i = 1; i < 11; ++i)
        if (Lsb(B, f + 11 * q + i, 0) != level[q]) return false;
    }
    int bit;
    if (level[0] == 1 && level[1] == 0 && level[2] == 1 && level[3] == 0)
      bit = 1;
    else if (level[0] == 1 && level[1] == 1 && level[2] == 0 && level[3] == 0)
      bit = 0;
    else
      return false;
    f += 44;
    const bool framing0 = j % 10 == 0, framing1 = j < 10 || j % 10 == 9;
    if (framing0 && bit != 0) return false;
    if (!framing0 && framing1 && bit != 1) return false;
    if (!framing0 && !framing1) {
      const int byte = 3 - (j / 10 - 1);
      Word |= static_cast<uint32_t>(bit) << (byte * 8 + j % 10 - 1);
    }
  }
  return true;
}

// The bytes of the "Varilink" slot starting at First: B[1..L] followed by the
// two CRC bytes; empty for an idle slot. False for a damaged slot.
inline bool VarilinkSlotAt(const std::vector<int16_t>& B, int First, std::vector<uint8_t>& Bytes) {
  Bytes.clear();
  const auto byteAt = [&](int f, uint8_t& v) {
    if (Lsb(B, f, 0) != 0 || Lsb(B, f + 9, 0) != 1) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v = static_cast<uint8_t>(v | (Lsb(B, f + 1 + i, 0) << i));
    return true;
  };
  if (Lsb(B, First, 0) == 1) {
    for (int f = First; f < First + 441; ++f)
      if (Lsb(B, f, 0) != 1) return false;
    return true;
  }
  for (int i = 0; i < 4; ++i) {
    uint8_t v;
    if (!byteAt(First + 10 * i, v) || v != 0xFF) return false;
  }
  int f = First + 40;
  while (f < First + 441 && Lsb(B, f, 0) == 1) ++f;
  const int idle = f - First - 40;
  if ((381 - idle) % 10 != 0) return false;
  const int length = (381 - idle) / 10;
  for (int i = 0; i < length + 2; ++i) {
    uint8_t v;
    if (!byteAt(f + 10 * i, v)) return false;
    Bytes.push_back(v);
  }
  return f + 10 * (length + 2) == First + 441;
}

// A fixed state per time range, with tray lengths of 80.
class TFakeState : public TSignalStateSource {
 public:
  struct TAt {
    int32_t From;
    TSignalState State;
  };
  std::vector<TAt> States;  // ascending From
  std::array<int32_t, kTrayCount> DiaMaxes = [] {
    std::array<int32_t, kTrayCount> a;
    a.fill(80);
    return a;
  }();

  const TSignalState& At(int32_t T) const {
    static const TSignalState empty;
    const TSignalState* s = &empty;
    for (const TAt& a : States)
      if (a.From <= T) s = &a.State;
    return *s;
  }
  void ProjectorsAt(int32_t T, TSignalState& S) const override {
    const TSignalState& a = At(T);
    S.Position = a.Position;
    S.Brightness = a.Brightness;
    S.Snaps = a.Snaps;
  }
  void AuxAt(int32_t T, TSignalState& S) const override {
    const TSignalState& a = At(T);
    S.Relays = a.Relays;
    S.Dimmers = a.Dimmers;
  }
  int32_t DiaMax(int P) const override { return DiaMaxes[static_cast<size_t>(P)]; }
};

}  // namespace kadrin::test
