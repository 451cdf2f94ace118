/*
 * Turns recent output samples into the spectrum display's band levels. TSampleHistory::Add stores
 * each frame's mono mix in a power-of-two ring, indexed by the frame's place in the stream. At
 * maps a stream time in ms to the 1024 frames that end there, copies them, and rechecks that the
 * writer has not overwritten them. SpectrumOf then Hann-windows the copy, runs Fft, and sums the
 * bin power of each band.
 */
#include "audio/frequencybands.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace kadrin {

void Fft(std::span<float> Re, std::span<float> Im) {
  const size_t n = Re.size();
  // Returns with the arrays unchanged when the sizes differ or are not a power of two.
  if (n < 2 || Im.size() != n || !std::has_single_bit(n)) return;
  // Bit-reversed order first, then the butterflies stage by stage.
  for (size_t i = 1, j = 0; i < n; ++i) {
    // This step makes j the bit-reversed i by adding one at the top bit and carrying downwards.
    // For n=8, i=1 gives j=4. The i<j test swaps each pair only once.
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(Re[i], Re[j]);
      std::swap(Im[i], Im[j]);
    }
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    // The negative angle makes this a forward transform. Each twiddle is computed once per k and
    // used for every group of length len.
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    for (size_t k = 0; k < len / 2; ++k) {
      const auto wr = static_cast<float>(std::cos(angle * static_cast<double>(k)));
      const auto wi = static_cast<float>(std::sin(angle * static_cast<double>(k)));
      for (size_t i = k; i < n; i += len) {
        const size_t j = i + len / 2;
        const float tr = Re[j] * wr - Im[j] * wi;
        const float ti = Re[j] * wi + Im[j] * wr;
        Re[j] = Re[i] - tr;
        Im[j] = Im[i] - ti;
        Re[i] += tr;
        Im[i] += ti;
      }
    }
  }
}

TSpectrumBands SpectrumOf(std::span<const float> Samples, int32_t SampleRate) {
  TSpectrumBands bands{};
  constexpr size_t n = TSampleHistory::kWindow;
  // For the wrong window size or a bad rate, every band stays 0.
  if (Samples.size() != n || SampleRate <= 0) return bands;
  std::array<float, n> re{};
  std::array<float, n> im{};
  for (size_t i = 0; i < n; ++i) {
    const double hann =
        0.5 *
        (1 - std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)));
    re[i] = static_cast<float>(Samples[i] * hann);
  }
  Fft(re, im);
  // A sine of amplitude A shows as A * n / 4 in its bin; its window's main
  // lobe spreads 1.5 times the peak bin's power over the bins around it,
  // so a band's summed power reads A squared wherever the sine falls.
  const double scale = 4.0 / static_cast<double>(n);
  // At 44100 Hz each bin is about 43.07 Hz wide.
  const double binHz = static_cast<double>(SampleRate) / static_cast<double>(n);
  const auto half = static_cast<int64_t>(n / 2);
  const double ratio = kSpectrumHighHz / kSpectrumLowHz;
  for (int b = 0; b < kSpectrumBands; ++b) {
    // The band edges grow by a fixed factor of 400^(1/24), about 1.28. Band 0 spans 40 to about 51
    // Hz.
    const double loHz = kSpectrumLowHz * std::pow(ratio, double(b) / kSpectrumBands);
    const double hiHz = kSpectrumLowHz * std::pow(ratio, double(b + 1) / kSpectrumBands);
    // Bin 0 (DC) is never counted. In band 0 at 44100 Hz, lo rounds to 1, and hi is raised from 1
    // to 2.
    const int64_t lo = std::max<int64_t>(std::llround(loHz / binHz), 1);
    // A low band narrower than a bin shows its nearest bin.
    const int64_t hi = std::min(std::max<int64_t>(std::llround(hiHz / binHz), lo + 1), half);
    double power = 0;
    for (int64_t k = lo; k < hi; ++k) {
      const auto i = static_cast<size_t>(k);
      power += (double(re[i]) * re[i] + double(im[i]) * im[i]) * scale * scale;
    }
    power /= 1.5;
    // An empty band stays 0, which also avoids log10(0).
    if (power <= 0) continue;
    const double db = 10 * std::log10(power);
    // This maps -60 dB to 0 and 0 dB to 1, so -30 dB reads 0.5.
    bands[static_cast<size_t>(b)] =
        static_cast<float>(std::clamp((db - kSpectrumFloorDb) / -kSpectrumFloorDb, 0.0, 1.0));
  }
  return bands;
}

TSampleHistory::TSampleHistory() {
  Reset(TAudioFormat{}, 500);
}

void TSampleHistory::Reset(const TAudioFormat& Format, int32_t KeepMs) {
  format_ = Format;
  const int64_t keep = int64_t{std::max(Format.SampleRate, 1)} * std::max(KeepMs, 0) / 1000;
  // The default is 44100 Hz with 500 ms kept: 22050 + 1024 frames, rounded up to 32768.
  const auto capacity = std::bit_ceil(static_cast<uint64_t>(keep + kWindow));
  // The ring is reallocated only when the capacity changes.
  if (static_cast<int64_t>(capacity) != capacity_ || !ring_) {
    capacity_ = static_cast<int64_t>(capacity);
    ring_ = std::make_unique<std::atomic<int16_t>[]>(capacity);
  }
  for (int64_t i = 0; i < capacity_; ++i) ring_[static_cast<size_t>(i)].store(0);
  written_.store(0);
  writing_.store(0);
}

void TSampleHistory::Add(const uint8_t* Data, int64_t Bytes) {
  const int32_t channels = format_.Channels;
  if (format_.Bits != 16 || channels < 1 || !Data) return;
  const int64_t frames = Bytes / format_.BlockAlign();
  if (frames <= 0) return;
  const int64_t first = written_.load(std::memory_order_relaxed);
  // Readers learn first what is about to be overwritten.
  writing_.store(first + frames, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (int64_t f = 0; f < frames; ++f) {
    const uint8_t* frame = Data + f * format_.BlockAlign();
    int32_t sum = 0;
    for (int32_t c = 0; c < channels; ++c) {
      int16_t s;
      std::memcpy(&s, frame + 2 * c, 2);
      sum += s;
    }
    // Because the capacity is a power of two, the mask wraps the index.
    ring_[static_cast<size_t>((first + f) & (capacity_ - 1))].store(
        static_cast<int16_t>(sum / channels), std::memory_order_relaxed);
  }
  // The release store makes the new samples visible to any reader that sees the new count.
  written_.store(first + frames, std::memory_order_release);
}

TSpectrumBands TSampleHistory::At(int64_t Ms) const {
  if (Ms < 0) return {};
  // Ms=1000 at 44100 Hz gives end 44100 and start 43076.
  const int64_t end = Ms * format_.SampleRate / 1000;
  const int64_t start = end - kWindow;
  if (start < 0 || end > written_.load(std::memory_order_acquire)) return {};
  std::array<float, kWindow> window{};
  for (int64_t i = 0; i < kWindow; ++i)
    window[static_cast<size_t>(i)] =
        ring_[static_cast<size_t>((start + i) & (capacity_ - 1))].load(std::memory_order_relaxed) /
        32768.0f;
  // This fence pairs with the writer's fence. It ensures that a writer whose overwrite reached the
  // copy is seen in writing_.
  std::atomic_thread_fence(std::memory_order_acquire);
  // Gone before or during the copy.
  if (start < writing_.load(std::memory_order_relaxed) - capacity_) return {};
  return SpectrumOf(window, format_.SampleRate);
}

}  // namespace kadrin
