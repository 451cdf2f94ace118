// kadrin-cli record and card-export as processes: the summary, the files,
// the started conversion program and the faults. Recording needs the sound
// server with the sine source that scripts/test starts.

#include <sndfile.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "projectfile/showjson.h"
#include "show/show.h"
#include "support/cli.h"
#include "support/signalshow.h"

namespace kadrin {
namespace {

using test::TRun;

// Passes Env to test::RunCli through TRunOptions. An empty environment is the default, so most
// calls give only the arguments.
TRun Cli(const QStringList& Args, const QProcessEnvironment& Env = {}) {
  test::TRunOptions options;
  options.Env = Env;
  return test::RunCli(Args, options);
}

// Opens the file with libsndfile only to read its header. It returns the frame count and stores
// the sample rate in Rate when one is given. It returns -1 when the file cannot be opened, so a
// missing file fails every frame-count check below.
int64_t FramesOf(const QString& File, int* Rate = nullptr) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(File).constData(), SFM_READ, &info);
  if (!f) return -1;
  sf_close(f);
  if (Rate) *Rate = info.samplerate;
  return info.frames;
}

// Yields an empty array when the file cannot be opened, so the byte comparisons below see a
// missing file as empty.
QByteArray ReadAll(const QString& File) {
  QFile f(File);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A fault is one line on stderr and nothing on stdout.
void ExpectFault(const TRun& R, const char* Text) {
  // Exit code 2 is the code every fault in this document is expected to end with.
  EXPECT_EQ(R.ExitCode, 2);
  EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
  // Exactly one newline is allowed, so a fault message that runs over two lines fails here, as
  // does one without its closing newline.
  EXPECT_EQ(R.Err.count('\n'), 1) << R.Err.toStdString();
  EXPECT_TRUE(QString::fromUtf8(R.Err).contains(QString::fromUtf8(Text))) << R.Err.toStdString();
}

// A show with a noise sample from 0 to 1234 ms and projector B's slide
// events (the show ends at 7600 ms); the card is a folder.
class CliCardExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    TShow show;
    test::AddNoiseSample(show, Path("noise.wav"));
    test::AddSignalEvents(show);
    QString error;
    ASSERT_TRUE(SaveShowJson(show, Path("show.json"), error)) << error.toStdString();
    ASSERT_TRUE(QDir().mkpath(Path("karte")));
    // The conversion program's stand-in writes its arguments, one a line.
    QFile tool(Path("werkzeug"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // The script writes to "$0.tmp" and then renames it to "$0.args". A test polling for the .args
    // file therefore never reads a half-written argument list.
    tool.write(
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
        "mv \"$0.tmp\" \"$0.args\"\n");
    tool.close();
    // The owner execute bit lets kadrin-cli start the script as a program.
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString Path(const char* Name) const { return dir_.filePath(QString::fromUtf8(Name)); }

  QTemporaryDir dir_;
};

TEST_F(CliCardExport, ListAndSignalMixOnTheCardThenTheToolRuns) {
  const TRun r = Cli({"card-export", Path("show.json"), "--out", Path("karte"), "--program",
                      Path("werkzeug"), "--wave", Path("temp.wav"), "--signal", "digital"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QJsonObject o = r.Json();
  EXPECT_EQ(o["eventList"].toString(), Path("karte/temp.kdx"));
  EXPECT_EQ(o["wave"].toString(), Path("temp.wav"));
  // The show ends at 7600 ms, and at 44100 Hz that is 7600 * 441 / 10 = 335160 frames.
  EXPECT_EQ(o["frames"].toInteger(), 7600 * 441 / 10);
  // The tool is started with three arguments: the wave file, the card folder and the letter X.
  EXPECT_EQ(o["arguments"].toArray(),
            (QJsonArray{Path("temp.wav"), Path("karte"), QStringLiteral("X")}));

  // The same bytes as the commands that make each file on its own.
  ASSERT_EQ(Cli({"export-kdx", Path("show.json"), Path("ref.kdx")}).ExitCode, 0);
  // The event list on the card must equal, byte for byte, what export-kdx writes for the same
  // show.
  EXPECT_EQ(ReadAll(Path("karte/temp.kdx")), ReadAll(Path("ref.kdx")));
  ASSERT_EQ(Cli({"mixdown", Path("show.json"), Path("ref.wav"), "--signal", "digital"}).ExitCode,
            0);
  EXPECT_EQ(ReadAll(Path("temp.wav")), ReadAll(Path("ref.wav")));

  QElapsedTimer t;
  t.start();
  while (!QFile::exists(Path("werkzeug.args")) && t.elapsed() < 10000) QThread::msleep(20);
  EXPECT_EQ(ReadAll(Path("werkzeug.args")),
            (Path("temp.wav") + "\n" + Path("karte") + "\nX\n").toUtf8());
}

TEST_F(CliCardExport, EmptyProgramSkipsTheConversionAndDefaultsLieInTheDataFolder) {
  // A fresh installation: the settings hold the defaults.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Both XDG folders point into the temporary directory, so the data and settings folders start
  // empty.
  env.insert(QStringLiteral("XDG_DATA_HOME"), Path("daten"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("einstellungen"));
  const QString appData = Path("daten/Marwenke/Kadrin");

  // An empty --program skips the conversion. The summary then carries the message "Kein
  // Umwandlungsprogramm" and an empty program.
  TRun r = Cli({"card-export", Path("show.json"), "--out", Path("karte"), "--program", ""}, env);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["wave"].toString(), appData + "/temp.wav");
  EXPECT_TRUE(r.Json()["message"].toString().contains("Kein Umwandlungsprogramm"));
  EXPECT_TRUE(r.Json()["program"].toString().isEmpty());
  // With no --wave given, the wave file is written into the application's data folder under
  // temp.wav.
  EXPECT_EQ(FramesOf(appData + "/temp.wav"), 7600 * 441 / 10);
  EXPECT_TRUE(QFile::exists(Path("karte/temp.kdx")));

  // The default program is our script beside the program: the sound goes
  // onto the card as MP3 under the wave file's name.
  r = Cli({"card-export", Path("show.json"), "--out", Path("karte")}, env);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  // KADRIN_BIN_DIR is a compile-time string, so the expected path is the tool beside the built
  // kadrin-cli.
  EXPECT_EQ(r.Json()["program"].toString(), QStringLiteral(KADRIN_BIN_DIR "/kadrin-mp3tool"));
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(Path("karte/temp.mp3")) && t.elapsed() < 30000) QThread::msleep(50);
  const QByteArray mp3 = ReadAll(Path("karte/temp.mp3"));
  // Integer arithmetic gives 7600 / 1000 = 7 s. At 192000 bit/s that is 168000 bytes, and half of
  // it is an 84000-byte floor.
  ASSERT_GT(mp3.size(), 7600 / 1000 * 192000 / 8 / 2) << "no MP3 of the show's length";
  // An MP3 file begins either with an ID3 tag or with a frame sync: a first byte of 0xFF and the
  // top three bits of the second byte set.
  EXPECT_TRUE(mp3.startsWith("ID3") || (static_cast<uint8_t>(mp3[0]) == 0xFF &&
                                        (static_cast<uint8_t>(mp3[1]) & 0xE0) == 0xE0));
  // Hidden files are listed as well. The card must hold exactly the event list and the MP3, with
  // no wave file and no leftovers.
  EXPECT_EQ(QDir(Path("karte")).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"temp.kdx", "temp.mp3"}));

  // A project's layout file names its own wave file.
  QFile layout(Path("show.cfg"));
  ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
  // The layout file sits beside show.json. Its TempWavName replaces the default wave path, and the
  // event list on the card takes that wave's base name, eigen.kdx.
  layout.write("[MP3Tool]\nTempWavName=" + Path("eigen.wav").toUtf8() +
               "\n[Validate]\nMagic=2345682\n");
  layout.close();
  ASSERT_TRUE(QDir().mkpath(Path("karte2")));
  r = Cli({"card-export", Path("show.json"), "--out", Path("karte2"), "--program", ""}, env);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["wave"].toString(), Path("eigen.wav"));
  EXPECT_TRUE(QFile::exists(Path("karte2/eigen.kdx")));
}

// The script as a user's settings call it, with names that look like options
// and a card where it cannot write.
TEST(Mp3Tool, FaultsAndOddNames) {
  QTemporaryDir dir;
  const QString tool = QStringLiteral(KADRIN_BIN_DIR "/kadrin-mp3tool");
  // The file name starts with a dash, so a tool that parsed it as an option would fail here.
  test::WriteNoise(dir.filePath("-n.wav"), 44100, 7);
  QProcess p;
  p.setWorkingDirectory(dir.path());
  // The relative name "-n.wav" is resolved against the working directory set just above.
  p.start(tool, {"-n.wav", dir.path(), "X"});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath("-n.mp3")));
  // A single argument is a usage fault: exit code 2 and a usage line on stderr.
  p.start(tool, {dir.filePath("-n.wav")});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_TRUE(p.readAllStandardError().startsWith("Aufruf: kadrin-mp3tool"));
  // "fehlt" does not exist. The tool must fail and must not create a file under that name.
  p.start(tool, {dir.filePath("-n.wav"), dir.filePath("fehlt")});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_NE(p.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(dir.filePath("fehlt")));
}

TEST_F(CliCardExport, FaultsAreOneLine) {
  // --out is missing.
  ExpectFault(Cli({"card-export", Path("show.json")}), "Aufruf: card-export");
  // The card folder does not exist, and the message must name its path.
  ExpectFault(Cli({"card-export", Path("show.json"), "--out", Path("fehlt"), "--program", ""}),
              Path("fehlt").toUtf8().constData());
  // "x" is not an accepted value for --signal.
  ExpectFault(Cli({"card-export", Path("show.json"), "--out", Path("karte"), "--signal", "x"}),
              "--signal");
  // The show file does not exist, and the message must name it.
  ExpectFault(Cli({"card-export", Path("keine.json"), "--out", Path("karte")}), "keine.json");
}

// --- record ---

bool SineSourceReachable() {
  // The check asks the sound server, through pactl, for its short list of sources.
  QProcess p;
  p.start(QStringLiteral("pactl"),
          {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
  // The result is false when pactl cannot run, fails or takes over 10 s, or when kadrin_sine is
  // not among the sources.
  return p.waitForFinished(10000) && p.exitCode() == 0 &&
         p.readAllStandardOutput().contains("kadrin_sine");
}

class CliRecord : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const char* Name) const { return dir_.filePath(QString::fromUtf8(Name)); }
  QTemporaryDir dir_;
};

TEST_F(CliRecord, OptionFaultsAreOneLine) {
  ExpectFault(Cli({"record", Path("a.wav")}), "Aufruf: record");
  // These lines check that zero seconds, a rate of 22050 and an auto-start of -91 are each
  // rejected, while -90 is accepted in the recording test.
  ExpectFault(Cli({"record", Path("a.wav"), "--seconds", "0"}), "--seconds");
  ExpectFault(Cli({"record", Path("a.wav"), "--seconds", "1", "--rate", "22050"}), "--rate");
  ExpectFault(Cli({"record", Path("a.wav"), "--seconds", "1", "--auto-start", "-91"}),
              "--auto-start");
  // Rejected options must leave no file, hidden or not, in the folder.
  EXPECT_TRUE(QDir(dir_.path()).isEmpty(QDir::Files | QDir::Hidden));
}

TEST_F(CliRecord, RecordsTheLengthAskedForFromTheSine) {
  if (!SineSourceReachable())
    GTEST_SKIP() << "no PulseAudio server with the source kadrin_sine reachable "
                    "(scripts/test starts one)";
  // The first case has no --rate and expects the default of 44100 Hz, so 1 s gives 44100 frames.
  // The second asks for 0.5 s at 48000 Hz, which gives 24000 frames.
  const struct {
    QStringList Options;
    int Rate;
    int64_t Frames;
  } cases[] = {{{"--seconds", "1"}, 44100, 44100},
               {{"--seconds", "0.5", "--rate", "48000", "--auto-start", "-90"}, 48000, 24000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Options.join(' ').toStdString());
    // Removing the file first makes FramesOf read only this case's recording.
    QFile::remove(Path("a.wav"));
    const TRun r = Cli(QStringList{"record", Path("a.wav"), "--device", "kadrin_sine"} + c.Options);
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_EQ(o["file"].toString(), Path("a.wav"));
    EXPECT_EQ(o["frames"].toInteger(), c.Frames);
    EXPECT_EQ(o["sampleRate"].toInt(), c.Rate);
    // The left peak must exceed 15500, so a silent recording fails.
    EXPECT_GT(o["peakLeft"].toInt(), 15500);
    int rate = 0;
    EXPECT_EQ(FramesOf(Path("a.wav"), &rate), c.Frames);
    EXPECT_EQ(rate, c.Rate);
  }
  // With the server up, the fault is our one line (without it the sound
  // library has its own say first).
  QFile::remove(Path("a.wav"));
  // The device name is unknown. The fault is the tool's own line, and no wave file may be left
  // behind.
  ExpectFault(Cli({"record", Path("a.wav"), "--seconds", "1", "--device", "kein_geraet"}),
              "Die Soundkarte sendet keine Daten !");
  EXPECT_FALSE(QFile::exists(Path("a.wav")));
}

TEST_F(CliRecord, AutoStartAboveTheSineWaitsAndATerminatedWaitLeavesNoFile) {
  if (!SineSourceReachable())
    GTEST_SKIP() << "no PulseAudio server with the source kadrin_sine reachable "
                    "(scripts/test starts one)";
  QProcess p;
  // The process is started directly rather than through Cli so the test can read stderr while it
  // runs and then stop it.
  p.start(
      QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli"),
      {"record", Path("a.wav"), "--seconds", "1", "--auto-start", "-3", "--device", "kadrin_sine"});
  QByteArray err;
  QElapsedTimer t;
  t.start();
  // The test polls stderr in 100 ms steps for up to 30 s, until the word "Warte" shows the tool is
  // waiting for the level.
  while (!err.contains("Warte") && t.elapsed() < 30000) {
    p.waitForReadyRead(100);
    err += p.readAllStandardError();
  }
  ASSERT_TRUE(err.contains("Warte")) << err.toStdString();
  // Long enough for the sine to reach the meters, which it never passes.
  QThread::msleep(1500);
  // After termination the tool must exit with code 1 and report interrupted with 0 frames. It must
  // leave neither the target file nor a hidden file.
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 1);
  const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  EXPECT_TRUE(o["interrupted"].toBool());
  EXPECT_EQ(o["frames"].toInteger(), 0);
  EXPECT_FALSE(QFile::exists(Path("a.wav")));
  EXPECT_TRUE(QDir(dir_.path()).isEmpty(QDir::Files | QDir::Hidden));
}

// kill -9 two seconds into a recording: the hidden take plays as it stands
// and is named by the next record; the next recording of the same name keeps
// it beside. An interrupted take keeps off the recording of its name.
TEST_F(CliRecord, AKilledTakePlaysAndIsFoundAndAnInterruptedOneKeepsTheOldFile) {
  if (!SineSourceReachable())
    GTEST_SKIP() << "no PulseAudio server with the source kadrin_sine reachable "
                    "(scripts/test starts one)";
  // Every run in this test shares this data folder inside the temporary directory.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), Path("daten"));
  // Records until stderr reports Seconds recorded, then ends it with End.
  auto recordUntil = [&](const char* File, int Seconds, void (QProcess::*End)()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli"),
            {"record", Path(File), "--seconds", "60", "--device", "kadrin_sine"});
    QString err;
    int recorded = -1;
    QElapsedTimer t;
    t.start();
    const QRegularExpression progress(QStringLiteral("Aufnahme +0:(\\d\\d)"));
    while (recorded < Seconds && t.elapsed() < 30000) {
      p.waitForReadyRead(100);
      err += QString::fromUtf8(p.readAllStandardError());
      for (const QRegularExpressionMatch& m : progress.globalMatch(err))
        recorded = std::max(recorded, m.captured(1).toInt());
    }
    EXPECT_GE(recorded, Seconds) << err.toStdString();
    (p.*End)();
    EXPECT_TRUE(p.waitForFinished(30000));
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  };
  // kill gives the process no chance to tidy up, so its hidden take file for a.wav is left behind.
  recordUntil("a.wav", 2, &QProcess::kill);
  const QStringList hidden =
      QDir(dir_.path()).entryList({".a.wav.kadrin-take-*"}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(hidden.size(), 1);
  const QString side = Path(hidden[0].toUtf8().constData());
  const int64_t killed = FramesOf(side);
  // The killed take must hold at least 44100 * 3 / 2 = 66150 frames.
  EXPECT_GE(killed, 44100 * 3 / 2);

  // Recording a different name only reports the leftover take, in leftTakes and on stderr, and
  // does not touch it.
  TRun r = Cli({"record", Path("b.wav"), "--seconds", "0.2", "--device", "kadrin_sine"}, env);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QJsonArray left = r.Json()["leftTakes"].toArray();
  ASSERT_EQ(left.size(), 1) << r.Out.toStdString();
  const QJsonObject take = left[0].toObject();
  EXPECT_EQ(take["file"].toString(), side);
  EXPECT_EQ(take["target"].toString(), Path("a.wav"));
  EXPECT_GE(take["frames"].toInteger(), killed);
  EXPECT_TRUE(r.Err.contains(side.toUtf8())) << r.Err.toStdString();

  // Recording a.wav again rescues the take as a-2.wav and removes the hidden file. The new a.wav
  // holds 0.2 s, which at 44100 Hz is 8820 frames.
  r = Cli({"record", Path("a.wav"), "--seconds", "0.2", "--device", "kadrin_sine"}, env);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QJsonArray rescued = r.Json()["rescued"].toArray();
  ASSERT_EQ(rescued.size(), 1) << r.Out.toStdString();
  EXPECT_EQ(rescued[0].toObject()["file"].toString(), Path("a-2.wav"));
  EXPECT_GE(FramesOf(Path("a-2.wav")), killed);
  EXPECT_EQ(FramesOf(Path("a.wav")), 8820);
  EXPECT_FALSE(r.Json().contains("leftTakes"));
  EXPECT_FALSE(QFile::exists(side));

  const QByteArray before = ReadAll(Path("a.wav"));
  // The terminated take is kept as a-3.wav, the next free name, and a.wav keeps its earlier bytes.
  const QJsonObject o = recordUntil("a.wav", 1, &QProcess::terminate);
  EXPECT_TRUE(o["interrupted"].toBool());
  EXPECT_EQ(o["file"].toString(), Path("a-3.wav"));
  EXPECT_TRUE(o["message"].toString().contains(Path("a-3.wav")));
  EXPECT_GE(FramesOf(Path("a-3.wav")), 44100);
  EXPECT_EQ(ReadAll(Path("a.wav")), before);
  // The listing, in name order with hidden files included, must show exactly the four wave files
  // and no side file.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"a-2.wav", "a-3.wav", "a.wav", "b.wav"}));
}

}  // namespace
}  // namespace kadrin
