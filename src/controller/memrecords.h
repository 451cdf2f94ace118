#pragma once
// The records that carry a show into the controller's memory, and the show
// header the controller lists in its directory.
//
// Two record schemes exist: models 7 and 8 (10-byte event records, a sector
// erase per slot, addresses from 0 in each slot) and all other models (7-byte
// event records, slot addresses, every byte combined with a fixed mask).

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace kadrin {

struct TKdx3Entry;

// The controller's memory layout as this program writes it.
namespace memory {

constexpr int kRowSize = 62;    // characters of one directory row
constexpr int kMaxReply = 299;  // directory bytes read at most
constexpr int kBlockSize = 64;  // data bytes per record
constexpr int kHeaderSize = 64;
constexpr int kUnknownAddress = 0xFFFF;
// The event records of one show are staged in a buffer of this size; for
// models 7 and 8 they must also stay below the show header at 0x7FC0.
constexpr int kTransferBuffer = 33000;
constexpr int kBigHeaderAddress = 0x7FC0;

// Controller and writer combine the bytes of models other than 7 and 8 with
// this table (byte i of a record with entry i).
extern const std::array<uint8_t, 64> kMask;

inline bool IsBigModel(int Model) {
  return Model == 7 || Model == 8;
}
inline int EventRecordSize(bool Big) {
  return Big ? 10 : 7;
}

// One entry as the controller stores it.
QByteArray EventRecord(const TKdx3Entry& Entry, bool Big);
// The records of all entries and one all-zero record, padded with zeros to
// whole blocks.
QByteArray EventData(const std::vector<TKdx3Entry>& Entries, bool Big);
// Each byte combined with the mask byte of its position.
QByteArray Masked(const QByteArray& Bytes);
// ":" + length, address, type, data and check byte in upper-case hex; the
// check byte makes the sum of all record bytes 0 modulo 256.
QByteArray HexRecord(int Address, int Type, const QByteArray& Data);
// The sector erase of a slot (models 7 and 8; slots 0..3).
QByteArray EraseRecord(int Slot);
QByteArray ProgramRecord(bool Big);
// A block of event data at Address (masked for the models other than 7
// and 8).
QByteArray DataRecord(int Address, const QByteArray& Block, bool Big);
QByteArray HeaderRecord(const QByteArray& Header, int Slot, bool Big);
QByteArray EndRecord();

}  // namespace memory

// The show header as the controller lists it in its directory.
struct TMemoryShowInfo {
  QString ProjectFile;  // path; its name without extension names the show
  bool IntClock = false;
  int Tolerance = 0;  // the setting "TcTol": 0 means 0.3 s
  QDate Date;         // today when null
};

// The 64-byte header for a show of Entries entries in a slot at Address.
QByteArray MemoryShowHeader(const TMemoryShowInfo& Info, int Entries, int Address);

}  // namespace kadrin
