/*
 * Turns compiled entries into the controller's memory format: one record per entry plus a zero
 * terminator, padded to 64-byte blocks. Each block, the show header and the fixed commands then
 * become colon-prefixed hex text records with a check byte. Models 7 and 8 store plain 10-byte
 * records; other models pack each entry into 7 bytes and mask every data and header block.
 */
#include "controller/memrecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controller/kdx3list.h"

namespace kadrin {

namespace {

constexpr const char* kEraseHead = ":8U1689N741WQGW12KC452696YJ2443FPEV335423JTYN32RV851832BX671";
constexpr const char* kEraseTail = "00C309D";
constexpr std::array<int, 4> kSectors = {0x2018, 0x2810, 0x3008, 0x3800};
constexpr const char* kProgramBig = ":2B8363C638BDCF99BD898175DE3415ECBE22D538";
constexpr const char* kProgramSmall = ":4B9368E592CDB14368FECBD4E984CB";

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

}  // namespace

namespace memory {

const std::array<uint8_t, 64> kMask = {
    0x48, 0x01, 0xC6, 0xA7, 0x74, 0xBD, 0xD2, 0xC3, 0x60, 0x39, 0x9E, 0x9F, 0x0C, 0x75, 0x2A, 0x3B,
    0x78, 0x71, 0x76, 0x97, 0xA4, 0x2D, 0x82, 0xB3, 0x90, 0xA9, 0x4E, 0x8F, 0x3C, 0xE5, 0xDA, 0x2B,
    0xA8, 0xE1, 0x26, 0x87, 0xD4, 0x9D, 0x32, 0xA3, 0xC0, 0x19, 0xFE, 0x7F, 0x6C, 0x55, 0x8A, 0x1B,
    0xD8, 0x51, 0xD6, 0x77, 0x04, 0x0D, 0xE2, 0x93, 0xF0, 0x89, 0xAE, 0x6F, 0x9C, 0xC5, 0x3A, 0x0B,
};

// Models 7 and 8: time (4 bytes), mask (2), type, value low byte, param and stop flag.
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
  // The type goes in the low nibble and the nibble in the high one: type 3 with param 5 gives
  // 0x53.
  r.append(static_cast<char>((Entry.Type + 16 * nibble) & 0xFF));
  // The value fills the top byte and Stop adds bit 21 to the time: time 200 and value 3 with Stop
  // give 0x032000C8.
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
  // The all-zero record ends the list, then zeros run up to the next block boundary: three 7-byte
  // entries make 28 bytes, padded to 64.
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
  // EndRecord's bytes 00 00 00 01 sum to 1, which gives check byte 0xFF and the text :00000001FF.
  bytes.append(static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF));
  return ':' + bytes.toHex().toUpper();
}

QByteArray EraseRecord(int Slot) {
  // Slots outside 0..3 fall back to the first or last sector.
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
  // Other models get 55 masked bytes at 0x8A00 plus 64 per slot, so slot 3 lands at 0x8AC0.
  return HexRecord(0x8A00 | ((Slot * 64) & 0xFF), 0, Masked(Header.left(55)));
}

QByteArray EndRecord() {
  return HexRecord(0, 1, {});
}

}  // namespace memory

QByteArray MemoryShowHeader(const TMemoryShowInfo& Info, int Entries, int Address) {
  QByteArray h(memory::kHeaderSize, '\0');
  // Bytes 0–1 hold the entry count, low byte first; byte 2 holds the clock flag and byte 3 the
  // tolerance.
  h[0] = static_cast<char>(Entries & 0xFF);
  h[1] = static_cast<char>((Entries >> 8) & 0xFF);
  h[2] = static_cast<char>(Info.IntClock ? 1 : 0);
  h[3] = static_cast<char>(Info.Tolerance & 0xFF);

  QString file = Info.ProjectFile;
  // Keeps the name after the last slash of either kind (none found gives -1 + 1 = 0), then drops
  // the extension: a path ending in tour.ksh yields TOUR.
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
    // A zero setting is written as 0R3, which the directory row turns back into 0.3.
    std::strcpy(tolerance, "0R3");
  } else {
    std::snprintf(tolerance, sizeof tolerance, "%3d", Info.Tolerance);
  }
  char text[128];
  // The slot address appears twice as four hex digits, the pair the directory parser requires to
  // agree before it accepts an address.
  std::snprintf(text, sizeof text, "%-10.10s%4.4d Cues %s  CLK=xxt  TCT=%-3.3ss%4.4X%4.4X",
                name.constData(), Entries, dateText, tolerance, static_cast<unsigned>(Address),
                static_cast<unsigned>(Address));
  // The text runs from byte 6 and leaves the last two bytes alone.
  std::memcpy(h.data() + 6, text, std::min<size_t>(std::strlen(text), memory::kHeaderSize - 8));
  // From byte 6, the name (10), count (4), " Cues " (6), date (9), two spaces and "CLK=" put the
  // xx placeholder at bytes 41 and 42, which become in or ex.
  h[41] = Info.IntClock ? 'i' : 'e';
  h[42] = Info.IntClock ? 'n' : 'x';
  h[63] = 'X';
  return h;
}

}  // namespace kadrin
