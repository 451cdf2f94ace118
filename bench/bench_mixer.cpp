// Mixing a show of 8 tracks, one 10-minute 44.1 kHz stereo 16-bit file on
// each, with fades and an envelope of 400 points, through the trigger as the
// mixdown does: to a WAV file and to no sink (length only). The argument is
// the show length in minutes; the peak memory is reported so that shows of
// different lengths can be compared (run each in its own process). The files
// are written to /tmp/kadrin-bench-mix (or $KADRIN_BENCH_MIX) on first use.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/mixer.h"
#include "audio/trigger.h"
#include "audio/wavewriter.h"
#include "show/audiotrack.h"

namespace kadrin {
namespace {

constexpr int kRate = 44100;
constexpr int kTracks = 8;
constexpr int64_t kFileFrames = int64_t{kRate} * 600;
constexpr int kEnvelopePoints = 400;

QString BenchDir() {
  const char* env = std::getenv("KADRIN_BENCH_MIX");
  return QString::fromLocal8Bit(env && *env ? env : "/tmp/kadrin-bench-mix");
}

QString TrackFile(int Track) {
  return BenchDir() + QString("/track%1.wav").arg(Track + 1);
}

// Two sines per track with some deterministic noise.
bool EnsureFile(int Track) {
  const QString name = TrackFile(Track);
  if (QFileInfo(name).size() >= 44 + kFileFrames * 4) return true;
  QDir().mkpath(BenchDir());
  SF_INFO sf{};
  sf.samplerate = kRate;
  sf.channels = 2;
  sf.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(name).constData(), SFM_WRITE, &sf);
  if (!f) return false;
  std::vector<short> block(2 * kRate);
  uint32_t seed = 1 + static_cast<uint32_t>(Track);
  const double fl = 220.0 * (Track + 1), fr = 330.0 * (Track + 1);
  for (int64_t first = 0; first < kFileFrames; first += kRate) {
    for (int64_t i = 0; i < kRate; ++i) {
      const double t = static_cast<double>(first + i) / kRate;
      seed = seed * 1664525u + 1013904223u;
      const double noise = (static_cast<int32_t>(seed) >> 20) / 2048.0;
      block[2 * i] = static_cast<short>(5000 * std::sin(2 * M_PI * fl * t) + 300 * noise);
      block[2 * i + 1] = static_cast<short>(5000 * std::sin(2 * M_PI * fr * t) - 300 * noise);
    }
    sf_writef_short(f, block.data(), kRate);
  }
  return sf_close(f) == 0;
}

struct TShow {
  std::vector<std::unique_ptr<TAudioTrack>> Tracks;

  explicit TShow(int32_t Minutes) {
    const int32_t length = Minutes * 60000;
    for (int t = 0; t < kTracks; ++t) {
      auto track = std::make_unique<TAudioTrack>(t);
      TSample spare;
      spare.SetFileName(TrackFile(t));
      std::vector<TEnvelopePoint> envelope;
      for (int i = 0; i < kEnvelopePoints; ++i) {
        const int32_t v = 8192 + (i * 7919 + t * 131) % 16384;
        envelope.push_back({kFileFrames * i / (kEnvelopePoints - 1), v, false});
      }
      spare.SetEnvelope(envelope);
      spare.SetOutPoint(length);
      spare.SetStartTime(0);
      spare.SetFadeInEnd(2000);
      spare.SetFadeOutStart(length - 3000);
      track->SetPanning((t - 4) * 6000);
      track->AddSample(spare);
      Tracks.push_back(std::move(track));
    }
  }
};

void Mixdown(benchmark::State& State, bool ToFile) {
  for (int t = 0; t < kTracks; ++t) {
    if (!EnsureFile(t)) {
      State.SkipWithError("cannot write the bench files");
      return;
    }
  }
  const int32_t minutes = static_cast<int32_t>(State.range(0));
  TShow show(minutes);
  const QString target = BenchDir() + "/mixdown.wav";
  int64_t bytes = 0;
  for (auto _ : State) {
    TMixer mixer;
    mixer.SetSampleRate(kRate);
    mixer.SetDetectPeaks(true);
    mixer.SetEnd(minutes * 60000);
    for (auto& t : show.Tracks) mixer.Tracks.push_back(t.get());
    TWaveWriter writer(target);
    TTrigger trigger;
    trigger.SetInput(&mixer);
    trigger.SetSink(ToFile ? &writer : nullptr);
    trigger.Run();
    const TTriggerResult result = trigger.Wait();
    if (result.End != TTriggerEnd::Finished) {
      State.SkipWithError(result.Error.toStdString().c_str());
      return;
    }
    bytes += result.Bytes;
  }
  QFile::remove(target);
  // Seconds of show per second of wall time.
  State.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(bytes) / (kRate * 4), benchmark::Counter::kIsRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  State.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_MixdownToWave(benchmark::State& State) {
  Mixdown(State, true);
}
void BM_MixdownNullSink(benchmark::State& State) {
  Mixdown(State, false);
}

BENCHMARK(BM_MixdownToWave)
    ->Arg(10)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_MixdownNullSink)
    ->Arg(10)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace kadrin
