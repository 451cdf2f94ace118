// How far the show clock of the sound card output is from the sound that
// leaves the sink: plays silence with a click at a known stream time, records
// the sink's monitor with parec (raw, 5 ms latency) and compares the moment
// the clock passes the click with the moment the click arrives from the
// monitor. Positive: the clock is ahead of the sound. The arrival includes
// the monitor's own capture latency (a few ms), so the true offset is at
// most that much larger. Needs a sound server whose default sink is the
// one played to.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/audiooutput.h"
#include "audio/audiosink.h"
#include "audio/audiostage.h"

namespace {

constexpr int kRate = 44100;
constexpr int64_t kClickMs = 1500;
constexpr int64_t kLengthMs = 3000;

// Silence with one full-scale click of 1 ms at kClickMs.
class TClick : public kadrin::TAudioStage {
 public:
  kadrin::TAudioFormat Format() const override { return {}; }
  bool Fill(kadrin::TAudioBuffer& Buffer) override {
    const int64_t total = kLengthMs * kRate / 1000;
    const int64_t n = std::min(Buffer.Capacity / 4, total - done_);
    auto* out = reinterpret_cast<int16_t*>(Buffer.Data);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t f = done_ + i;
      const bool click = f >= kClickMs * kRate / 1000 && f < (kClickMs + 1) * kRate / 1000;
      out[2 * i] = out[2 * i + 1] = click ? 30000 : 0;
    }
    done_ += n;
    Buffer.Length = n * 4;
    return done_ < total;
  }

 private:
  int64_t done_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<double> offsets;
  for (int run = 0; run < runs; ++run) {
    QProcess parec;
    parec.start("parec", {"-d", "@DEFAULT_MONITOR@", "--raw", "--rate=44100", "--channels=2",
                          "--format=s16le", "--latency-msec=5"});
    if (!parec.waitForStarted(5000)) {
      std::fprintf(stderr, "clock_offset: parec does not start\n");
      return 1;
    }
    QElapsedTimer wall;
    wall.start();
    // Let the recording settle before the sound starts.
    while (wall.elapsed() < 300) {
      parec.waitForReadyRead(5);
      parec.readAll();
    }

    TClick click;
    kadrin::TAudioOutput output;
    output.SetInput(&click);
    try {
      output.Open();
      output.Start();
    } catch (const kadrin::EAudioError& e) {
      std::fprintf(stderr, "clock_offset: %s\n", e.what());
      return 1;
    }
    double clockAt = -1, soundAt = -1;
    int64_t recorded = 0;
    while (output.Running() && wall.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      if (clockAt < 0 && output.PlayedMs() >= kClickMs) clockAt = wall.nsecsElapsed() / 1e6;
      if (!parec.waitForReadyRead(1)) continue;
      const QByteArray chunk = parec.readAll();
      const double now = wall.nsecsElapsed() / 1e6;
      const auto* s = reinterpret_cast<const int16_t*>(chunk.constData());
      const int64_t frames = chunk.size() / 4;
      for (int64_t i = 0; i < frames && soundAt < 0; ++i)
        if (std::abs(s[2 * i]) > 15000) soundAt = now - double(frames - i) * 1000.0 / kRate;
      recorded += frames;
    }
    parec.kill();
    parec.waitForFinished(2000);
    if (clockAt < 0 || soundAt < 0) {
      std::fprintf(stderr, "clock_offset: run %d: the click was not %s\n", run + 1,
                   clockAt < 0 ? "passed by the clock" : "heard on the monitor");
      continue;
    }
    offsets.push_back(soundAt - clockAt);
    std::printf(
        "run %d: clock passes the click at %.1f ms, the monitor brings it at %.1f ms: "
        "offset %+.1f ms\n",
        run + 1, clockAt, soundAt, soundAt - clockAt);
  }
  if (offsets.empty()) return 1;
  std::sort(offsets.begin(), offsets.end());
  std::printf("sound after clock over %zu runs: min %+.1f ms, median %+.1f ms, max %+.1f ms\n",
              offsets.size(), offsets.front(), offsets[offsets.size() / 2], offsets.back());
  return 0;
}
