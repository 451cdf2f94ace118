#pragma once
// Writing a compiled show into the controller's own memory, from where the
// controller plays it without the computer. The controller lists its stored
// shows in a directory of fixed-width rows; a show goes over as Intel-HEX-style
// text records, each of which the controller must answer with 'Y'.
//
// Two record schemes exist: models 7 and 8 (10-byte event records, a sector
// erase per slot, addresses from 0 in each slot) and all other models (7-byte
// event records, slot addresses, every byte combined with a fixed mask).
//
// Typical use (the memory dialog):
//   TMemoryTransfer transfer(port);
//   const TMemoryDirectory& dir = transfer.Open();
//   if (!dir.Valid) { ShowError(dir.Error); return; }   // already disconnected
//   … the user picks a slot …
//   const TMemoryWriteResult r = transfer.Write(slot, list, info);
//   if (r.Status == TMemoryWriteResult::kTooSmall) ShowError(r.Error);
//   transfer.Close();

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kadrin {

class TKdx3List;
struct TKdx3Entry;

// What the transfer needs of the controller connection. The controller unit
// provides it on its serial link (THardwareMemoryPort); tests script it.
class TMemoryPort {
 public:
  virtual ~TMemoryPort() = default;
  // Opens the port and the connection, which identifies the model. False
  // when the port cannot be opened.
  virtual bool Connect() = 0;
  // Ends the connection and closes the port.
  virtual void Disconnect() = 0;
  // First digit of the last identification; 0 when none came.
  virtual int Model() const = 0;
  // While paused the reply parser reads nothing, so every received byte is
  // left for the transfer.
  virtual void PauseReplies(bool Pause) = 0;
  virtual void ClearTx() = 0;
  virtual void ClearRx() = 0;
  // Text and CR as one block; unlike a command line, no zero padding.
  virtual void SendLine(const QByteArray& Text) = 0;
  // Bytes not yet on the wire.
  virtual int TxWaiting() = 0;
  // The next received byte (0..255), waiting up to TimeoutMs while events
  // run; -1 when none came. 0 only looks.
  virtual int ReadByte(int TimeoutMs) = 0;
  // Waits while events run.
  virtual void Wait(int Ms) = 0;
};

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

// One slot of the directory.
struct TMemorySlotRow {
  QByteArray Text;  // the 62 characters as received
  int Address = memory::kUnknownAddress;
  // Entries that fit: up to the next slot (the last slot of the directory up
  // to 0xFFFF), and never more than the staging buffer holds.
  int Capacity = 0;
  // The grid cells: number, show name, entries, date, clock, tolerance, capacity.
  QStringList Cells() const;
};

struct TMemoryDirectory {
  bool Valid = false;
  int SlotCount = 4;
  QByteArray Collected;  // the received bytes without terminators and ticks
  std::vector<TMemorySlotRow> Slots;
  QString Error;  // text 355 when not valid

  // The controller's answer to the directory request, read for a model.
  static TMemoryDirectory Parse(const QByteArray& Received, int Model);
  // Titles of the grid columns.
  static QStringList ColumnTitles();
};

struct TMemoryWriteResult {
  enum TStatus {
    kWritten,
    kTooSmall,  // nothing sent; Error holds text 353
    kAborted,   // FailedRecord got a wrong or no acknowledgement
    kNoSlot,    // no valid directory or no such slot; nothing sent
  };
  TStatus Status = kNoSlot;
  QString Error;
  int DataRecords = 0;   // blocks of event records to write
  int Acknowledged = 0;  // records answered with 'Y', all kinds counted
  int FailedRecord = 0;  // 1-based number of the record that ended the transfer
};

class TMemoryTransfer {
 public:
  // Port must outlive the transfer.
  explicit TMemoryTransfer(TMemoryPort& Port) : port_(Port) {}
  ~TMemoryTransfer();
  TMemoryTransfer(const TMemoryTransfer&) = delete;
  TMemoryTransfer& operator=(const TMemoryTransfer&) = delete;

  // Connects and reads the directory. When it is not valid the controller is
  // disconnected again and Error holds text 355.
  const TMemoryDirectory& Open();
  const TMemoryDirectory& Directory() const { return directory_; }
  int Model() const { return model_; }

  // Writes the list into a slot of the directory read by Open. A list larger
  // than the slot gives text 353 and sends nothing; otherwise the records go
  // out until the first one that the controller does not acknowledge.
  TMemoryWriteResult Write(int Slot, const TKdx3List& List, const TMemoryShowInfo& Info);

  // Disconnects, if Open left the controller connected.
  void Close();

  // After each acknowledged data record: records done and their total.
  std::function<void(int Done, int Total)> OnProgress;

 private:
  // Waits until the record is on the wire, then up to TimeoutMs for 'Y'.
  bool Acknowledged(int TimeoutMs);

  TMemoryPort& port_;
  TMemoryDirectory directory_;
  int model_ = 0;
  bool connected_ = false;
};

}  // namespace kadrin
