#pragma once
// Linear timecode (25 frames per second) in bit 0 of the right channel, for
// players that follow the show by its clock. Biphase mark, two bits per
// millisecond; markers switch it on and off.
//
// Only 44100 Hz stereo 16-bit output is handled; Start refuses other rates.

#include <cstdint>

#include "controller/signalbits.h"

namespace kadrin {

class TMarkerList;

// Marker flag bits that switch the timecode.
constexpr int32_t kMarkerTimecodeStart = 4;
constexpr int32_t kMarkerTimecodeEnd = 8;

class TTimecodeEncoder {
 public:
  // Frames of one 40-ms timecode frame: 80 cells of 22 frames and 4 extra.
  static constexpr int kFramesPer40Ms = 1764;

  // Prepares the stream for show time PlayStartMs. Markers (may be null) must
  // stay unchanged while encoding. False for a rate other than 44100.
  bool Start(int32_t PlayStartMs, const TMarkerList* Markers, int SampleRate = kSignalRate);
  // Overwrites bit 0 of the right samples of FrameCount stereo frames.
  void Encode(int16_t* Frames, int FrameCount);

  bool Started() const { return started_; }
  bool On() const { return on_; }
  // The show time of the next millisecond to encode.
  int32_t NextMs() const { return ms_; }
  // The time about to be sent, as hh:mm:ss:ff fields.
  int Hour() const { return hour_; }
  int Minute() const { return minute_; }
  int Second() const { return second_; }
  int Frame() const { return frame_; }

 private:
  void NextMillisecond(TSignalBits& Unit);
  void Cell(TSignalBits& Unit, int Bit);
  void Pair(TSignalBits& Unit, uint16_t Word, int LowBit);
  void MakeWords();
  void AdvanceFrame();
  void ExamineMarkers(int32_t UpTo);
  void SwitchBy(int32_t Flags);

  const TMarkerList* markers_ = nullptr;
  int nextMarker_ = 0;
  int32_t ms_ = 0;
  int frame_ = 0, second_ = 0, minute_ = 0, hour_ = 0;
  uint16_t words_[4] = {};  // frame, second, minute, hour as BCD
  bool on_ = true;
  bool started_ = false;
  uint8_t level_ = 0;  // level of the last written frame
  TSignalBits unit_;
};

}  // namespace kadrin
