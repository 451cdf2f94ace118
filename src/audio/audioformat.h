#pragma once
// The format record and the buffer that travel through the audio pipeline.

#include <cstdint>

namespace kadrin {

// Interleaved PCM.
struct TAudioFormat {
  int32_t SampleRate = 44100;
  int32_t Channels = 2;
  int32_t Bits = 16;

  int32_t BlockAlign() const { return Channels * Bits / 8; }
  int64_t BytesPerSecond() const { return int64_t{SampleRate} * BlockAlign(); }
  bool operator==(const TAudioFormat&) const = default;
};

// A stretch of bytes a stage fills: Capacity is what the caller asks for,
// Length what the stage delivered. The memory belongs to the caller.
struct TAudioBuffer {
  uint8_t* Data = nullptr;
  int64_t Capacity = 0;
  int64_t Length = 0;
};

}  // namespace kadrin
