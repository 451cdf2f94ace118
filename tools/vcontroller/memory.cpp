/*
 * Emulates the controller's show memory for the program's directory reads and uploads. Request
 * switches into directory or programming mode on a code that depends on BigModel(). In programming
 * mode, Record checks each hex line for layout, length and checksum and routes it to erase,
 * unlock, data, header or end handling, answering "Y" or "?". Data and header are XOR-unmasked
 * when BigModel() is false and stored in the chosen slot. The end record then fills the directory
 * fields from the header and reads the stored events back into the log. busy_ is set by a request
 * and cleared by the end record; the controller holds timecode while it is set.
 */
#include "memory.h"

#include <QJsonArray>

namespace kadrin {

// 64 bytes, one per byte position of a data record, also applied to the header from its first
// byte.
const TMemoryServer::TMask TMemoryServer::kDefaultMask = {
    0x48, 0x01, 0xC6, 0xA7, 0x74, 0xBD, 0xD2, 0xC3, 0x60, 0x39, 0x9E, 0x9F, 0x0C, 0x75, 0x2A, 0x3B,
    0x78, 0x71, 0x76, 0x97, 0xA4, 0x2D, 0x82, 0xB3, 0x90, 0xA9, 0x4E, 0x8F, 0x3C, 0xE5, 0xDA, 0x2B,
    0xA8, 0xE1, 0x26, 0x87, 0xD4, 0x9D, 0x32, 0xA3, 0xC0, 0x19, 0xFE, 0x7F, 0x6C, 0x55, 0x8A, 0x1B,
    0xD8, 0x51, 0xD6, 0x77, 0x04, 0x0D, 0xE2, 0x93, 0xF0, 0x89, 0xAE, 0x6F, 0x9C, 0xC5, 0x3A, 0x0B,
};

namespace {

// These records are compared verbatim: an erase record is kEraseHead, then a 4-hex-digit sector
// word, then kEraseTail, and each program record is accepted only for its own layout.
const QByteArray kEraseHead = ":8U1689N741WQGW12KC452696YJ2443FPEV335423JTYN32RV851832BX671";
const QByteArray kEraseTail = "00C309D";
const QByteArray kProgramBig = ":2B8363C638BDCF99BD898175DE3415ECBE22D538";
const QByteArray kProgramSmall = ":4B9368E592CDB14368FECBD4E984CB";
// Sector words accepted in erase records, one per slot in slot order.
const int kSectors[4] = {0x2018, 0x2810, 0x3008, 0x3800};

// Bytes of a record in upper-case hex after the colon; false on a layout error.
bool HexBytes(const QByteArray& text, QByteArray& out) {
  // At least 5 bytes (length, two address bytes, type, checksum) and an even number of digits
  // after the first character; lower-case hex is rejected.
  if (text.size() < 11 || (text.size() - 1) % 2 != 0) return false;
  for (int i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  out = QByteArray::fromHex(text.mid(1));
  return true;
}

// Little-endian reads over unsigned bytes; for example, bytes 2A 01 give 0x012A = 298.
int Le16(const QByteArray& b, int pos) {
  return quint8(b[pos]) | (quint8(b[pos + 1]) << 8);
}

qint64 Le32(const QByteArray& b, int pos) {
  // The top byte is widened before shifting so that bit 31 stays in range; the result lies in
  // 0..0xFFFFFFFF.
  return quint32(quint8(b[pos]) | (quint8(b[pos + 1]) << 8) | (quint8(b[pos + 2]) << 16) |
                 (quint32(quint8(b[pos + 3])) << 24));
}

QByteArray Field(const QByteArray& header, int from, int len) {
  // The field is padded with spaces or cut to len, so a 3-byte source for len 4 ends in one space.
  QByteArray f = header.mid(from, len).leftJustified(len, ' ', true);
  for (char& c : f) {
    // The directory is read byte by byte with ',' '.' CR and FF taken as
    // ticks and terminators, so they must not appear inside an entry.
    if (quint8(c) < 0x20 || quint8(c) > 0x7E || c == ',' || c == '.') c = '_';
  }
  return f;
}

}  // namespace

TMemoryServer::TMemoryServer(int model, int slotCount, int failAfter, const TMask& mask)
    : model_(model), failAfter_(failAfter), mask_(mask) {
  std::vector<int> addresses;
  // Slot start addresses by layout: with BigModel four spaces 0x4000 apart, otherwise three 0x2E00
  // apart or four 0x2000 apart.
  if (BigModel()) {
    addresses = {0x0000, 0x4000, 0x8000, 0xC000};
  } else if (slotCount == 3) {
    addresses = {0x0000, 0x2E00, 0x5C00};
  } else {
    addresses = {0x0000, 0x2000, 0x4000, 0x6000};
  }
  // resize cuts the list to slotCount or repeats the last address for extra slots.
  addresses.resize(slotCount, addresses.empty() ? 0 : addresses.back());
  for (int a : addresses) {
    TMemorySlot slot;
    slot.Address = a;
    slots_.push_back(slot);
  }
  // One show already stored, so the directory is not all blanks.
  TMemorySlot& first = slots_[0];
  first.Used = true;
  first.Name = "VORSHOW ";
  first.Entries = 42;
  first.Date = "24-DEC-98";
  first.Clock = "ext ";
  first.Tol = "0R3s";
}

QByteArray TMemoryServer::Directory() const {
  QByteArray dir;
  for (int s = 0; s < int(slots_.size()); ++s) {
    const TMemorySlot& slot = slots_[s];
    QByteArray e;
    // Each entry is the slot number, three spaces, the fields, then the address twice as 4
    // upper-case hex digits and an 'X'; for example, an empty slot at 0x2E00 ends in " 2E002E00X".
    e += QByteArray::number(s + 1) + "   ";
    if (slot.Used) {
      // The entry count is zero-padded to 4 digits and cut if longer.
      e += slot.Name + "  " + QByteArray::number(slot.Entries).rightJustified(4, '0', true);
      e += " Cues " + slot.Date + "  CLK=" + slot.Clock + " TCT=" + slot.Tol;
    } else {
      e += "(LEER)    0000 Cues ---------  CLK=---  TCT=----";
    }
    const QByteArray address =
        QByteArray::number(slot.Address, 16).toUpper().rightJustified(4, '0');
    e += " " + address + address + "X";
    dir += e;
  }
  // The directory ends with a form feed for four slots and a CR otherwise.
  dir += slots_.size() == 4 ? '\x0C' : '\r';
  return dir;
}

QByteArray TMemoryServer::Request(int code, QJsonObject& log) {
  const int directory = BigModel() ? 0xFFFC : 0xFFFE;
  const int program = BigModel() ? 0x3939 : 0x3838;
  if (code == directory) {
    busy_ = true;
    programming_ = false;
    log["memory"] = QStringLiteral("directory");
    return Directory();
  }
  if (code == program) {
    busy_ = true;
    programming_ = true;
    // A new program transfer clears the slot choice, the expected address, the record count and
    // the header, so nothing carries over from an earlier upload.
    slot_ = -1;
    nextAddress_ = -1;
    dataRecords_ = 0;
    header_.clear();
    log["memory"] = QStringLiteral("program");
    return {};
  }
  // The other layout's directory or program code gets its own error text.
  if (code == 0xFFFC || code == 0xFFFE || code == 0x3838 || code == 0x3939)
    log["error"] = QStringLiteral("Speicherbefehl eines anderen Modells");
  else
    log["error"] = QStringLiteral("unbekannter X-Befehl");
  return {};
}

QByteArray TMemoryServer::Ack(QJsonObject& log) {
  // acked_ counts every ack and drives the fail-after limit in Record.
  ++acked_;
  log["ack"] = true;
  return "Y";
}

QByteArray TMemoryServer::Reject(QJsonObject& log, const QString& error) {
  log["ack"] = false;
  log["error"] = error;
  return "?";
}

int TMemoryServer::SlotOfAddress(int address) const {
  // Searches from the highest slot, so an address maps to the slot with the largest start not
  // above it; with starts 0, 0x2E00 and 0x5C00, 0x3000 maps to slot 1.
  for (int s = int(slots_.size()) - 1; s >= 0; --s) {
    if (address >= slots_[s].Address) return s;
  }
  return -1;
}

QByteArray TMemoryServer::Record(const QByteArray& text, QJsonObject& log) {
  // Once acked_ reaches failAfter_, every later record gets no reply; with 0, not even the first
  // record is acked, and -1 turns this off.
  if (failAfter_ >= 0 && acked_ >= failAfter_) {
    // Simulated memory failure: the record is neither stored nor answered.
    log["ack"] = false;
    log["note"] = QStringLiteral("fail-after");
    return {};
  }
  if (!programming_) return Reject(log, QStringLiteral("Datensatz ohne Programmierbefehl"));
  if (text.startsWith(kEraseHead)) {
    log["memory"] = QStringLiteral("erase");
    const QByteArray rest = text.mid(kEraseHead.size());
    bool ok = false;
    const int sector = rest.left(4).toInt(&ok, 16);
    // The rest must be 4 sector digits plus the tail, 11 bytes in all, and erasing is accepted
    // only with BigModel.
    if (!BigModel() || rest.size() != 11 || !rest.endsWith(kEraseTail) || !ok)
      return Reject(log, QStringLiteral("falscher Löschsatz"));
    slot_ = -1;
    // The sector word picks the slot, and that slot's stored data is cleared before its data
    // records arrive.
    for (int s = 0; s < 4 && s < int(slots_.size()); ++s) {
      if (kSectors[s] == sector) slot_ = s;
    }
    if (slot_ < 0) return Reject(log, QStringLiteral("unbekanntes Sektorwort"));
    log["slot"] = slot_ + 1;
    slots_[slot_].Data.clear();
    return Ack(log);
  }
  if (text == kProgramBig || text == kProgramSmall) {
    log["memory"] = QStringLiteral("unlock");
    // The unlock text must match the layout: kProgramBig only with BigModel, kProgramSmall only
    // without.
    if ((text == kProgramBig) != BigModel())
      return Reject(log, QStringLiteral("Programmiersatz eines anderen Modells"));
    return Ack(log);
  }
  QByteArray b;
  if (!HexBytes(text, b)) return Reject(log, QStringLiteral("kein Hex-Datensatz"));
  const int len = quint8(b[0]);
  // A record holds length, address high, address low, type, len data bytes and a checksum, hence
  // len+5; len 64 needs 69 bytes, which is 138 hex digits.
  if (b.size() != len + 5) return Reject(log, QStringLiteral("Länge passt nicht"));
  int sum = 0;
  for (char c : b) sum += quint8(c);
  // All bytes, the checksum included, must sum to 0 modulo 256.
  if ((sum & 0xFF) != 0) return Reject(log, QStringLiteral("Prüfsumme falsch"));
  // The record address is big-endian, unlike the little-endian fields inside the stored data.
  const int address = (quint8(b[1]) << 8) | quint8(b[2]);
  const int type = quint8(b[3]);
  const QByteArray data = b.mid(4, len);
  if (type == 1 && len == 0) return EndRecord(log);
  if (type == 0 && len == 64) return DataRecord(address, data, log);
  // With BigModel, a header is 54 bytes at 0x7FC0 for the slot chosen by the erase. Otherwise it
  // is 55 bytes at 0x8A00 plus a multiple of 64, and the low byte picks the slot: 0x8A80 gives
  // slot index 2.
  if (type == 0 && BigModel() && len == 54 && address == 0x7FC0)
    return HeaderRecord(slot_, data, log);
  if (type == 0 && !BigModel() && len == 55 && (address >> 8) == 0x8A && (address & 63) == 0)
    return HeaderRecord((address & 0xFF) / 64, data, log);
  return Reject(log, QStringLiteral("unbekannter Datensatz"));
}

QByteArray TMemoryServer::DataRecord(int address, const QByteArray& data, QJsonObject& log) {
  log["memory"] = QStringLiteral("data");
  log["address"] = address;
  // Without BigModel, the first data record chooses the slot by its address; with BigModel, the
  // slot comes from the erase record.
  if (!BigModel() && slot_ < 0 && dataRecords_ == 0) slot_ = SlotOfAddress(address);
  if (slot_ < 0) return Reject(log, QStringLiteral("kein Speicherplatz gewählt"));
  TMemorySlot& slot = slots_[slot_];
  const int base = BigModel() ? 0 : slot.Address;
  // Out-of-place addresses only add a warning; the data is still stored at its offset.
  if (dataRecords_ == 0 && address != base)
    log["warning"] = QStringLiteral("erster Datensatz nicht am Anfang des Speicherplatzes");
  else if (dataRecords_ > 0 && address != nextAddress_)
    log["warning"] = QStringLiteral("Adresse nicht fortlaufend");
  // Each record covers 64 bytes, so the next one is expected 64 bytes higher.
  nextAddress_ = address + 64;
  ++dataRecords_;
  // The offset is taken from the slot start without BigModel and is absolute with it; a slot at
  // 0x2E00 and a record at 0x2E40 give offset 64.
  const int offset = address - base;
  if (offset < 0) return Reject(log, QStringLiteral("Adresse vor dem Speicherplatz"));
  QByteArray plain = data;
  if (!BigModel()) {
    // The mask index is the position within the record, so every record is unmasked with the same
    // 64 bytes.
    for (int i = 0; i < 64; ++i) plain[i] = char(quint8(plain[i]) ^ mask_[i]);
  }
  // Slot data grows zero-filled to cover the record, so any gaps read back as zeros.
  if (slot.Data.size() < offset + 64) slot.Data.resize(offset + 64, '\0');
  slot.Data.replace(offset, 64, plain);
  return Ack(log);
}

QByteArray TMemoryServer::HeaderRecord(int slot, const QByteArray& header, QJsonObject& log) {
  log["memory"] = QStringLiteral("header");
  if (slot < 0 || slot >= int(slots_.size()))
    return Reject(log, QStringLiteral("Kopfsatz für unbekannten Speicherplatz"));
  // A header for another slot than the data only warns, then takes over the slot choice.
  if (slot_ >= 0 && slot != slot_)
    log["warning"] = QStringLiteral("Kopfsatz für anderen Speicherplatz als die Daten");
  slot_ = slot;
  log["slot"] = slot + 1;
  header_ = header;
  if (!BigModel()) {
    for (int i = 0; i < header_.size(); ++i) header_[i] = char(quint8(header_[i]) ^ mask_[i]);
  }
  return Ack(log);
}

QByteArray TMemoryServer::EndRecord(QJsonObject& log) {
  log["memory"] = QStringLiteral("end");
  busy_ = false;
  programming_ = false;
  // busy_ and programming_ are already cleared, so the transfer ends either way; without a header
  // of at least 54 bytes, the slot stays unchanged and the end is still acked with an error.
  if (slot_ < 0 || header_.size() < 54) {
    log["error"] = QStringLiteral("Ende ohne Kopfsatz");
    return Ack(log);
  }
  TMemorySlot& slot = slots_[slot_];
  slot.Used = true;
  // Header layout: little-endian entry count at 0, name at 6 (8 bytes), date at 26 (9), clock at
  // 41 (4) and tolerance at 50 (4).
  slot.Entries = Le16(header_, 0);
  slot.Name = Field(header_, 6, 8);
  slot.Date = Field(header_, 26, 9);
  slot.Clock = Field(header_, 41, 4);
  slot.Tol = Field(header_, 50, 4);

  // Read back the records up to the zero record, as a player would.
  const int size = BigModel() ? 10 : 7;
  QJsonArray events;
  int pos = 0;
  bool terminated = false;
  for (; pos + size <= slot.Data.size(); pos += size) {
    const QByteArray r = slot.Data.mid(pos, size);
    if (r.count('\0') == size) {
      terminated = true;
      break;
    }
    qint64 time, mask, type, value, param, stop;
    if (BigModel()) {
      // BigModel layout: signed 32-bit time, 16-bit mask, then the type, value, param and stop
      // bytes.
      time = qint32(Le32(r, 0));
      mask = Le16(r, 4);
      type = quint8(r[6]);
      value = quint8(r[7]);
      param = quint8(r[8]);
      stop = quint8(r[9]);
    } else {
      // Byte 0 holds type (low nibble) and param (high nibble); the word at 1 packs a 21-bit time,
      // a stop bit at 21 and the value in bits 24..31, so 0x05200064 gives time 100, stop 1, value
      // 5.
      const qint64 word = Le32(r, 1);
      type = quint8(r[0]) & 15;
      param = quint8(r[0]) >> 4;
      time = word & 0x1FFFFF;
      stop = (word >> 21) & 1;
      value = (word >> 24) & 0xFF;
      mask = Le16(r, 5);
      if (type == 10) {
        // The CD command keeps its protocol in the high nibble and its device
        // code and command where the mask would be.
        value = mask >> 8;
        param = mask & 0xFF;
        mask = quint8(r[0]) >> 4;
      }
    }
    // Each event is logged as [time, type, mask, value, param, stop].
    events.append(QJsonArray{time, type, mask, value, param, stop});
  }
  log["slot"] = slot_ + 1;
  log["name"] = QString::fromLatin1(slot.Name.trimmed());
  log["headerEntries"] = slot.Entries;
  log["entries"] = int(events.size());
  log["dataRecords"] = dataRecords_;
  log["events"] = events;
  // A missing zero record is reported in place of a count mismatch; the end is acked in both
  // cases.
  if (!terminated)
    log["error"] = QStringLiteral("Ereignisliste ohne Nullsatz");
  else if (events.size() != slot.Entries)
    log["error"] = QStringLiteral("Zahl der Ereignisse weicht vom Kopf ab");
  return Ack(log);
}

}  // namespace kadrin
