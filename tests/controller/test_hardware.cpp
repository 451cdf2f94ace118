// The controller unit on real pseudo-terminals: command framing and fill,
// the state protocol, connecting and disconnecting with their waits, port
// fall-back, the reply parser (identification, timecode, ticks), a far end
// that goes away, and one run against the virtual controller. The show clock
// is tested on its own with a clock the test moves.

#include "controller/hardware.h"
#include "support/test_environment.h"
#include "support/vcontroller.h"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "controller/msclock.h"
#include "strings/gettext.h"
#include "support/pty.h"

namespace kadrin {
namespace {

using test::TPty;

bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    QCoreApplication::processEvents();
    if (Done()) return true;
    if (timer.elapsed() > TimeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

using test::TSuiteEnvironment;

// One command line as it must appear on the wire.
std::string Frame(const std::string& Text) {
  std::string line = Text + '\r';
  if (line.size() < 50) line.append(50 - line.size(), '\0');
  return line;
}

std::string Frames(const std::vector<std::string>& Texts) {
  std::string all;
  for (const std::string& t : Texts) all += Frame(t);
  return all;
}

// Zero bytes shown as "~", CR as "|", so that mismatches read as lines.
std::string Show(const std::string& Bytes) {
  std::string out;
  for (char c : Bytes) out += c == '\0' ? '~' : c == '\r' ? '|' : c;
  return out;
}

// The controller's side of a pseudo-terminal, read on a thread of its own so
// the unit's waits (which block the test thread) lose nothing. With an
// identification set it answers every connect request like a controller.
class TRecorder {
 public:
  TRecorder(TPty& Pty, std::string Id = {}) : pty_(Pty), id_(std::move(Id)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~TRecorder() { Stop(); }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::string Bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    bytes_.clear();
    scanned_ = 0;
  }

  // Waits until at least Count bytes came, then a little for any surplus.
  std::string Take(size_t Count, int TimeoutMs = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (Bytes().size() < Count && timer.elapsed() < TimeoutMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    std::string got = Bytes();
    Clear();
    return got;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{pty_.MasterFd(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(pty_.MasterFd(), buf, sizeof buf);
      if (n <= 0) {
        // No slave open (between disconnect and connect): nothing to read.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::lock_guard lock(mutex_);
      bytes_.append(buf, static_cast<size_t>(n));
      Answer();
    }
  }

  // Under mutex_.
  void Answer() {
    for (;;) {
      const size_t at = bytes_.find("G0", scanned_);
      if (at == std::string::npos || at + 5 > bytes_.size()) return;
      scanned_ = at + 5;
      if (!id_.empty() && bytes_[at + 4] == '\r') pty_.Write("G" + id_ + "\r");
    }
  }

  TPty& pty_;
  std::string id_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string bytes_;
  size_t scanned_ = 0;
};

class HardwareTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TSuiteEnvironment::SetUp(); }
  static void TearDownTestSuite() { test::TSuiteEnvironment::TearDown(); }

  void SetUp() override {
    ASSERT_TRUE(pty_.IsOpen());
    hw_ = std::make_unique<THardware>();
    TSuiteEnvironment::SetDevice(*hw_, 1, pty_.SlaveName());
    hw_->OnErrorDialog = [this](THardware*, const QString& Text) { errors_ << Text; };
    hw_->OnInfoMessage = [this](THardware*, const QString& Text) { infos_ << Text; };
    hw_->OnTimecodeChange = [this](THardware*) { ++changes_; };
    hw_->OnIdentify = [this](THardware*) { ++identifies_; };
    hw_->OnConnectionLost = [this](THardware*) { ++lost_; };
  }

  // Opens the link without the connect handshake: the parser reads replies
  // whenever the port is open.
  void OpenLink(int Baudrate = 115200) {
    ASSERT_TRUE(hw_->Serial().SetBaudrate(Baudrate));
    hw_->Serial().SetActive(true);
    ASSERT_TRUE(hw_->Serial().GetActive());
  }

  // Writes controller bytes and runs the event loop until the unit has read
  // them all; a trailing identification marks the end.
  void Reply(const std::string& Bytes) {
    const int before = identifies_;
    ASSERT_TRUE(pty_.Write(Bytes + "G1\r"));
    ASSERT_TRUE(PumpUntil([&] { return identifies_ > before; }, 3000)) << Show(Bytes);
  }

  // Connects at a fast rate, timing the call.
  int64_t Connect() {
    hw_->Serial().SetBaudrate(115200);
    QElapsedTimer timer;
    timer.start();
    hw_->SetConnected(true);
    return timer.elapsed();
  }

  TPty pty_;
  std::unique_ptr<THardware> hw_;
  QStringList errors_;
  QStringList infos_;
  int changes_ = 0;
  int identifies_ = 0;
  int lost_ = 0;
};

TEST(MsClockTest, StoredWhileStoppedCountingWhileRunning) {
  int64_t now = 5000;
  TMsClock clock([&] { return now; });
  EXPECT_EQ(clock.GetTime(), 0);
  clock.SetTime(500);
  now += 100;
  EXPECT_EQ(clock.GetTime(), 500);

  clock.SetRunning(true);
  now += 250;
  EXPECT_EQ(clock.GetTime(), 750);
  clock.SetTime(2000);  // the running clock goes on from here
  now += 10;
  EXPECT_EQ(clock.GetTime(), 2010);
  clock.SetRunning(true);  // no change when already running
  EXPECT_EQ(clock.GetTime(), 2010);

  clock.SetRunning(false);
  now += 1000;
  EXPECT_EQ(clock.GetTime(), 2010);
  clock.SetTime(-40);
  clock.SetRunning(true);
  now += 45;
  EXPECT_EQ(clock.GetTime(), 5);
}

TEST_F(HardwareTest, CommandsArePaddedToFiftyBytesAndFillFollowsTheBaudRate) {
  // A closed port takes everything silently.
  hw_->SendCommand("Q");
  hw_->SendFill(1000);
  hw_->SendState();
  EXPECT_EQ(hw_->TxWaiting(), 0);

  OpenLink(9600);
  struct Case {
    int Length;
    size_t Bytes;
  };
  for (const Case& c : {Case{1, 50}, Case{48, 50}, Case{49, 50}, Case{60, 61}, Case{600, 601}}) {
    const std::string text(static_cast<size_t>(c.Length), 'A');
    hw_->SendCommand(QByteArray::fromStdString(text));
    const std::string got = pty_.Read(c.Bytes, 2000);
    EXPECT_EQ(got.size(), c.Bytes) << c.Length;
    std::string want = text + '\r';
    want.resize(c.Bytes, '\0');
    EXPECT_EQ(got, want) << c.Length;
  }
  hw_->SendCommand("");
  hw_->SendFill(0);
  hw_->SendFill(-20);
  EXPECT_EQ(pty_.ReadFor(50), "");

  hw_->SendFill(1000);  // 0.96 bytes per ms at 9600 baud
  EXPECT_EQ(pty_.Read(960, 2000), std::string(960, '\0'));
  ASSERT_TRUE(hw_->Serial().SetBaudrate(115200));
  hw_->SendFill(100);
  EXPECT_EQ(pty_.Read(1152, 2000), std::string(1152, '\0'));
  EXPECT_EQ(pty_.ReadFor(50), "");
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(HardwareTest, ConnectSendsRequestWaitsForIdentityThenSendsFullState) {
  TRecorder controller(pty_, "864");
  // The wanted state before connecting: positions 1, 6, … 76, and 90 for P
  // (sent modulo 81), lamps A, B, C at levels 10, 1, 10, snaps B and D.
  for (int i = 0; i < 16; ++i) hw_->SetProjectorPos(i, i == 15 ? 90 : i * 5 + 1);
  hw_->SetProjectorBrightness(0, 1000);
  hw_->SetProjectorBrightness(1, 50);
  hw_->SetProjectorBrightness(2, 901);
  hw_->SetProjectorSnap(1, true);
  hw_->SetProjectorSnap(3, true);
  hw_->SetTimecodeTolerance(7);

  const int64_t ms = Connect();
  EXPECT_GE(ms, THardware::kConnectWaitMs);
  EXPECT_LT(ms, 3000);
  EXPECT_TRUE(hw_->GetConnected());
  // The answer came in during the wait.
  EXPECT_TRUE(hw_->GetIdentified());
  EXPECT_EQ(hw_->GetModelCode(), 8);
  EXPECT_EQ(hw_->GetVersion(), 100);
  EXPECT_EQ(hw_->GetHardwareText(), "SOLANT  Vers.  1.00");

  std::string bulk;
  for (int i = 0; i < 16; ++i) {
    char o[8];
    std::snprintf(o, sizeof o, "O%1.1X%2.2X", i, i == 15 ? 9 : i * 5 + 1);
    if (i) bulk += '\r';
    bulk += o;
  }
  const std::string want = Frames({"G007", "S000A", bulk, "J000211", "J00051A", "R0007", "LFFFF"});
  EXPECT_EQ(Show(controller.Take(want.size())), Show(want));

  // Tolerance: sent when it changes, clamped to 99.
  hw_->SetTimecodeTolerance(5);
  hw_->SetTimecodeTolerance(5);
  hw_->SetTimecodeTolerance(120);
  EXPECT_EQ(hw_->GetTimecodeTolerance(), 99);
  const std::string tolerance = Frames({"[005", "[099"});
  EXPECT_EQ(Show(controller.Take(tolerance.size())), Show(tolerance));

  QElapsedTimer timer;
  timer.start();
  hw_->SetConnected(false);
  EXPECT_GE(timer.elapsed(), THardware::kQuitWaitMs + THardware::kCloseWaitMs);
  EXPECT_FALSE(hw_->GetConnected());
  EXPECT_FALSE(hw_->Serial().GetActive());
  EXPECT_EQ(Show(controller.Take(50)), Show(Frame("Q")));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(hw_->GetSentLevel(i), 0) << i;
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(HardwareTest, SendStateSendsOnlyTheDifferences) {
  TRecorder controller(pty_);
  hw_->SendState();  // nothing while disconnected
  Connect();
  ASSERT_TRUE(hw_->GetConnected());
  std::string initial = Frames({"G001", "S0000"});
  initial += Frame(
      "O000\rO100\rO200\rO300\rO400\rO500\rO600\rO700\rO800\rO900\rOA00\rOB00"
      "\rOC00\rOD00\rOE00\rOF00");
  initial += Frames({"R0000", "LFFFF"});
  EXPECT_EQ(Show(controller.Take(initial.size())), Show(initial));

  struct Step {
    const char* What;
    std::function<void()> Change;
    std::vector<std::string> Lines;
  };
  THardware& hw = *hw_;
  const std::vector<Step> steps = {
      {"three moves: one P line each",
       [&] {
         hw.SetProjectorPos(0, 1);
         hw.SetProjectorPos(2, 0x22);
         hw.SetProjectorPos(15, 80);
       },
       {"S0000", "P001", "P222", "PF50", "LFFFF"}},
      {"five moves: one O line",
       [&] {
         for (int i : {3, 4, 5, 6, 7}) hw.SetProjectorPos(i, i + 10);
       },
       {"S0000", "O30D\rO40E\rO50F\rO610\rO711", "LFFFF"}},
      {"nothing changed", [] {}, {"S0000", "LFFFF"}},
      {"lamps up: one J per level, ascending; snaps as a full mask",
       [&] {
         hw.SetProjectorBrightness(0, 1000);
         hw.SetProjectorBrightness(1, 50);
         hw.SetProjectorBrightness(2, 901);
         hw.SetProjectorBrightness(9, 100);
         hw.SetProjectorSnap(0, true);
       },
       {"S0001", "J020211", "J00051A", "LFFFF"}},
      {"a lamp goes dark: R with the lamps still on, no J",
       [&] { hw.SetProjectorBrightness(0, 0); },
       {"S0001", "R0206", "LFFFF"}},
      {"a change within a level sends nothing",
       [&] {
         hw.SetProjectorBrightness(1, 100);
         hw.SetProjectorBrightness(2, 1000);
         hw.SetProjectorBrightness(3, 500);
       },
       {"S0001", "J000815", "LFFFF"}},
      {"positions beyond the tray wrap",
       [&] { hw.SetProjectorPos(1, 85); },
       {"S0001", "P104", "LFFFF"}},
  };
  for (const Step& s : steps) {
    s.Change();
    hw.SendState();
    const std::string want = Frames(s.Lines);
    EXPECT_EQ(Show(controller.Take(want.size())), Show(want)) << s.What;
  }

  // After forgetting, everything goes out again.
  hw.ForgetSentState();
  EXPECT_EQ(hw.GetSentPos(4), THardware::kPositionUnknown);
  EXPECT_EQ(hw.GetSentLevel(4), THardware::kLevelUnknown);
  hw.SendState();
  const std::string full = Frames({"S0001",
                                   "O001\rO104\rO222\rO30D\rO40E\rO50F\rO610\rO711\rO800\rO900"
                                   "\rOA00\rOB00\rOC00\rOD00\rOE00\rOF50",
                                   "J020211", "J000815", "J00041A", "R020E", "LFFFF"});
  EXPECT_EQ(Show(controller.Take(full.size())), Show(full));
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(HardwareTest, IdentificationRepliesNameTheModel) {
  OpenLink();
  struct Case {
    std::string Reply;
    int Model;
    int Version;
    QString Text;
  };
  const Case cases[] = {
      {"G812\r", 8, 18, "SOLANT  Vers.  0.18"},
      {"G7\r", 7, 0, "BRENTOR  Vers. unknown"},
      {"G36E\r", 3, 110, "VR-SYNC  Vers:  11.0"},
      {"G4\r", 4, 0, "<Hardware unknown>"},
      {"G\r", 0, 0, "<Hardware unknown>"},
      {"G76C\r", 7, 108, "BRENTOR/SOLANT  Vers.  1.08"},
      // Noise around and inside the reply is skipped.
      {"a b\x07\xffG8q1x2\r", 8, 18, "SOLANT  Vers.  0.18"},
      // A new letter starts over.
      {"G5Z9G3\r", 3, 0, "VR-SYNC / Mini-Sync"},
  };
  for (const Case& c : cases) {
    const int before = identifies_;
    ASSERT_TRUE(pty_.Write(c.Reply));
    ASSERT_TRUE(PumpUntil([&] { return identifies_ > before; }, 3000)) << Show(c.Reply);
    EXPECT_EQ(identifies_, before + 1) << Show(c.Reply);
    EXPECT_EQ(hw_->GetModelCode(), c.Model) << Show(c.Reply);
    EXPECT_EQ(hw_->GetVersion(), c.Version) << Show(c.Reply);
    EXPECT_EQ(hw_->GetHardwareText(), c.Text) << Show(c.Reply);
  }
  EXPECT_EQ(changes_, 0);

  // The rows no reply above reaches.
  const std::vector<std::tuple<int, int, QString>> texts = {
      {1, 0, "KLM-7070"},
      {2, 5, "KLN-3030"},
      {5, 23, "VR-DISC  Vers:  2.3"},
      {5, 0, "<Hardware unknown>"},
      {6, 41, "VR-GRAND  Vers:  4.1"},
      {6, 0, "<Hardware unknown>"},
      {7, 112, "BRENTOR/SOLANT  Vers.  1.12"},
      {7, 113, "BRENTOR  Vers:  1.13"},
      {7, 107, "BRENTOR  Vers:  1.07"},
      {8, 0, "SOLANT  Vers.  0.00"},
      {9, 100, "<Hardware unknown>"},
  };
  for (const auto& [model, version, text] : texts)
    EXPECT_EQ(THardware::IdentificationText(model, version), text) << model << "/" << version;
}

TEST_F(HardwareTest, TimecodeRepliesSetTheControllerTimeAndSyncTheClock) {
  OpenLink();
  struct Step {
    std::string Reply;
    int32_t Time;  // controller time afterwards
    int Changes;   // OnTimecodeChange raised
    int32_t Clock;
  };
  const Step steps[] = {
      {"Z0064\r", 100000, 1, 100000},  // four digits count seconds; the clock was behind
      {"Z64\r", 10000, 1, 10000},      // a jump back; the clock was far ahead
      {"Z00064\r", 10000, 0, 10000},   // five digits count tenths
      {"Z6A\r", 10600, 1, 10600},      // 600 ms is a jump
      {"Z6E\r", 11000, 0, 11000},      // 400 ms is not
  };
  for (const Step& s : steps) {
    const int before = changes_;
    Reply(s.Reply);
    EXPECT_EQ(hw_->GetControllerTime(), s.Time) << Show(s.Reply);
    EXPECT_EQ(changes_ - before, s.Changes) << Show(s.Reply);
    EXPECT_EQ(hw_->GetTime(), s.Clock) << Show(s.Reply);
  }

  // The clock may run up to three seconds ahead of the controller.
  hw_->SetTime(14000);
  Reply("Z6E\r");
  EXPECT_EQ(hw_->GetTime(), 14000);
  hw_->SetTime(14001);
  Reply("Z6E\r");
  EXPECT_EQ(hw_->GetTime(), 11000);
  EXPECT_FALSE(hw_->GetControllerRunning());
}

TEST_F(HardwareTest, RunningAndStoppedTicks) {
  OpenLink();
  Reply("Z0064\r");
  changes_ = 0;
  Reply(",,");  // stopped and staying stopped
  EXPECT_EQ(changes_, 0);
  EXPECT_EQ(hw_->GetControllerTime(), 100000);

  Reply(".");
  EXPECT_EQ(changes_, 1);
  EXPECT_TRUE(hw_->GetControllerRunning());
  EXPECT_EQ(hw_->GetControllerTime(), 100050);
  EXPECT_EQ(hw_->GetTime(), 100050);
  Reply("...");
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(hw_->GetControllerTime(), 100200);
  EXPECT_EQ(hw_->GetTime(), 100200);

  Reply(",");
  EXPECT_EQ(changes_, 2);
  EXPECT_FALSE(hw_->GetControllerRunning());
  EXPECT_EQ(hw_->GetControllerTime(), 100200);  // the clock stands: no time passes
  hw_->SetRunning(true);
  Reply(",,");
  EXPECT_EQ(changes_, 2);
  EXPECT_EQ(hw_->GetControllerTime(), 100300);
}

TEST_F(HardwareTest, GarbageIsIgnoredAndTheBusyFlagHoldsRepliesBack) {
  OpenLink();
  std::string garbage;
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    if (std::string("GZ0123456789ABCDEF\r.,").find(ch) == std::string::npos) garbage += ch;
  }
  Reply(garbage + garbage);
  EXPECT_EQ(changes_, 0);
  EXPECT_EQ(hw_->GetControllerTime(), 0);
  EXPECT_FALSE(hw_->GetControllerRunning());

  // While the memory transfer is busy the bytes stay for it to read.
  hw_->SetBusy(true);
  ASSERT_TRUE(pty_.Write("Z0010\r"));
  PumpUntil([] { return false; }, 150);
  EXPECT_EQ(hw_->GetControllerTime(), 0);
  EXPECT_EQ(hw_->Serial().RxWaiting(), 6);
  hw_->SetBusy(false);
  EXPECT_TRUE(PumpUntil([&] { return hw_->GetControllerTime() == 16000; }, 3000));
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(HardwareTest, ControllerThatNeverAnswers) {
  TRecorder controller(pty_);
  const int64_t ms = Connect();
  EXPECT_GE(ms, THardware::kConnectWaitMs);
  EXPECT_LT(ms, 3000);
  EXPECT_TRUE(hw_->GetConnected());
  EXPECT_FALSE(hw_->GetIdentified());
  EXPECT_EQ(hw_->GetModelCode(), 0);
  EXPECT_EQ(hw_->GetHardwareText(), "");
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(HardwareTest, PortThatCannotBeOpened) {
  TSuiteEnvironment::SetDevice(*hw_, 1, "/nonexistent/kadrin-tty");
  QElapsedTimer timer;
  timer.start();
  hw_->SetConnected(true);
  EXPECT_LT(timer.elapsed(), THardware::kConnectWaitMs);
  EXPECT_FALSE(hw_->GetConnected());
  EXPECT_EQ(errors_, QStringList{"COM1: " + GetText(THardware::kTextPortError)});
  hw_->SendCommand("Q");
  hw_->SendState();
}

TEST_F(HardwareTest, PortChangeFallsBackToTheOldPort) {
  TRecorder controller(pty_, "812");
  TSuiteEnvironment::SetDevice(*hw_, 2, "/nonexistent/kadrin-tty");
  Connect();
  ASSERT_TRUE(hw_->GetConnected());
  controller.Take(4 * 50 + 80);  // the greeting and the first full state

  hw_->SetComPort(1);  // the current port: nothing happens
  hw_->SetComPort(2);
  EXPECT_EQ(hw_->GetComPort(), 1);
  EXPECT_TRUE(hw_->GetConnected());
  EXPECT_EQ(errors_, QStringList{"COM2: " + GetText(THardware::kTextPortError)});
  EXPECT_EQ(infos_, QStringList{GetText(THardware::kTextPortFallback) + " COM1 "});
  // Disconnected from port 1 and connected there again.
  const std::string got = controller.Take(100);
  EXPECT_EQ(Show(got.substr(0, 100)), Show(Frames({"Q", "G001"})));
  EXPECT_EQ(hw_->GetHardwareText(), "SOLANT  Vers.  0.18");
}

TEST_F(HardwareTest, FarEndClosingEndsTheConnection) {
  {
    TRecorder controller(pty_);
    Connect();
    ASSERT_TRUE(hw_->GetConnected());
  }
  pty_.CloseMaster();
  ASSERT_TRUE(PumpUntil([&] { return lost_ > 0; }, 3000));
  EXPECT_EQ(lost_, 1);
  EXPECT_FALSE(hw_->GetConnected());
  ASSERT_FALSE(errors_.isEmpty());
  EXPECT_TRUE(errors_.back().contains("Die Schnittstelle ist nicht mehr da"))
      << errors_.back().toStdString();

  // Everything afterwards is silent and quick.
  QElapsedTimer timer;
  timer.start();
  hw_->SendCommand("Q");
  hw_->SendFill(500);
  hw_->SendState();
  hw_->SetTimecodeTolerance(9);
  hw_->SetConnected(false);
  hw_.reset();
  EXPECT_LT(timer.elapsed(), 500);
}

// The virtual controller reads the protocol on its own; its log shows what
// arrived as separate commands.
TEST_F(HardwareTest, AgainstTheVirtualController) {
  test::TVirtualControllerProcess vc({"--baud", "115200", "--id", "76C", "--timecode"});
  ASSERT_FALSE(vc.Path().isEmpty()) << "kadrin-vcontroller did not start";
  TSuiteEnvironment::SetDevice(*hw_, 1, vc.Path().toStdString());

  hw_->SetProjectorPos(1, 12);
  Connect();
  ASSERT_TRUE(hw_->GetConnected());
  EXPECT_EQ(hw_->GetHardwareText(), "BRENTOR/SOLANT  Vers.  1.08");
  EXPECT_EQ(hw_->GetModelCode(), 7);
  // Its timecode runs: the first tick was a change, the clock follows.
  EXPECT_TRUE(PumpUntil([&] { return hw_->GetControllerRunning() && changes_ > 0; }, 3000));
  const int32_t t0 = hw_->GetControllerTime();
  PumpUntil([] { return false; }, 300);
  EXPECT_GT(hw_->GetControllerTime(), t0);
  EXPECT_GE(hw_->GetTime(), hw_->GetControllerTime());

  hw_->SetProjectorPos(0, 3);
  hw_->SetProjectorBrightness(0, 700);
  hw_->SetProjectorSnap(2, true);
  hw_->SendState();
  hw_->SetProjectorBrightness(0, 0);
  hw_->SendState();

  QStringList want = {"G001", "S0000"};
  for (int i = 0; i < 16; ++i) want << QString::asprintf("O%1.1X%2.2X", i, i == 1 ? 12 : 0);
  want << "R0000"
       << "LFFFF"
       << "S0004"
       << "P003"
       << "J000117"
       << "LFFFF"
       << "S0004"
       << "R0000"
       << "LFFFF";
  QStringList got;
  QList<QJsonObject> entries;
  QElapsedTimer timer;
  timer.start();
  // The unit's events keep flowing while the log fills.
  while (got.size() < want.size() && timer.elapsed() < 5000) {
    PumpUntil([] { return false; }, 20);
    entries = vc.Commands();
    got.clear();
    for (const QJsonObject& e : entries) got << e["cmd"].toString();
  }
  EXPECT_EQ(got, want);
  test::ExpectCleanLog(entries);

  hw_.reset();  // disconnects: "Q" reaches the controller
  const QList<QJsonObject> log = vc.Finish();
  EXPECT_EQ(vc.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(
      std::any_of(log.begin(), log.end(), [](const QJsonObject& e) { return e["cmd"] == "Q"; }));
}

}  // namespace
}  // namespace kadrin
