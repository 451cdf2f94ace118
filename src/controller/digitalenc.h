#pragma once
// The "Tonlink Digital" stream in bit 0 of the left channel: one 32-bit
// command word every 50 ms, one bit per millisecond. During playback the
// words come from the controller event list; in the SYNC output (while
// stopped) a cycle of 22 words tells a player the whole state at the locator.
//
// Only 44100 Hz stereo 16-bit output is handled; the Start functions refuse
// other rates.

#include <cstdint>

#include "controller/signalbits.h"
#include "controller/signalstate.h"

namespace kadrin {

class TKdx3List;

class TDigitalEncoder {
 public:
  // Frames of one 50-ms word frame: fifty bits of 44 frames and 5 extra.
  static constexpr int kFramesPerWord = 2205;
  static constexpr int kPositioningWords = 22;

  // Playback from show time PlayStartMs. The list is read (and its sending
  // state advanced) while encoding; it must outlive the encoder's use.
  bool Start(int32_t PlayStartMs, TKdx3List& List, int SampleRate = kSignalRate);
  // The SYNC output: positioning words for the state at the locator, with
  // their own counters from 0.
  bool StartPositioning(const TSignalStateSource& Source, int SampleRate = kSignalRate);
  // The locator whose state the positioning stream sends.
  void SetLocator(int32_t Ms) { locator_ = Ms; }
  // Overwrites bit 0 of the left samples of FrameCount stereo frames.
  void Encode(int16_t* Frames, int FrameCount);

  bool Started() const { return mode_ != TMode::kOff; }
  // The word (with its check nibble) of the frame being sent.
  uint32_t Word() const { return word_; }
  int32_t NextMs() const { return ms_; }

 private:
  enum class TMode { kOff, kPlayback, kPositioning };
  void NextMillisecond(TSignalBits& Unit);
  uint32_t NextWord();
  uint32_t PositioningWord();

  TMode mode_ = TMode::kOff;
  TKdx3List* list_ = nullptr;
  const TSignalStateSource* source_ = nullptr;
  int32_t ms_ = 0;
  uint32_t word_ = 0;
  bool inFrame_ = false;  // false until the first frame start after Start
  int k_ = 0;             // positioning word counter
  int32_t locator_ = 0;
  int32_t stateAt_ = 0;
  bool stateValid_ = false;
  TSignalState state_;
  TSignalBits unit_;
};

}  // namespace kadrin
