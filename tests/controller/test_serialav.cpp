// The serial link on real pseudo-terminals: settings reaching the tty, the
// block queue and its limits, the wire model behind TxWaiting, ClearTx, raw
// and framed receive, and the far end going away.

#include "controller/serialav.h"
#include "support/test_environment.h"

#include <sys/ioctl.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "controller/serialavline.h"
#include "support/pty.h"

namespace kadrin {
namespace {

using test::TPty;
using TClock = std::chrono::steady_clock;

// Elapsed time is kept as a fractional millisecond count, so the wire-rate bounds below (elapsed *
// 0.96 bytes) are not rounded down to whole milliseconds.
double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// Runs the event loop until Done() holds or TimeoutMs passed.
bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs) {
  // Done is tested only after an event pass, so even a condition that already holds costs one
  // processEvents call. The 1 ms sleep keeps the loop from spinning, and false means TimeoutMs ran
  // out first.
  const auto start = TClock::now();
  for (;;) {
    QCoreApplication::processEvents();
    if (Done()) return true;
    if (MsSince(start) > TimeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Done never holds, so this simply runs the event loop for Ms milliseconds and discards the false
// result.
void PumpFor(int Ms) {
  PumpUntil([] { return false; }, Ms);
}

// Waits without running the event loop, so the link reads nothing meanwhile.
bool WaitFor(const std::function<bool()>& Done, int TimeoutMs) {
  // No events are processed here, so bytes that reach the slave stay in the driver and RxWaiting
  // counts them before any handler can read them.
  const auto start = TClock::now();
  while (!Done()) {
    if (MsSince(start) > TimeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Passes only for an ESerialError whose whole message equals Text. A normal return is recorded as
// a failure, and any other exception type passes through to the test.
void ExpectSerialError(const std::function<void()>& Call, const QString& Text) {
  try {
    Call();
    ADD_FAILURE() << "no ESerialError, expected " << Text.toStdString();
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.Message(), Text);
  }
}

using test::TSuiteEnvironment;

// Each test gets a fresh pty pair and a closed link whose port 1 is mapped to the pty slave. The
// suite environment is set up once for the whole suite.
class SerialAVTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TSuiteEnvironment::SetUp(); }
  static void TearDownTestSuite() { test::TSuiteEnvironment::TearDown(); }

  void SetUp() override {
    ASSERT_TRUE(pty_.IsOpen());
    // Maps port 1 to the slave, so opening the link reaches the pty instead of the port's standard
    // device.
    TSuiteEnvironment::SetDevice(link_, 1, pty_.SlaveName());
    Watch(link_);
  }

  // Records dialog texts instead of showing them and counts OnError calls. Tests that build their
  // own link reuse this for it.
  void Watch(TSerialAV& Link) {
    Link.OnErrorDialog = [this](TSerialAV*, const QString& Text) { dialogs_ << Text; };
    Link.OnError = [this](TSerialAV*) { ++errors_; };
  }

  // The baudrate must be valid before activation. Both asserts stop the test if the pty cannot be
  // opened at that rate.
  void Open(int Baudrate) {
    ASSERT_TRUE(link_.SetBaudrate(Baudrate));
    link_.SetActive(true);
    ASSERT_TRUE(link_.GetActive());
  }

  TPty pty_;
  TSerialAV link_;
  // Texts passed to OnErrorDialog, in the order they came.
  QStringList dialogs_;
  // Number of OnError calls; tests that repeat cases reset it to 0 first.
  int errors_ = 0;
};

// Defaults of a link that was never opened.
TEST_F(SerialAVTest, PropertiesOfAClosedLink) {
  EXPECT_EQ(link_.GetPort(), 1);
  EXPECT_EQ(link_.GetBaudrate(), 9600);
  EXPECT_EQ(link_.GetParity(), paNone);
  EXPECT_EQ(link_.GetDataBits(), d7bit);
  EXPECT_EQ(link_.GetStopBits(), st1bit);
  EXPECT_EQ(link_.GetRxQueueSize(), 1024);
  EXPECT_EQ(link_.GetTxQueueSize(), 1024);
  EXPECT_EQ(link_.GetFlowMode(), fcNone);
  EXPECT_TRUE(link_.GetCheckParity());
  EXPECT_EQ(link_.GetRxEventMode(), rxNormal);
  EXPECT_EQ(link_.GetMessageStartChar(), '\x02');
  EXPECT_EQ(link_.GetMessageEndChar(), '\x03');
  EXPECT_EQ(link_.GetNotifyErrors(), neDialog);
  EXPECT_FALSE(link_.GetActive());

  // Every rate in kBaudrates is accepted; 9600 is then restored for the checks that follow.
  for (int rate : TSerialAV::kBaudrates) EXPECT_TRUE(link_.SetBaudrate(rate)) << rate;
  ASSERT_TRUE(link_.SetBaudrate(9600));
  EXPECT_TRUE(dialogs_.isEmpty());
  // An unlisted rate, zero, a negative rate and one above the table are each refused. The old 9600
  // stays, and each refusal adds one dialog, giving the four below.
  for (int rate : {7200, 0, -9600, 230400}) {
    EXPECT_FALSE(link_.SetBaudrate(rate));
    EXPECT_EQ(link_.GetBaudrate(), 9600);
  }
  EXPECT_EQ(dialogs_, QStringList(4, QStringLiteral("Baudrate is not valid")));

  // Queue sizes are clamped, not refused: 40000 becomes 32768 and -1 becomes 0.
  link_.SetRxQueueSize(40000);
  EXPECT_EQ(link_.GetRxQueueSize(), 32768);
  link_.SetTxQueueSize(-1);
  EXPECT_EQ(link_.GetTxQueueSize(), 0);
  // Ports 10 and 0 are both refused, so the port stays 1.
  link_.SetPort(10);
  link_.SetPort(0);
  EXPECT_EQ(link_.GetPort(), 1);

  // Send and read on a closed link throw, while the two counters just return 0.
  ExpectSerialError([&] { link_.SendString("x"); }, "SERIAL: Port not Active");
  char ch = 0;
  ExpectSerialError([&] { link_.ReadChar(ch); }, "SERIAL: Port not Active");
  EXPECT_EQ(link_.TxWaiting(), 0);
  EXPECT_EQ(link_.RxWaiting(), 0);
  // With no device set, port 4 maps to /dev/ttyS3, the number shifted down by one.
  EXPECT_EQ(link_.DeviceName(4), "/dev/ttyS3");
}

// Settings take effect only through close and reopen, so what the tty holds
// afterwards shows that the reopen happened. Data bits and parity bits are
// forced by the pty driver and cannot be seen here; parity checking can.
TEST_F(SerialAVTest, SettingChangesReopenWithTheNewSettings) {
  // After opening, the slave is raw: no canonical mode, echo, signals or output processing. CLOCAL
  // is set, and there is one stop bit, no flow control and no parity check.
  Open(9600);
  termios t = pty_.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&t), speed_t{B9600});
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK), 0u);

  // Each change is applied to the open link in turn and then checked on the slave's settings.
  // Later cases build on earlier ones; the XON/XOFF case, for example, follows RTS/CTS and so
  // shows CRTSCTS cleared again.
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    std::function<bool(const termios&)> Holds;
  };
  const int master = pty_.MasterFd();
  const std::vector<TCase> cases = {
      {"two stop bits", [&] { link_.SetStopBits(st2bit); },
       [](const termios& T) { return (T.c_cflag & CSTOPB) != 0; }},
      {"even parity checked", [&] { link_.SetParity(paEven); },
       [](const termios& T) { return (T.c_iflag & INPCK) != 0; }},
      {"parity not checked", [&] { link_.SetCheckParity(false); },
       [](const termios& T) { return (T.c_iflag & INPCK) == 0; }},
      {"RTS/CTS", [&] { link_.SetFlowMode(fcRTS_CTS); },
       [](const termios& T) { return (T.c_cflag & CRTSCTS) != 0; }},
      {"XON/XOFF", [&] { link_.SetFlowMode(fcXON_XOF); },
       [](const termios& T) {
         // 0x11 and 0x13 are the usual XON and XOFF characters.
         return (T.c_cflag & CRTSCTS) == 0 && (T.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF) &&
                T.c_cc[VSTART] == 0x11 && T.c_cc[VSTOP] == 0x13;
       }},
      {"115200 baud", [&] { link_.SetBaudrate(115200); },
       [](const termios& T) { return cfgetospeed(&T) == B115200; }},
      {"14400 baud", [&] { link_.SetBaudrate(14400); },
       [&](const termios&) { return ReadLineBaudrate(master) == 14400; }},
      // The same queue size again still reopens: a setting changed behind
      // the link's back is undone.
      {"same queue size",
       [&] {
         // ECHO is switched on through the master, behind the link's back, so the check can show
         // that the reopen wrote the link's own settings again.
         termios t = pty_.SlaveSettings();
         t.c_lflag |= ECHO;
         tcsetattr(master, TCSANOW, &t);
         link_.SetTxQueueSize(link_.GetTxQueueSize());
       },
       [](const termios& T) { return (T.c_lflag & ECHO) == 0; }},
  };
  // A change must never leave the link closed; otherwise every later case would test nothing.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Change();
    ASSERT_TRUE(link_.GetActive());
    EXPECT_TRUE(c.Holds(pty_.SlaveSettings()));
  }
  EXPECT_TRUE(dialogs_.isEmpty());

  // Still a working port, held exclusively (root may open it anyway, but the
  // flag shows).
  link_.SetFlowMode(fcNone);
  // After all those reopens, and with flow control back off, the port still passes data to the
  // master.
  link_.SendString("ok");
  EXPECT_EQ(pty_.Read(2, 2000), "ok");
  // O_NONBLOCK keeps the open from waiting and O_NOCTTY from taking the slave as controlling
  // terminal. For a normal user EBUSY proves exclusive mode; for root, whose open succeeds anyway,
  // TIOCGEXCL reports the flag.
  auto exclusive = [&] {
    const int fd = ::open(pty_.SlaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == EBUSY;
    int flag = 0;
    ioctl(fd, TIOCGEXCL, &flag);
    ::close(fd);
    return flag != 0;
  };
  EXPECT_TRUE(exclusive());
  link_.SetActive(false);
  // Closing the link gives up exclusive mode.
  EXPECT_FALSE(exclusive());
}

// A new device for the port in use moves the open link there; an empty one
// means the port's standard device.
TEST_F(SerialAVTest, DeviceChangeOfTheCurrentPortReopens) {
  TPty second;
  ASSERT_TRUE(second.IsOpen());
  // The link is opened on the first pty, and "one" proves data arrives there before the move.
  Open(115200);
  link_.SendString("one");
  EXPECT_EQ(pty_.Read(3, 2000), "one");
  // Changing the device of the active port reopens the link on the second pty; the first then gets
  // nothing within 100 ms.
  TSuiteEnvironment::SetDevice(link_, 1, second.SlaveName());
  ASSERT_TRUE(link_.GetActive());
  link_.SendString("two");
  EXPECT_EQ(second.Read(3, 2000), "two");
  EXPECT_EQ(pty_.Read(1, 100), "");
  link_.SetActive(false);
  // An empty device name falls back to the standard device, /dev/ttyS0 for port 1.
  link_.SetDevice(1, QString());
  EXPECT_EQ(link_.DeviceName(), "/dev/ttyS0");
}

TEST_F(SerialAVTest, PortChangeAndOpenFailures) {
  TPty second;
  ASSERT_TRUE(second.IsOpen());
  TSuiteEnvironment::SetDevice(link_, 2, second.SlaveName());
  Open(115200);
  // Switching an open link from port 1 to port 2 reopens it on port 2's device, the second pty.
  link_.SetPort(2);
  ASSERT_TRUE(link_.GetActive());
  EXPECT_EQ(link_.DeviceName(), QString::fromStdString(second.SlaveName()));
  link_.SendString("two");
  EXPECT_EQ(second.Read(3, 2000), "two");

  // The message says in German what failed and why.
  struct TCase {
    const char* Device;
    int Code;
    const char* Text;
  };
  // ENOENT comes from opening a missing path, ENOTTY from setting up a file that is not a tty.
  // Both messages have the form "SERIAL: device: what failed: reason".
  const TCase cases[] = {
      {"/nonexistent/ttyX", ENOENT,
       "SERIAL: /nonexistent/ttyX: Die Schnittstelle lässt sich nicht öffnen: Datei oder Ordner "
       "nicht gefunden"},
      {"/dev/null", ENOTTY,
       "SERIAL: /dev/null: Die Schnittstelle lässt sich nicht einrichten: Das Gerät ist keine "
       "serielle Schnittstelle"},
  };
  for (const TCase& c : cases) {
    TSuiteEnvironment::SetDevice(link_, 3, c.Device);
    const QString text = QString::fromUtf8(c.Text);
    // In every mode the failed switch leaves the link closed on port 3, with the errno and text
    // kept. Only neDialog throws, only neEvent calls OnError once, and neNone stays silent.
    for (eNotifyErr mode : {neDialog, neEvent, neNone}) {
      SCOPED_TRACE(std::string(c.Device) + " mode " + std::to_string(mode));
      // Each try starts from an open link on the good port 2, so the failure comes from changing
      // the port of an active link.
      link_.SetPort(2);
      link_.SetActive(true);
      ASSERT_TRUE(link_.GetActive());
      link_.SetNotifyErrors(mode);
      errors_ = 0;
      if (mode == neDialog) {
        ExpectSerialError([&] { link_.SetPort(3); }, text);
      } else {
        link_.SetPort(3);
      }
      EXPECT_FALSE(link_.GetActive());
      EXPECT_EQ(link_.GetPort(), 3);
      EXPECT_EQ(link_.GetErrorCode(), c.Code);
      EXPECT_EQ(link_.GetErrorText(), text);
      EXPECT_EQ(errors_, mode == neEvent ? 1 : 0);
    }
  }
  // A failed open in neDialog mode throws; it never reaches OnErrorDialog.
  EXPECT_TRUE(dialogs_.isEmpty());
}

// Three rounds, each of a full block and a 50-byte string, must arrive byte for byte and in order.
TEST_F(SerialAVTest, QueuedDataArrivesIntactAndInOrder) {
  Open(115200);
  std::string expected;
  std::string block(TSerialAV::kBlockSize, '\0');
  for (int b = 0; b < 3; ++b) {
    // Byte i of block b is (7i + b) & 0xFF, so blocks differ: i = 1, b = 2 gives 9, and the
    // pattern wraps past 255.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7 + b) & 0xFF);
    link_.SendBlock(block.data(), static_cast<int>(block.size()));
    expected += block;
    // "P0A1\r" plus 45 zero bytes makes 50 bytes, which shows SendString keeps embedded NULs.
    const QByteArray line = QByteArray("P0A1\r") + QByteArray(45, '\0');
    link_.SendString(line);
    expected += line.toStdString();
  }
  // One byte over kBlockSize is refused with an ESerialError.
  const std::string tooLong(TSerialAV::kBlockSize + 1, 'x');
  ExpectSerialError([&] { link_.SendBlock(tooLong.data(), static_cast<int>(tooLong.size())); },
                    "SERIAL: BlockLen to high !");
  EXPECT_EQ(pty_.Read(expected.size(), 3000), expected);
}

TEST_F(SerialAVTest, FullQueueRaisesAndClearTxEmptiesIt) {
  // A 16-byte driver queue at 300 baud (30 bytes a second) keeps nearly everything in the link's
  // own blocks.
  link_.SetTxQueueSize(16);
  const auto start = TClock::now();
  Open(300);  // 30 bytes a second: the first block stays on its way
  const std::string block(TSerialAV::kBlockSize, 'x');
  // All kBlockCount blocks are accepted, and one more finds the pool exhausted.
  for (int i = 0; i < TSerialAV::kBlockCount; ++i) {
    ASSERT_NO_THROW(link_.SendBlock(block.data(), TSerialAV::kBlockSize)) << "block " << i;
  }
  ExpectSerialError(
      [&] { link_.SendBlock(block.data(), TSerialAV::kBlockSize); },
      "SERIAL: Queue has no free Buffers !\r\nThere might be a problem with the serial port !");
  // At most part of one block can have left, so more than kBlockCount - 1 blocks are still
  // counted.
  EXPECT_GT(link_.TxWaiting(), (TSerialAV::kBlockCount - 1) * TSerialAV::kBlockSize);

  // Each round: the whole pool is free again, and nothing of it follows.
  for (int round = 0; round < 2; ++round) {
    // ClearTx resets TxWaiting to 0 and frees every block, so a full pool can be queued again;
    // this is done twice.
    link_.ClearTx();
    EXPECT_EQ(link_.TxWaiting(), 0);
    for (int i = 0; i < TSerialAV::kBlockCount; ++i) {
      ASSERT_NO_THROW(link_.SendBlock(block.data(), TSerialAV::kBlockSize)) << "block " << i;
    }
  }
  link_.ClearTx();
  link_.SendString("after");
  const std::string got = pty_.ReadUntil("after", 2000);
  ASSERT_TRUE(got.ends_with("after")) << got.size();
  // Only 'x' bytes may come before "after". The bound allows up to 16 driver bytes for each of the
  // three ClearTx calls, plus 0.03 bytes per ms of wire, plus 3. After 2000 ms that is 48 + 60 + 3
  // = 111 bytes.
  EXPECT_EQ(got.find_first_not_of('x'), got.size() - 5);
  // At most a driver queue of 16 bytes per round, plus what the wire took.
  EXPECT_LE(got.size() - 5, 3 * 16 + MsSince(start) * 0.03 + 3);
}

// At 9600 baud the wire takes 960 bytes a second; the pty itself passes data
// on at once, so only the link's model of the wire holds TxWaiting up.
TEST_F(SerialAVTest, TxWaitingFollowsTheWire) {
  // At 9600 baud the wire takes 0.96 bytes per ms.
  Open(9600);
  int empties = 0;
  link_.OnTxEmpty = [&](TSerialAV*) { ++empties; };
  const std::string data(960, '\0');
  const auto start = TClock::now();
  // 512 + 448 bytes make exactly one second of wire time.
  link_.SendBlock(data.data(), 512);
  link_.SendBlock(data.data() + 512, 448);
  const int first = link_.TxWaiting();
  EXPECT_LE(first, 960);
  // The lower bound is 960 less what the wire could carry since start, less 1 for rounding: after
  // 10 ms, at least 949.4.
  EXPECT_GE(first, 960 - MsSince(start) * 0.96 - 1);
  // The pty takes all 960 bytes at once, so what TxWaiting still counts comes from the link's
  // model, not the driver.
  EXPECT_EQ(pty_.Read(960, 2000).size(), 960u);  // it fits the driver queue at once

  int last = first;
  double drainedAt = -1;
  // The loop polls every 5 ms for up to 3 s, running events between polls. The count must never
  // rise nor fall faster than the wire allows.
  while (drainedAt < 0 && MsSince(start) < 3000) {
    QCoreApplication::processEvents();
    const int waiting = link_.TxWaiting();
    const double elapsed = MsSince(start);
    EXPECT_LE(waiting, last);
    EXPECT_GE(waiting, 960 - elapsed * 0.96 - 1) << "drained faster than the wire at " << elapsed;
    last = waiting;
    if (waiting == 0) drainedAt = elapsed;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Draining must take about the one second of wire time (990 ms allows timer slack) and finish by
  // 2500 ms.
  EXPECT_GE(drainedAt, 990);
  EXPECT_LE(drainedAt, 2500);
  // OnTxEmpty comes once when the model drains and not again during a further 60 ms.
  EXPECT_TRUE(PumpUntil([&] { return empties > 0; }, 1000));
  PumpFor(60);
  EXPECT_EQ(empties, 1);
}

// The driver never holds more than TxQueueSize bytes, so most of a long
// queue is still in the blocks when ClearTx drops it.
TEST_F(SerialAVTest, FeedsOnlyTheFreeRoomAndClearTxDropsTheRest) {
  Open(9600);
  const std::string block(TSerialAV::kBlockSize, 'x');
  const auto start = TClock::now();
  // Four blocks make the 2048 bytes used in the bounds below.
  for (int i = 0; i < 4; ++i) link_.SendBlock(block.data(), TSerialAV::kBlockSize);
  EXPECT_GE(link_.TxWaiting(), 2048 - MsSince(start) * 0.96 - 1);

  // Within 200 ms the master gets the default 1024-byte driver queue plus at most the wire's
  // progress, and no more.
  std::string got = pty_.ReadFor(200);
  EXPECT_GE(got.size(), 1024u);
  EXPECT_LE(got.size(), 1024 + MsSince(start) * 0.96 + 1);

  // ClearTx drops what is still in the blocks, so fewer than 2048 'x' bytes ever arrive before
  // "END".
  link_.ClearTx();
  EXPECT_EQ(link_.TxWaiting(), 0);
  link_.SendString("END");
  got += pty_.ReadUntil("END", 2000);
  ASSERT_TRUE(got.ends_with("END"));
  EXPECT_EQ(got.find_first_not_of('x'), got.size() - 3);
  EXPECT_LE(got.size() - 3, 1024 + MsSince(start) * 0.96 + 1);
  EXPECT_LT(got.size() - 3, 2048u);
}

TEST_F(SerialAVTest, RawReceive) {
  Open(115200);
  std::string got;
  // The handler reads until ReadChar no longer returns 1, draining everything available.
  link_.OnRxData = [&](TSerialAV* Sender) {
    char c = 0;
    while (Sender->ReadChar(c) == 1) got += c;
  };
  // Nine bytes including NUL, 0xFF, the XON/XOFF characters and CR LF must pass through raw mode
  // unchanged.
  const std::string sent("abc\0\xff\x11\x13\r\n", 9);
  ASSERT_TRUE(pty_.Write(sent));
  // Without events the link has not read yet, so RxWaiting counts what waits in the driver.
  EXPECT_TRUE(WaitFor([&] { return link_.RxWaiting() == 9; }, 2000));
  EXPECT_TRUE(PumpUntil([&] { return got.size() == sent.size(); }, 2000));
  EXPECT_EQ(got, sent);

  ASSERT_TRUE(pty_.Write("zzz"));
  ASSERT_TRUE(WaitFor([&] { return link_.RxWaiting() == 3; }, 2000));
  // ClearRx drops the three unread bytes, and the handler never sees them.
  link_.ClearRx();
  EXPECT_EQ(link_.RxWaiting(), 0);
  PumpFor(30);
  EXPECT_EQ(got, sent);

  // Bytes left unread raise the event again, but without spinning.
  int calls = 0;
  // This handler reads nothing, so the byte stays. The event must repeat (at least 2 calls in 200
  // ms) but be throttled (at most 10).
  link_.OnRxData = [&](TSerialAV*) { ++calls; };
  ASSERT_TRUE(pty_.Write("u"));
  PumpFor(200);
  EXPECT_GE(calls, 2);
  EXPECT_LE(calls, 10);
  link_.ClearRx();

  // A handler's exception ends in the error dialog, not in the event loop.
  link_.OnRxData = [](TSerialAV* Sender) {
    char c = 0;
    while (Sender->ReadChar(c) == 1) {
    }
    throw ESerialError(QStringLiteral("SERIAL: handler failed"));
  };
  ASSERT_TRUE(pty_.Write("q"));
  EXPECT_TRUE(PumpUntil([&] { return !dialogs_.isEmpty(); }, 2000));
  EXPECT_EQ(dialogs_, QStringList{QStringLiteral("SERIAL: handler failed")});
  EXPECT_TRUE(link_.GetActive());
}

TEST_F(SerialAVTest, MessageFraming) {
  struct TCase {
    const char* Name;
    char Start, End;
    int Append;
    std::vector<std::string> Chunks;  // each arrives on its own
    std::vector<std::string> Messages;
  };
  // Bytes outside a frame are dropped, and a start character inside a frame discards what came
  // before it. Append bytes after the end character belong to the message: with Append 2, "CS" is
  // kept and "z" dropped. The appended byte may even be a start character arriving in a later
  // read.
  const std::vector<TCase> cases = {
      {"noise around a frame",
       2,
       3,
       0,
       {"x\x02"
        "ab\x03y"},
       {"\x02"
        "ab\x03"}},
      {"appended bytes",
       2,
       3,
       2,
       {"\x02"
        "ab\x03"
        "CSz"},
       {"\x02"
        "ab\x03"
        "CS"}},
      {"start restarts the frame",
       2,
       3,
       0,
       {"\x02"
        "ab\x02"
        "cd\x03"},
       {"\x02"
        "cd\x03"}},
      {"end outside a frame",
       2,
       3,
       0,
       {"\x03"
        "ab\x03",
        "\x02"
        "a\x03\x03"},
       {"\x02"
        "a\x03"}},
      {"two frames in one read",
       2,
       3,
       0,
       {"\x02"
        "a\x03\x02"
        "b\x03"},
       {"\x02"
        "a\x03",
        "\x02"
        "b\x03"}},
      {"split across reads, start char appended",
       2,
       3,
       1,
       {"\x02"
        "ab",
        "c\x03", "\x02"},
       {"\x02"
        "abc\x03\x02"}},
      {"own characters", '<', '>', 0, {"a<b>c<d", ">"}, {"<b>", "<d>"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPty pty;
    ASSERT_TRUE(pty.IsOpen());
    TSerialAV link;
    TSuiteEnvironment::SetDevice(link, 1, pty.SlaveName());
    Watch(link);
    std::vector<std::string> messages;
    // Settings are made before SetActive, so the link opens in message mode with this case's
    // characters.
    link.OnMessage = [&](TSerialAV*, const QByteArray& Message) {
      messages.push_back(Message.toStdString());
    };
    link.SetRxEventMode(rxMessage);
    link.SetMessageStartChar(c.Start);
    link.SetMessageEndChar(c.End);
    link.SetMessageAppendCount(c.Append);
    link.SetBaudrate(115200);
    link.SetActive(true);
    ASSERT_TRUE(link.GetActive());
    for (const std::string& chunk : c.Chunks) {
      ASSERT_TRUE(pty.Write(chunk));
      // Waiting until the driver holds the whole chunk, then pumping until the link has read it
      // all, makes each chunk a read of its own.
      ASSERT_TRUE(
          WaitFor([&] { return link.RxWaiting() >= static_cast<int>(chunk.size()); }, 2000));
      ASSERT_TRUE(PumpUntil([&] { return link.RxWaiting() == 0; }, 2000));
    }
    // A further 10 ms of events catches any late message.
    PumpFor(10);
    EXPECT_EQ(messages, c.Messages);
  }
  EXPECT_TRUE(dialogs_.isEmpty());
}

// A pty has no modem lines (nor break or ring), so the line events cannot be
// produced here; what can be shown is that such a device opens and takes
// SetLine without a spurious error.
TEST_F(SerialAVTest, DeviceWithoutModemLines) {
  // neEvent routes any error to OnError, so a spurious one would show in errors_ rather than
  // throw.
  link_.SetNotifyErrors(neEvent);
  Open(115200);
  bool lineEvent = false;
  link_.OnSignalChange = [&](TSerialAV*, eModemInSignal, bool) { lineEvent = true; };
  // Each line is switched off and on; the pty must accept this without error or a signal-change
  // event.
  for (int line : {0, 1, 2}) {
    link_.SetLine(line, false);
    link_.SetLine(line, true);
  }
  PumpFor(50);
  EXPECT_TRUE(link_.GetActive());
  EXPECT_EQ(errors_, 0);
  EXPECT_TRUE(dialogs_.isEmpty());
  EXPECT_FALSE(lineEvent);
}

// Noticed by a failing write while sending, by the hang-up alone when idle.
TEST_F(SerialAVTest, FarEndClosingEndsTheRun) {
  struct TCase {
    eNotifyErr Mode;
    bool Sending;
  };
  // Both notify modes while sending, and neEvent while idle.
  for (const TCase& c : {TCase{neEvent, true}, TCase{neDialog, true}, TCase{neEvent, false}}) {
    const eNotifyErr mode = c.Mode;
    SCOPED_TRACE(std::string(mode == neEvent ? "neEvent" : "neDialog") +
                 (c.Sending ? " sending" : " idle"));
    TPty pty;
    ASSERT_TRUE(pty.IsOpen());
    TSerialAV link;
    TSuiteEnvironment::SetDevice(link, 1, pty.SlaveName());
    Watch(link);
    dialogs_.clear();
    errors_ = 0;
    link.SetNotifyErrors(mode);
    // A 16-byte driver queue at 300 baud keeps sending under way when the far end goes.
    link.SetTxQueueSize(16);
    link.SetBaudrate(300);
    link.SetActive(true);
    ASSERT_TRUE(link.GetActive());
    if (c.Sending) {
      const std::string block(TSerialAV::kBlockSize, 'x');
      for (int i = 0; i < 20; ++i) link.SendBlock(block.data(), TSerialAV::kBlockSize);
      // Eight bytes at the master show that sending has started.
      ASSERT_EQ(pty.Read(8, 2000).size(), 8u);  // under way
    }

    // Closing the master makes the slave fail with EIO, which the link must notice and close on.
    pty.CloseMaster();
    ASSERT_TRUE(PumpUntil([&] { return !link.GetActive(); }, 3000));
    PumpFor(30);
    const QString text = link.GetErrorText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("SERIAL: %1: ").arg(pty.SlaveName().c_str())))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Die Schnittstelle ist nicht mehr da")) << text.toStdString();
    EXPECT_EQ(link.GetErrorCode(), EIO);
    // In neEvent mode OnError fires once; in neDialog mode the same text reaches OnErrorDialog
    // exactly once.
    if (mode == neEvent) {
      EXPECT_EQ(errors_, 1);
      EXPECT_TRUE(dialogs_.isEmpty());
    } else {
      EXPECT_EQ(errors_, 0);
      EXPECT_EQ(dialogs_, QStringList{text});
    }
    // The closed link holds no transmit data, and sending now throws "Port not Active".
    EXPECT_EQ(link.TxWaiting(), 0);
    ExpectSerialError([&] { link.SendString("x"); }, "SERIAL: Port not Active");
  }
}

}  // namespace
}  // namespace kadrin
