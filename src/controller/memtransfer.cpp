#include "controller/memtransfer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "controller/kdx3list.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

constexpr int kDirectoryErrorText = 355;
constexpr int kNameText = 356;
constexpr int kDateText = 357;

// The directory request and the programming command of each scheme.
constexpr const char* kDirectoryBig = "XFFFC";
constexpr const char* kDirectorySmall = "XFFFE";
constexpr const char* kProgramCommandBig = "X3939";
constexpr const char* kProgramCommandSmall = "X3838";

constexpr const char* kEraseHead = ":8U1689N741WQGW12KC452696YJ2443FPEV335423JTYN32RV851832BX671";
constexpr const char* kEraseTail = "00C309D";
constexpr std::array<int, 4> kSectors = {0x2018, 0x2810, 0x3008, 0x3800};
constexpr const char* kProgramBig = ":2B8363C638BDCF99BD898175DE3415ECBE22D538";
constexpr const char* kProgramSmall = ":4B9368E592CDB14368FECBD4E984CB";

// Acknowledgement times of the records, in ms.
constexpr int kEraseAckMs = 2000;
constexpr int kRecordAckMs = 500;
constexpr int kHeaderAckMs = 200;
constexpr int kEndAckMs = 100;
// A record is at most 140 bytes; a link that has not sent it by then is stuck.
constexpr int kDrainLimitMs = 10000;

constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

void PutLe16(QByteArray& Out, uint32_t V) {
  Out.append(static_cast<char>(V & 0xFF));
  Out.append(static_cast<char>((V >> 8) & 0xFF));
}

void PutLe32(QByteArray& Out, uint32_t V) {
  PutLe16(Out, V & 0xFFFF);
  PutLe16(Out, V >> 16);
}

// Four hexadecimal digits exactly; -1 otherwise.
int Hex4(const QByteArray& Text) {
  if (Text.size() != 4) return -1;
  int v = 0;
  for (char c : Text) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return -1;
    }
    v = v * 16 + d;
  }
  return v;
}

// The slot number, show name, count, date, clock and tolerance columns as
// 1-based character positions of a row.
struct TColumn {
  int First;
  int Last;
};
constexpr std::array<TColumn, 6> kColumns = {
    {{1, 1}, {5, 12}, {15, 18}, {25, 33}, {40, 43}, {49, 52}}};

}  // namespace

namespace memory {

const std::array<uint8_t, 64> kMask = {
    0x48, 0x01, 0xC6, 0xA7, 0x74, 0xBD, 0xD2, 0xC3, 0x60, 0x39, 0x9E, 0x9F, 0x0C, 0x75, 0x2A, 0x3B,
    0x78, 0x71, 0x76, 0x97, 0xA4, 0x2D, 0x82, 0xB3, 0x90, 0xA9, 0x4E, 0x8F, 0x3C, 0xE5, 0xDA, 0x2B,
    0xA8, 0xE1, 0x26, 0x87, 0xD4, 0x9D, 0x32, 0xA3, 0xC0, 0x19, 0xFE, 0x7F, 0x6C, 0x55, 0x8A, 0x1B,
    0xD8, 0x51, 0xD6, 0x77, 0x04, 0x0D, 0xE2, 0x93, 0xF0, 0x89, 0xAE, 0x6F, 0x9C, 0xC5, 0x3A, 0x0B,
};

QByteArray EventRecord(const TKdx3Entry& Entry, bool Big) {
  QByteArray r;
  if (Big) {
    PutLe32(r, static_cast<uint32_t>(Entry.Time));
    PutLe16(r, Entry.Mask);
    r.append(static_cast<char>(Entry.Type));
    r.append(static_cast<char>(Entry.Value & 0xFF));
    r.append(static_cast<char>(Entry.Param));
    r.append(static_cast<char>(Entry.Stop ? 1 : 0));
    return r;
  }
  // A CD command has no mask: its protocol takes the nibble of the param,
  // and the device code and command take the place of the mask.
  const bool cd = Entry.Type == kKdxCD;
  const uint32_t nibble = cd ? (Entry.Mask & 0xFF) : Entry.Param;
  r.append(static_cast<char>((Entry.Type + 16 * nibble) & 0xFF));
  uint32_t word = static_cast<uint32_t>(Entry.Time) + uint32_t{Entry.Value} * 0x1000000u;
  if (Entry.Stop) word += 0x200000u;
  PutLe32(r, word);
  PutLe16(r, cd ? uint32_t{Entry.Value} * 256u + Entry.Param : uint32_t{Entry.Mask});
  return r;
}

QByteArray EventData(const std::vector<TKdx3Entry>& Entries, bool Big) {
  const int size = EventRecordSize(Big);
  QByteArray data;
  data.reserve((static_cast<int>(Entries.size()) + 1) * size + kBlockSize);
  for (const TKdx3Entry& e : Entries) data += EventRecord(e, Big);
  data.append(size, '\0');
  const int padded = (data.size() + kBlockSize - 1) / kBlockSize * kBlockSize;
  data.append(padded - data.size(), '\0');
  return data;
}

QByteArray Masked(const QByteArray& Bytes) {
  QByteArray out = Bytes;
  for (int i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ kMask[i % kMask.size()]);
  }
  return out;
}

QByteArray HexRecord(int Address, int Type, const QByteArray& Data) {
  QByteArray bytes;
  bytes.append(static_cast<char>(Data.size() & 0xFF));
  bytes.append(static_cast<char>((Address >> 8) & 0xFF));
  bytes.append(static_cast<char>(Address & 0xFF));
  bytes.append(static_cast<char>(Type & 0xFF));
  bytes += Data;
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<uint8_t>(c);
  bytes.append(static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF));
  return ':' + bytes.toHex().toUpper();
}

QByteArray EraseRecord(int Slot) {
  const int sector = kSectors[static_cast<size_t>(std::clamp(Slot, 0, 3))];
  return QByteArray(kEraseHead) + QByteArray::number(sector, 16).toUpper().rightJustified(4, '0') +
         kEraseTail;
}

QByteArray ProgramRecord(bool Big) {
  return Big ? kProgramBig : kProgramSmall;
}

QByteArray DataRecord(int Address, const QByteArray& Block, bool Big) {
  return HexRecord(Address & 0xFFFF, 0, Big ? Block : Masked(Block));
}

QByteArray HeaderRecord(const QByteArray& Header, int Slot, bool Big) {
  if (Big) return HexRecord(kBigHeaderAddress, 0, Header.left(54));
  return HexRecord(0x8A00 | ((Slot * 64) & 0xFF), 0, Masked(Header.left(55)));
}

QByteArray EndRecord() {
  return HexRecord(0, 1, {});
}

}  // namespace memory

QByteArray MemoryShowHeader(const TMemoryShowInfo& Info, int Entries, int Address) {
  QByteArray h(memory::kHeaderSize, '\0');
  h[0] = static_cast<char>(Entries & 0xFF);
  h[1] = static_cast<char>((Entries >> 8) & 0xFF);
  h[2] = static_cast<char>(Info.IntClock ? 1 : 0);
  h[3] = static_cast<char>(Info.Tolerance & 0xFF);

  QString file = Info.ProjectFile;
  file = file.mid(std::max(file.lastIndexOf('/'), file.lastIndexOf('\\')) + 1);
  const int dot = file.lastIndexOf('.');
  if (dot >= 0) file.truncate(dot);
  const QByteArray name = file.toUpper().left(8).toLatin1();

  const QDate date = Info.Date.isValid() ? Info.Date : QDate::currentDate();
  char dateText[16];
  std::snprintf(dateText, sizeof dateText, "%02d-%s-%02d", date.day(), kMonths[date.month() - 1],
                date.year() % 100);
  char tolerance[16];
  if (Info.Tolerance == 0) {
    std::strcpy(tolerance, "0R3");
  } else {
    std::snprintf(tolerance, sizeof tolerance, "%3d", Info.Tolerance);
  }
  char text[128];
  std::snprintf(text, sizeof text, "%-10.10s%4.4d Cues %s  CLK=xxt  TCT=%-3.3ss%4.4X%4.4X",
                name.constData(), Entries, dateText, tolerance, static_cast<unsigned>(Address),
                static_cast<unsigned>(Address));
  // The text runs from byte 6 and leaves the last two bytes alone.
  std::memcpy(h.data() + 6, text, std::min<size_t>(std::strlen(text), memory::kHeaderSize - 8));
  h[41] = Info.IntClock ? 'i' : 'e';
  h[42] = Info.IntClock ? 'n' : 'x';
  h[63] = 'X';
  return h;
}

QStringList TMemorySlotRow::Cells() const {
  QStringList cells;
  for (const TColumn& c : kColumns) {
    QByteArray field = Text.mid(c.First - 1, c.Last - c.First + 1);
    cells << QString::fromLatin1(field);
  }
  // The controller writes 0.3 s as "0R3".
  QString& tolerance = cells.back();
  if (tolerance.size() > 1 && tolerance[1] == 'R') tolerance[1] = '.';
  cells << QString::number(Capacity);
  return cells;
}

QStringList TMemoryDirectory::ColumnTitles() {
  return {QStringLiteral("Nr"),  GetText(kNameText),    QStringLiteral("Cues"), GetText(kDateText),
          QStringLiteral("Clk"), QStringLiteral("TCT"), QStringLiteral("Max.")};
}

TMemoryDirectory TMemoryDirectory::Parse(const QByteArray& Received, int Model) {
  TMemoryDirectory d;
  for (char c : Received.left(memory::kMaxReply)) {
    if (c == '\x0C') {
      d.SlotCount = 4;
    } else if (c == '\r') {
      d.SlotCount = 3;
    } else if (c != ',' && c != '.') {
      // Timecode ticks may run between the characters.
      d.Collected.append(c);
    }
  }
  d.Valid = d.Collected.size() == d.SlotCount * memory::kRowSize;
  if (!d.Valid) {
    d.Error = GetText(kDirectoryErrorText);
    return d;
  }

  for (int s = 0; s < d.SlotCount; ++s) {
    TMemorySlotRow row;
    row.Text = d.Collected.mid(s * memory::kRowSize, memory::kRowSize);
    const int first = Hex4(row.Text.mid(53, 4));
    const int second = Hex4(row.Text.mid(57, 4));
    row.Address = first >= 0 && first == second ? first : memory::kUnknownAddress;
    d.Slots.push_back(row);
  }

  // A slot reaches up to the next one, the last one to the end of memory.
  const bool big = memory::IsBigModel(Model);
  const int size = memory::EventRecordSize(big);
  const int staged = (big ? memory::kBigHeaderAddress : memory::kTransferBuffer) / size - 1;
  for (int s = 0; s < d.SlotCount; ++s) {
    const int end = s + 1 < d.SlotCount ? d.Slots[s + 1].Address : memory::kUnknownAddress;
    const int capacity = (end - d.Slots[s].Address) / (big ? 1 : size) - 2;
    d.Slots[s].Capacity = std::clamp(capacity, 0, staged);
  }
  return d;
}

TMemoryTransfer::~TMemoryTransfer() {
  Close();
}

const TMemoryDirectory& TMemoryTransfer::Open() {
  Close();
  QByteArray received;
  model_ = 0;
  connected_ = port_.Connect();
  if (connected_) {
    model_ = port_.Model();
    // Drop whatever the connection queued (the projector state) before asking.
    port_.Wait(100);
    port_.ClearTx();
    port_.Wait(100);
    port_.PauseReplies(true);
    port_.ClearRx();
    port_.SendLine(memory::IsBigModel(model_) ? kDirectoryBig : kDirectorySmall);
    port_.Wait(500);
    for (int c; received.size() < memory::kMaxReply && (c = port_.ReadByte(0)) >= 0;) {
      received.append(static_cast<char>(c));
    }
    port_.ClearRx();
    port_.PauseReplies(false);
  }
  directory_ = TMemoryDirectory::Parse(received, model_);
  if (!directory_.Valid) {
    port_.Disconnect();
    connected_ = false;
  }
  return directory_;
}

void TMemoryTransfer::Close() {
  if (!connected_) return;
  connected_ = false;
  port_.Disconnect();
}

bool TMemoryTransfer::Acknowledged(int TimeoutMs) {
  using TClock = std::chrono::steady_clock;
  const auto limit = TClock::now() + std::chrono::milliseconds(kDrainLimitMs);
  while (port_.TxWaiting() > 0) {
    if (TClock::now() > limit) return false;
    port_.Wait(1);
  }
  return port_.ReadByte(TimeoutMs) == 'Y';
}

TMemoryWriteResult TMemoryTransfer::Write(int Slot, const TKdx3List& List,
                                          const TMemoryShowInfo& Info) {
  TMemoryWriteResult result;
  if (!connected_ || !directory_.Valid || Slot < 0 || Slot >= directory_.SlotCount) return result;
  const TMemorySlotRow& row = directory_.Slots[static_cast<size_t>(Slot)];
  if (!List.FitsSlot(row.Capacity, result.Error)) {
    result.Status = TMemoryWriteResult::kTooSmall;
    return result;
  }

  const bool big = memory::IsBigModel(model_);
  const QByteArray header = MemoryShowHeader(Info, List.Count(), row.Address);
  const QByteArray data = memory::EventData(List.Entries(), big);
  result.DataRecords = static_cast<int>(data.size() / memory::kBlockSize);

  // The reply parser must not take the acknowledgements.
  struct TPause {
    TMemoryPort& Port;
    explicit TPause(TMemoryPort& P) : Port(P) { Port.PauseReplies(true); }
    ~TPause() { Port.PauseReplies(false); }
  } pause(port_);

  port_.SendLine(big ? kProgramCommandBig : kProgramCommandSmall);
  port_.Wait(200);
  port_.ClearRx();

  int number = 0;
  auto send = [&](const QByteArray& Record, int TimeoutMs) {
    ++number;
    port_.SendLine(Record);
    if (!Acknowledged(TimeoutMs)) {
      result.Status = TMemoryWriteResult::kAborted;
      result.FailedRecord = number;
      return false;
    }
    ++result.Acknowledged;
    return true;
  };

  if (big && !send(memory::EraseRecord(Slot), kEraseAckMs)) return result;
  if (!send(memory::ProgramRecord(big), kRecordAckMs)) return result;
  int address = big ? 0 : row.Address;
  for (int k = 0; k < result.DataRecords; ++k) {
    const QByteArray block = data.mid(k * memory::kBlockSize, memory::kBlockSize);
    if (!send(memory::DataRecord(address, block, big), kRecordAckMs)) return result;
    if (OnProgress) OnProgress(k + 1, result.DataRecords);
    address += memory::kBlockSize;
  }
  if (!send(memory::HeaderRecord(header, Slot, big), kHeaderAckMs)) return result;
  if (!send(memory::EndRecord(), kEndAckMs)) return result;
  result.Status = TMemoryWriteResult::kWritten;
  return result;
}

}  // namespace kadrin
