#include "controller/digitalenc.h"

#include "controller/controlwords.h"
#include "controller/kdx3list.h"

namespace kadrin {

namespace {

constexpr int kQuarter = 11;

// The bits that get one extra frame in front: the frame's first bit and the
// four start bits, so 10 ms always take 441 frames.
constexpr bool IsExtraBit(int J) {
  return J % 10 == 0;
}

// The level of bit J (0..49) of a frame carrying Word.
int FrameBit(int J, uint32_t Word) {
  if (J == 0 || J % 10 == 0) return 0;  // frame start and start bits
  if (J < 10 || J % 10 == 9) return 1;  // lead-in and stop bits
  const int byte = 3 - (J / 10 - 1);    // most significant byte first
  return (Word >> (byte * 8 + (J % 10 - 1))) & 1;
}

}  // namespace

bool TDigitalEncoder::Start(int32_t PlayStartMs, TKdx3List& List, int SampleRate) {
  mode_ = SampleRate == kSignalRate ? TMode::kPlayback : TMode::kOff;
  list_ = &List;
  source_ = nullptr;
  ms_ = PlayStartMs;
  word_ = 0;
  inFrame_ = false;
  unit_.Reset();
  return mode_ != TMode::kOff;
}

bool TDigitalEncoder::StartPositioning(const TSignalStateSource& Source, int SampleRate) {
  mode_ = SampleRate == kSignalRate ? TMode::kPositioning : TMode::kOff;
  list_ = nullptr;
  source_ = &Source;
  ms_ = 0;
  word_ = 0;
  inFrame_ = false;
  k_ = 0;
  stateValid_ = false;
  unit_.Reset();
  return mode_ != TMode::kOff;
}

void TDigitalEncoder::Encode(int16_t* Frames, int FrameCount) {
  if (mode_ == TMode::kOff || !Frames) return;
  unit_.Write(Frames, FrameCount, kLeftChannel, [this](TSignalBits& u) { NextMillisecond(u); });
}

uint32_t TDigitalEncoder::PositioningWord() {
  if (!stateValid_ || stateAt_ != locator_ || k_ == 0) {
    source_->ProjectorsAt(locator_, state_);
    source_->AuxAt(locator_, state_);
    stateAt_ = locator_;
    stateValid_ = true;
  }
  const auto position = [this](int p) {
    const int32_t m = source_->DiaMax(p) + 1;
    const int32_t pos = state_.Position[static_cast<size_t>(p)];
    return m > 0 ? ((pos % m) + m) % m : pos;
  };
  // Brightness goes out in whole tenths; a lamp counts as lit when its
  // rounded level is, so the lamp word and the level words agree.
  const auto level = [this](int p) {
    return (state_.Brightness[static_cast<size_t>(p)] + 50) / 100;
  };

  const int k = k_;
  k_ = (k_ + 1) % kPositioningWords;
  if (k < 8) return PairWord(k, position(2 * k), position(2 * k + 1));
  if (k == 8) return SnapWord(state_.Snaps);
  if (k == 9) return 0xF0001000u + S3(state_.Relays);
  if (k == 21) return 0xDFDFDF0Fu;
  uint16_t mask = 0;
  const int wanted = k - 10;  // k 10 asks for any level above 0
  for (int p = 0; p < kTrayCount; ++p) {
    const int l = level(p);
    if (k == 10 ? l > 0 : l == wanted) mask = static_cast<uint16_t>(mask | (1u << p));
  }
  if (k == 10) return LampWord(mask);
  return 0x30000000u + static_cast<uint32_t>(wanted) * 0x100000u + 0x1000u + S4(mask);
}

uint32_t TDigitalEncoder::NextWord() {
  const uint32_t word = mode_ == TMode::kPlayback ? list_->CodeAt(ms_) : PositioningWord();
  return WithCheckNibble(word);
}

void TDigitalEncoder::NextMillisecond(TSignalBits& Unit) {
  const int j = ((ms_ % 50) + 50) % 50;
  if (j == 0) {
    inFrame_ = true;
    word_ = NextWord();
  }
  if (IsExtraBit(j)) Unit.Push(TSignalBits::kKeep, 1);
  // Before the first frame start (a play start off the 50-ms grid) the line
  // idles with ones, like the lead-in of a frame.
  const int bit = inFrame_ ? FrameBit(j, word_) : 1;
  if (bit) {
    Unit.Push(1, kQuarter);
    Unit.Push(0, kQuarter);
    Unit.Push(1, kQuarter);
    Unit.Push(0, kQuarter);
  } else {
    Unit.Push(1, 2 * kQuarter);
    Unit.Push(0, 2 * kQuarter);
  }
  ++ms_;
}

}  // namespace kadrin
