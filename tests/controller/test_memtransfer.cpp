// The controller memory transfer: the directory of stored shows, the records
// of both model families, the acknowledgement protocol on a scripted port,
// and whole transfers into the virtual controller over a pseudo-terminal.

#include "controller/hardwarememoryport.h"
#include "controller/memtransfer.h"
#include "support/test_environment.h"
#include "support/vcontroller.h"

#include <QJsonArray>
#include <QJsonObject>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controller/hardware.h"
#include "controller/kdx3list.h"
#include "show/show.h"
#include "strings/gettext.h"

namespace kadrin {
namespace {

// Both row bodies are 48 bytes: name, four-digit cue count, date, clock and TCT columns. The
// columns of kUsedBody reappear split and trimmed in the Cells() expectations below.
const QByteArray kEmptyBody = "(LEER)    0000 Cues ---------  CLK=---  TCT=----";
const QByteArray kUsedBody = "VORSHOW   0042 Cues 24-DEC-98  CLK=ext  TCT=0R3s";

// Uppercase hex padded with zeros to four digits, e.g. 0x100 gives "0100". rightJustified does not
// cut, so a value above 0xFFFF would lengthen the row and trip the size check in Row.
QByteArray Hex4(int V) {
  return QByteArray::number(V, 16).toUpper().rightJustified(4, '0');
}

// A directory row as the controller sends it.
QByteArray Row(int Nr, int Address, int Address2 = -1, const QByteArray& Body = kEmptyBody) {
  // Number, three spaces, the 48-byte body, a space, both addresses and an X: for Nr 1 that is 1 +
  // 3 + 48 + 1 + 4 + 4 + 1 = 62 bytes. A two-digit Nr would give 63 and fail the check. A negative
  // Address2 repeats Address, so by default both addresses agree.
  const QByteArray row = QByteArray::number(Nr) + "   " + Body + " " + Hex4(Address) +
                         Hex4(Address2 < 0 ? Address : Address2) + "X";
  EXPECT_EQ(row.size(), 62);
  return row;
}

// Rows are numbered from 1 in the order of Addresses. The terminator is appended as given, and it
// may be empty.
QByteArray Directory(const std::vector<int>& Addresses, const QByteArray& Terminator) {
  QByteArray d;
  for (size_t i = 0; i < Addresses.size(); ++i) d += Row(int(i) + 1, Addresses[i]);
  return d + Terminator;
}

// Only the capacities are compared, in slot order, so a case can state them as a plain list.
std::vector<int> Capacities(const TMemoryDirectory& D) {
  std::vector<int> c;
  for (const TMemorySlotRow& r : D.Slots) c.push_back(r.Capacity);
  return c;
}

// Bytes of a hex record after the colon; empty when it is not one or its
// check byte does not bring the sum to zero.
QByteArray RecordBytes(const QByteArray& Record) {
  // Anything not starting with a colon is rejected at once.
  if (!Record.startsWith(':')) return {};
  const QByteArray b = QByteArray::fromHex(Record.mid(1));
  // The first byte counts the data bytes, and the length byte, two address bytes, type and check
  // byte add five more. Re-encoding and comparing rejects odd lengths, lowercase and non-hex
  // characters, which fromHex would otherwise skip.
  if (b.size() < 5 || b.size() != quint8(b[0]) + 5 || Record.mid(1) != b.toHex().toUpper())
    return {};
  int sum = 0;
  for (char c : b) sum += quint8(c);
  // The check byte brings the sum of all bytes to a multiple of 256, e.g. 0x40 + 0x12 + 0x34 +
  // 0x7A = 0x100.
  return sum % 256 == 0 ? b : QByteArray();
}

// Stop defaults to false, so most cases can leave it out.
TKdx3Entry Entry(int32_t Time, uint8_t Type, uint16_t Mask, uint16_t Value, uint8_t Param,
                 bool Stop = false) {
  TKdx3Entry e;
  e.Time = Time;
  e.Type = Type;
  e.Mask = Mask;
  e.Value = Value;
  e.Param = Param;
  e.Stop = Stop;
  return e;
}

// A compiled list of Relays relay toggles, a CD-player marker and a slide
// event on projector B that moves the tray, waits at its start (stop flag)
// and dims to half: every kind of field a record carries.
TKdx3List MakeList(int Relays) {
  TShow show;
  // Tray 1, position 5: the slide that the cue below refers to.
  show.Dias().SetDia(1, 5, new TDia(1));
  TCue c;
  c.Start = 20000;
  c.FadeInEnd = 21400;
  c.FadeOutStart = 30000;
  c.FadeOutEnd = 32000;
  c.Level = 500;
  c.WaitIn = true;
  c.Dia = show.Dias().GetDia(1, 5);
  EXPECT_GE(show.DiaTrack(0).InsertCopy(c), 0);
  // Relay cues come every 500 ms from 1000 ms, switching on and off in turn, with masks cycling
  // through 1, 2 and 4. For example, k = 3 gives time 2500, command 0 and mask 1.
  for (int k = 0; k < Relays; ++k) {
    TAuxCue a;
    a.SetTime(1000 + 500 * k);
    a.Command = k % 2 == 0 ? 1 : 0;
    a.RelayMask = 1 << (k % 3);
    show.AuxTrack(0).Add(a);
  }
  TMarker m;
  m.Time = 500;
  m.Flags = 16;
  // The high byte is 0, the next byte 4 and the low word 7, packed as 0x040007.
  m.CDControl = (0 << 24) + (4 << 16) + 7;
  show.Markers().Add(m);
  // Both lists are rebuilt after every insert and before TKdx3List reads the show.
  show.BuildAllCueLists();
  show.BuildAuxList();
  return TKdx3List(show);
}

// The entries as the controller decodes its records: time, type, mask,
// value (one byte), param, stop.
QJsonArray Decoded(const TKdx3List& List) {
  QJsonArray a;
  // Value is cut to its low byte because a record carries only one value byte; the record tests
  // show 0x0708 stored as 08.
  for (const TKdx3Entry& e : List.Entries())
    a.append(QJsonArray{e.Time, e.Type, e.Mask, e.Value & 0xFF, e.Param, e.Stop ? 1 : 0});
  return a;
}

// ---------------------------------------------------------------------------
// Directory

TEST(MemoryDirectory, SlotCountValidityAndCapacity) {
  // Capacities: up to the next slot's address (the last slot up to 0xFFFF),
  // in records of 1 (models 7, 8) or 7 bytes, less two, at least 0, and never
  // more than the staging buffer holds: 33000 bytes of 7-byte records, or
  // 0x7FC0 bytes of 10-byte records below the show header.
  struct TCase {
    // Received is the raw directory text and Model selects the record size. SlotCount is expected
    // even when the directory is invalid.
    const char* Name;
    QByteArray Received;
    int Model;
    bool Valid;
    int SlotCount;
    std::vector<int> Capacity;
  };
  // Traces: 0x2E00 bytes / 7 = 1682, less two, is 1680. 0x100 bytes in model 8 give 256 - 2 = 254.
  // The last slots hit the buffer cap of 4713 or 3269. A slot behind the previous address gets 0,
  // and the slot at 0xFFF0 holds 2 records, less two, which is 0.
  const std::vector<TCase> cases = {
      {"three slots end in CR",
       Directory({0x0000, 0x2E00, 0x5C00}, "\r"),
       3,
       true,
       3,
       {1680, 1680, 4713}},
      {"four slots end in FF",
       Directory({0x0000, 0x0100, 0x0180, 0x0200}, "\x0C"),
       8,
       true,
       4,
       {254, 126, 126, 3269}},
      {"no terminator means four",
       Directory({0x0000, 0x0700, 0x0E00, 0x1500}, ""),
       3,
       true,
       4,
       {254, 254, 254, 4713}},
      {"address behind the previous one",
       Directory({0x1000, 0x0800, 0xFFF0}, "\r"),
       5,
       true,
       3,
       {0, 4713, 0}},
      {"three rows but FF", Directory({0x0000, 0x2E00, 0x5C00}, "\x0C"), 3, false, 4, {}},
      {"four rows but CR", Directory({0, 0x4000, 0x8000, 0xC000}, "\r"), 8, false, 3, {}},
      {"a byte short", Directory({0x0000, 0x2E00, 0x5C00}, "\r").remove(70, 1), 3, false, 3, {}},
      {"nothing", "", 0, false, 4, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A terminator that does not match the row count, a short row or no data makes the directory
    // invalid. SlotCount then follows the terminator, and no terminator counts as four.
    const TMemoryDirectory d = TMemoryDirectory::Parse(c.Received, c.Model);
    EXPECT_EQ(d.Valid, c.Valid);
    EXPECT_EQ(d.SlotCount, c.SlotCount);
    EXPECT_EQ(Capacities(d), c.Capacity);
    // Every invalid directory carries the same message, text 355, and a valid one carries none.
    EXPECT_EQ(d.Error, c.Valid ? QString() : GetText(355));
  }
}

TEST(MemoryDirectory, TicksAreDroppedAndOnlyTheFirstBytesCount) {
  // Timecode ticks between the characters do not count; beyond 299 bytes
  // nothing is read, so a CR there would not make three slots.
  QByteArray ticked = Directory({0x0000, 0x2E00, 0x5C00}, "\r");
  // Walking backwards from the end keeps the earlier insert positions in place. A tick goes in
  // every seventh byte, ',' or '.' by parity, and never before the first byte.
  for (int i = ticked.size() - 1; i > 0; i -= 7) ticked.insert(i, i % 2 ? "," : ".");
  const TMemoryDirectory d = TMemoryDirectory::Parse(ticked, 3);
  EXPECT_TRUE(d.Valid);
  // Collected keeps the rows without the ticks and without the CR terminator.
  EXPECT_EQ(d.Collected, Directory({0x0000, 0x2E00, 0x5C00}, ""));

  // Four rows are 248 bytes. With 51 commas the CR sits at index 299, the 300th byte, which is not
  // read, so the result is four slots and valid; 52 commas push it further out with the same
  // result. With 50 commas it sits at index 298, where it is read as a three-slot terminator
  // against four rows, so the directory is invalid.
  const QByteArray four = Directory({0x0000, 0x2000, 0x4000, 0x6000}, "");
  EXPECT_TRUE(TMemoryDirectory::Parse(four + QByteArray(299 - 248, ',') + "\r", 3).Valid);
  EXPECT_TRUE(TMemoryDirectory::Parse(four + QByteArray(300 - 248, ',') + "\r", 3).Valid);
  EXPECT_FALSE(TMemoryDirectory::Parse(four + QByteArray(298 - 248, ',') + "\r", 3).Valid);
}

TEST(MemoryDirectory, RowsShowTheColumns) {
  // Row 2 has differing start addresses, 0x2E00 and 0x2E01.
  const QByteArray received =
      Row(1, 0x0000, 0x0000, kUsedBody) + Row(2, 0x2E00, 0x2E01) + Row(3, 0x5C00) + "\r";
  const TMemoryDirectory d = TMemoryDirectory::Parse(received, 3);
  // In slot 1's cells the name is cut to eight characters, the clock keeps a trailing blank, the R
  // of 0R3s shows as a point, and the capacity comes last.
  ASSERT_TRUE(d.Valid);
  // Two different start addresses: unknown, so the slot holds nothing and the
  // one before it reaches up to 0xFFFF (as far as the staging buffer allows).
  EXPECT_EQ(d.Slots[0].Cells(),
            (QStringList{"1", "VORSHOW ", "0042", "24-DEC-98", "ext ", "0.3s", "4713"}));
  // The unknown slot gets address 0xFFFF, which also becomes the end of slot 1.
  EXPECT_EQ(d.Slots[1].Address, 0xFFFF);
  EXPECT_EQ(d.Slots[1].Cells(),
            (QStringList{"2", "(LEER)  ", "0000", "---------", "--- ", "----", "0"}));
  // The titles mix fixed column names with the translated texts 356 and 357.
  EXPECT_EQ(TMemoryDirectory::ColumnTitles(),
            (QStringList{"Nr", GetText(356), "Cues", GetText(357), "Clk", "TCT", "Max."}));
}

// ---------------------------------------------------------------------------
// Records

TEST(MemoryRecords, EventRecordsOfBothFamilies) {
  // Big selects the 10-byte record of models 7 and 8; otherwise the 7-byte record is used.
  struct TCase {
    const char* Name;
    TKdx3Entry Entry;
    bool Big;
    QByteArray Hex;
  };
  // Big level: time 0x01020304 gives 04030201 and mask 0x0506 gives 0605, then type 03, value 08,
  // param 09 and stop 01. Small level: the first byte is 0x53 = 5 x 16 + 3, then 0x1234 + 8 x 2^24
  // + 2^21 = 0x08201234, stored as 34122008, then mask 0300.
  const std::vector<TCase> cases = {
      // time LE32, mask LE16, type, value (low byte), param, stop
      {"big level", Entry(0x01020304, kKdxLevel, 0x0506, 0x0708, 9, true), true,
       "04030201060503080901"},
      {"big CD", Entry(100, kKdxCD, 2, 0xCD, 0x12), true, "6400000002000ACD1200"},
      // type + 16 x param; time + value x 2^24 (+ 2^21 stopping); mask
      {"small level", Entry(0x1234, kKdxLevel, 0x0003, 8, 5, true), false,
       "5334122008"
       "0300"},
      {"small relay", Entry(0x1FFFFF, kKdxRelay, 0x0111, 0, 0), false,
       "08FFFF1F00"
       "1101"},
      {"small pulse", Entry(40, kKdxPulseStart, 0x8000, 10, 2), false,
       "242800000A"
       "0080"},
      // a CD command: the protocol is the nibble, device code and command the mask
      {"small CD", Entry(100, kKdxCD, 2, 0xCD, 0x12), false,
       "2A640000CD"
       "12CD"},
      {"small CD ESI", Entry(100, kKdxCD, 3, 0x14, 0x07), false,
       "3A64000014"
       "0714"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Small relay uses time 0x1FFFFF, the largest time below the 2^21 stop bit. Small CD puts mask
    // 2 in the high nibble (0x2A) and sends param 0x12 and value 0xCD where the mask would go.
    EXPECT_EQ(memory::EventRecord(c.Entry, c.Big).toHex().toUpper(), c.Hex);
  }
}

TEST(MemoryRecords, EventDataEndsInAZeroRecordAndFillsWholeBlocks) {
  // Entries is the number of records, and Bytes is the expected total length.
  struct TCase {
    int Entries;
    bool Big;
    int Bytes;
  };
  // 100 x 7 + 7 = 707 -> 768 bytes: 12 data records; 100 x 10 + 10 -> 1024.
  for (const TCase& c : std::vector<TCase>{
           {100, false, 768}, {100, true, 1024}, {0, false, 64}, {8, false, 64}, {9, false, 128}}) {
    // Lengths round up to 64: 0 entries plus the zero record make 7, giving 64; 8 entries make 63,
    // giving 64; 9 entries make 70, giving 128.
    SCOPED_TRACE(testing::Message() << c.Entries << (c.Big ? " big" : " small"));
    std::vector<TKdx3Entry> entries;
    for (int i = 0; i < c.Entries; ++i) entries.push_back(Entry(i + 1, kKdxLamp, 1, 2, 0));
    const QByteArray data = memory::EventData(entries, c.Big);
    ASSERT_EQ(data.size(), c.Bytes);
    const int size = memory::EventRecordSize(c.Big);
    for (int i = 0; i < c.Entries; ++i)
      ASSERT_EQ(data.mid(i * size, size), memory::EventRecord(entries[size_t(i)], c.Big)) << i;
    // Everything after the entries, both the closing zero record and the fill, must be zero bytes.
    EXPECT_EQ(data.mid(c.Entries * size), QByteArray(c.Bytes - c.Entries * size, '\0'));
  }
}

TEST(MemoryRecords, HexRecordsAndCheckBytes) {
  // 0x1234 with 64 zero bytes, no mask: check byte -(0x40 + 0x12 + 0x34).
  const QByteArray zeros(64, '\0');
  // Intel HEX layout: length 0x40, address 1234, type 00, 128 zero digits and check byte 0x100 -
  // 0x86 = 0x7A.
  EXPECT_EQ(memory::DataRecord(0x1234, zeros, true),
            ":40123400" + QByteArray(128, '0') +
                QByteArray::number((0x100 - 0x86) & 0xFF, 16).toUpper().rightJustified(2, '0'));
  EXPECT_EQ(memory::EndRecord(), ":00000001FF");

  // The other models send every data byte combined with the mask.
  QByteArray block(64, '\0');
  for (int i = 0; i < 64; ++i) block[i] = char(i * 37);
  // The block bytes are i x 37 cut to a byte. Length, address and type stay plain; only the 64
  // data bytes are XORed with kMask, and the check byte still zeroes the sum of what is sent.
  const QByteArray small = RecordBytes(memory::DataRecord(0x2E40, block, false));
  ASSERT_EQ(small.size(), 69);
  EXPECT_EQ(small.left(4), QByteArray::fromHex("402E4000"));
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(quint8(small[4 + i]) ^ memory::kMask[size_t(i)], quint8(block[i])) << i;
  EXPECT_EQ(memory::kMask[0], 0x48);
  EXPECT_EQ(memory::kMask[63], 0x0B);

  QByteArray header(64, '\0');
  for (int i = 0; i < 64; ++i) header[i] = char(200 - i);
  // Big models take the first 54 header bytes (0x36) at 0x7FC0, whatever the slot. The others take
  // 55 bytes (0x37), masked, at 0x8A00 + 64 x slot, e.g. 0x8AC0 for slot 3.
  const QByteArray bigHeader = memory::HeaderRecord(header, 2, true);
  EXPECT_TRUE(bigHeader.startsWith(":367FC000"));
  EXPECT_EQ(RecordBytes(bigHeader).mid(4, 54), header.left(54));
  for (int slot : {0, 1, 3}) {
    const QByteArray r = memory::HeaderRecord(header, slot, false);
    EXPECT_TRUE(r.startsWith(
        ":378A" + QByteArray::number(slot * 64, 16).toUpper().rightJustified(2, '0') + "00"))
        << r.constData();
    EXPECT_EQ(RecordBytes(r).mid(4, 55), memory::Masked(header.left(55)));
  }

  const QByteArray erase = ":8U1689N741WQGW12KC452696YJ2443FPEV335423JTYN32RV851832BX671";
  // Erase and programming records are compared as fixed text; only the tail of the erase record
  // changes with the slot.
  EXPECT_EQ(memory::EraseRecord(0), erase + "201800C309D");
  EXPECT_EQ(memory::EraseRecord(1), erase + "281000C309D");
  EXPECT_EQ(memory::EraseRecord(2), erase + "300800C309D");
  EXPECT_EQ(memory::EraseRecord(3), erase + "380000C309D");
  EXPECT_EQ(memory::ProgramRecord(true), ":2B8363C638BDCF99BD898175DE3415ECBE22D538");
  EXPECT_EQ(memory::ProgramRecord(false), ":4B9368E592CDB14368FECBD4E984CB");
}

TEST(MemoryRecords, ShowHeader) {
  TMemoryShowInfo info;
  info.ProjectFile = "/home/anna/Shows/Sommerfest 2024.kd5";
  info.IntClock = true;
  info.Tolerance = 5;
  info.Date = QDate(2024, 3, 7);
  // 300 = 0x012C, stored low byte first, then 1 for the internal clock, tolerance 5 and two zero
  // bytes.
  QByteArray h = MemoryShowHeader(info, 300, 0x2E00);
  ASSERT_EQ(h.size(), 64);
  EXPECT_EQ(h.left(6), QByteArray::fromHex("2C0101050000"));
  // The text follows a directory row body: the project file's base name in capitals, cut to eight
  // characters and padded to ten, then the count in four decimal digits, the date, clock and
  // tolerance, and the slot address twice in hex.
  EXPECT_EQ(h.mid(6, 56), "SOMMERFE  0300 Cues 07-MAR-24  CLK=int  TCT=  5s2E002E00");
  // A zero byte and an X fill the header to 64 bytes.
  EXPECT_EQ(h.mid(62), QByteArray("\0X", 2));

  info.ProjectFile = "C:\\KADRIN\\hochzeit.alt.kd5";
  info.IntClock = false;
  info.Tolerance = 0;
  info.Date = QDate(1999, 12, 24);
  h = MemoryShowHeader(info, 7, 0xFFFF);
  EXPECT_EQ(h.left(6), QByteArray::fromHex("070000000000"));
  // A tolerance of 0 is written as 0R3s, and the external clock as ext.
  EXPECT_EQ(h.mid(6, 56), "HOCHZEIT  0007 Cues 24-DEC-99  CLK=ext  TCT=0R3sFFFFFFFF");

  // Without a project name and a date: blanks and today.
  info.ProjectFile.clear();
  info.Date = {};
  // The date is read both before and after the call, so the test also passes across midnight.
  const QDate before = QDate::currentDate();
  h = MemoryShowHeader(info, 0, 0);
  const QDate after = QDate::currentDate();
  EXPECT_EQ(h.mid(6, 10), QByteArray(10, ' '));
  // The day starts at offset 6 binary bytes + 10 name bytes + 10 for "0300 Cues " = 26.
  const QByteArray day = h.mid(26, 2);
  EXPECT_TRUE(day == before.toString("dd").toLatin1() || day == after.toString("dd").toLatin1());
}

// ---------------------------------------------------------------------------
// The protocol on a scripted port

// A controller on a scripted line. The answer to a record becomes readable
// only once the record has left the transmit queue, as on a real line.
class TScriptedPort : public TMemoryPort {
 public:
  // Connect succeeds only when opens is set, and Model can be read either way.
  bool Connect() override {
    connected = opens;
    return opens;
  }
  void Disconnect() override {
    connected = false;
    ++disconnects;
  }
  int Model() const override { return model; }
  void PauseReplies(bool Pause) override { paused = Pause; }
  void ClearTx() override { txWaiting = 0; }
  void ClearRx() override { rx.clear(); }
  // Lines without a colon are commands. The directory request gets the directory, and the
  // programming command gets stray bytes that would be taken for answers if left in rx.
  void SendLine(const QByteArray& Text) override {
    sent.push_back(Text);
    if (!Text.startsWith(':')) {
      if (Text.startsWith("XFFF")) rx += directory;
      if (Text.startsWith("X3")) rx += "Y?";  // stray bytes to be discarded
      return;
    }
    // Records are counted from 1, matching the keys of answers. The answer waits in onWire until
    // the text plus one byte has drained.
    ++records;
    txWaiting = int(Text.size()) + 1;
    const auto a = answers.find(records);
    onWire = a == answers.end() ? QByteArray("Y") : a->second;
  }
  int TxWaiting() override {
    // Each poll drains 50 bytes, so a 149-character record (150 bytes waiting) needs three polls.
    // The answer moves to rx only once the queue is empty.
    txWaiting = std::max(0, txWaiting - 50);
    if (txWaiting == 0) {
      rx += onWire;
      onWire.clear();
    }
    return txWaiting;
  }
  int ReadByte(int) override {
    // Reads made while replies are not paused are counted, and the transfer tests expect none.
    if (!paused) ++unpausedReads;
    if (rx.isEmpty()) return -1;
    const int c = quint8(rx[0]);
    rx.remove(0, 1);
    return c;
  }
  // Wait does nothing, so timeouts cost no real time here.
  void Wait(int) override {}

  // Lines sent since Open.
  std::vector<QByteArray> Records() const {
    std::vector<QByteArray> r;
    for (const QByteArray& s : sent)
      if (s.startsWith(':')) r.push_back(s);
    return r;
  }

  // The fields are public so that tests can script the controller and inspect the traffic
  // directly.
  bool opens = true;
  int model = 8;
  QByteArray directory;
  std::map<int, QByteArray> answers;  // record number -> answer (default "Y")
  bool connected = false;
  bool paused = false;
  int disconnects = 0;
  int records = 0;
  int unpausedReads = 0;
  int txWaiting = 0;
  QByteArray rx;
  QByteArray onWire;
  std::vector<QByteArray> sent;
};

class MemoryTransferTest : public ::testing::Test {
 protected:
  // Sets the model and the directory text the port answers with; call it before Open.
  void Use(int Model, const QByteArray& Directory) {
    port.model = Model;
    port.directory = Directory;
  }

  TScriptedPort port;
  TMemoryTransfer transfer{port};
  TMemoryShowInfo info{"/shows/Test.kd5", false, 5, QDate(2024, 1, 2)};
  std::vector<std::pair<int, int>> progress;
};

TEST_F(MemoryTransferTest, WritesBothFamiliesRecordByRecord) {
  const TKdx3List list = MakeList(20);
  ASSERT_GE(list.Count(), 20);
  struct TCase {
    int Model;
    QByteArray Directory;
    int Slot;
    QByteArray DirectoryRequest;
    QByteArray Programming;
    int SlotAddress;
  };
  // Models 7 and 8 read a four-slot directory ending in FF and are sent XFFFC and X3939. Models 3
  // and 0 read three slots ending in CR and are sent XFFFE and X3838.
  const std::vector<TCase> cases = {
      {8, Directory({0x0000, 0x4000, 0x8000, 0xC000}, "\x0C"), 3, "XFFFC", "X3939", 0xC000},
      {7, Directory({0x0000, 0x4000, 0x8000, 0xC000}, "\x0C"), 1, "XFFFC", "X3939", 0x4000},
      {3, Directory({0x0000, 0x2E00, 0x5C00}, "\r"), 1, "XFFFE", "X3838", 0x2E00},
      {0, Directory({0x0000, 0x2E00, 0x5C00}, "\r"), 2, "XFFFE", "X3838", 0x5C00},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.Model);
    // Assigning a fresh port in place keeps the same object that transfer was built with.
    port = TScriptedPort();
    progress.clear();
    Use(c.Model, c.Directory);
    transfer.OnProgress = [this](int Done, int Total) { progress.push_back({Done, Total}); };
    ASSERT_TRUE(transfer.Open().Valid);
    EXPECT_FALSE(port.paused);
    const TMemoryWriteResult r = transfer.Write(c.Slot, list, info);
    transfer.Close();

    const bool big = memory::IsBigModel(c.Model);
    const QByteArray data = memory::EventData(list.Entries(), big);
    // Big models take the data at address 0 and reach the slot only through the erase and header
    // records. The others write straight to the slot's address.
    const int firstAddress = big ? 0 : c.SlotAddress;
    const int blocks = int(data.size()) / 64;
    const std::vector<QByteArray> records = port.Records();
    const int head = big ? 2 : 1;  // erase (models 7, 8) and programming record
    EXPECT_EQ(r.Status, TMemoryWriteResult::kWritten);
    EXPECT_EQ(r.DataRecords, blocks);
    // Every record is acknowledged: the head records, the data blocks, the header and the end
    // record.
    EXPECT_EQ(r.Acknowledged, head + blocks + 2);
    ASSERT_EQ(int(records.size()), head + blocks + 2);
    EXPECT_EQ(port.sent[0], c.DirectoryRequest);
    EXPECT_EQ(port.sent[1], c.Programming);
    if (big) {
      EXPECT_EQ(records[0], memory::EraseRecord(c.Slot));
    }
    EXPECT_EQ(records[size_t(head - 1)], memory::ProgramRecord(big));
    for (int k = 0; k < blocks; ++k) {
      const QByteArray b = RecordBytes(records[size_t(head + k)]);
      ASSERT_EQ(b.size(), 69) << k;
      // Bytes 1 and 2 hold the record address, high byte first, stepping by 64.
      EXPECT_EQ((quint8(b[1]) << 8) | quint8(b[2]), firstAddress + 64 * k);
      const QByteArray block = data.mid(k * 64, 64);
      EXPECT_EQ(b.mid(4, 64), big ? block : memory::Masked(block)) << k;
    }
    const QByteArray header = MemoryShowHeader(info, list.Count(), c.SlotAddress);
    EXPECT_EQ(records[size_t(head + blocks)], memory::HeaderRecord(header, c.Slot, big));
    EXPECT_EQ(records.back(), memory::EndRecord());
    std::vector<std::pair<int, int>> expected;
    for (int k = 1; k <= blocks; ++k) expected.push_back({k, blocks});
    // Progress runs from 1 to blocks with a fixed total, and nothing is reported for the other
    // records.
    EXPECT_EQ(progress, expected);
    // All reads happen with replies paused. Close leaves replies unpaused and disconnects exactly
    // once.
    EXPECT_EQ(port.unpausedReads, 0);
    EXPECT_FALSE(port.paused);
    EXPECT_EQ(port.disconnects, 1);
  }
}

TEST_F(MemoryTransferTest, StopsAtTheFirstMissingOrWrongAnswer) {
  const TKdx3List list = MakeList(40);
  struct TCase {
    int Model;
    int Record;
    QByteArray Answer;
  };
  // Records: [erase,] programming, data..., header, end; model 8 has 7 data
  // records here, model 3 has 5.
  const std::vector<TCase> cases = {
      {8, 1, ""},  {8, 2, "N"}, {8, 4, "?"}, {8, 9, ""},  {8, 10, ""}, {8, 11, "?"},
      {3, 1, "y"}, {3, 3, ""},  {3, 6, ","}, {3, 7, "?"}, {3, 8, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.Model << ", record " << c.Record);
    port = TScriptedPort();
    Use(c.Model, c.Model == 8 ? Directory({0, 0x4000, 0x8000, 0xC000}, "\x0C")
                              : Directory({0, 0x2E00, 0x5C00}, "\r"));
    // Model 8 records: 1 erase, 2 programming, 3 to 9 data, 10 header, 11 end. Model 3 records: 1
    // programming, 2 to 6 data, 7 header, 8 end. Silence, N, ?, a lowercase y and a lone comma all
    // count as failure.
    port.answers[c.Record] = c.Answer;
    ASSERT_TRUE(transfer.Open().Valid);
    const TMemoryWriteResult r = transfer.Write(0, list, info);
    ASSERT_EQ(r.DataRecords, c.Model == 8 ? 7 : 5);
    EXPECT_EQ(r.Status, TMemoryWriteResult::kAborted);
    EXPECT_EQ(r.FailedRecord, c.Record);
    // The failing record is the last one sent, since nothing follows it. The error text stays
    // empty, and the status alone reports the abort.
    EXPECT_EQ(r.Acknowledged, c.Record - 1);
    EXPECT_EQ(port.records, c.Record);
    EXPECT_TRUE(r.Error.isEmpty());
    EXPECT_FALSE(port.paused);
  }
}

TEST_F(MemoryTransferTest, RefusesWhatCannotBeWritten) {
  // Models 7 and 8 count a slot in bytes: 0x120 - 0x100 - 2 = 30 entries.
  Use(8, Directory({0x0000, 0x0100, 0x0120, 0x0200}, "\x0C"));
  ASSERT_TRUE(transfer.Open().Valid);
  ASSERT_EQ(transfer.Directory().Slots[1].Capacity, 30);
  // Refused writes must send nothing, which the count taken here checks.
  const size_t sentAfterOpen = port.sent.size();

  TMemoryWriteResult r = transfer.Write(1, MakeList(40), info);
  EXPECT_EQ(r.Status, TMemoryWriteResult::kTooSmall);
  EXPECT_EQ(r.Error, GetText(353));
  EXPECT_FALSE(r.Error.isEmpty());
  // The slots are numbered 0 to 3, so -1 and 4 match no slot.
  for (int slot : {-1, 4}) {
    r = transfer.Write(slot, MakeList(1), info);
    EXPECT_EQ(r.Status, TMemoryWriteResult::kNoSlot);
  }
  EXPECT_EQ(port.sent.size(), sentAfterOpen);
  const TKdx3List fits = MakeList(20);
  ASSERT_LE(fits.Count(), 30);
  // The same slot accepts a list that fits, so the refusals left the transfer usable.
  EXPECT_EQ(transfer.Write(1, fits, info).Status, TMemoryWriteResult::kWritten);
}

TEST_F(MemoryTransferTest, WrongDirectoryDisconnects) {
  // Three rows with FF, the four-slot terminator, are invalid for model 3.
  Use(3, Directory({0x0000, 0x2E00, 0x5C00}, "\x0C"));
  const TMemoryDirectory& d = transfer.Open();
  EXPECT_FALSE(d.Valid);
  EXPECT_EQ(d.Error, GetText(355));
  EXPECT_FALSE(port.connected);
  EXPECT_EQ(port.disconnects, 1);
  // After a failed Open every write is refused as having no slot, and the directory request is the
  // only line ever sent.
  EXPECT_EQ(transfer.Write(0, MakeList(1), info).Status, TMemoryWriteResult::kNoSlot);
  EXPECT_EQ(port.sent, std::vector<QByteArray>{"XFFFE"});

  // A port that does not open gives the same message without asking.
  port = TScriptedPort();
  port.opens = false;
  EXPECT_EQ(transfer.Open().Error, GetText(355));
  EXPECT_TRUE(port.sent.empty());
}

// ---------------------------------------------------------------------------
// Against the virtual controller

class MemoryTransferLineTest : public ::testing::Test {
 protected:
  // The shared test environment is set up once for the whole suite.
  static void SetUpTestSuite() { test::TSuiteEnvironment::SetUp(); }
  static void TearDownTestSuite() { test::TSuiteEnvironment::TearDown(); }

  // Launches the virtual controller with Args, points device 1 at its pseudo-terminal, then wires
  // up hardware, memory port and transfer in that order.
  void Start(const QStringList& Args) {
    controller_ = std::make_unique<test::TVirtualControllerProcess>(Args);
    ASSERT_FALSE(controller_->Path().isEmpty()) << "kadrin-vcontroller did not start";
    hardware_ = std::make_unique<THardware>();
    test::TSuiteEnvironment::SetDevice(*hardware_, 1, controller_->Path().toStdString());
    hardware_->SetTimecodeTolerance(5);
    port_ = std::make_unique<THardwareMemoryPort>(*hardware_);
    transfer_ = std::make_unique<TMemoryTransfer>(*port_);
    transfer_->OnProgress = [this](int Done, int Total) {
      lastProgress_ = Done;
      progressTotal_ = Total;
    };
  }

  void TearDown() override {
    // Released in reverse order: the transfer was built on the port and the port on the hardware,
    // and the controller process goes last.
    transfer_.reset();
    port_.reset();
    hardware_.reset();
    controller_.reset();
  }

  std::unique_ptr<test::TVirtualControllerProcess> controller_;
  std::unique_ptr<THardware> hardware_;
  std::unique_ptr<THardwareMemoryPort> port_;
  std::unique_ptr<TMemoryTransfer> transfer_;
  int lastProgress_ = 0;
  int progressTotal_ = 0;
};

TEST_F(MemoryTransferLineTest, WritesAShowIntoASolant) {
  // With id 864 the controller reports model 8 and a four-slot directory that already holds a show
  // in slot 1.
  Start({"--id", "864"});
  const TKdx3List list = MakeList(30);
  const TMemoryDirectory& d = transfer_->Open();
  ASSERT_TRUE(d.Valid) << d.Collected.constData();
  EXPECT_EQ(port_->Model(), 8);
  EXPECT_EQ(d.SlotCount, 4);
  EXPECT_EQ(d.Slots[0].Cells().mid(1, 5),
            (QStringList{"VORSHOW ", "0042", "24-DEC-98", "ext ", "0.3s"}));

  const TMemoryShowInfo info{"/shows/Lichtfest.kd5", false, 5, QDate(2024, 11, 30)};
  // Slot 2 counts from zero, and the controller logs the erase for slot 3.
  const TMemoryWriteResult r = transfer_->Write(2, list, info);
  transfer_->Close();
  ASSERT_EQ(r.Status, TMemoryWriteResult::kWritten) << r.FailedRecord;
  EXPECT_EQ(lastProgress_, r.DataRecords);
  EXPECT_EQ(progressTotal_, r.DataRecords);

  // Erase, programming, data blocks, header and end make DataRecords + 4 colon lines, and each
  // must be acknowledged.
  const QList<QJsonObject> records = controller_->WaitForCommands(r.DataRecords + 4, 3000, ":");
  ASSERT_EQ(records.size(), r.DataRecords + 4);
  for (const QJsonObject& e : records) EXPECT_TRUE(e.value("ack").toBool());
  EXPECT_EQ(records[0].value("memory").toString(), "erase");
  EXPECT_EQ(records[0].value("slot").toInt(), 3);
  const QJsonObject end = records.back();
  EXPECT_EQ(end.value("memory").toString(), "end");
  // The stored name is the project file's base name, cut to eight capitals.
  EXPECT_EQ(end.value("name").toString(), "LICHTFES");
  EXPECT_EQ(end.value("headerEntries").toInt(), list.Count());
  EXPECT_EQ(end.value("events").toArray(), Decoded(list));
  test::ExpectCleanLog(controller_->Log());
}

TEST_F(MemoryTransferLineTest, WritesAShowIntoAVrSyncThroughTheMask) {
  // With id 36E the controller reports model 3 with three slots, so the data goes through the
  // mask.
  Start({"--id", "36E"});
  const TKdx3List list = MakeList(30);
  ASSERT_TRUE(transfer_->Open().Valid);
  EXPECT_EQ(port_->Model(), 3);
  EXPECT_EQ(transfer_->Directory().SlotCount, 3);
  const TMemoryShowInfo info{"/shows/Lichtfest.kd5", true, 0, QDate(2024, 11, 30)};
  const TMemoryWriteResult r = transfer_->Write(1, list, info);
  transfer_->Close();
  ASSERT_EQ(r.Status, TMemoryWriteResult::kWritten) << r.FailedRecord;

  const QList<QJsonObject> records = controller_->WaitForCommands(r.DataRecords + 3, 3000, ":");
  ASSERT_EQ(records.size(), r.DataRecords + 3);
  // The first data record, after the programming record, lands at the slot's own address.
  EXPECT_EQ(records[1].value("address").toInt(), transfer_->Directory().Slots[1].Address);
  EXPECT_EQ(records.back().value("events").toArray(), Decoded(list));

  // The controller now lists the show in slot 2.
  const TMemoryDirectory& again = transfer_->Open();
  // Reopening reads back the header just written: a four-digit count, the int clock, and tolerance
  // 0 shown as 0.3s.
  ASSERT_TRUE(again.Valid);
  EXPECT_EQ(again.Slots[1].Cells().mid(1, 5),
            (QStringList{"LICHTFES", QString("%1").arg(list.Count(), 4, 10, QChar('0')),
                         "30-NOV-24", "int ", "0.3s"}));
  transfer_->Close();
  test::ExpectCleanLog(controller_->Log());
}

TEST_F(MemoryTransferLineTest, StopsWhereTheControllerFallsSilent) {
  // Programming record and two data records answered, the third data record not.
  Start({"--id", "36E", "--fail-after", "3"});
  const TKdx3List list = MakeList(40);
  ASSERT_TRUE(transfer_->Open().Valid);
  // The date is left empty, so the header uses today.
  const TMemoryWriteResult r = transfer_->Write(0, list, {"/shows/x.kd5", false, 5, {}});
  transfer_->Close();
  EXPECT_EQ(r.Status, TMemoryWriteResult::kAborted);
  EXPECT_EQ(r.Acknowledged, 3);
  EXPECT_EQ(r.FailedRecord, 4);
  // After the abort, progress stays at the two data blocks that were acknowledged.
  EXPECT_EQ(lastProgress_, 2);
  ASSERT_GT(r.DataRecords, 3);

  const QList<QJsonObject> records = controller_->WaitForCommands(4, 3000, ":");
  ASSERT_EQ(records.size(), 4);
  EXPECT_TRUE(records[2].value("ack").toBool());
  // The controller logs the fourth record as unanswered, with the fail-after note.
  EXPECT_FALSE(records[3].value("ack").toBool());
  EXPECT_EQ(records[3].value("note").toString(), "fail-after");
}

TEST_F(MemoryTransferLineTest, PortThatDoesNotOpen) {
  THardware hardware;
  // Device 2 points at a path that does not exist, so opening fails.
  test::TSuiteEnvironment::SetDevice(hardware, 2, "/nonexistent/tty");
  QStringList errors;
  hardware.OnErrorDialog = [&errors](THardware*, const QString& Text) { errors << Text; };
  hardware.SetComPort(2);
  THardwareMemoryPort port(hardware);
  EXPECT_FALSE(port.Connect());
  // The failure goes through the error dialog callback, prefixed with the port name.
  EXPECT_EQ(errors, QStringList{"COM2: " + GetText(THardware::kTextPortError)});
  // Without a connection the model reads 0, and Open reports text 355 without leaving the serial
  // line active.
  EXPECT_EQ(port.Model(), 0);
  TMemoryTransfer transfer(port);
  EXPECT_EQ(transfer.Open().Error, GetText(355));
  EXPECT_FALSE(hardware.Serial().GetActive());
}

}  // namespace
}  // namespace kadrin
