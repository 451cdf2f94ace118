// The sound card output against the system's default device (the null sink
// of the test services); skipped when no sound server is reachable.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

#include "audio/audiooutput.h"
#include "audio/audiosink.h"
#include "audio/audiostage.h"

namespace kadrin {
namespace {

// A tone of a given length, delivered as fast as asked.
class TToneSource : public TAudioStage {
 public:
  explicit TToneSource(int64_t Ms) : frames_(Ms * 44100 / 1000) {}
  TAudioFormat Format() const override { return {}; }
  bool Fill(TAudioBuffer& Buffer) override {
    const int64_t n = std::min(Buffer.Capacity / 4, frames_ - done_);
    auto* out = reinterpret_cast<int16_t*>(Buffer.Data);
    for (int64_t i = 0; i < n; ++i) {
      const auto v = static_cast<int16_t>(8000 * std::sin((done_ + i) * 440.0 * 6.2832 / 44100));
      out[2 * i] = out[2 * i + 1] = v;
    }
    done_ += n;
    Buffer.Length = n * 4;
    return done_ < frames_;
  }
  int64_t Bytes() const { return frames_ * 4; }

 private:
  int64_t frames_;
  int64_t done_ = 0;
};

class AudioOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_audio";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    if (!TAudioOutput::HasDevice() && !NoDeviceNeeded())
      GTEST_SKIP() << "no sound server reachable";
  }
  virtual bool NoDeviceNeeded() const { return false; }
  static void Spin(int Ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

TEST_F(AudioOutput, PlayedPositionFollowsRealTimeAndTheStreamEnds) {
  TToneSource tone(5000);
  TAudioOutput output;
  output.SetInput(&tone);
  bool ended = false;
  int underruns = 0;
  output.OnEnded = [&] { ended = true; };
  output.OnUnderrun = [&] { ++underruns; };
  output.Open();
  output.Start();
  ASSERT_TRUE(output.Running());

  // The sound server takes its time to get going and its first reports are
  // guesses; measured once it has played for a while.
  QElapsedTimer wait;
  wait.start();
  while (output.PlayedMs() < 1500 && wait.elapsed() < 5000) Spin(5);
  QElapsedTimer wall;
  wall.start();
  const int64_t first = output.PlayedMs();
  // Read as often as a locator would be: the clock moves with the time
  // between two reads, it neither jumps nor stands.
  int64_t before = first;
  int64_t beforeAt = 0;
  int64_t worstStep = 0;
  while (wall.elapsed() < 2000) {
    Spin(10);
    const int64_t now = output.PlayedMs();
    const int64_t at = wall.elapsed();
    worstStep = std::max(worstStep, std::abs((now - before) - (at - beforeAt)));
    before = now;
    beforeAt = at;
  }
  const int64_t played = output.PlayedMs() - first;
  const int64_t elapsed = wall.elapsed();
  // The sound server reports its position in steps, sometimes a block ahead
  // or behind; a feed that cannot keep up falls behind by far more.
  EXPECT_NEAR(played, elapsed, 150) << "first " << first;
  EXPECT_LE(worstStep, 30);
  EXPECT_GT(first, 0);

  wait.restart();
  while (!ended && wait.elapsed() < 5000) Spin(10);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(output.Running());
  EXPECT_EQ(output.BytesTaken(), tone.Bytes());
  EXPECT_EQ(underruns, 0);
  EXPECT_NEAR(output.PlayedMs(), 5000, 50);
}

TEST_F(AudioOutput, LatencyShiftsThePlayedPosition) {
  TToneSource tone(1000);
  TAudioOutput plain;
  plain.SetInput(&tone);
  plain.Open();
  plain.Start();
  QElapsedTimer wait;
  wait.start();
  while (plain.PlayedMs() < 100 && wait.elapsed() < 5000) Spin(5);
  const int64_t a = plain.PlayedMs();
  plain.OutputLatencyMs = 150;
  const int64_t b = plain.PlayedMs();
  plain.OutputLatencyMs = -100000;
  EXPECT_EQ(plain.PlayedMs(), 0);
  EXPECT_GE(b - a, 150);
  EXPECT_LT(b - a, 170);
}

class AudioOutputMissing : public AudioOutput {
  bool NoDeviceNeeded() const override { return true; }
};

// A device id that does not exist, or no device at all without a server.
TEST_F(AudioOutputMissing, OpenFailsWithAClearMessage) {
  TToneSource tone(100);
  TAudioOutput output;
  output.SetInput(&tone);
  const bool any = TAudioOutput::HasDevice();
  if (any) output.DeviceId = "kein-solches-geraet";
  try {
    output.Open();
    FAIL() << "opened a device that does not exist";
  } catch (const EAudioError& e) {
    EXPECT_TRUE(e.Message().contains(any ? QStringLiteral("kein-solches-geraet")
                                         : QStringLiteral("Kein Audio-Ausgabegerät")))
        << e.what();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Audio-Ausgabegerät"))) << e.what();
  }
  EXPECT_FALSE(output.Running());
  output.Start();  // nothing open: no effect
  EXPECT_FALSE(output.Running());
}

}  // namespace
}  // namespace kadrin

namespace kadrin {
namespace {

// Delivers its first second of sound at once, then falls behind.
class TStallingSource : public TToneSource {
 public:
  TStallingSource() : TToneSource(3000) {}
  bool Fill(TAudioBuffer& Buffer) override {
    if (++fills_ > 6 && !stop_.load()) {
      for (int i = 0; i < 150 && !stop_.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return TToneSource::Fill(Buffer);
  }
  void Stop() override { stop_ = true; }

 private:
  int fills_ = 0;
  std::atomic<bool> stop_{false};
};

TEST_F(AudioOutput, AChainThatFallsBehindIsReportedOnce) {
  TStallingSource source;
  TAudioOutput output;
  output.PreRollSize = 2;
  output.SetInput(&source);
  int underruns = 0;
  output.OnUnderrun = [&] { ++underruns; };
  output.Open();
  output.Start();
  QElapsedTimer wait;
  wait.start();
  while (underruns == 0 && wait.elapsed() < 5000) Spin(10);
  Spin(200);
  EXPECT_EQ(underruns, 1);
  EXPECT_GT(output.Underruns(), 0);
  output.Stop();
}

}  // namespace
}  // namespace kadrin
