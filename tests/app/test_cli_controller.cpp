// kadrin-cli play and transfer as a user runs them: against the virtual
// controller, against a pseudo-terminal nobody answers on, and against a port
// that is not there. Every child process is bounded in time.

#include <signal.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "support/cli.h"
#include "support/pty.h"
#include "support/vcontroller.h"

// Readable lists in failure messages.
void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using kadrin::test::TRun;
namespace test = kadrin::test;

// One byte on a 9600-baud 8N1 line: start, eight data and one stop bit.
constexpr double kByteMs = 10.0 * 1000.0 / 9600.0;
constexpr int kPlayFrom = 2000;
constexpr int kPlayTo = 8600;

// Three projectors: A and B dissolve into each other (the dissolves at 3000
// and 4000 need an "N" first), C is snapped from 2650 to 6800 and lit to
// level 700, relay A is on from 3000 to 7300. Positions change on C (2650,
// with the snap), A (6500) and B (11250).
const char kShow[] = R"({
  "format": "kadrin-show", "version": 1,
  "projectors": [
    { "cyclusTime": 1500, "stepDelay": 700, "trayMode": 1 },
    { "cyclusTime": 1500, "stepDelay": 700, "trayMode": 1 },
    { "cyclusTime": 1500, "stepDelay": 700, "trayMode": 1 }
  ],
  "slides": [
    { "tray": 0, "position": 0, "id": 4096 }, { "tray": 0, "position": 1, "id": 4097 },
    { "tray": 1, "position": 0, "id": 4098 }, { "tray": 1, "position": 1, "id": 4099 },
    { "tray": 2, "position": 2, "id": 4100 }
  ],
  "tracks": [
    { "events": [
      { "tray": 0, "position": 0, "start": 1000, "fadeInEnd": 2000,
        "fadeOutStart": 4000, "fadeOutEnd": 5500 },
      { "tray": 1, "position": 0, "start": 4000, "fadeInEnd": 5500,
        "fadeOutStart": 8000, "fadeOutEnd": 9000, "connect": true },
      { "tray": 0, "position": 1, "start": 8000, "fadeInEnd": 9000,
        "fadeOutStart": 11000, "fadeOutEnd": 13000, "connect": true },
      { "tray": 1, "position": 1, "start": 13500, "fadeInEnd": 14000,
        "fadeOutStart": 15000, "fadeOutEnd": 15500 }
    ] },
    { "events": [
      { "tray": 2, "position": 2, "start": 6800, "fadeInEnd": 6800,
        "fadeOutStart": 10000, "fadeOutEnd": 10700, "level": 700, "snapIn": true }
    ] }
  ],
  "auxTracks": [ { "events": [
    { "time": 3000, "on": true, "relays": "A" },
    { "time": 7300, "on": false, "relays": "A" }
  ] } ]
})";

// Runs and owns the scratch folder: the show and private settings, so the
// user's own settings (the timecode tolerance) never reach the tests.
class ControllerCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    show_ = dir_.filePath("show.json");
    QFile f(show_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kShow);
  }

  test::TRunOptions Options(int limitMs = 20000) const {
    test::TRunOptions o;
    o.Env = QProcessEnvironment::systemEnvironment();
    o.Env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    o.LimitMs = limitMs;
    return o;
  }
  void StartCli(QProcess& p, const QStringList& args) { test::StartCli(p, args, Options()); }
  TRun RunCli(const QStringList& args, int limitMs = 20000) {
    return test::RunCli(args, Options(limitMs));
  }

  QJsonObject Json(const QStringList& args) {
    const TRun r = RunCli(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return QJsonDocument::fromJson(r.Out).object();
  }

  QTemporaryDir dir_;
  QString show_;
};

using kadrin::test::ExpectCleanLog;
using kadrin::test::TPty;
using kadrin::test::TVirtualControllerProcess;

// The command of each log entry (empty for other entries), index for index.
QStringList Commands(const QList<QJsonObject>& log) {
  QStringList out;
  for (const QJsonObject& e : log) out << e["cmd"].toString();
  return out;
}

// The index of the first "S" that a full positions line follows, from From on:
// the state the controller unit sends after forgetting what it sent.
qsizetype FullStateAt(const QStringList& cmds, qsizetype from) {
  for (qsizetype i = from; i + 16 < cmds.size(); ++i) {
    if (!cmds[i].startsWith('S')) continue;
    bool positions = true;
    for (int p = 0; p < 16; ++p)
      positions =
          positions && cmds[i + 1 + p].startsWith(QStringLiteral("O%1").arg(p, 1, 16).toUpper());
    if (positions) return i;
  }
  return -1;
}

// What the controller must receive to show the state of `kadrin-cli state`
// from scratch, and then the end of the connection.
QStringList FullStateThenQuit(const QJsonObject& state) {
  const QJsonArray projectors = state["projectors"].toArray();
  int snap = 0, lit = 0;
  QStringList positions;
  std::array<int, 11> levels{};
  for (int p = 0; p < 16; ++p) {
    const QJsonObject s = projectors[p].toObject();
    if (s["snap"].toBool()) snap |= 1 << p;
    positions << QString::asprintf("O%1X%2.2X", p, s["position"].toInt() % 81);
    const int level = (s["brightness"].toInt() + 99) / 100;
    levels[static_cast<size_t>(level)] |= 1 << p;
    if (level > 0) lit |= 1 << p;
  }
  QStringList out{QString::asprintf("S%4.4X", snap)};
  out += positions;
  for (int level = 1; level <= 10; ++level)
    if (levels[static_cast<size_t>(level)] != 0)
      out << QString::asprintf("J%4.4X1%1.1X", levels[static_cast<size_t>(level)], level);
  if (levels[0] != 0) out << QString::asprintf("R%4.4X", lit);
  out << "LFFFF"
      << "Q";
  return out;
}

// Checks what a play from From to To put on the controller's line: the
// initial state on an idle line, then the event list's commands in order, each
// CR at its entry time on the line clock. Sets Final (the index of the full
// state sent at the stop) and ClockStart (the line time of show time From).
void CheckPlayedCommands(const QList<QJsonObject>& log, const QJsonArray& entries, int From, int To,
                         qsizetype& Final, double& ClockStart) {
  const QStringList cmds = Commands(log);
  ASSERT_FALSE(cmds.isEmpty());
  EXPECT_EQ(cmds.first(), "G001");

  // The initial state: sixteen positions, S, M, R, HFFFF7, R.
  const qsizetype lamps = cmds.indexOf("HFFFF7");
  ASSERT_GE(lamps, 19);
  const qsizetype initial = lamps - 19;
  for (int p = 0; p < 16; ++p)
    ASSERT_TRUE(cmds[initial + p].startsWith(QStringLiteral("O%1").arg(p, 1, 16).toUpper()));
  EXPECT_TRUE(cmds[lamps - 3].startsWith('S'));
  EXPECT_TRUE(cmds[lamps - 2].startsWith('M'));
  EXPECT_TRUE(cmds[lamps - 1].startsWith('R'));

  // The clock starts when the initial state is queued, on an idle line: its
  // first command's CR arrives one command length later. The line clock of
  // the controller is the reference for every arrival.
  const QJsonObject first = log[initial];
  ClockStart = first["t"].toDouble() - first["bytes"].toInt() * kByteMs;
  const QJsonObject before = log[initial - 1];
  const double lineFree = before["t"].toDouble() + first["zeros"].toInt() * kByteMs;
  ASSERT_GE(ClockStart, lineFree - 2.0) << "the initial state did not start on an idle line";

  // What the list sends for the entries before the stop, in order.
  QStringList expected;
  QList<int> due;  // entry time of each command, -1 for a preset
  for (const QJsonValue& v : entries) {
    const QJsonObject e = v.toObject();
    const int time = e["time"].toInt();
    if (time < From || time >= To) continue;
    if (!e["preset"].toString().isEmpty()) {
      expected << e["preset"].toString();
      due << -1;
    }
    if (!e["command"].toString().isEmpty()) {
      expected << e["command"].toString();
      due << time;
    }
  }
  ASSERT_GE(expected.size(), 10) << "the show no longer exercises the window";
  const qsizetype fed = lamps + 2;
  Final = FullStateAt(cmds, fed);
  ASSERT_GE(Final, fed) << "no full state after the feed";
  ASSERT_EQ(cmds.mid(fed, Final - fed), expected);

  // A CR can follow the one before no sooner than a command line (50
  // bytes) later, so a command close behind another is due then; a preset
  // goes ahead of the gap and costs nothing.
  double lowest = 1e9, highest = -1e9, sum = 0, latest = 0;
  int counted = 0, delayed = 0;
  double previous = -1e9;
  for (qsizetype i = 0; i < expected.size(); ++i) {
    if (due[i] < 0) continue;
    const double wanted = std::max<double>(due[i] - From, previous + 50 * kByteMs);
    previous = wanted;
    const double arrival = log[fed + i]["t"].toDouble() - ClockStart;
    EXPECT_NEAR(arrival, wanted, 5.0) << expected[i].toStdString() << " due at " << due[i];
    if (wanted > due[i] - From) {
      ++delayed;
      latest = std::max(latest, arrival - (due[i] - From));
      continue;
    }
    lowest = std::min(lowest, arrival - wanted);
    highest = std::max(highest, arrival - wanted);
    sum += arrival - wanted;
    ++counted;
  }
  std::printf(
      "arrival - entry time over %d commands: min %.1f ms, max %.1f ms, mean %.1f ms; "
      "%d more close behind another, at most %.1f ms late\n",
      counted, lowest, highest, sum / std::max(counted, 1), delayed, latest);
}

TEST_F(ControllerCliTest, PlayPutsEveryCommandOnTheLineAtItsTime) {
  TVirtualControllerProcess controller({"--baud", "9600"}, dir_.filePath("play.jsonl"));
  ASSERT_FALSE(controller.Path().isEmpty()) << "kadrin-vcontroller did not start";
  const QJsonArray entries = Json({"compile", show_})["entries"].toArray();
  const QJsonObject stopState = Json({"state", show_, "--at", QString::number(kPlayTo)});

  QElapsedTimer took;
  took.start();
  const TRun run = RunCli({"play", show_, "--port", controller.Path(), "--from",
                           QString::number(kPlayFrom), "--to", QString::number(kPlayTo)});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_LT(took.elapsed(), 12000);
  const QJsonObject result = QJsonDocument::fromJson(run.Out).object();
  EXPECT_EQ(result["stop"].toInt(), kPlayTo);
  EXPECT_EQ(result["model"].toInt(), 8);

  const QList<QJsonObject> log = controller.Finish();
  ExpectCleanLog(log);
  qsizetype final = -1;
  double clockStart = 0;
  CheckPlayedCommands(log, entries, kPlayFrom, kPlayTo, final, clockStart);
  if (HasFatalFailure()) return;
  const QStringList cmds = Commands(log);
  // At the stop only the state there follows, without commands queued for
  // later times in front of it.
  EXPECT_EQ(cmds.mid(final), FullStateThenQuit(stopState));
  const double stopAt = log[final]["t"].toDouble() - clockStart - (kPlayTo - kPlayFrom);
  EXPECT_GE(stopAt, 0.0);
  EXPECT_LT(stopAt, 300.0);
}

// The same play through the transport on the internal clock: the same
// commands on the line, each at its time.
TEST_F(ControllerCliTest, PlayThroughTheTransportPutsEveryCommandAtItsTime) {
  TVirtualControllerProcess controller({"--baud", "9600"}, dir_.filePath("transport.jsonl"));
  ASSERT_FALSE(controller.Path().isEmpty()) << "kadrin-vcontroller did not start";
  const QJsonArray entries = Json({"compile", show_})["entries"].toArray();
  const TRun run = RunCli({"play", show_, "--mode", "int", "--port", controller.Path(), "--from",
                           QString::number(kPlayFrom), "--to", QString::number(kPlayTo)});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const QJsonObject result = QJsonDocument::fromJson(run.Out).object();
  EXPECT_EQ(result["stop"].toInt(), kPlayTo);
  EXPECT_EQ(result["reason"].toString(), "end");
  const QList<QJsonObject> log = controller.Finish();
  ExpectCleanLog(log);
  qsizetype final = -1;
  double clockStart = 0;
  CheckPlayedCommands(log, entries, kPlayFrom, kPlayTo, final, clockStart);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Commands(log).mid(final),
            FullStateThenQuit(Json({"state", show_, "--at", QString::number(kPlayTo)})));
}

// A show of relay switches over 25 s: one every 650 ms on its own, a burst one
// every 100 ms (the queue holds more commands than fill then) and pairs only
// 50 ms apart, from the start of the run on an empty queue.
TEST_F(ControllerCliTest, LongPlayPutsEveryCommandWithinFiveMilliseconds) {
  constexpr int kEnd = 25000;
  QJsonArray single, burst;
  for (int t = 1000; t < kEnd - 1000; t += 1300) {
    single.append(QJsonObject{{"time", t}, {"on", true}, {"relays", "A"}});
    single.append(QJsonObject{{"time", t + 650}, {"on", false}, {"relays", "A"}});
  }
  for (int k = 0; k < 15; ++k)
    burst.append(QJsonObject{{"time", 9050 + 100 * k}, {"on", k % 2 == 0}, {"relays", "B"}});
  const QJsonObject show{
      {"format", "kadrin-show"},
      {"version", 1},
      {"projectors", QJsonArray{QJsonObject{{"cyclusTime", 1500}, {"stepDelay", 700}}}},
      {"auxTracks", QJsonArray{QJsonObject{{"events", single}}, QJsonObject{{"events", burst}}}}};
  const QString path = dir_.filePath("long.json");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(show).toJson());
  }
  TVirtualControllerProcess controller({"--baud", "9600"}, dir_.filePath("long.jsonl"));
  ASSERT_FALSE(controller.Path().isEmpty()) << "kadrin-vcontroller did not start";
  const QJsonArray entries = Json({"compile", path})["entries"].toArray();
  ASSERT_GE(entries.size(), 40);
  const TRun run = RunCli(
      {"play", path, "--port", controller.Path(), "--from", "0", "--to", QString::number(kEnd)},
      kEnd + 20000);
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const QList<QJsonObject> log = controller.Finish();
  ExpectCleanLog(log);
  qsizetype final = -1;
  double clockStart = 0;
  CheckPlayedCommands(log, entries, 0, kEnd, final, clockStart);
}

// The commands in what a controller port received: lines cut at CR, zero fill
// left out.
QStringList CommandsIn(const std::string& received) {
  QStringList out;
  for (const QByteArray& line : QByteArray::fromStdString(received).replace('\0', "").split('\r'))
    if (!line.isEmpty()) out << QString::fromLatin1(line);
  return out;
}

TEST_F(ControllerCliTest, PlayWithoutAnswerRunsAndStopsOnSignalWithTheStateThere) {
  // Held open by the test: it takes everything the program writes and never
  // answers.
  TPty port;
  ASSERT_TRUE(port.IsOpen());
  // The user's tolerance reaches the controller; the command line leaves the
  // settings as they were.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
  {
    QSettings settings("Marwenke", "Kadrin");
    settings.setValue("5.0/Options/AVHardware/TcTol", 7);
  }
  std::string received;
  QProcess p;
  StartCli(p, {"play", show_, "--port", QString::fromStdString(port.SlaveName()), "--from",
               QString::number(kPlayFrom)});
  QByteArray err;
  QElapsedTimer took, playing;
  took.start();
  bool signalled = false;
  // Reading all the time keeps the pty from filling up.
  while (!p.waitForFinished(20) && took.elapsed() < 15000) {
    received += port.ReadAvailable();
    err += p.readAllStandardError();
    if (!playing.isValid() && err.contains("Start bei")) playing.start();
    if (!signalled && playing.isValid() && playing.elapsed() >= 1000) {
      ASSERT_EQ(kill(static_cast<pid_t>(p.processId()), SIGINT), 0);
      signalled = true;
    }
  }
  received += port.ReadAvailable();
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(2000);
    FAIL() << "kadrin-cli play did not end; stderr: " << err.toStdString();
  }
  err += p.readAllStandardError();
  ASSERT_TRUE(signalled) << err.toStdString();
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(p.exitCode(), 0) << err.toStdString();

  // No identification: the connection still opens after its wait and plays.
  const QJsonObject result = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  EXPECT_FALSE(result["identified"].toBool());
  const int stop = result["stop"].toInt();
  EXPECT_GE(stop, kPlayFrom + 900);
  EXPECT_LT(stop, kPlayFrom + 2500);

  EXPECT_EQ(QSettings("Marwenke", "Kadrin").allKeys(), QStringList{"5.0/Options/AVHardware/TcTol"});

  const QStringList cmds = CommandsIn(received);
  ASSERT_FALSE(cmds.isEmpty());
  EXPECT_EQ(cmds.first(), "G007");
  const qsizetype lamps = cmds.indexOf("HFFFF7");
  ASSERT_GT(lamps, 0);
  // The first entries of the window went out; then the state at the stop.
  EXPECT_TRUE(cmds.contains("P202"));
  const qsizetype final = FullStateAt(cmds, lamps);
  ASSERT_GT(final, lamps);
  EXPECT_EQ(cmds.mid(final),
            FullStateThenQuit(Json({"state", show_, "--at", QString::number(stop)})));
}

TEST_F(ControllerCliTest, TransferWithoutAnswerFailsClearly) {
  TPty port;
  ASSERT_TRUE(port.IsOpen());
  const TRun run = RunCli(
      {"transfer", show_, "--port", QString::fromStdString(port.SlaveName()), "--slot", "1"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(run.Out.isEmpty());
  EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("keine Kennung")) << run.Err.toStdString();
  const QStringList cmds = CommandsIn(port.ReadAvailable());
  // Without an identification the directory is asked for as of the small models.
  EXPECT_TRUE(cmds.contains("XFFFE")) << cmds.join(' ').toStdString();
  EXPECT_EQ(cmds.last(), "Q");
}

TEST_F(ControllerCliTest, TransferWritesTheCompiledListIntoTheSlot) {
  const QJsonArray entries = Json({"compile", show_})["entries"].toArray();
  struct Case {
    const char* id;
    int model;
  };
  for (const Case& c : {Case{"864", 8}, Case{"36E", 3}}) {
    SCOPED_TRACE(c.id);
    TVirtualControllerProcess controller(
        {"--id", c.id}, dir_.filePath(QStringLiteral("memory%1.jsonl").arg(c.model)));
    ASSERT_FALSE(controller.Path().isEmpty());
    const TRun run = RunCli({"transfer", show_, "--port", controller.Path(), "--slot", "2"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(run.Out).object();
    EXPECT_EQ(result["model"].toInt(), c.model);
    EXPECT_EQ(result["entries"].toInt(), entries.size());
    // The directory went to standard error, a row per slot.
    EXPECT_TRUE(run.Err.contains("(LEER)")) << run.Err.toStdString();

    const QList<QJsonObject> log = controller.Finish();
    ExpectCleanLog(log);
    // The controller reads the slot back as a player would.
    const auto end = std::find_if(log.begin(), log.end(),
                                  [](const QJsonObject& e) { return e["memory"] == "end"; });
    ASSERT_NE(end, log.end());
    EXPECT_EQ((*end)["slot"].toInt(), 2);
    EXPECT_EQ((*end)["name"].toString(), "SHOW");
    const QJsonArray events = (*end)["events"].toArray();
    ASSERT_EQ(events.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
      const QJsonObject e = entries[i].toObject();
      const QJsonArray stored = events[i].toArray();
      EXPECT_EQ(stored[0].toInt(), e["time"].toInt() / 50) << i;
      EXPECT_EQ(stored[1].toInt(), e["type"].toInt()) << i;
      EXPECT_EQ(stored[2].toInt(), e["mask"].toInt()) << i;
      EXPECT_EQ(stored[3].toInt(), e["value"].toInt() & 0xFF) << i;
      EXPECT_EQ(stored[4].toInt(), e["param"].toInt()) << i;
      EXPECT_EQ(stored[5].toInt(), e["stop"].toBool() ? 1 : 0) << i;
    }
  }
}

TEST_F(ControllerCliTest, TransferReportsTheRecordThatWasNotAcknowledged) {
  TVirtualControllerProcess controller({"--fail-after", "3"}, dir_.filePath("fail.jsonl"));
  ASSERT_FALSE(controller.Path().isEmpty());
  const TRun run = RunCli({"transfer", show_, "--port", controller.Path(), "--slot", "1"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(run.Out.isEmpty());
  // Model 8: erase, program and the first data record are acknowledged.
  const QList<QByteArray> lines = run.Err.trimmed().split('\n');
  EXPECT_TRUE(lines.last().startsWith("kadrin-cli: Übertragung abgebrochen: Satz 4 "))
      << run.Err.toStdString();
}

TEST_F(ControllerCliTest, PlayOnTheInternalClockWithoutAControllerRunsToItsEnd) {
  // Start 1234 rounds down to 1200; the clock steps 100 ms to the end at 2000.
  const TRun run = RunCli({"play", show_, "--mode", "int", "--from", "1234", "--to", "2000"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const QJsonObject summary = QJsonDocument::fromJson(run.Out).object();
  EXPECT_EQ(summary["from"].toInt(), 1200) << run.Out.toStdString();
  EXPECT_EQ(summary["stop"].toInt(), 2000) << run.Out.toStdString();
  EXPECT_EQ(summary["reason"].toString(), "end");
  EXPECT_EQ(summary["mode"].toString(), "int");
}

// Mode 3: the peer locates, starts and stops through kadrin-remote; the
// controller gets the list from the located time on and the state at the stop.
TEST_F(ControllerCliTest, PlayDrivenByTheRemotePeer) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
  QSettings("Marwenke", "Kadrin").setValue("5.0/Options/General/CueSignalMode", 0);
  TVirtualControllerProcess controller({"--baud", "9600"}, dir_.filePath("remote.jsonl"));
  ASSERT_FALSE(controller.Path().isEmpty()) << "kadrin-vcontroller did not start";
  ASSERT_TRUE(QDir(dir_.path()).mkdir("run"));
  QFile::setPermissions(dir_.filePath("run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  test::TRunOptions options = Options();
  options.Env.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
  auto poke = [&](const QString& item, const QString& text) {
    const TRun r = test::RunProgram(QStringLiteral(KADRIN_BIN_DIR "/kadrin-remote"),
                                    {"poke", item, text}, options);
    EXPECT_EQ(r.ExitCode, 0) << item.toStdString() << ": " << r.Err.toStdString();
  };

  QProcess p;
  test::StartCli(p, {"play", show_, "--mode", "remote", "--port", controller.Path()}, options);
  QByteArray err;
  QElapsedTimer waited;
  waited.start();
  while (!err.contains("Warte auf die Fernsteuerung") && waited.elapsed() < 10000) {
    p.waitForReadyRead(50);
    err += p.readAllStandardError();
  }
  ASSERT_TRUE(err.contains("Warte auf die Fernsteuerung")) << err.toStdString();
  poke("SetLoc", "132300");  // 3000 ms at 44100 Hz
  poke("Play", "1");
  QThread::msleep(1500);
  poke("Stop", "1");
  const TRun run = test::Finish(p, 10000);
  ASSERT_EQ(run.ExitCode, 0) << (err + run.Err).toStdString();
  const QJsonObject summary = QJsonDocument::fromJson(run.Out).object();
  EXPECT_EQ(summary["mode"].toString(), "remote");
  EXPECT_EQ(summary["reason"].toString(), "stop");
  EXPECT_EQ(summary["from"].toInt(), 3000) << run.Out.toStdString();
  const int stop = summary["stop"].toInt();
  EXPECT_GE(stop, 4400) << run.Out.toStdString();
  EXPECT_LE(stop, 5500) << run.Out.toStdString();

  const QList<QJsonObject> log = controller.Finish();
  ExpectCleanLog(log);
  const QStringList cmds = Commands(log);
  // The relay goes off at 7300, after the stop; the dissolve of A into B
  // starts at 4000, within the run.
  const QJsonArray entries = Json({"compile", show_})["entries"].toArray();
  bool dissolveSent = false;
  for (const QJsonValue& v : entries) {
    const QJsonObject e = v.toObject();
    if (e["time"].toInt() == 4000 && cmds.contains(e["command"].toString())) dissolveSent = true;
  }
  EXPECT_TRUE(dissolveSent) << cmds.join(' ').toStdString();
  const qsizetype final = FullStateAt(cmds, cmds.indexOf("HFFFF7"));
  ASSERT_GE(final, 0) << cmds.join(' ').toStdString();
  EXPECT_EQ(cmds.mid(final),
            FullStateThenQuit(Json({"state", show_, "--at", QString::number(stop)})));
}

// The sound card removed mid-show (the test services' null sink unloaded):
// playback stops with a clear message and the controller gets the state at
// the stop. Only against the test services' sound server.
TEST_F(ControllerCliTest, PlayStopsWithAMessageWhenTheSoundCardGoes) {
  const TRun sink = test::RunProgram("pactl", {"get-default-sink"});
  if (sink.ExitCode != 0 || sink.Out.trimmed() != "kadrin_null")
    GTEST_SKIP() << "not the test services' sound server";
  QString module;
  for (const QByteArray& line :
       test::RunProgram("pactl", {"list", "short", "modules"}).Out.split('\n'))
    if (line.contains("module-null-sink") && line.contains("sink_name=kadrin_null"))
      module = QString::fromLatin1(line.split('\t').value(0));
  ASSERT_FALSE(module.isEmpty());
  ASSERT_EQ(
      test::RunProgram("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", dir_.filePath("ton.wav"),
                               "synth", "10", "sine", "440", "vol", "0.1"})
          .ExitCode,
      0);
  QJsonObject show = QJsonDocument::fromJson(kShow).object();
  show["audioTracks"] = QJsonArray{QJsonObject{
      {"samples", QJsonArray{QJsonObject{{"file", dir_.filePath("ton.wav")}, {"start", 0}}}}}};
  {
    QFile f(dir_.filePath("ton.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(show).toJson());
  }
  TVirtualControllerProcess controller({"--baud", "9600"}, dir_.filePath("lost.jsonl"));
  ASSERT_FALSE(controller.Path().isEmpty()) << "kadrin-vcontroller did not start";
  QProcess p;
  StartCli(p, {"play", dir_.filePath("ton.json"), "--audio", "--port", controller.Path()});
  QByteArray err;
  QElapsedTimer waited;
  waited.start();
  while (!err.contains("Start bei") && waited.elapsed() < 10000) {
    p.waitForReadyRead(50);
    err += p.readAllStandardError();
  }
  QThread::msleep(1500);
  EXPECT_EQ(test::RunProgram("pactl", {"unload-module", module}).ExitCode, 0);
  const TRun run = test::Finish(p, 15000);
  // The sink comes back for the tests after this one.
  test::RunProgram("pactl", {"load-module", "module-null-sink", "sink_name=kadrin_null"});
  test::RunProgram("pactl", {"set-default-sink", "kadrin_null"});
  err += run.Err;
  EXPECT_EQ(run.ExitCode, 2) << err.toStdString();
  EXPECT_TRUE(err.contains("spielt nicht mehr")) << err.toStdString();
  const QStringList cmds = Commands(controller.Finish());
  const qsizetype lamps = cmds.indexOf("HFFFF7");
  ASSERT_GE(lamps, 0) << cmds.join(' ').toStdString();
  EXPECT_GE(FullStateAt(cmds, lamps + 2), 0)
      << "no state at the stop: " << cmds.join(' ').toStdString();
  EXPECT_EQ(cmds.last(), "Q");
}

// The system's reason comes in German, never as the C library's English.
TEST_F(ControllerCliTest, MissingPortFailsWithTheSystemsReason) {
  struct TCase {
    QString Port;
    int Code;
    const char* Reason;
  };
  const TCase cases[] = {
      {dir_.filePath("no-such-tty"), ENOENT, "Datei oder Ordner nicht gefunden"},
      {"/dev/null", ENOTTY, "Das Gerät ist keine serielle Schnittstelle"},
  };
  for (const TCase& c : cases) {
    for (const QStringList& args :
         {QStringList{"play", show_, "--port", c.Port},
          QStringList{"transfer", show_, "--port", c.Port, "--slot", "1"}}) {
      SCOPED_TRACE(args.join(' ').toStdString());
      const TRun run = RunCli(args);
      const QString err = QString::fromUtf8(run.Err);
      EXPECT_EQ(run.ExitCode, 2);
      EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
      EXPECT_TRUE(err.contains(c.Port)) << err.toStdString();
      EXPECT_TRUE(err.contains(QString::fromUtf8(c.Reason))) << err.toStdString();
      EXPECT_FALSE(err.contains(QString::fromLocal8Bit(std::strerror(c.Code))))
          << err.toStdString();
    }
  }
}

}  // namespace
