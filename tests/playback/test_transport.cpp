// The transport: where the play ends, the internal clock's grid and steps,
// the controller's full state at the stop, and the sound card's position
// driving the locator (on the null sink of the test services).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/audiooutput.h"
#include "controller/hardware.h"
#include "controller/serialav.h"
#include "playback/transport.h"
#include "show/show.h"
#include "support/test_environment.h"
#include "support/vcontroller.h"

namespace kadrin {
namespace {

void Spin(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <class TCond>
bool SpinUntil(TCond Cond, int Ms) {
  QElapsedTimer t;
  t.start();
  while (!Cond() && t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return Cond();
}

class TransportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TSuiteEnvironment::SetUp(); }
  static void TearDownTestSuite() { test::TSuiteEnvironment::TearDown(); }

  // A slide on Track from Start, fading down at FadeOut; Wait* are the
  // "autom. Stop" flags of its fade-up and fade-down.
  void AddCue(int Track, int32_t Start, int32_t FadeOut, bool WaitIn, bool WaitOut) {
    AddCueTo(show_, Track, Start, FadeOut, WaitIn, WaitOut);
  }
  static void AddCueTo(TShow& Show, int Track, int32_t Start, int32_t FadeOut, bool WaitIn,
                       bool WaitOut) {
    if (!Show.Dias().GetDia(Track, 1)) Show.Dias().SetDia(Track, 1, new TDia(0x1234));
    TCue c;
    c.Start = Start;
    c.FadeInEnd = Start + 400;
    c.FadeOutStart = FadeOut;
    c.FadeOutEnd = FadeOut + 400;
    c.WaitIn = WaitIn;
    c.WaitOut = WaitOut;
    c.Dia = Show.Dias().GetDia(Track, 1);
    ASSERT_GE(Show.DiaTrack(Track).InsertCopy(c), 0);
    Show.BuildAllCueLists();
  }

  TTransportSettings IntSettings(int32_t Max = 60000) {
    TTransportSettings s;
    s.GlobalMode = static_cast<int>(TTimeSource::Int);
    s.MaxArrangerTime = Max;
    return s;
  }

  TShow show_;
};

TEST_F(TransportTest, PlayEndIsTheNextAutomaticStopPastTheMargin) {
  AddCue(0, 30000, 32000, true, false);
  AddCue(1, 10000, 35000, false, true);  // stops at its fade-down
  AddCue(2, 1000, 2000, false, false);   // no stop: the next event counts
  AddCue(2, 45000, 46000, true, false);
  struct TCase {
    int32_t Locator;
    int32_t End;
  } cases[] = {
      {20000, 30000},  // the fade-up stop on track 0
      {29800, 35000},  // 200 ms ahead is not past the margin
      {29799, 30000},  //
      {34900, 45000},  // only the later stop on track 2 is left
      {45000, 60000},  // none left: the arrangement's end
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TTransport::NextStop(show_, c.Locator, 60000), c.End) << c.Locator;
}

TEST_F(TransportTest, InternalClockStartsOnTheGridStepsAndStopsAtThePlayEnd) {
  // The example of the manual: a stop 100 ms ahead is passed, one further on
  // ends the playback; with IgnoreStop it plays to the arrangement's end.
  AddCue(0, 30000, 32000, true, false);
  struct TCase {
    int32_t Locator;
    bool IgnoreStop;
    int32_t Start;
    int32_t End;
  } cases[] = {
      {12345, false, 12200, 30000},
      {29900, false, 29800, 40000},
      {20000, true, 20000, 40000},
  };
  for (const TCase& c : cases) {
    TTransport transport(show_, nullptr);
    TTransportSettings s = IntSettings(40000);
    s.IgnoreStop = c.IgnoreStop;
    transport.ApplySettings(s, true);
    transport.SetLocator(c.Locator);
    std::vector<int32_t> moves;
    transport.OnLocatorChange = [&](int32_t Ms) { moves.push_back(Ms); };
    ASSERT_TRUE(transport.StartPlay());
    EXPECT_EQ(transport.Locator(), c.Start) << c.Locator;
    EXPECT_EQ(transport.PlayStart(), c.Start);
    EXPECT_EQ(transport.PlayEnd(), c.End) << c.Locator;
    Spin(350);
    ASSERT_GE(moves.size(), 3u);
    for (size_t i = 1; i < moves.size(); ++i) EXPECT_EQ(moves[i] - moves[i - 1], 100);
    transport.StopPlay();
  }
}

// With the controller unit's clock the internal time runs with the machine's:
// ticks that come late (here the loop stands for 400 ms) are caught up, on
// the 100 ms grid of the start, instead of slowing the show down.
TEST_F(TransportTest, InternalClockKeepsRealTimeWhenTicksComeLate) {
  THardware hardware;  // not connected: only its clock runs
  TTransport transport(show_, &hardware);
  transport.ApplySettings(IntSettings(), true);
  transport.SetLocator(1000);
  ASSERT_TRUE(transport.StartPlay());
  QElapsedTimer wall;
  wall.start();
  Spin(250);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Spin(250);
  const int32_t locator = transport.Locator();
  EXPECT_EQ((locator - 1000) % 100, 0);
  EXPECT_NEAR(locator - 1000, wall.elapsed(), 110);
  EXPECT_NEAR(hardware.GetTime() - 1000, wall.elapsed(), 20);
  transport.StopPlay();
}

TEST_F(TransportTest, InternalClockStopsItselfAtTheAutomaticStop) {
  AddCue(0, 700, 2000, true, false);
  TTransport transport(show_, nullptr);
  transport.ApplySettings(IntSettings(), true);
  std::vector<TStopReason> stops;
  transport.OnStopped = [&](TStopReason R) { stops.push_back(R); };
  int starts = 0;
  transport.OnStarted = [&](int32_t) { ++starts; };
  ASSERT_TRUE(transport.StartPlay());
  Spin(150);
  // A second start while playing changes nothing.
  const int32_t at = transport.Locator();
  EXPECT_TRUE(transport.StartPlay());
  EXPECT_EQ(transport.Locator(), at);
  EXPECT_EQ(transport.PlayStart(), 0);
  EXPECT_EQ(starts, 1);

  ASSERT_TRUE(SpinUntil([&] { return !transport.Playing(); }, 3000));
  EXPECT_EQ(stops, std::vector<TStopReason>{TStopReason::End});
  EXPECT_EQ(transport.Locator(), 700);
  EXPECT_EQ(transport.LastSentLocator(), 700);
}

TEST_F(TransportTest, HardDiskModeWithoutADeviceRunsOnTheInternalClock) {
  TTransport transport(show_, nullptr);
  TTransportSettings s;
  s.GlobalMode = static_cast<int>(TTimeSource::Hdr);
  transport.ApplySettings(s, false);
  EXPECT_EQ(transport.Mode(), TTimeSource::Int);
  transport.ApplySettings(s, true);
  EXPECT_EQ(transport.Mode(), TTimeSource::Hdr);
}

TEST_F(TransportTest, StopSendsTheFullStateToTheController) {
  test::TVirtualControllerProcess vc({"--baud", "115200"});
  ASSERT_FALSE(vc.Path().isEmpty()) << "kadrin-vcontroller did not start";
  AddCue(0, 300, 5000, false, false);
  AddCue(4, 500, 5000, false, false);
  THardware hardware;
  test::TSuiteEnvironment::SetDevice(hardware, 1, vc.Path().toStdString());
  hardware.Serial().SetBaudrate(115200);
  hardware.SetConnected(true);
  ASSERT_TRUE(hardware.GetConnected());
  SpinUntil([&] { return hardware.TxWaiting() == 0; }, 3000);

  TTransport transport(show_, &hardware);
  transport.ApplySettings(IntSettings(), true);
  ASSERT_TRUE(transport.StartPlay());
  EXPECT_TRUE(transport.HasEventList());
  Spin(800);
  const int before = static_cast<int>(vc.Commands().size());
  transport.StopPlay();
  EXPECT_FALSE(transport.HasEventList());
  SpinUntil([&] { return hardware.TxWaiting() == 0; }, 3000);
  Spin(200);
  const QList<QJsonObject> log = vc.Commands();
  ASSERT_GT(log.size(), before);
  // Every projector's tray position once, whatever was sent before.
  QSet<QString> projectors;
  for (int i = before; i < log.size(); ++i) {
    const QString cmd = log[i]["cmd"].toString();
    if (cmd.startsWith('O')) projectors.insert(cmd.mid(1, 1));
  }
  EXPECT_EQ(projectors.size(), 16);
  test::ExpectCleanLog(log);
}

TEST_F(TransportTest, HardDiskModeLocatorFollowsTheSoundCard) {
  if (!TAudioOutput::HasDevice()) GTEST_SKIP() << "no sound server reachable";
  TTransport transport(show_, nullptr);
  TTransportSettings s;
  s.GlobalMode = static_cast<int>(TTimeSource::Hdr);
  s.MaxArrangerTime = 6000;
  transport.ApplySettings(s);
  ASSERT_EQ(transport.Mode(), TTimeSource::Hdr);
  transport.SetLocator(2000);
  std::vector<TStopReason> stops;
  transport.OnStopped = [&](TStopReason R) { stops.push_back(R); };
  QString error;
  transport.OnError = [&](const QString& Text) { error = Text; };
  ASSERT_TRUE(transport.StartPlay()) << error.toStdString();
  EXPECT_EQ(transport.PlayStart(), 2000);

  // Once the sound runs, the locator moves with it at real time.
  ASSERT_TRUE(SpinUntil([&] { return transport.Locator() >= 2800; }, 5000));
  QElapsedTimer wall;
  wall.start();
  const int32_t first = transport.Locator();
  Spin(1500);
  // The locator moves in steps of its 100 ms timer.
  EXPECT_NEAR(transport.Locator() - first, wall.elapsed(), 150);

  ASSERT_TRUE(SpinUntil([&] { return !transport.Playing(); }, 5000));
  EXPECT_EQ(stops, std::vector<TStopReason>{TStopReason::End});
  EXPECT_NEAR(transport.Locator(), 6000, 50);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

}  // namespace
}  // namespace kadrin

namespace kadrin {
namespace {

TEST_F(TransportTest, ExternalTimecodeMovesTheLocator) {
  test::TVirtualControllerProcess vc({"--baud", "115200", "--timecode"});
  ASSERT_FALSE(vc.Path().isEmpty()) << "kadrin-vcontroller did not start";
  AddCue(0, 600, 5000, false, false);
  THardware hardware;
  test::TSuiteEnvironment::SetDevice(hardware, 1, vc.Path().toStdString());
  TTransport transport(show_, &hardware);
  int changes = 0;
  hardware.OnTimecodeChange = [&](THardware*) {
    ++changes;
    transport.TimecodeChange();
  };
  TTransportSettings s;
  s.GlobalMode = static_cast<int>(TTimeSource::Ext);
  transport.ApplySettings(s, true);
  hardware.Serial().SetBaudrate(115200);
  hardware.SetConnected(true);
  ASSERT_TRUE(hardware.GetConnected());
  ASSERT_TRUE(SpinUntil([&] { return hardware.GetControllerRunning() && changes > 0; }, 3000));

  ASSERT_TRUE(transport.StartPlay());
  EXPECT_TRUE(transport.HasEventList());
  const int32_t first = transport.Locator();
  Spin(1000);
  // The locator is the clock, which follows the controller.
  EXPECT_GE(transport.Locator() - first, 800);
  EXPECT_NEAR(transport.Locator(), hardware.GetTime(), 150);
  transport.StopPlay();
  EXPECT_FALSE(transport.Playing());
  test::ExpectCleanLog(vc.Commands());
}

}  // namespace
}  // namespace kadrin

namespace kadrin {
namespace {

// On the controller's timecode with the controller stopped nothing is fed
// while playing; its start seeks the list there and feeding follows.
TEST_F(TransportTest, ExternalTimecodeFeedsOnlyWhileTheControllerRuns) {
  test::TVirtualControllerProcess vc({"--baud", "115200", "--timecode"});
  ASSERT_FALSE(vc.Path().isEmpty()) << "kadrin-vcontroller did not start";
  AddCue(0, 1500, 2500, false, false);
  AddCue(1, 2000, 3000, false, false);
  THardware hardware;
  test::TSuiteEnvironment::SetDevice(hardware, 1, vc.Path().toStdString());
  TTransport transport(show_, &hardware);
  int changes = 0;
  hardware.OnTimecodeChange = [&](THardware*) {
    ++changes;
    transport.TimecodeChange();
  };
  TTransportSettings s;
  s.GlobalMode = static_cast<int>(TTimeSource::Ext);
  transport.ApplySettings(s, true);
  hardware.Serial().SetBaudrate(115200);
  hardware.SetConnected(true);
  ASSERT_TRUE(hardware.GetConnected());
  ASSERT_TRUE(SpinUntil([&] { return hardware.GetControllerRunning(); }, 3000));
  vc.Process().write("tc stop\ntc seek 1000\n");
  ASSERT_TRUE(SpinUntil(
      [&] { return !hardware.GetControllerRunning() && hardware.GetTime() == 1000; }, 3000));

  ASSERT_TRUE(transport.StartPlay());
  ASSERT_TRUE(transport.HasEventList());
  ASSERT_TRUE(SpinUntil([&] { return hardware.TxWaiting() == 0; }, 3000));
  Spin(300);
  const qsizetype idle = vc.Commands().size();
  Spin(1500);  // both slides would be due by now on a running clock
  EXPECT_EQ(vc.Commands().size(), idle) << "fed while the controller stood";
  EXPECT_EQ(transport.Locator(), 1000);

  const int changesBefore = changes;
  vc.Process().write("tc start\n");
  ASSERT_TRUE(SpinUntil([&] { return transport.Locator() >= 3200; }, 4000));
  EXPECT_GT(changes, changesBefore);
  transport.StopPlay();
  const QList<QJsonObject> log = vc.Commands();
  // The dissolve commands of the two slides came after the start.
  int dissolves = 0;
  for (qsizetype i = idle; i < log.size(); ++i)
    if (log[i]["cmd"].toString().startsWith('H') && log[i]["cmd"].toString() != "HFFFF7")
      ++dissolves;
  EXPECT_GE(dissolves, 2);
  test::ExpectCleanLog(log);
}

TEST_F(TransportTest, SyncOutputRunsOnlyWhileStoppedWithTheSignalInTheSound) {
  if (!TAudioOutput::HasDevice()) GTEST_SKIP() << "no sound server reachable";
  TTransport transport(show_, nullptr);
  QString error;
  transport.OnError = [&](const QString& Text) { error = Text; };
  TTransportSettings s = IntSettings(1000);
  transport.ApplySettings(s);
  transport.SetSync(true);  // the serial controller: no SYNC output
  EXPECT_FALSE(transport.SyncOutput());

  for (int signal : {1, 2}) {
    s.CueSignalMode = signal;
    transport.ApplySettings(s);
    transport.SetSync(true);
    EXPECT_TRUE(transport.SyncOutput()) << error.toStdString();
    transport.UserMoveLocator(700);
    EXPECT_EQ(transport.LastSentLocator(), 700);
    Spin(300);
    EXPECT_TRUE(transport.SyncOutput());
    ASSERT_TRUE(transport.StartPlay());
    EXPECT_FALSE(transport.SyncOutput());
    // The play end brings it back, as the button is still down.
    ASSERT_TRUE(SpinUntil([&] { return !transport.Playing(); }, 3000));
    EXPECT_TRUE(transport.SyncOutput());
    transport.SetSync(false);
    EXPECT_FALSE(transport.SyncOutput());
  }
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

}  // namespace
}  // namespace kadrin

namespace kadrin {
namespace {

TEST_F(TransportTest, RemoteClockMovesTheLocatorEvenWhenStopped) {
  THardware hardware;  // not connected: the remote peer drives its clock
  TTransport transport(show_, &hardware);
  TTransportSettings s;
  s.GlobalMode = static_cast<int>(TTimeSource::Remote);
  transport.ApplySettings(s, true);
  hardware.SetTime(5000);
  hardware.SetRunning(true);
  ASSERT_TRUE(SpinUntil([&] { return transport.Locator() >= 5200; }, 2000));
  EXPECT_FALSE(transport.Playing());
  hardware.SetRunning(false);
  hardware.SetTime(1234);
  EXPECT_TRUE(SpinUntil([&] { return transport.Locator() == 1234; }, 1000));
}

}  // namespace
}  // namespace kadrin
