#include "controller/timecodeenc.h"

#include <bit>

#include "platform/markerlist.h"

namespace kadrin {

namespace {

constexpr int kCell = 22;
constexpr int kHalfCell = 11;

// One frame left to the audio before these pairs keeps 40 ms at 1764 frames.
constexpr bool ExtraFrameBefore(int Pair) {
  return Pair == 0 || Pair == 9 || Pair == 20 || Pair == 28;
}

}  // namespace

bool TTimecodeEncoder::Start(int32_t PlayStartMs, const TMarkerList* Markers, int SampleRate) {
  started_ = SampleRate == kSignalRate;
  if (!started_) return false;
  markers_ = Markers;
  ms_ = PlayStartMs;
  unit_.Reset();
  level_ = 0;

  // The frame that holds the play start, so the clock sent is the show time.
  const int32_t frames = PlayStartMs > 0 ? PlayStartMs / 40 : 0;
  frame_ = frames % 25;
  second_ = frames / 25 % 60;
  minute_ = frames / 1500 % 60;
  hour_ = frames / 90000 % 24;
  MakeWords();

  // With a start marker anywhere, the markers before the play start decide;
  // otherwise the timecode runs from the start.
  on_ = true;
  nextMarker_ = 0;
  if (!markers_) return true;
  for (int i = 0; i < markers_->Count(); ++i)
    if ((*markers_)[i].Flags & kMarkerTimecodeStart) on_ = false;
  while (nextMarker_ < markers_->Count() && (*markers_)[nextMarker_].Time < PlayStartMs)
    SwitchBy((*markers_)[nextMarker_++].Flags);
  return true;
}

void TTimecodeEncoder::Encode(int16_t* Frames, int FrameCount) {
  if (!started_ || !Frames) return;
  unit_.Write(Frames, FrameCount, kRightChannel, [this](TSignalBits& u) { NextMillisecond(u); });
}

void TTimecodeEncoder::SwitchBy(int32_t Flags) {
  if (Flags & kMarkerTimecodeStart)
    on_ = true;
  else if (Flags & kMarkerTimecodeEnd)
    on_ = false;
}

void TTimecodeEncoder::ExamineMarkers(int32_t UpTo) {
  if (!markers_) return;
  while (nextMarker_ < markers_->Count() && (*markers_)[nextMarker_].Time <= UpTo)
    SwitchBy((*markers_)[nextMarker_++].Flags);
}

void TTimecodeEncoder::MakeWords() {
  words_[0] = BcdWord(frame_);
  words_[1] = BcdWord(second_);
  words_[2] = BcdWord(minute_);
  words_[3] = BcdWord(hour_);
}

void TTimecodeEncoder::AdvanceFrame() {
  if (++frame_ < 25) return MakeWords();
  frame_ = 0;
  if (++second_ == 60) {
    second_ = 0;
    if (++minute_ == 60) {
      minute_ = 0;
      hour_ = (hour_ + 1) % 24;
    }
  }
  MakeWords();
}

void TTimecodeEncoder::Cell(TSignalBits& Unit, int Bit) {
  // Every cell starts with a change; a one changes again in its middle.
  level_ ^= 1;
  if (Bit) {
    Unit.Push(level_, kHalfCell);
    level_ ^= 1;
    Unit.Push(level_, kHalfCell);
  } else {
    Unit.Push(level_, kCell);
  }
}

void TTimecodeEncoder::Pair(TSignalBits& Unit, uint16_t Word, int LowBit) {
  Cell(Unit, (Word >> LowBit) & 1);
  Cell(Unit, (Word >> (LowBit + 1)) & 1);
}

void TTimecodeEncoder::NextMillisecond(TSignalBits& Unit) {
  const int32_t m = ms_;
  const int p = ((m % 40) + 40) % 40;
  const bool extra = ExtraFrameBefore(p);

  if (!on_) {
    // Idle at 1, taking exactly the frames the timecode would take.
    Unit.Push(1, kCell * 2 + (extra ? 1 : 0));
    level_ = 1;
  } else {
    if (extra) Unit.Push(TSignalBits::kKeep, 1);
    if (p == 5) {
      // The parity of the four words is made odd through bit 11 of the
      // second word, which goes out later in this frame.
      const int ones = std::popcount(static_cast<unsigned>(words_[0])) +
                       std::popcount(static_cast<unsigned>(words_[1])) +
                       std::popcount(static_cast<unsigned>(words_[2])) +
                       std::popcount(static_cast<unsigned>(words_[3]));
      if (ones % 2 == 0) words_[1] ^= 0x0800;
    }
    switch (p) {
      case 0:
        Pair(Unit, words_[0], 0);
        break;
      case 1:
        Pair(Unit, words_[0], 2);
        break;
      case 4:
        Pair(Unit, words_[0], 8);
        break;
      case 8:
        Pair(Unit, words_[1], 0);
        break;
      case 9:
        Pair(Unit, words_[1], 2);
        break;
      case 12:
        Pair(Unit, words_[1], 8);
        break;
      case 13:
        Pair(Unit, words_[1], 10);
        break;
      case 16:
        Pair(Unit, words_[2], 0);
        break;
      case 17:
        Pair(Unit, words_[2], 2);
        break;
      case 20:
        Pair(Unit, words_[2], 8);
        break;
      case 21:
        Pair(Unit, words_[2], 10);
        break;
      case 24:
        Pair(Unit, words_[3], 0);
        break;
      case 25:
        Pair(Unit, words_[3], 2);
        break;
      case 28:
        Pair(Unit, words_[3], 8);
        break;
      case 33:
      case 34:
      case 35:
      case 36:
      case 37:
      case 38:
        Pair(Unit, 3, 0);
        break;
      case 39:
        Pair(Unit, 2, 0);
        break;  // 0 then 1: the end of the sync word
      default:
        Pair(Unit, 0, 0);
        break;
    }
  }

  if (p == 39) {
    AdvanceFrame();
    ExamineMarkers(m);
  }
  ++ms_;
}

}  // namespace kadrin
