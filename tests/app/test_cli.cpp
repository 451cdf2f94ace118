#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/test_wavesignal.h"
#include "strings/gettext.h"

namespace {

struct TRun {
  int ExitCode = -1;
  QByteArray Out;
  QByteArray Err;
};

TRun RunCli(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli"), args);
  TRun r;
  if (!p.waitForFinished(60000)) return r;
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Out = p.readAllStandardOutput();
  r.Err = p.readAllStandardError();
  return r;
}

const QString kShow = QStringLiteral(KADRIN_TEST_DATA "/two-projectors.json");

QJsonObject StateAt(int ms) {
  const TRun r = RunCli({"state", kShow, "--at", QString::number(ms)});
  EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  return QJsonDocument::fromJson(r.Out).object();
}

TEST(Cli, StateFollowsTheDissolve) {
  // Projector A snaps in at 20000 (lamp ramp 18500..19000), dissolves to B
  // from 25000 to 27000, and B back to A's next slide from 32000.
  struct Case {
    int ms;
    int aPosition, aBrightness, bBrightness;
    bool aSnap;
  };
  const Case cases[] = {
      {18000, 0, 0, 0, true},      {18750, 0, 500, 0, true},    {19500, 0, 1000, 0, true},
      {22000, 0, 1000, 0, false},  {26000, 0, 500, 500, false}, {30000, 1, 0, 1000, false},
      {33000, 1, 500, 500, false}, {36000, 1, 1000, 0, false},  {48000, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    const QJsonObject state = StateAt(c.ms);
    const QJsonArray projectors = state["projectors"].toArray();
    ASSERT_EQ(projectors.size(), 16) << c.ms;
    const QJsonObject a = projectors[0].toObject();
    const QJsonObject b = projectors[1].toObject();
    EXPECT_EQ(a["projector"].toString(), "A");
    EXPECT_EQ(a["position"].toInt(), c.aPosition) << c.ms;
    EXPECT_EQ(a["brightness"].toInt(), c.aBrightness) << c.ms;
    EXPECT_EQ(a["snap"].toBool(), c.aSnap) << c.ms;
    EXPECT_EQ(b["brightness"].toInt(), c.bBrightness) << c.ms;
  }
}

TEST(Cli, StateListsDerivedEventTimes) {
  const QJsonArray events = StateAt(0)["events"].toArray();
  ASSERT_EQ(events.size(), 3);
  const QJsonObject first = events[0].toObject();
  EXPECT_EQ(first["projector"].toString(), "A");
  EXPECT_EQ(first["transportStart"].toInt(), 18000);
  EXPECT_EQ(first["transportEnd"].toInt(), 18000);
  EXPECT_EQ(first["rampStart"].toInt(), 18500);
  EXPECT_EQ(first["rampLength"].toInt(), 500);
  // A's second slide: previous end 27000, next start 32000, one step of
  // 1500 ms; slack 3500, optimal: 27000 + 1500 + 1000.
  const QJsonObject third = events[2].toObject();
  EXPECT_EQ(third["start"].toInt(), 32000);
  EXPECT_EQ(third["transportStart"].toInt(), 29500);
  EXPECT_EQ(third["transportEnd"].toInt(), 31000);
  EXPECT_EQ(third["rampStart"].toInt(), -1);
}

TEST(Cli, StateReportsRelaysDimmersAndSamples) {
  QTemporaryDir dir;
  kadrin::wavetest::TSignalFile tone;
  tone.Channels = 1;
  tone.Frames = 44100;
  tone.Signal = [](int64_t f, int) { return kadrin::wavetest::Sine(440, 44100, 0.5, f); };
  ASSERT_TRUE(kadrin::wavetest::WriteSignal(dir.filePath("tone.wav"), tone));
  QFile show(dir.filePath("show.json"));
  ASSERT_TRUE(show.open(QIODevice::WriteOnly));
  show.write(R"({
    "audioTracks": [{"samples": [{"file": "tone.wav", "start": 1000, "fadeInEnd": 1200,
                                  "cuts": [[22050, 4410]]}]}],
    "auxTracks": [{"events": [
      {"time": 1000, "relays": "AB", "dimmers": "A", "level": 500},
      {"time": 3000, "on": false, "relays": "A", "dimmers": "A", "level": 1000, "rate": 10}]}]
  })");
  show.close();
  // Dimmer A jumps to 500 at 1000 and ramps from 3000 to 1000 at 10 ms a unit.
  struct Case {
    int ms;
    QString relays;
    int dimmerA;
  };
  const Case cases[] = {{500, "", 0}, {2000, "AB", 500}, {5500, "B", 750}, {9000, "B", 1000}};
  for (const Case& c : cases) {
    const TRun r = RunCli({"state", show.fileName(), "--at", QString::number(c.ms)});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QJsonObject state = QJsonDocument::fromJson(r.Out).object();
    EXPECT_EQ(state["relays"].toString(), c.relays) << c.ms;
    ASSERT_EQ(state["dimmers"].toArray().size(), 16);
    EXPECT_EQ(state["dimmers"].toArray()[0].toInt(), c.dimmerA) << c.ms;
    EXPECT_EQ(state["dimmers"].toArray()[1].toInt(), 0) << c.ms;
    const QJsonArray samples = state["samples"].toArray();
    ASSERT_EQ(samples.size(), 1);
    const QJsonObject s = samples[0].toObject();
    EXPECT_TRUE(s["file"].toString().endsWith("/tone.wav"));
    EXPECT_EQ(s["start"].toInt(), 1000);
    EXPECT_EQ(s["fadeInEnd"].toInt(), 1200);
    EXPECT_EQ(s["end"].toInt(), 1900);  // one second less the 100 ms cut
    EXPECT_EQ(s["outPoint"].toInt(), 900);
    EXPECT_EQ(s["cuts"].toArray()[0].toArray()[1].toInt(), 4410);
    EXPECT_EQ(s["envelope"].toArray().size(), 2);
  }
}

TEST(Cli, TextPrintsTheLibraryText) {
  const TRun r = RunCli({"text", "36"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_FALSE(kadrin::GetText(36).isEmpty());
  EXPECT_EQ(QString::fromUtf8(r.Out), kadrin::GetText(36) + '\n');
}

TEST(Cli, FaultsGiveOneLineAndStatusTwo) {
  QTemporaryDir dir;
  const QString bad = dir.filePath("bad.json");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"tracks": [{"events": [{"tray": 0, "position": 0, "start": -5,
            "fadeInEnd": 0, "fadeOutStart": 0, "fadeOutEnd": 0}]}]})");
  f.close();
  const QList<QStringList> calls = {
      {"frobnicate"},
      {},
      {"state", dir.filePath("missing.json"), "--at", "0"},
      {"state", bad, "--at", "0"},
      {"state", kShow},
      {"state", kShow, "--at", "soon"},
      {"text", "elf"},
  };
  for (const QStringList& args : calls) {
    const TRun r = RunCli(args);
    EXPECT_EQ(r.ExitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.Out.isEmpty()) << args.join(' ').toStdString();
    if (!args.isEmpty()) {
      EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
    }
  }
  EXPECT_TRUE(RunCli({"state", bad, "--at", "0"}).Err.contains("tracks[0].events[0].start"));
}

}  // namespace
