#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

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
