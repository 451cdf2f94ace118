// kadrin-cli mixdown and export-project as processes: the summary, the files,
// the control signals read back by kadrin-scope, cancelling and faults.

#include <sndfile.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

#include "controller/controlwords.h"
#include "controller/kdx3list.h"
#include "projectfile/showjson.h"
#include "show/show.h"
#include "support/cli.h"
#include "support/signalshow.h"

namespace kadrin {
namespace {

using test::RunProgram;
using test::TRun;

// Runs kadrin-cli with Args and passes OpenFiles unchanged into the run options; only the
// many-samples test sets it, to 64.
TRun Cli(const QStringList& Args, rlim_t OpenFiles = 0) {
  test::TRunOptions options;
  options.OpenFiles = OpenFiles;
  return test::RunCli(Args, options);
}

// Reads the frame count from the file's header through libsndfile and returns -1 if the file
// cannot be opened, so a missing output fails the comparison with the expected count instead of
// crashing.
int64_t FramesOf(const QString& File) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(File).constData(), SFM_READ, &info);
  if (!f) return -1;
  sf_close(f);
  return info.frames;
}

// Lists plain files, hidden ones included, without . and .., so a leftover temporary or dot file
// from an aborted run shows up when listings from before and after are compared.
QStringList Entries(const QString& Dir) {
  return QDir(Dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A show file with a noise sample from 0 to 1234 ms, projector B fading slide
// 3 in at 1 s and out until 2.6 s, a relay at 1.5 s and markers.
class CliMixdown : public ::testing::Test {
 protected:
  // Builds show.json in the temporary directory; each test then starts kadrin-cli as a separate
  // process, so the show reaches the program only through this file.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    TShow show;
    test::AddNoiseSample(show, Path("noise.wav"));
    test::AddSignalEvents(show);
    // The --markers case below expects out01 from 200 to 600 ms and out02 from 1000 ms to the
    // show's end; that expectation rests on these times and flags.
    for (const auto& [time, flags] : {std::pair{200, 1}, {600, 2}, {1000, 1}}) {
      TMarker m;
      m.Time = time;
      m.Flags = flags;
      show.Markers().Add(m);
    }
    QString error;
    ASSERT_TRUE(SaveShowJson(show, Path("show.json"), error)) << error.toStdString();
  }

  QString Path(const QString& Name) const { return dir.filePath(Name); }

  // Removed together with everything the tests wrote when the fixture is destroyed.
  QTemporaryDir dir;
};

TEST_F(CliMixdown, SummaryNamesEveryFileWithItsLength) {
  struct TCase {
    QStringList Options;
    std::vector<std::tuple<const char*, int, int>> Files;  // name, from, to
  };
  // The show ends at the slide's end + 5 s.
  const std::vector<TCase> cases{
      {{}, {{"out.wav", 0, 7600}}},
      {{"--from", "200", "--to", "1000"}, {{"out.wav", 200, 1000}}},
      {{"--markers"}, {{"out01.WAV", 200, 600}, {"out02.WAV", 1000, 7600}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options.join(' ').toStdString());
    // With --markers the output name becomes numbered files; each checked file is removed
    // afterwards so the next case starts from the fixture's files alone.
    const TRun r = Cli(QStringList{"mixdown", Path("show.json"), Path("out.wav")} + c.Options);
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QJsonArray files = r.Json()["files"].toArray();
    ASSERT_EQ(files.size(), static_cast<int>(c.Files.size())) << r.Out.toStdString();
    for (size_t i = 0; i < c.Files.size(); ++i) {
      const auto& [name, from, to] = c.Files[i];
      const QJsonObject f = files[static_cast<int>(i)].toObject();
      EXPECT_EQ(f["file"].toString(), Path(name));
      EXPECT_EQ(f["from"].toInt(), from);
      EXPECT_EQ(f["ms"].toInt(), to - from);
      // At 44.1 kHz a span of ms lasts ms * 441 / 10 frames, computed in 64 bits: 800 ms gives
      // 35280, 7600 ms gives 335160.
      const int64_t frames = int64_t{to - from} * 441 / 10;
      EXPECT_EQ(f["frames"].toInteger(), frames);
      // The written file must agree with the summary as well as with the expected length.
      EXPECT_EQ(FramesOf(Path(name)), frames);
      QFile::remove(Path(name));
    }
    EXPECT_TRUE(r.Json()["warnings"].toArray().isEmpty());
  }
}

// kadrin-scope reads back exactly what the event list and the show predict.
TEST_F(CliMixdown, ScopeDecodesTheSignalOfEachMode) {
  TShow show;
  QString error;
  // The show is read back from disk, so the prediction uses the same data the process read.
  ASSERT_TRUE(LoadShowJson(Path("show.json"), show, error)) << error.toStdString();
  const QString scope = QStringLiteral(KADRIN_BIN_DIR "/kadrin-scope");

  TRun r =
      Cli({"mixdown", Path("show.json"), Path("digital.wav"), "--signal", "digital", "--timecode"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  TRun s = RunProgram(scope, {Path("digital.wav")});
  EXPECT_EQ(s.ExitCode, 0) << s.Err.toStdString();
  // CodeAt gives the control word the show should send at a given time in ms.
  TKdx3List predicted(show);
  int words = 0, frames = 0;
  for (const QByteArray& line : s.Out.split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o["signal"] == "digital") {
      EXPECT_FALSE(o.contains("error")) << line.toStdString();
      // The n-th decoded word must be the show's word at 50 * n ms, with its check nibble, as
      // eight uppercase hex digits; for example the third word (words == 2) is compared with
      // CodeAt(100).
      EXPECT_EQ(o["word"].toString(),
                QString::asprintf("%08X", WithCheckNibble(predicted.CodeAt(50 * words))))
          << words;
      ++words;
    } else if (o["signal"] == "timecode") {
      // Rounds the decoded time to the nearest 40 ms frame, 25 per second: t = 1039 gives k = 26,
      // which is expected as 00:00:01:01.
      const int k = static_cast<int>(o["t"].toDouble() / 40 + 0.5);
      EXPECT_EQ(o["tc"].toString(), QString::asprintf("00:00:%02d:%02d", k / 25, k % 25));
      ++frames;
    }
  }
  // 7600 ms at one word per 50 ms gives 152 words, none missing and none extra.
  EXPECT_EQ(words, 7600 / 50);
  EXPECT_GE(frames, 7600 / 40 - 1);  // the very first frame may go unseen

  r = Cli({"mixdown", Path("show.json"), Path("varilink.wav"), "--signal", "varilink"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  s = RunProgram(scope, {Path("varilink.wav"), "--signal", "varilink"});
  EXPECT_EQ(s.ExitCode, 0) << s.Err.toStdString();
  int state = 0, aux = 0, time = 0;
  for (const QByteArray& line : s.Out.split('\n')) {
    const QJsonObject p = QJsonDocument::fromJson(line).object();
    // Skips lines that are not JSON objects, such as the empty one after the final newline.
    if (p.isEmpty()) continue;
    EXPECT_FALSE(p.contains("error")) << line.toStdString();
    const double t = p["t"].toDouble();
    const QString name = p["name"].toString();
    if (name == "state") {
      ++state;
      // The entries at index 1 are checked against the projector B events described above the
      // fixture: slide 3 from 1000 ms on, the lamp dark outside 1000 to 2600 ms and at 250 from
      // 1400 to 2000 ms.
      const int position = p["positions"].toArray()[1].toInt();
      const int lamp = p["lamps"].toArray()[1].toInt();
      EXPECT_TRUE(t < 1000 || position == 3) << t;
      EXPECT_TRUE((t >= 1000 && t < 2600) || lamp == 0) << t;
      EXPECT_TRUE(t < 1400 || t >= 2000 || lamp == 250) << t;
    } else if (name == "aux") {
      ++aux;
      // The relays change only after the relay event at 1500 ms.
      EXPECT_EQ(p["relays"].toString(), t > 1500 ? "0011" : "0000") << t;
    } else if (name == "time") {
      ++time;
      EXPECT_EQ(p["time"].toDouble(), t);
    }
  }
  // One state packet per 20 ms gives 380 and one time packet per 200 ms gives 38 over 7600 ms.
  EXPECT_EQ(state, 7600 / 20);
  EXPECT_EQ(time, 7600 / 200);
  EXPECT_GT(aux, 0);
}

// The digital signal while the show plays on the sound card: the sink's
// monitor, recorded as it leaves the sink, carries the words of the show
// from the start on, every 50 ms without a gap. Needs the sound server.
TEST_F(CliMixdown, PlayedSignalLeavesTheSoundCardWordForWord) {
  // The test needs a running sound server (pactl info succeeds) and parec on the PATH.
  if (QProcess::execute("pactl", {"info"}) != 0 ||
      QStandardPaths::findExecutable("parec").isEmpty())
    GTEST_SKIP() << "no sound server or parec";
  test::TRunOptions options;
  options.Env = QProcessEnvironment::systemEnvironment();
  // The child reads its settings from this directory.
  options.Env.insert("XDG_CONFIG_HOME", Path("config"));
  {
    // Points this process's QSettings at the child's config directory; the braces destroy the
    // QSettings object, which writes the value out before the child starts.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Path("config"));
    QSettings("Marwenke", "Kadrin").setValue("5.0/Options/General/CueSignalMode", 1);
  }
  QProcess recorder;
  // Records the default sink's monitor as 16-bit stereo 44.1 kHz WAV.
  recorder.start("parec",
                 {"-d", "@DEFAULT_MONITOR@", "--rate=44100", "--channels=2", "--format=s16le",
                  "--file-format=wav", "--latency-msec=20", Path("live.wav")});
  ASSERT_TRUE(recorder.waitForStarted(5000));
  // The pauses before and after the play make the recording cover the whole 3000 ms of signal.
  QThread::msleep(500);
  const TRun played = test::RunCli(
      {"play", Path("show.json"), "--audio", "--signal", "--from", "0", "--to", "3000"}, options);
  QThread::msleep(500);
  // Waiting for parec to end keeps kadrin-scope from reading the file while parec may still be
  // writing it.
  recorder.terminate();
  ASSERT_TRUE(recorder.waitForFinished(5000));
  ASSERT_EQ(played.ExitCode, 0) << played.Err.toStdString();
  EXPECT_EQ(played.Json()["reason"].toString(), "end") << played.Out.toStdString();

  const TRun s = RunProgram(QStringLiteral(KADRIN_BIN_DIR "/kadrin-scope"), {Path("live.wav")});
  ASSERT_EQ(s.ExitCode, 0) << s.Err.toStdString();
  TShow show;
  QString error;
  ASSERT_TRUE(LoadShowJson(Path("show.json"), show, error)) << error.toStdString();
  TKdx3List predicted(show);
  QList<QJsonObject> words;
  for (const QByteArray& line : s.Out.split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o["signal"] == "digital") words << o;
  }
  // The first frame may be cut by the start of the sound; every word after
  // it is the show's, at its time, 50 ms after the one before.
  ASSERT_GE(words.size(), 3000 / 50 - 1);
  // first is 0 if the first decoded word is the show's word at 0 ms, otherwise 1, meaning the cut
  // first frame was not decoded.
  const int first =
      words[0]["word"].toString() == QString::asprintf("%08X", WithCheckNibble(predicted.CodeAt(0)))
          ? 0
          : 1;
  for (qsizetype k = 0; k < words.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(words[k].contains("error"));
    // Word k belongs to 50 * (first + k) ms; with first = 1, word 0 is compared with CodeAt(50).
    EXPECT_EQ(words[k]["word"].toString(),
              QString::asprintf(
                  "%08X", WithCheckNibble(predicted.CodeAt(50 * static_cast<int32_t>(first + k)))));
    if (k > 0) {
      EXPECT_NEAR(words[k]["t"].toDouble() - words[k - 1]["t"].toDouble(), 50.0, 0.1);
    }
  }
  // The words decoded plus a lost first one must be exactly the 60 words from 0 to 3000 ms.
  EXPECT_EQ(first + words.size(), 3000 / 50);
}

TEST_F(CliMixdown, ManySamplesPlayEvenWhereFewFilesMayBeOpen) {
  // 160 samples of 100 ms, each with a reader of its own, against a start
  // with 64 open files allowed: the program raises its limit itself.
  test::WriteNoise(Path("short.wav"), 4410, 5);
  // Sample k of track t starts at k * 200 + t * 10 ms; the last one (t 7, k 19) starts at 3870 ms
  // and its 4410 frames end at 3970 ms.
  TShow show;
  for (int t = 0; t < 8; ++t) {
    for (int k = 0; k < 20; ++k) {
      TSample spare;
      spare.SetFileName(Path("short.wav"));
      spare.SetStartTime(k * 200 + t * 10);
      ASSERT_TRUE(show.AudioTrack(t).AddSample(spare));
    }
  }
  QString error;
  ASSERT_TRUE(SaveShowJson(show, Path("many.json"), error)) << error.toStdString();
  const TRun r = Cli({"mixdown", Path("many.json"), Path("many.wav")}, 64);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_TRUE(r.Json()["warnings"].toArray().isEmpty()) << r.Out.toStdString();
  // The last sample of the last track sounds: 3.87 s to 3.97 s.
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(Path("many.wav")).constData(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  // Two interleaved channels per frame.
  std::vector<int16_t> frames(static_cast<size_t>(2 * info.frames));
  sf_readf_short(f, frames.data(), info.frames);
  sf_close(f);
  int loud = 0;
  // 3880 to 3960 ms is frames 171108 to 174636, inside the last sample of the last track. Only the
  // left channel (even indices) is counted, and more than 3000 of these 3528 samples must be
  // nonzero.
  for (int64_t i = 3880 * 441 / 10; i < 3960 * 441 / 10; ++i)
    loud += frames[static_cast<size_t>(2 * i)] != 0;
  EXPECT_GT(loud, 3000);
}

TEST_F(CliMixdown, SigtermCancelsAndLeavesNoFile) {
  const QStringList before = Entries(dir.path());
  QProcess p;
  // Started directly through QProcess rather than RunCli, so the test can signal the program while
  // it runs.
  p.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli"),
          {"mixdown", Path("show.json"), Path("long.wav"), "--to", "3600000"});
  ASSERT_TRUE(p.waitForStarted());
  // An hour of mix takes about a second here: stop at the first progress line.
  p.setReadChannel(QProcess::StandardError);
  QByteArray err;
  while (!err.contains("Abmischung") && p.waitForReadyRead(30000)) err += p.readAllStandardError();
  ASSERT_TRUE(err.contains("Abmischung")) << err.toStdString();
  // After SIGTERM the program must end normally with code 1, report cancelled on stdout and leave
  // no partial long.wav behind.
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QJsonDocument::fromJson(p.readAllStandardOutput()).object()["cancelled"].toBool());
  EXPECT_EQ(Entries(dir.path()), before);
}

TEST_F(CliMixdown, FaultsGiveOneLineAndExitTwo) {
  struct TCase {
    QStringList Args;
    const char* Says;
  };
  // A path below a regular file, so no directory can be made for it.
  const QString below = Path("noise.wav/out.wav");
  const std::vector<TCase> cases{
      {{"mixdown", Path("show.json"), below}, "Ein Teil des Pfades ist kein Ordner"},
      {{"mixdown", Path("show.json"), Path("x.wav"), "--selected", "--timecode"}, "nur für"},
      {{"mixdown", Path("show.json"), Path("x.wav"), "--signal", "morse"}, "morse"},
      {{"mixdown", Path("fehlt.json"), Path("x.wav")}, "fehlt.json"},
  };
  const QStringList before = Entries(dir.path());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TRun r = Cli(c.Args);
    // Each fault must give exit code 2, exactly one line on stderr containing the expected text,
    // and nothing on stdout.
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.Err).contains(QString::fromUtf8(c.Says)))
        << r.Err.toStdString();
    EXPECT_TRUE(r.Out.isEmpty());
  }
  // The message for the first case also names the path that failed.
  EXPECT_TRUE(QString::fromUtf8(Cli(cases[0].Args).Err).contains(below));
  // None of the faulty runs leaves a file in the directory.
  EXPECT_EQ(Entries(dir.path()), before);
}

TEST_F(CliMixdown, ExportCopiesTheWavesAndTellsWhat) {
  const TRun r = Cli({"export-project", Path("show.json"), Path("export"), "--all"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QJsonObject o = r.Json();
  EXPECT_EQ(o["copied"].toArray().size(), 2);  // the show and its one wave
  EXPECT_EQ(o["skipped"].toArray(), QJsonArray{Path("show.cfg")});
  // Only the show and its sample end up in the export folder.
  EXPECT_EQ(Entries(Path("export")), (QStringList{"noise.wav", "show.json"}));
}

}  // namespace
}  // namespace kadrin
