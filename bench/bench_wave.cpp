// Reading a sample as the mixer does: a 10-minute 48 kHz stereo 16-bit file
// played as 44.1 kHz through a gain curve of a few hundred points, in the
// mixer's 200 ms buffers. The file is written to /tmp on first use (or to
// $KADRIN_BENCH_WAVE).

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/wavefile.h"

namespace kadrin {
namespace {

constexpr int kRate = 48000;
constexpr int64_t kFrames = int64_t{kRate} * 600;
constexpr int64_t kBufferFrames = 35280 / 4;  // the mixer's output buffer
constexpr int kGainPoints = 400;

QString BenchFile() {
  const char* env = std::getenv("KADRIN_BENCH_WAVE");
  return QString::fromLocal8Bit(env && *env ? env : "/tmp/kadrin-bench-48k.wav");
}

// A sine pair with some deterministic noise, so that the codec and the
// filter see realistic data.
bool EnsureFile(const QString& Name) {
  QFileInfo info(Name);
  if (info.exists() && info.size() >= 44 + kFrames * 4) return true;
  SF_INFO sf{};
  sf.samplerate = kRate;
  sf.channels = 2;
  sf.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(Name).constData(), SFM_WRITE, &sf);
  if (!f) return false;
  std::vector<short> block(2 * 48000);
  uint32_t seed = 1;
  for (int64_t first = 0; first < kFrames; first += 48000) {
    for (int64_t i = 0; i < 48000; ++i) {
      const double t = static_cast<double>(first + i) / kRate;
      seed = seed * 1664525u + 1013904223u;
      const double noise = (static_cast<int32_t>(seed) >> 20) / 2048.0 * 0.05;
      block[2 * i] = static_cast<short>(12000 * std::sin(2 * M_PI * 440 * t) + 3000 * noise);
      block[2 * i + 1] = static_cast<short>(12000 * std::sin(2 * M_PI * 660 * t) - 3000 * noise);
    }
    sf_writef_short(f, block.data(), 48000);
  }
  return sf_close(f) == 0;
}

std::vector<TPlaybackGain> GainCurve(int64_t Frames) {
  std::vector<TPlaybackGain> gains;
  for (int i = 0; i < kGainPoints; ++i) {
    const int32_t g = 8192 + (i * 7919) % 24576;
    gains.push_back({Frames * i / (kGainPoints - 1), g, 32768 - g});
  }
  return gains;
}

void ReadWhole(benchmark::State& State, int32_t OutputRate) {
  const QString name = BenchFile();
  if (!EnsureFile(name)) {
    State.SkipWithError("cannot write the test file");
    return;
  }
  TWaveFile wave;
  wave.SetFileName(name);
  wave.SetOutputRate(OutputRate);
  std::vector<int16_t> buffer(2 * kBufferFrames);
  int64_t out = 0;
  for (auto _ : State) {
    wave.OpenRead();
    wave.SetPlaybackGains(GainCurve(wave.DataLength()));
    while (int64_t n = wave.Read(buffer.data(), kBufferFrames)) {
      out += n;
      benchmark::DoNotOptimize(buffer.data());
    }
    wave.CloseRead();
  }
  const double source = static_cast<double>(wave.DataLength()) * State.iterations();
  State.counters["frames_per_second"] = benchmark::Counter(source, benchmark::Counter::kIsRate);
  State.counters["realtime_factor"] =
      benchmark::Counter(source / kRate, benchmark::Counter::kIsRate);
  State.counters["output_frames"] = static_cast<double>(out) / State.iterations();
}

// Source frames per second; the conversion 48 → 44.1 kHz is what a show at
// the usual rate does with a 48 kHz sample.
void BM_Convert48kTo44k(benchmark::State& State) {
  ReadWhole(State, 44100);
}
BENCHMARK(BM_Convert48kTo44k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file at its own rate: decoding and gains alone.
void BM_SameRate48k(benchmark::State& State) {
  ReadWhole(State, 48000);
}
BENCHMARK(BM_SameRate48k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kadrin
