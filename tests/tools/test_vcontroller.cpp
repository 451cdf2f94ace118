// The virtual controller driven through its pseudo-terminal, as the program
// (and the playback tests) use it.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "support/vcontroller.h"

namespace {

constexpr double kByteMs9600 = 10.0 * 1000.0 / 9600.0;

// A command line as the program frames it: text, CR, zero bytes up to 50.
QByteArray Line(const QByteArray& text) {
  QByteArray line = text + '\r';
  if (line.size() < 50) line.append(50 - line.size(), '\0');
  return line;
}

// An Intel-HEX record of the memory transfer with its check byte.
QByteArray Record(int address, const QByteArray& data, int type = 0) {
  QByteArray bytes;
  bytes.append(char(data.size()));
  bytes.append(char(address >> 8));
  bytes.append(char(address & 0xFF));
  bytes.append(char(type));
  bytes += data;
  int sum = 0;
  for (char c : bytes) sum += quint8(c);
  bytes.append(char(-sum & 0xFF));
  return ':' + bytes.toHex().toUpper();
}

// The controller process with the program's end of its line opened.
class TVController : public kadrin::test::TVirtualControllerProcess {
 public:
  explicit TVController(const QStringList& args) : TVirtualControllerProcess(args) {
    if (!Path().isEmpty())
      fd_ = open(QFile::encodeName(Path()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }

  ~TVController() override {
    if (fd_ >= 0) close(fd_);
  }

  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  void Control(const QByteArray& lines) {
    Process().write(lines);
    Process().waitForBytesWritten(1000);
  }

  void Write(const QByteArray& bytes) {
    ASSERT_EQ(write(fd_, bytes.constData(), size_t(bytes.size())), bytes.size());
  }

  // Everything the controller sends within ms.
  QByteArray ReadFor(int ms) {
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(ms - timer.elapsed())) <= 0) continue;
      char buffer[1024];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, int(n));
    }
    return got;
  }

  // Reads until the bytes received end with tail (or the time is up).
  QByteArray ReadUntil(const QByteArray& tail, int ms = 3000) {
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (!got.endsWith(tail) && timer.elapsed() < ms) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buffer[1024];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, int(n));
    }
    return got;
  }

  QString Status() {
    Process().readAllStandardOutput();
    Process().write("status\n");
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains("Speicher") && timer.elapsed() < 5000) {
      Process().waitForReadyRead(50);
      out += Process().readAllStandardOutput();
    }
    return QString::fromUtf8(out);
  }

 private:
  int fd_ = -1;
};

// The status row of one projector: position, output level, target level.
struct TRow {
  int Position = -1;
  int Percent = -1;
  int Target = -1;
  QString Rest;
};

TRow ProjectorRow(const QString& status, char projector) {
  const QRegularExpression re(
      QStringLiteral("^ %1 +(\\d+) +(\\d+) % +(\\d+) +(.*)$").arg(projector),
      QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = re.match(status);
  if (!m.hasMatch()) return {};
  return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4)};
}

TEST(VController, AnswersIdentificationAndNamesTheModel) {
  struct Case {
    QStringList args;
    QByteArray reply;
    QString text;
  };
  const Case cases[] = {
      {{}, "G864\r", "SOLANT  Vers.  1.00"},
      {{"--id", "812"}, "G812\r", "SOLANT  Vers.  0.18"},
      {{"--id", "G36E"}, "G36E\r", "VR-SYNC  Vers:  11.0"},
      {{"--id", "7"}, "G7\r", "BRENTOR  Vers. unknown"},
      {{"--id", "76E"}, "G76E\r", "BRENTOR/SOLANT  Vers.  1.10"},
      {{"--id", "4"}, "G4\r", "<Hardware unknown>"},
  };
  for (const Case& c : cases) {
    TVController vc(c.args);
    ASSERT_TRUE(vc.Ok());
    vc.Write(Line("G003"));
    EXPECT_EQ(vc.ReadUntil("\r"), c.reply) << c.args.join(' ').toStdString();
    const QString status = vc.Status();
    EXPECT_TRUE(status.contains(c.text)) << status.toStdString();
    EXPECT_TRUE(status.contains("verbunden")) << status.toStdString();
  }
}

TEST(VController, StampsCommandsWithTheLineClock) {
  TVController vc({});
  ASSERT_TRUE(vc.Ok());
  // One burst: two padded lines, 100 bytes of fill, a third line. On the wire
  // the lines queue back to back, so the times follow from the byte counts.
  vc.Write(Line("G005") + Line("P10C") + QByteArray(100, '\0') + Line("J00021A"));
  const QList<QJsonObject> cmds = vc.WaitForCommands(3);
  ASSERT_EQ(cmds.size(), 3);
  EXPECT_EQ(cmds[0]["cmd"].toString(), "G005");
  EXPECT_EQ(cmds[0]["bytes"].toInt(), 5);
  EXPECT_EQ(cmds[0]["zeros"].toInt(), 0);
  EXPECT_EQ(cmds[1]["zeros"].toInt(), 45);
  EXPECT_EQ(cmds[2]["cmd"].toString(), "J00021A");
  EXPECT_EQ(cmds[2]["bytes"].toInt(), 8);
  EXPECT_EQ(cmds[2]["zeros"].toInt(), 145);
  const double t0 = cmds[0]["t"].toDouble();
  const double t1 = cmds[1]["t"].toDouble();
  const double t2 = cmds[2]["t"].toDouble();
  EXPECT_GT(t0, 0.0);
  EXPECT_NEAR(t1 - t0, 50 * kByteMs9600, 0.01);
  // Without the fill the third CR would follow the padding and its own 8
  // bytes; the fill pushes it by 100 byte times, about 104 ms.
  const double withoutFill = (45 + 8) * kByteMs9600;
  EXPECT_NEAR((t2 - t1) - withoutFill, 100 * kByteMs9600, 0.01);

  // A byte never arrives before it was written: after a pause the clock
  // starts again from the write, not from the previous byte.
  QThread::msleep(300);
  vc.Write(Line("Q"));
  const QList<QJsonObject> later = vc.WaitForCommands(4);
  ASSERT_EQ(later.size(), 4);
  EXPECT_GE(later[3]["t"].toDouble() - t2, 300.0 + 2 * kByteMs9600);
}

TEST(VController, AppliesACommandOnlyWhenItHasArrived) {
  TVController vc({"--baud", "1200"});
  ASSERT_TRUE(vc.Ok());
  // 60 zero bytes and "P10C" CR take 65 byte times of 8.33 ms at 1200 baud.
  QElapsedTimer sent;
  sent.start();
  vc.Write(QByteArray(60, '\0') + "P10C\r");
  QThread::msleep(200);
  EXPECT_TRUE(vc.Commands().isEmpty()) << "applied before it could have arrived";
  const QList<QJsonObject> cmds = vc.WaitForCommands(1);
  ASSERT_EQ(cmds.size(), 1);
  EXPECT_GE(sent.elapsed(), 500);
  EXPECT_EQ(cmds[0]["zeros"].toInt(), 60);
  EXPECT_EQ(ProjectorRow(vc.Status(), 'B').Position, 12);
}

TEST(VController, ReadsTheCommandSet) {
  TVController vc({"--baud", "115200"});
  ASSERT_TRUE(vc.Ok());
  struct Case {
    QByteArray cmd;
    QString key;  // field of the log entry, "error" for a rejected command
    QJsonValue value;
  };
  const Case cases[] = {
      {"G005", "tolerance", 5},
      {"[012", "tolerance", 12},
      {"S0005", "snap", "AC"},
      {"P10C", "position", 12},
      {"P1c0", "error", QJsonValue()},
      {"P151", "error", QJsonValue()},  // beyond position 80
      {"J00021A", "level", 10},
      {"J000210", "error", QJsonValue()},
      {"N08", "index", 8},
      {"H00010", "index", 8},  // speed '0' takes the time set by N
      {"H00013", "index", 4},
      {"N22", "error", QJsonValue()},
      {"H00036", "off", "B"},
      {"R0004", "dark", "AB"},
      {"K00044A", "onMs", 500},
      {"K00044A", "offMs", 50},
      {"K000491", "error", QJsonValue()},
      {"L0004", "projectors", "C"},
      {"M0015", "relays", "ACE"},
      {"M0008", "error", QJsonValue()},
      {"Y3cd07", "cd", "RC5 Titel 07"},
      {"Y2cd0c", "cd", "ESI Play"},
      {"Y3cd0a", "cd", "RC5 Stop"},
      {"Y31405", "cd", "RC5 Direktwahl 5"},
      {"Y3CD07", "error", QJsonValue()},
      {"Z1234", "error", QJsonValue()},
  };
  QByteArray burst;
  for (const Case& c : cases) burst += Line(c.cmd);
  vc.Write(burst);
  const QList<QJsonObject> cmds = vc.WaitForCommands(int(std::size(cases)));
  ASSERT_EQ(cmds.size(), int(std::size(cases)));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(cmds[i]["cmd"].toString(), QString::fromLatin1(c.cmd));
    ASSERT_TRUE(cmds[i].contains(c.key)) << c.cmd.constData();
    if (c.key != "error") {
      EXPECT_FALSE(cmds[i].contains("error")) << c.cmd.constData();
      EXPECT_EQ(cmds[i][c.key], c.value) << c.cmd.constData();
    }
  }

  // Bulk positions: one line, several commands, each with its own time.
  vc.Write(Line("O00A\rO105\rO211"));
  const QList<QJsonObject> bulk = vc.WaitForCommands(int(std::size(cases)) + 3);
  ASSERT_EQ(bulk.size(), int(std::size(cases)) + 3);
  EXPECT_NEAR(bulk.last()["t"].toDouble() - bulk[bulk.size() - 2]["t"].toDouble(),
              5 * 10.0 * 1000.0 / 115200.0, 0.01);
  const QString status = vc.Status();
  EXPECT_EQ(ProjectorRow(status, 'A').Position, 10);
  EXPECT_EQ(ProjectorRow(status, 'B').Position, 5);
  EXPECT_EQ(ProjectorRow(status, 'C').Position, 17);
  // R left only C on, which was dark and so came on at full.
  EXPECT_EQ(ProjectorRow(status, 'A').Target, 0);
  EXPECT_EQ(ProjectorRow(status, 'B').Target, 0);
  EXPECT_EQ(ProjectorRow(status, 'C').Percent, 100);
  EXPECT_TRUE(ProjectorRow(status, 'A').Rest.contains("ja"));                       // snap
  EXPECT_TRUE(status.contains(QRegularExpression("\\n {8}\\* \\. \\* \\* \\. ")));  // relays A C E
}

TEST(VController, DissolvesOverTheTimeOfTheSpeedCharacter) {
  TVController vc({});
  ASSERT_TRUE(vc.Ok());
  // Speed '4' is index 6: three seconds for a full dissolve, so half-way
  // after 1.5 s; J with speed '1' is immediate.
  vc.Write(Line("J00011A") + Line("H00014"));
  vc.WaitForCommands(2);
  QThread::msleep(1000);
  const TRow row = ProjectorRow(vc.Status(), 'A');
  EXPECT_EQ(row.Target, 0);
  EXPECT_GT(row.Percent, 20);
  EXPECT_LT(row.Percent, 80);
  EXPECT_TRUE(row.Rest.contains("ab noch")) << row.Rest.toStdString();
}

TEST(VController, ServesTheMemoryDirectory) {
  struct Case {
    QStringList args;
    QByteArray request;
    int slotCount;
    char end;
  };
  const Case cases[] = {
      {{}, "XFFFC", 4, '\x0C'},
      {{"--id", "36E"}, "XFFFE", 3, '\r'},
      {{"--memory-slots", "3"}, "XFFFC", 3, '\r'},
  };
  for (const Case& c : cases) {
    TVController vc(QStringList{"--baud", "115200"} + c.args);
    ASSERT_TRUE(vc.Ok());
    vc.Write(Line("G000"));
    vc.ReadUntil("\r");
    // The other model's request is not answered.
    vc.Write((c.request == "XFFFC" ? "XFFFE" : "XFFFC") + QByteArray("\r"));
    EXPECT_TRUE(vc.ReadFor(150).isEmpty());
    vc.Write(c.request + '\r');
    const QByteArray dir = vc.ReadUntil(QByteArray(1, c.end));
    ASSERT_EQ(dir.size(), c.slotCount * 62 + 1) << dir.constData();
    for (int s = 0; s < c.slotCount; ++s) {
      const QByteArray entry = dir.mid(s * 62, 62);
      EXPECT_EQ(entry[0], char('1' + s));
      EXPECT_EQ(entry.mid(53, 4), entry.mid(57, 4));  // the address twice
      EXPECT_FALSE(entry.contains(',') || entry.contains('.') || entry.contains('\r'));
    }
    const QList<QJsonObject> cmds = vc.WaitForCommands(3);
    ASSERT_EQ(cmds.size(), 3);
    EXPECT_TRUE(cmds[1].contains("error"));
  }
}

// The header the program writes at the start of a slot: entry count, clock
// flag, tolerance and the directory text from byte 6.
QByteArray Header(int entries, const QByteArray& name) {
  QByteArray h(64, '\0');
  h[0] = char(entries & 0xFF);
  h[1] = char(entries >> 8);
  const QByteArray text = name.leftJustified(10, ' ') +
                          QByteArray::number(entries).rightJustified(4, '0') +
                          " Cues 01-MAR-24  CLK=int  TCT=  5s40004000";
  h.replace(6, text.size(), text);
  return h;
}

TEST(VController, StoresAShowAndAcknowledgesEveryRecord) {
  struct Case {
    QStringList args;
    bool big;  // models 7 and 8: 10-byte records, no mask
  };
  QByteArray mask;
  for (int i = 0; i < 64; ++i) mask.append(char(i * 7 + 3));
  const Case cases[] = {
      {{}, true},
      {{"--id", "36E", "--xor-mask", QString::fromLatin1(mask.toHex())}, false},
  };
  for (const Case& c : cases) {
    TVController vc(QStringList{"--baud", "115200"} + c.args);
    ASSERT_TRUE(vc.Ok());
    // Two events: a tray position of projector B at 20 (1 s), a CD command
    // at 40 with the stop flag; then the zero record.
    QByteArray data;
    if (c.big) {
      data = QByteArray::fromHex(
          "14000000"
          "0200"
          "07"
          "0C"
          "00"
          "00");
      data += QByteArray::fromHex(
          "28000000"
          "0300"
          "0A"
          "CD"
          "07"
          "01");
      data += QByteArray(10, '\0');
    } else {
      data = QByteArray::fromHex(
          "07"
          "1400000C"
          "0200");
      data += QByteArray::fromHex(
          "3A"
          "280020CD"
          "07CD");
      data += QByteArray(7, '\0');
    }
    data = data.leftJustified(64, '\0');
    QByteArray header = Header(2, "TESTSHOW").left(c.big ? 54 : 55);
    if (!c.big) {
      for (int i = 0; i < 64; ++i) data[i] = char(data[i] ^ mask[i]);
      for (int i = 0; i < header.size(); ++i) header[i] = char(header[i] ^ mask[i]);
    }
    QList<QByteArray> records;
    if (c.big) {
      records = {":8U1689N741WQGW12KC452696YJ2443FPEV335423JTYN32RV851832BX671281000C309D",
                 ":2B8363C638BDCF99BD898175DE3415ECBE22D538", Record(0, data),
                 Record(0x7FC0, header)};
    } else {
      records = {":4B9368E592CDB14368FECBD4E984CB", Record(0x2E00, data), Record(0x8A40, header)};
    }
    records.append(":00000001FF");

    vc.Write(Line("G000"));
    vc.ReadUntil("\r");
    vc.Write((c.big ? "X3939" : "X3838") + QByteArray("\r"));
    for (const QByteArray& r : records) {
      vc.Write(r + '\r');
      EXPECT_EQ(vc.ReadUntil("Y", 2000), "Y") << r.constData();
    }
    const QList<QJsonObject> cmds = vc.WaitForCommands(int(records.size()) + 2);
    ASSERT_EQ(cmds.size(), records.size() + 2);
    const QJsonObject end = cmds.last();
    EXPECT_EQ(end["memory"].toString(), "end");
    EXPECT_EQ(end["slot"].toInt(), 2);
    EXPECT_EQ(end["name"].toString(), "TESTSHOW");
    EXPECT_FALSE(end.contains("error")) << end["error"].toString().toStdString();
    const QJsonArray events = end["events"].toArray();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].toArray(), (QJsonArray{20, 7, 2, 12, 0, 0}));
    EXPECT_EQ(events[1].toArray(), (QJsonArray{40, 10, 3, 0xCD, 7, 1}));

    // The directory now lists the show in slot 2.
    vc.Write((c.big ? "XFFFC" : "XFFFE") + QByteArray("\r"));
    const QByteArray dir = vc.ReadUntil(c.big ? "\x0C" : "\r");
    ASSERT_GE(dir.size(), 124);
    EXPECT_EQ(dir.mid(62 + 4, 8), "TESTSHOW");
    EXPECT_EQ(dir.mid(62 + 14, 4), "0002");
    EXPECT_EQ(dir.mid(62 + 39, 4), "int ");
  }
}

TEST(VController, RejectsBadRecordsAndFailsAfterN) {
  TVController vc({"--fail-after", "2", "--baud", "115200"});
  ASSERT_TRUE(vc.Ok());
  vc.Write(Line("G000"));
  vc.ReadUntil("\r");
  // A record before the programming request is refused.
  vc.Write(":2B8363C638BDCF99BD898175DE3415ECBE22D538\r");
  EXPECT_EQ(vc.ReadUntil("?", 1000), "?");
  vc.Write("X3939\r");
  vc.Write(":8U1689N741WQGW12KC452696YJ2443FPEV335423JTYN32RV851832BX671201800C309D\r");
  EXPECT_EQ(vc.ReadUntil("Y", 1000), "Y");
  QByteArray wrong = Record(0, QByteArray(64, '\x11'));
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  vc.Write(wrong + '\r');
  EXPECT_EQ(vc.ReadUntil("?", 1000), "?");
  vc.Write(":2B8363C638BDCF99BD898175DE3415ECBE22D538\r");
  EXPECT_EQ(vc.ReadUntil("Y", 1000), "Y");
  // Two acknowledged: from here on the controller stays silent.
  vc.Write(Record(0, QByteArray(64, '\x11')) + '\r');
  EXPECT_TRUE(vc.ReadFor(200).isEmpty());
  const QList<QJsonObject> cmds = vc.WaitForCommands(7);
  ASSERT_EQ(cmds.size(), 7);
  EXPECT_EQ(cmds[4]["error"].toString(), QString::fromUtf8("Prüfsumme falsch"));
  EXPECT_FALSE(cmds[6]["ack"].toBool(true));
}

TEST(VController, SendsTimecode) {
  TVController vc({"--timecode"});
  ASSERT_TRUE(vc.Ok());
  EXPECT_TRUE(vc.ReadFor(150).isEmpty()) << "timecode before the connection";
  vc.Write(Line("G000"));
  const QByteArray running = vc.ReadFor(450);
  ASSERT_TRUE(running.startsWith("G864\rZ0000\r")) << running.constData();
  const QByteArray ticks = running.mid(11);
  EXPECT_EQ(ticks.count('.'), ticks.size());
  EXPECT_GE(ticks.size(), 5);  // one per 50 ms
  EXPECT_LE(ticks.size(), 9);

  vc.Control("tc stop\ntc seek 100000\n");
  QByteArray stopped = vc.ReadFor(300);
  stopped.remove(0, stopped.indexOf("Z"));
  ASSERT_TRUE(stopped.startsWith("Z0064\r")) << stopped.constData();  // four digits: seconds
  EXPECT_EQ(stopped.mid(6).count(','), stopped.size() - 6);
  EXPECT_GE(stopped.size() - 6, 3);

  vc.Control("tc seek 12300\n");
  EXPECT_TRUE(vc.ReadFor(200).contains("Z0007B\r"));  // tenths need five digits

  vc.Write(Line("Q"));
  vc.ReadFor(100);
  EXPECT_TRUE(vc.ReadFor(250).isEmpty()) << "timecode after the connection ended";
}

TEST(VController, LinksThePortAndLogsWhatIsOnTheLineWhenStopped) {
  QTemporaryDir dir;
  const QString link = dir.filePath("ttyKadrin");
  TVController vc({"--link", link});
  ASSERT_TRUE(vc.Ok());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), vc.Path());

  // The other side's port rate shows up in the log when it differs.
  termios tio{};
  ASSERT_EQ(tcgetattr(vc.Fd(), &tio), 0);
  cfsetspeed(&tio, B4800);
  ASSERT_EQ(tcsetattr(vc.Fd(), TCSANOW, &tio), 0);

  // Half a second of fill and a command, then a stop before it has arrived.
  vc.Write(QByteArray(480, '\0') + "P10C\r");
  QThread::msleep(50);
  vc.Process().terminate();
  ASSERT_TRUE(vc.Process().waitForFinished(5000));
  EXPECT_EQ(vc.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(vc.Process().exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());

  const QList<QJsonObject> log = vc.Log();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0]["event"].toString(), "port");
  EXPECT_EQ(log[0]["baud"].toInt(), 4800);
  EXPECT_TRUE(log[0].contains("warning"));
  EXPECT_EQ(log[1]["cmd"].toString(), "P10C");
  EXPECT_GE(log[1]["t"].toDouble() - log[0]["t"].toDouble(), 480 * kByteMs9600);
}

}  // namespace
