// The video mixdown of a 10-minute show at 25 frames per second: one
// 10-minute 44.1 kHz stereo sample mixed as the wave mixdown does, and a
// cheap frame source (a time-dependent colour and a moving bar, painted with
// QPainter) standing in for the picture mixer, so the figure is the cost of
// the sound, the colour conversion, the encoders and the file. The argument
// is the frame width (4:3). The sample is written to /tmp/kadrin-bench-video
// (or $KADRIN_BENCH_VIDEO) on first use.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "playback/videomixdown.h"
#include "show/show.h"

namespace kadrin {
namespace {

constexpr int kRate = 44100;
constexpr int32_t kShowMs = 600000;
constexpr int64_t kFileFrames = int64_t{kRate} * (kShowMs / 1000);

QString BenchDir() {
  const char* env = std::getenv("KADRIN_BENCH_VIDEO");
  return QString::fromLocal8Bit(env && *env ? env : "/tmp/kadrin-bench-video");
}

QString SampleFile() {
  return BenchDir() + "/sound.wav";
}

// Two sines with some deterministic noise.
bool EnsureSample() {
  const QString name = SampleFile();
  if (QFileInfo(name).size() >= 44 + kFileFrames * 4) return true;
  QDir().mkpath(BenchDir());
  SF_INFO sf{};
  sf.samplerate = kRate;
  sf.channels = 2;
  sf.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(name).constData(), SFM_WRITE, &sf);
  if (!f) return false;
  std::vector<short> block(2 * kRate);
  uint32_t seed = 7;
  for (int64_t first = 0; first < kFileFrames; first += kRate) {
    for (int64_t i = 0; i < kRate; ++i) {
      const double t = static_cast<double>(first + i) / kRate;
      seed = seed * 1664525u + 1013904223u;
      const double noise = (static_cast<int32_t>(seed) >> 20) / 2048.0;
      block[2 * i] = static_cast<short>(6000 * std::sin(2 * M_PI * 220 * t) + 300 * noise);
      block[2 * i + 1] = static_cast<short>(6000 * std::sin(2 * M_PI * 330 * t) - 300 * noise);
    }
    sf_writef_short(f, block.data(), kRate);
  }
  return sf_close(f) == 0;
}

void Paint(int64_t Ms, QImage& Frame) {
  const int level = static_cast<int>(Ms / 40 % 200);
  Frame.fill(QColor(level, 200 - level, 80));
  QPainter p(&Frame);
  const int bar = Frame.width() / 16;
  p.fillRect(static_cast<int>(Ms / 4 % (Frame.width() - bar)), 0, bar, Frame.height(),
             QColor(240, 240, 240));
}

void VideoMixdown(benchmark::State& State, const char* Extension) {
  if (!EnsureSample()) {
    State.SkipWithError("cannot write the bench sample");
    return;
  }
  TShow show;
  TSample spare;
  spare.SetFileName(SampleFile());
  spare.SetStartTime(0);
  spare.SetFadeInEnd(2000);
  spare.SetFadeOutStart(kShowMs - 3000);
  show.AudioTrack(0).AddSample(spare);
  const int width = static_cast<int>(State.range(0));
  const QSize size(width, width * 3 / 4);
  const QString target = BenchDir() + "/mixdown." + Extension;
  int64_t frames = 0;
  double wall = 0;  // the work runs on the trigger's thread, so not CPU time
  QString codec;
  for (auto _ : State) {
    TVideoMixdown video(show, Paint, size);
    video.FrameRate = 25;
    const auto start = std::chrono::steady_clock::now();
    const TVideoMixdownResult r = video.Mix(target, 0, kShowMs);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.Ok) {
      State.SkipWithError(r.Message.toStdString().c_str());
      return;
    }
    frames += r.VideoFrames;
    codec = r.VideoCodec + "+" + r.AudioCodec;
  }
  State.counters["file_MB"] = static_cast<double>(QFileInfo(target).size()) / 1e6;
  QFile::remove(target);
  // Seconds of show per second of wall time.
  State.counters["realtime_factor"] = static_cast<double>(frames) / 25 / wall;
  State.counters["frames_per_s"] = static_cast<double>(frames) / wall;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  State.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  State.SetLabel(codec.toStdString());
}

void BM_VideoMixdownMp4(benchmark::State& State) {
  VideoMixdown(State, "mp4");
}
void BM_VideoMixdownAvi(benchmark::State& State) {
  VideoMixdown(State, "avi");
}

BENCHMARK(BM_VideoMixdownMp4)
    ->Arg(1024)
    ->Arg(640)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_VideoMixdownAvi)->Arg(1024)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kadrin
