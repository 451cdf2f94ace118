#pragma once
// The "Varilink" signal in bit 0 of the left channel: a packet slot every
// 10 ms carrying the projector state, the aux state, the show time, CD-player
// commands of markers and a packet about the player set-up. During playback
// the state follows the show time; in the SYNC output (while stopped) it is
// the state at the locator.
//
// Only 44100 Hz stereo 16-bit output is handled; the Start functions refuse
// other rates.

#include <array>
#include <cstdint>

#include "controller/signalbits.h"
#include "controller/signalstate.h"
#include "controller/varilinkpacket.h"

namespace kadrin {

class TMarkerList;

// The wall clock at the play start, read by the caller outside the audio
// callback.
struct TVarilinkClock {
  int32_t Day = 0;          // local date as days since 1970-01-01
  int32_t TimeOfDayMs = 0;  // local time of day
  uint32_t TimerMs = 0;     // the system's millisecond timer
  static TVarilinkClock Now();
};

struct TVarilinkStart {
  int32_t PlayStartMs = 0;
  // Length of one output buffer: the packet schedule restarts with each.
  int32_t BufferMs = 200;
  const TSignalStateSource* Source = nullptr;  // required
  const TMarkerList* Markers = nullptr;        // CD-player markers; may be null
  TVarilinkClock Clock;
};

class TVarilinkEncoder {
 public:
  // Playback. The source and the markers must stay unchanged while encoding.
  // False for a rate other than 44100 or without a source.
  bool Start(const TVarilinkStart& Params, int SampleRate = kSignalRate);
  // The SYNC output, with its own slot counter from 0.
  bool StartPositioning(const TSignalStateSource& Source, int32_t BufferMs,
                        int SampleRate = kSignalRate);
  void SetLocator(int32_t Ms) { locator_ = Ms; }
  // Overwrites bit 0 of the left samples of FrameCount stereo frames.
  void Encode(int16_t* Frames, int FrameCount);

  bool Started() const { return started_; }
  // The show time of the next slot (playback).
  int32_t SlotTime() const { return slotTime_; }

 private:
  void Prepare(const TSignalStateSource& Source, int32_t BufferMs);
  void NextSlot(TSignalBits& Unit);
  void PlaybackPacket(int I);
  void PositioningPacket(int I);

  bool started_ = false;
  bool positioning_ = false;
  const TSignalStateSource* source_ = nullptr;
  const TMarkerList* markers_ = nullptr;
  int nextMarker_ = 0;
  int slotsPerBuffer_ = 20;
  int slot_ = 0;  // index within the current buffer
  int32_t playStart_ = 0;
  int32_t slotTime_ = 0;
  int32_t locator_ = 0;
  TVarilinkClock clock_;
  TVarilinkInfo info_;
  TSignalState state_;
  TVarilinkPacket packet_;
  TSignalBits unit_;
};

}  // namespace kadrin
