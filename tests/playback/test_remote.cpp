// The remote control as the audio player uses it: kadrin-remote pokes and
// requests the items of a control object in this process, and a small server
// here stands in for the player's own socket.

#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "playback/remote.h"
#include "playback/remotetext.h"

namespace kadrin {
namespace {

// Runs the event loop until Done or LimitMs passed; false on the limit.
bool Until(const std::function<bool()>& Done, int LimitMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!Done()) {
    if (t.elapsed() > LimitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

struct TRemoteRun {
  int Exit = -1;
  QString Out;
  QString Err;
};

class RemoteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_remote";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    remote_ = std::make_unique<TRemoteControl>();
    remote_->TimerMs = [this] { return timer_; };
    remote_->OnLocator = [this](int64_t ms) { Log("loc " + std::to_string(ms)); };
    remote_->OnRunStart = [this](int64_t clock) { Log("run " + std::to_string(clock)); };
    remote_->OnPlay = [this] { Log("play"); };
    remote_->OnStop = [this] { Log("stop"); };
    remote_->OnRate = [this](int rate) { Log("rate " + std::to_string(rate)); };
  }

  void TearDown() override {
    remote_.reset();
    qputenv("XDG_RUNTIME_DIR", oldRuntime_);
  }

  void Log(const std::string& s) {
    if (!events_.empty()) events_ += ", ";
    events_ += s;
  }

  // kadrin-remote with Args, the event loop running so that the control in
  // this process answers.
  TRemoteRun Remote(const QStringList& Args) {
    QProcess p;
    p.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-remote"), Args);
    TRemoteRun r;
    if (!Until([&] { return p.state() == QProcess::NotRunning; }, 15000)) {
      p.kill();
      p.waitForFinished(2000);
      ADD_FAILURE() << "kadrin-remote " << Args.join(' ').toStdString() << " did not finish";
      return r;
    }
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  QTemporaryDir runtime_;
  QByteArray oldRuntime_;
  std::unique_ptr<TRemoteControl> remote_;
  std::string events_;
  int64_t timer_ = 1'000'000;
};

TEST(RemoteText, NumbersRatesAndTimes) {
  EXPECT_EQ(RemoteNumber(" 88200 "), 88200);
  EXPECT_EQ(RemoteNumber("-5"), -5);
  for (const char* bad : {"", "12a", "1.5", "0x10", "99999999999999999999"})
    EXPECT_FALSE(RemoteNumber(QString::fromLatin1(bad))) << bad;
  EXPECT_EQ(RemoteRate("48000"), 48000);
  EXPECT_EQ(RemoteRate("schnell"), kRemoteDefaultRate);
  EXPECT_FALSE(RemoteRate("99"));
  EXPECT_FALSE(RemoteRate("-44100"));
  EXPECT_EQ(RemoteRate("100"), 100);
  // The largest positions stay finite; rate 100 divides by 1.
  EXPECT_GT(RemoteLocatorMs("9223372036854775807", 100), 0);
  EXPECT_EQ(RemoteTimeText(3723456), "01:02:03:456");
  EXPECT_EQ(RemoteTimeText(0), "00:00:00:000");
  EXPECT_EQ(RemoteTimeText(100LL * 3600000 + 5), "100:00:00:005");
}

TEST(RemoteText, TransactionLines) {
  const TRemoteLine poke = ParseRemoteLine("POKE EEI SetLocPlay 44100 :123\r");
  EXPECT_EQ(poke.Kind, TRemoteLine::Poke);
  EXPECT_EQ(poke.Topic, "EEI");
  EXPECT_EQ(poke.Item, "SetLocPlay");
  EXPECT_EQ(poke.Text, "44100 :123");
  const TRemoteLine empty = ParseRemoteLine("POKE EEI Play");
  EXPECT_EQ(empty.Kind, TRemoteLine::Poke);
  EXPECT_EQ(empty.Text, "");
  const TRemoteLine request = ParseRemoteLine("REQUEST EEI Freq");
  EXPECT_EQ(request.Kind, TRemoteLine::Request);
  EXPECT_EQ(request.Item, "Freq");
  for (const char* bad : {"", "POKE", "POKE EEI", "REQUEST EEI", "GET EEI Freq", "POKE  Freq 1"})
    EXPECT_EQ(ParseRemoteLine(bad).Kind, TRemoteLine::Invalid) << bad;
}

TEST_F(RemoteTest, PeerPokesThroughKadrinRemote) {
  ASSERT_TRUE(remote_->Start());
  struct TCase {
    int Mode;
    QStringList Args;
    int Exit;
    std::string Events;
  };
  // Samples × 10 div (rate div 100): two seconds of samples are 2000 ms.
  const std::vector<TCase> cases = {
      {3, {"poke", "SetLoc", "88200"}, 0, "loc 2000"},
      {3, {"poke", "SetLoc", "441000"}, 0, "loc 10000"},
      {3, {"poke", "SetLoc", "nirgends"}, 0, "loc 0"},
      // The blank before the colon is dropped with it; no delay.
      {3, {"poke", "SetLocPlay", "44100 :1000000"}, 0, "run 10000"},
      // Without the blank the last digit is dropped: 4410.
      {3, {"poke", "SetLocPlay", "44100:1000000"}, 0, "run 1000"},
      // 441 ms on the way: (44100 - 441) × 100 div 441.
      {3, {"poke", "SetLocPlay", "44100 :999559"}, 0, "run 9900"},
      {3, {"poke", "Play", "x"}, 0, "play"},
      {3, {"poke", "Stop", ""}, 0, "stop"},
      {2, {"poke", "Play", "x"}, 0, ""},
      {2, {"poke", "SetLoc", "88200"}, 0, ""},
      {2, {"poke", "Freq", "48000"}, 0, "rate 48000"},
      {3, {"poke", "SetLoc", "96000"}, 0, "loc 2000"},
      {2, {"request", "Freq"}, 0, ""},
      {2, {"poke", "Freq", "viel"}, 0, "rate 44100"},
      {2, {"poke", "Freq", "99"}, 1, ""},
      {3, {"poke", "SetLoc", "88200"}, 0, "loc 2000"},
      {3, {"poke", "Unbekannt", "1"}, 1, ""},
      {3, {"--topic", "XYZ", "poke", "Play", "1"}, 1, ""},
      {3, {"request", "Nichts"}, 1, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    remote_->SetMode(c.Mode);
    events_.clear();
    const TRemoteRun r = Remote(c.Args);
    EXPECT_EQ(r.Exit, c.Exit) << r.Err.toStdString();
    EXPECT_EQ(events_, c.Events);
    if (c.Exit == 1) {
      EXPECT_EQ(r.Err.count('\n'), 1);
    }
  }
  // A request answers the text last poked into the item.
  ASSERT_EQ(Remote({"poke", "Freq", "32000"}).Exit, 0);
  const TRemoteRun freq = Remote({"request", "Freq"});
  EXPECT_EQ(freq.Exit, 0);
  EXPECT_EQ(freq.Out, "32000\n");
  EXPECT_EQ(remote_->SampleRate(), 32000);
}

TEST_F(RemoteTest, SocketIsPrivateAndAbsentServerIsOneLine) {
  const TRemoteRun none = Remote({"request", "Freq"});
  EXPECT_EQ(none.Exit, 2);
  EXPECT_EQ(none.Err.count('\n'), 1) << none.Err.toStdString();
  EXPECT_TRUE(none.Out.isEmpty());

  ASSERT_TRUE(remote_->Start());
  EXPECT_TRUE(remote_->SocketPath().startsWith(runtime_.path()));
  struct stat st {};
  ASSERT_EQ(stat(remote_->SocketPath().toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;

  // A second instance does not take the socket over; the first still serves.
  TRemoteControl second;
  QString error;
  EXPECT_FALSE(second.Start(&error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Remote({"poke", "Freq", "48000"}).Exit, 0);
  EXPECT_EQ(remote_->SampleRate(), 48000);
}

TEST_F(RemoteTest, OverlongLineClosesTheConnectionAndFloodsLeaveTheLoopFree) {
  ASSERT_TRUE(remote_->Start());
  remote_->SetMode(3);
  {
    QLocalSocket s;
    s.connectToServer(remote_->SocketPath());
    ASSERT_TRUE(s.waitForConnected(2000));
    s.write("POKE EEI SetLoc " + QByteArray(64 * 1024, '7'));
    ASSERT_TRUE(Until([&] { return s.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(events_, "");
  }

  // Pokes written in one go are answered in turns: a timer queued when the
  // first is handled runs before the last.
  constexpr int kFlood = 3000;
  QLocalSocket s;
  s.connectToServer(remote_->SocketPath());
  ASSERT_TRUE(s.waitForConnected(2000));
  int plays = 0;
  int playsAtTimer = -1;
  remote_->OnPlay = [&] {
    if (plays++ == 0)
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [&] { playsAtTimer = plays; }, Qt::QueuedConnection);
  };
  QByteArray flood;
  for (int i = 0; i < kFlood; ++i) flood += "POKE EEI Play x\n";
  s.write(flood);
  QByteArray answers;
  ASSERT_TRUE(Until([&] {
    answers += s.readAll();
    return answers.count('\n') >= kFlood;
  }));
  EXPECT_EQ(plays, kFlood);
  EXPECT_EQ(answers, QByteArray("OK\n").repeated(kFlood));
  EXPECT_GE(playsAtTimer, 1);
  EXPECT_LE(playsAtTimer, 4 * TRemoteControl::kLinesPerTurn);
}

// "SetLocPlay" measures the delay of a message against the peer's timer: the
// system's monotonic clock, which goes on.
TEST_F(RemoteTest, TimerIsTheSystemsMonotonicClock) {
  TRemoteControl remote;
  for (int round = 0; round < 2; ++round) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    EXPECT_NEAR(remote.TimerMs(), int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000, 250) << round;
    QThread::msleep(600);
  }
}

// Clients that connect and say nothing, or stop in the middle of a line, do
// not keep the peer out: its transactions are served while they stay, and
// they are dropped once they have been quiet for the idle time. A client that
// has spoken may rest between its transactions.
TEST_F(RemoteTest, SilentClientsDoNotLockThePeerOut) {
  constexpr int kIdleMs = 1500;
  remote_->SetIdleTime(kIdleMs);
  ASSERT_TRUE(remote_->Start());
  remote_->SetMode(3);
  std::vector<std::unique_ptr<QLocalSocket>> silent;
  const auto connectMore = [&](int Count, const QByteArray& Say) {
    for (int i = 0; i < Count; ++i) {
      auto s = std::make_unique<QLocalSocket>();
      s->connectToServer(remote_->SocketPath());
      // The control runs in this thread: it takes the connection in the loop.
      ASSERT_TRUE(Until([&] { return s->state() == QLocalSocket::ConnectedState; })) << i;
      if (!Say.isEmpty()) {
        s->write(Say);
        s->flush();
      }
      silent.push_back(std::move(s));
    }
  };
  const auto connected = [&] {
    int n = 0;
    for (const auto& s : silent) n += s->state() == QLocalSocket::ConnectedState;
    return n;
  };
  // The standing conversation of a peer: one transaction, then quiet.
  QLocalSocket standing;
  standing.connectToServer(remote_->SocketPath());
  ASSERT_TRUE(standing.waitForConnected(2000));
  standing.write("POKE EEI SetLoc 44100\n");
  ASSERT_TRUE(Until([&] { return standing.canReadLine(); }));
  EXPECT_EQ(standing.readLine(), "OK\n");

  // Far more silent clients than the control serves at once, some of them in
  // the middle of a line.
  connectMore(TRemoteControl::kMaxClients + 8, QByteArray());
  connectMore(8, "POKE EEI SetLoc 88");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    events_.clear();
    const TRemoteRun r = Remote({"poke", "SetLoc", "88200"});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(events_, "loc 2000");
  }
  // After the idle time every silent client is gone; the peer that spoke is
  // still there and answered.
  ASSERT_TRUE(Until([&] { return connected() == 0; }, 4 * kIdleMs));
  EXPECT_EQ(standing.state(), QLocalSocket::ConnectedState);
  events_.clear();
  standing.write("POKE EEI SetLoc 441000\n");
  ASSERT_TRUE(Until([&] { return standing.canReadLine(); }));
  EXPECT_EQ(standing.readLine(), "OK\n");
  EXPECT_EQ(events_, "loc 10000");

  // New silent clients come and go while the peer goes on.
  silent.clear();
  connectMore(20, QByteArray());
  EXPECT_EQ(Remote({"request", "SetLoc"}).Out, "441000\n");
  ASSERT_TRUE(Until([&] { return connected() == 0; }, 4 * kIdleMs)) << connected();
}

// Stands in for the player: answers "Freq" and records the pokes.
class TPeer {
 public:
  explicit TPeer(const QString& Rate) : rate_(Rate.toUtf8()) {
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      while (QLocalSocket* s = server_.nextPendingConnection()) {
        ++connections_;
        QObject::connect(s, &QLocalSocket::readyRead, [this, s] {
          while (s->canReadLine()) {
            const QByteArray line = s->readLine().trimmed();
            lines_ << QString::fromUtf8(line);
            s->write(line == "REQUEST EEI Freq" ? "OK " + rate_ + "\n" : QByteArray("OK\n"));
          }
        });
      }
    });
  }
  bool Listen() { return server_.listen(RemoteSocketPath(QStringLiteral("solantAV"))); }
  void Close() { server_.close(); }
  QStringList lines_;
  int connections_ = 0;

 private:
  QLocalServer server_;
  QByteArray rate_;
};

TEST_F(RemoteTest, ClientTellsThePeerTheLocatorAndFindsItLater) {
  ASSERT_TRUE(remote_->Start());
  remote_->SetMode(3);
  EXPECT_FALSE(remote_->PeerConnected());
  remote_->LocatorMoved(1000);  // nobody to tell

  // The peer starts after the program: the control connects on its own and
  // reads the rate.
  TPeer peer(QStringLiteral("48000"));
  ASSERT_TRUE(peer.Listen());
  ASSERT_TRUE(Until([&] { return remote_->SampleRate() == 48000; }));
  EXPECT_TRUE(remote_->PeerConnected());
  EXPECT_EQ(peer.lines_, QStringList{"REQUEST EEI Freq"});

  remote_->LocatorMoved(3723456);
  remote_->SetMode(2);
  remote_->LocatorMoved(5000);  // not in the slave mode
  remote_->SetMode(3);
  remote_->LocatorMoved(100LL * 3600000);
  ASSERT_TRUE(Until([&] { return peer.lines_.size() >= 3; }));
  EXPECT_EQ(peer.lines_, (QStringList{"REQUEST EEI Freq", "POKE EEI SetTime 01:02:03:456",
                                      "POKE EEI SetTime 100:00:00:000"}));

  // "ArrClose" ends the conversation for good, "ArrLoad" opens it again.
  ASSERT_EQ(Remote({"poke", "ArrClose", "1"}).Exit, 0);
  EXPECT_FALSE(remote_->PeerConnected());
  remote_->LocatorMoved(1);
  ASSERT_EQ(Remote({"poke", "ArrLoad", "show.kdr"}).Exit, 0);
  EXPECT_TRUE(remote_->PeerConnected());
  EXPECT_EQ(peer.connections_, 2);
  ASSERT_TRUE(Until([&] { return peer.lines_.size() >= 4; }));
  EXPECT_EQ(peer.lines_.last(), "REQUEST EEI Freq");
}

}  // namespace
}  // namespace kadrin
