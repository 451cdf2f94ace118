#pragma once
// The spectrum display's numbers: the last samples handed on, kept by their
// place in the stream, and what they hold in a row of bands spaced evenly in
// octaves, each as a level on a decibel scale.
//
// One thread writes (the one that hands the sound to the device), any thread
// reads; neither waits. The reader copies a window and then checks that the
// writer has not come round to it meanwhile; a window overwritten during the
// copy reads as silence.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "audio/audioformat.h"

namespace kadrin {

constexpr int kSpectrumBands = 24;
constexpr double kSpectrumLowHz = 40;
constexpr double kSpectrumHighHz = 16000;
constexpr double kSpectrumFloorDb = -60;  // level 0; full scale is level 1
using TSpectrumBands = std::array<float, kSpectrumBands>;

// In-place radix-2 FFT; Size is a power of two.
void Fft(std::span<float> Re, std::span<float> Im);

// Levels 0..1 of the bands for a window of mono samples (full scale 1.0),
// Hann-windowed; a full-scale sine reads as level 1 in its band.
TSpectrumBands SpectrumOf(std::span<const float> Samples, int32_t SampleRate);

class TSampleHistory {
 public:
  static constexpr int32_t kWindow = 1024;  // frames analysed

  TSampleHistory();

  // A new stream starts at frame 0, kept for at least KeepMs before the
  // newest frame; not while a writer is adding.
  void Reset(const TAudioFormat& Format, int32_t KeepMs);

  // Writer: the next Bytes of the stream (16-bit interleaved PCM; whole
  // frames, a trailing part frame is ignored). Kept as the mono mix.
  void Add(const uint8_t* Data, int64_t Bytes);
  int64_t FramesAdded() const { return written_.load(std::memory_order_acquire); }

  // The bands of the window that ends at stream position Ms; all zero when
  // that window has not been written yet or is no longer kept.
  TSpectrumBands At(int64_t Ms) const;

 private:
  TAudioFormat format_;
  int64_t capacity_ = 0;  // a power of two
  std::unique_ptr<std::atomic<int16_t>[]> ring_;
  std::atomic<int64_t> written_{0};  // frames readable
  std::atomic<int64_t> writing_{0};  // frames readable once the writer is done
};

}  // namespace kadrin
