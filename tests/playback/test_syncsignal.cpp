// The control signal as it leaves the sound card while the show stands: the
// SYNC output recorded from the sink's monitor carries the positioning signal
// of the locator, word for word what the signal stage gives for it offline.
// Needs the sound server of the test services and parec.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <vector>

#include "audio/audiooutput.h"
#include "audio/mixer.h"
#include "playback/signalstage.h"
#include "playback/transport.h"
#include "show/show.h"
#include "support/signalshow.h"
#include "support/test_environment.h"

namespace kadrin {
namespace {

// Slide 3 of projector B at full, relays A and E on.
constexpr int32_t kLocator = 1800;

void Spin(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The digital words kadrin-scope reads from File; Errors counts the faulty ones.
QStringList Words(const QString& File, int& Errors) {
  QProcess scope;
  scope.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-scope"), {File, "--signal", "digital"});
  EXPECT_TRUE(scope.waitForFinished(30000));
  QStringList words;
  Errors = 0;
  for (const QByteArray& line : scope.readAllStandardOutput().split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o["signal"] != "digital") continue;
    if (o.contains("error")) ++Errors;
    words << o["word"].toString();
  }
  return words;
}

class TransportSignalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TSuiteEnvironment::SetUp(); }
  static void TearDownTestSuite() { test::TSuiteEnvironment::TearDown(); }
};

TEST_F(TransportSignalTest, SyncOutputLeavesTheCardWithThePositioningSignal) {
  if (!TAudioOutput::HasDevice() || QStandardPaths::findExecutable("parec").isEmpty())
    GTEST_SKIP() << "no sound server or parec";
  QTemporaryDir dir;
  TShow show;
  test::AddSignalEvents(show);
  show.BuildAllCueLists();

  // Two seconds of the SYNC chain without a sound card.
  {
    TMixer mixer;
    mixer.SetSampleRate(44100);
    mixer.SetBufferSize(8820 * 4);
    mixer.SetClockOnly(true);
    mixer.SetPosition(0);
    TSignalStage stage(show, TMixdownSignal::Digital, false);
    ASSERT_TRUE(stage.PreparePositioning(TAudioOutput::kBufferMs));
    stage.SetLocator(kLocator);
    stage.SetInput(&mixer);
    stage.Open();
    stage.Start();
    std::vector<int16_t> all;
    std::vector<uint8_t> buffer(8820 * 4);
    for (int b = 0; b < 10; ++b) {
      TAudioBuffer out{buffer.data(), static_cast<int64_t>(buffer.size()), 0};
      ASSERT_TRUE(stage.Fill(out));
      const auto* s = reinterpret_cast<const int16_t*>(buffer.data());
      all.insert(all.end(), s, s + out.Length / 2);
    }
    stage.Stop();
    stage.Close();
    test::WriteFrames(dir.filePath("offline.wav"), all);
  }

  TTransport transport(show, nullptr);
  QString error;
  transport.OnError = [&](const QString& Text) { error = Text; };
  TTransportSettings s;
  s.GlobalMode = static_cast<int>(TTimeSource::Int);
  s.CueSignalMode = 1;
  transport.ApplySettings(s);
  transport.UserMoveLocator(kLocator);
  QProcess recorder;
  recorder.start("parec",
                 {"-d", "@DEFAULT_MONITOR@", "--rate=44100", "--channels=2", "--format=s16le",
                  "--file-format=wav", "--latency-msec=20", dir.filePath("live.wav")});
  ASSERT_TRUE(recorder.waitForStarted(5000));
  transport.SetSync(true);
  ASSERT_TRUE(transport.SyncOutput()) << error.toStdString();
  Spin(4000);  // an idle server can take a second and more to start
  recorder.terminate();
  ASSERT_TRUE(recorder.waitForFinished(5000));
  transport.SetSync(false);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();

  int offlineErrors = 0, liveErrors = 0;
  const QStringList offline = Words(dir.filePath("offline.wav"), offlineErrors);
  const QStringList live = Words(dir.filePath("live.wav"), liveErrors);
  ASSERT_GE(offline.size(), 30);
  EXPECT_EQ(offlineErrors, 0);
  // The first and last word may be cut where the sound starts and stops.
  EXPECT_LE(liveErrors, 2);
  ASSERT_GE(live.size(), 20) << "no positioning signal on the monitor";
  const QSet<QString> known(offline.begin(), offline.end());
  int foreign = 0;
  for (const QString& w : live) foreign += known.contains(w) ? 0 : 1;
  EXPECT_LE(foreign, liveErrors) << live.join(' ').toStdString();
  // Every word of the positioning cycle goes out, not just one of them.
  EXPECT_EQ(QSet<QString>(live.begin(), live.end()).intersect(known).size(), known.size());
}

}  // namespace
}  // namespace kadrin
