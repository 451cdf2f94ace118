// The output's spectrum: what a window of samples holds in its bands, and
// the window read back by its place in the stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "audio/frequencybands.h"

namespace kadrin {
namespace {

// The band whose edges hold Hz.
int BandOf(double Hz) {
  return static_cast<int>(std::floor(std::log(Hz / kSpectrumLowHz) /
                                     std::log(kSpectrumHighHz / kSpectrumLowHz) * kSpectrumBands));
}

// Interleaved 16-bit stereo, the same sine on both sides.
std::vector<uint8_t> Sine(double Hz, double Amplitude, int32_t Rate, int64_t Frames) {
  std::vector<int16_t> pcm(static_cast<size_t>(Frames * 2));
  for (int64_t i = 0; i < Frames; ++i) {
    const auto s = static_cast<int16_t>(
        std::lround(Amplitude * 32767 * std::sin(2 * std::numbers::pi * Hz * double(i) / Rate)));
    pcm[static_cast<size_t>(2 * i)] = s;
    pcm[static_cast<size_t>(2 * i + 1)] = s;
  }
  std::vector<uint8_t> out(pcm.size() * 2);
  std::memcpy(out.data(), pcm.data(), out.size());
  return out;
}

// Fed in pieces, as the output hands the device its sound.
void Feed(TSampleHistory& H, const std::vector<uint8_t>& Pcm, size_t Piece = 4000) {
  for (size_t at = 0; at < Pcm.size(); at += Piece)
    H.Add(Pcm.data() + at, static_cast<int64_t>(std::min(Piece, Pcm.size() - at)));
}

TEST(Spectrum, FftOfAnImpulseIsFlatAndOfACosineTwoBins) {
  std::vector<float> re(16, 0.0f), im(16, 0.0f);
  re[0] = 1;
  Fft(re, im);
  for (size_t k = 0; k < 16; ++k) {
    EXPECT_NEAR(re[k], 1, 1e-6) << k;
    EXPECT_NEAR(im[k], 0, 1e-6) << k;
  }
  for (size_t i = 0; i < 16; ++i) {
    re[i] = static_cast<float>(std::cos(2 * std::numbers::pi * 3 * double(i) / 16));
    im[i] = 0;
  }
  Fft(re, im);
  for (size_t k = 0; k < 16; ++k) {
    EXPECT_NEAR(std::hypot(re[k], im[k]), k == 3 || k == 13 ? 8 : 0, 1e-4) << k;
  }
}

TEST(Spectrum, ASineLightsItsBandAndLittleTwoBandsAway) {
  const struct {
    double hz;
    double amplitude;
    int32_t rate;
    float level;  // of its band: 1 at full scale, 1/60 per dB below
    float tolerance;
  } cases[] = {
      // Part of the main lobe falls into the next band.
      {1000, 1.0, 44100, 1.0f, 0.05f},
      // In the middle of their bands (geometrically).
      {910, 0.5, 48000, 0.9f, 0.01f},     // -6 dB
      {4055, 0.1, 44100, 0.667f, 0.01f},  // -20 dB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate);
    TSampleHistory h;
    h.Reset(TAudioFormat{c.rate, 2, 16}, 500);
    Feed(h, Sine(c.hz, c.amplitude, c.rate, c.rate));  // 1 s
    const TSpectrumBands bands = h.At(900);
    const int band = BandOf(c.hz);
    EXPECT_EQ(std::max_element(bands.begin(), bands.end()) - bands.begin(), band);
    EXPECT_NEAR(bands[static_cast<size_t>(band)], c.level, c.tolerance);
    // 30 dB is half the scale.
    for (const int away : {band - 2, band + 2})
      EXPECT_LE(bands[static_cast<size_t>(away)], bands[static_cast<size_t>(band)] - 0.5f) << away;
  }
}

TEST(Spectrum, SilenceAndPositionsNotKeptReadAsZero) {
  const TSpectrumBands zero{};
  TSampleHistory quiet;
  quiet.Reset(TAudioFormat{44100, 2, 16}, 500);
  Feed(quiet, std::vector<uint8_t>(44100 * 4, 0));
  EXPECT_EQ(quiet.At(900), zero);

  // 2 s of a loud sine, kept for half a second back.
  TSampleHistory h;
  h.Reset(TAudioFormat{44100, 2, 16}, 500);
  Feed(h, Sine(1000, 1.0, 44100, 2 * 44100));
  const struct {
    int64_t ms;
    bool kept;
  } cases[] = {
      {-5, false},    // before the stream
      {10, false},    // the window would reach before the stream
      {500, false},   // long overwritten
      {1450, true},   // half a second back
      {2000, true},   // the newest window
      {2001, false},  // not written yet
  };
  for (const auto& c : cases) {
    const TSpectrumBands bands = h.At(c.ms);
    EXPECT_EQ(bands != zero, c.kept) << c.ms;
  }
  // A new stream forgets the old one.
  h.Reset(TAudioFormat{44100, 2, 16}, 500);
  EXPECT_EQ(h.At(1000), zero);
}

}  // namespace
}  // namespace kadrin
