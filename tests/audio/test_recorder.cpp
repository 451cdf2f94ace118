#include <gtest/gtest.h>
#include <sndfile.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <functional>
#include <vector>

#include "audio/recorder.h"
#include "platform/test_failingsink.h"

namespace kadrin {
namespace {

// The sound devices and the input's timer need an application object.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "test_recorder";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

struct TWave {
  int32_t Rate = 0;
  std::vector<int16_t> Samples;  // interleaved stereo
  int64_t Frames() const { return static_cast<int64_t>(Samples.size() / 2); }
};

TWave ReadWave(const QString& Name) {
  TWave w;
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(Name).constData(), SFM_READ, &info);
  if (!f) return w;
  w.Rate = info.samplerate;
  w.Samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(f, w.Samples.data(), info.frames);
  sf_close(f);
  return w;
}

// Frames of a constant level: Left on the left channel, Right on the right.
std::vector<int16_t> Level(int Frames, int16_t Left, int16_t Right) {
  std::vector<int16_t> v;
  for (int i = 0; i < Frames; ++i) {
    v.push_back(static_cast<int16_t>(i % 2 ? Left : -Left));
    v.push_back(static_cast<int16_t>(i % 2 ? Right : -Right));
  }
  return v;
}

void Feed(TRecorder& R, const std::vector<int16_t>& V) {
  R.Feed(reinterpret_cast<const uint8_t*>(V.data()), static_cast<int64_t>(V.size() * 2));
}

TEST(RecorderThreshold, DecibelsToSampleValue) {
  const struct {
    int Db;
    int32_t Value;
  } cases[] = {{-90, 1}, {-72, 8}, {-24, 2067}, {-6, 16422}, {0, 32767}};
  for (const auto& c : cases) EXPECT_EQ(TRecorder::ThresholdOf(c.Db), c.Value) << c.Db << " dB";
}

// The chain fed by hand: everything but the sound card.
class RecorderFed : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.filePath(QStringLiteral("aufnahme.wav"));
  }
  void Monitor(TRecorder& R) {
    R.ExternalInput = true;
    QString error;
    ASSERT_TRUE(R.Monitor(file_, error)) << error.toStdString();
  }
  QStringList Entries() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir_;
  QString file_;
};

TEST_F(RecorderFed, AutoStartWaitsForEitherChannelAboveThresholdAndKeepsTheOnset) {
  TRecorder r;
  int changes = 0;
  r.OnStateChange = [&] { ++changes; };
  r.SetThresholdDb(-24);  // 2067
  r.SetAutoStart(true);
  Monitor(r);
  EXPECT_TRUE(r.AutoStartArmed());
  Feed(r, Level(100, 2067, 2000));  // at the threshold is not above it
  EXPECT_FALSE(r.Recording());
  int32_t l = 0, rr = 0;
  r.TakePeaks(l, rr);
  EXPECT_EQ(l, 2067);
  EXPECT_EQ(rr, 2000);
  r.TakePeaks(l, rr);  // since the last call: nothing
  EXPECT_EQ(l + rr, 0);

  const auto onset = Level(50, 100, 2068);
  Feed(r, onset);
  EXPECT_TRUE(r.Recording());
  EXPECT_FALSE(r.AutoStartArmed());
  EXPECT_EQ(changes, 1);
  Feed(r, Level(30, -32768, 5));
  r.Stop();
  Feed(r, Level(70, 9, 9));  // not recording: not written
  EXPECT_EQ(r.RecordedFrames(), 80);
  EXPECT_EQ(r.RecordedMs(), 80 * 1000 / 44100);
  EXPECT_GT(r.FreeBytes(), 0);

  ASSERT_TRUE(r.Close());
  const TWave w = ReadWave(file_);
  ASSERT_EQ(w.Frames(), 80);
  EXPECT_EQ(w.Rate, 44100);
  EXPECT_TRUE(std::equal(onset.begin(), onset.end(), w.Samples.begin()));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("aufnahme.wav")});  // no side file left
}

TEST_F(RecorderFed, EmptyRecordingLeavesNoFileAndAnOldOneAsItWas) {
  {
    TRecorder r;
    Monitor(r);
    r.Start();
    r.Stop();
    EXPECT_FALSE(r.Close());
    EXPECT_TRUE(Entries().isEmpty());
  }
  QFile old(file_);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("alt");
  old.close();
  TRecorder r;
  Monitor(r);
  EXPECT_FALSE(r.Close());
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("aufnahme.wav")});
  EXPECT_EQ(QFileInfo(file_).size(), 3);
}

TEST_F(RecorderFed, FrameLimitStopsRecordingOnTheFrame) {
  TRecorder r;
  r.FrameLimit = 250;
  Monitor(r);
  r.Start();
  for (int i = 0; i < 3; ++i) Feed(r, Level(100, 1000, 1000));
  EXPECT_FALSE(r.Recording());
  EXPECT_TRUE(r.Monitoring());
  ASSERT_TRUE(r.Close());
  EXPECT_EQ(ReadWave(file_).Frames(), 250);
}

TEST_F(RecorderFed, FullDiskStopsAndKeepsWhatWasWritten) {
  // Header, then 1000 bytes of data and half a frame more.
  platformtest::TFailingSink disk(44 + 1000 + 2, ENOSPC);
  TRecorder r(&disk);
  QString message;
  r.OnError = [&](const QString& Text) { message = Text; };
  Monitor(r);
  r.Start();
  const auto data = Level(1000, 1234, -4321);
  Feed(r, data);
  EXPECT_FALSE(r.Recording());
  EXPECT_FALSE(r.Monitoring());
  EXPECT_TRUE(message.contains(file_)) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("Kein Speicherplatz"))) << message.toStdString();
  Feed(r, data);            // the input may still deliver; nothing happens
  EXPECT_FALSE(r.Close());  // already closed by the failure
  const TWave w = ReadWave(file_);
  ASSERT_EQ(w.Frames(), 250);
  EXPECT_TRUE(std::equal(w.Samples.begin(), w.Samples.end(), data.begin()));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("aufnahme.wav")});
}

// --- Against the sound server's sine source (440 Hz at half full scale) ---

const QByteArray kSine = QByteArrayLiteral("kadrin_sine");

class RecorderSine : public RecorderFed {
 protected:
  void SetUp() override {
    RecorderFed::SetUp();
    EnsureApp();
    bool found = false;
    for (const QAudioDevice& d : QMediaDevices::audioInputs()) found = found || d.id() == kSine;
    if (!found)
      GTEST_SKIP() << "no PulseAudio server with the source kadrin_sine reachable "
                      "(scripts/test starts one)";
  }
  // Runs the event loop until Done or Ms have passed.
  static bool Pump(const std::function<bool()>& Done, int Ms) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms) {
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    return Done();
  }
};

TEST_F(RecorderSine, RecordsTheSineAtBothRates) {
  EXPECT_TRUE(TRecorder::SupportsRate(kSine, 48000));
  for (int32_t rate : {44100, 48000}) {
    TRecorder r;
    r.SetDeviceId(kSine);
    ASSERT_TRUE(r.SetSampleRate(rate));
    r.FrameLimit = rate;  // one second
    QString error;
    ASSERT_TRUE(r.Monitor(file_, error)) << error.toStdString();
    r.Start();
    ASSERT_TRUE(Pump([&] { return !r.Recording(); }, 10000)) << "no data from the source";
    // The meters saw the sine; at 48 kHz the server's resampler may
    // overshoot a little at the stream's start.
    int32_t l = 0, rr = 0;
    r.TakePeaks(l, rr);
    EXPECT_GT(std::min(l, rr), 15500) << rate;
    ASSERT_TRUE(r.Close());

    const TWave w = ReadWave(file_);
    EXPECT_EQ(w.Rate, rate);
    ASSERT_EQ(w.Frames(), rate);
    double power = 0;
    int rising = 0;
    for (int64_t i = 0; i < w.Frames(); ++i) {
      power += static_cast<double>(w.Samples[i * 2]) * w.Samples[i * 2];
      if (i > 0 && w.Samples[i * 2 - 2] < 0 && w.Samples[i * 2] >= 0) ++rising;
    }
    // The amplitude from the RMS, which a short transient does not move.
    EXPECT_NEAR(std::sqrt(2 * power / w.Frames()), 16384, 300) << rate;
    EXPECT_NEAR(rising, 440, 2) << rate;  // one rising zero crossing per period
  }
}

TEST_F(RecorderSine, AutoStartAgainstTheSineLevel) {
  // The sine peaks at 16384 (-6 dB): the slider's whole range starts, a
  // threshold above the sine waits.
  const struct {
    int Db;
    bool Starts;
  } cases[] = {{-90, true}, {-24, true}, {-3, false}};
  for (const auto& c : cases) {
    QFile::remove(file_);
    TRecorder r;
    r.SetDeviceId(kSine);
    r.SetThresholdDb(c.Db);
    r.SetAutoStart(true);
    QString error;
    ASSERT_TRUE(r.Monitor(file_, error)) << error.toStdString();
    int32_t l = 0, rr = 0;
    // Wait until the input has delivered something the meters saw.
    ASSERT_TRUE(Pump(
        [&] {
          int32_t a = 0, b = 0;
          r.TakePeaks(a, b);
          l = std::max(l, a);
          rr = std::max(rr, b);
          return l > 10000;
        },
        10000));
    Pump([] { return false; }, 200);
    EXPECT_EQ(r.Recording(), c.Starts) << c.Db << " dB";
    EXPECT_EQ(r.RecordedFrames() > 0, c.Starts) << c.Db << " dB";
    EXPECT_EQ(r.Close(), c.Starts);
    EXPECT_EQ(QFileInfo::exists(file_), c.Starts);
  }
}

TEST_F(RecorderSine, UnknownDeviceSaysTheCardSendsNothingAndLeavesNoFile) {
  TRecorder r;
  r.SetDeviceId(QByteArrayLiteral("kein_geraet"));
  EXPECT_FALSE(TRecorder::SupportsRate(r.DeviceId(), 48000));
  EXPECT_FALSE(r.SetSampleRate(48000));
  EXPECT_EQ(r.SampleRate(), 44100);
  QString error;
  EXPECT_FALSE(r.Monitor(file_, error));
  EXPECT_EQ(error, QString::fromUtf8(TRecorder::kNoDataMessage));
  EXPECT_FALSE(r.Monitoring());
  EXPECT_TRUE(Entries().isEmpty());
}

}  // namespace
}  // namespace kadrin
