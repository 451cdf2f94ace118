#pragma once
// Writing a compiled show into the controller's own memory, from where the
// controller plays it without the computer. The controller lists its stored
// shows in a directory of fixed-width rows; a show goes over as Intel-HEX-style
// text records, each of which the controller must answer with 'Y'.
//
// Typical use (the memory dialog):
//   TMemoryTransfer transfer(port);
//   const TMemoryDirectory& dir = transfer.Open();
//   if (!dir.Valid) { ShowError(dir.Error); return; }   // already disconnected
//   … the user picks a slot …
//   const TMemoryWriteResult r = transfer.Write(slot, list, info);
//   if (r.Status == TMemoryWriteResult::kTooSmall) ShowError(r.Error);
//   transfer.Close();

#include <QString>
#include <functional>

#include "controller/memdirectory.h"
#include "controller/memport.h"
#include "controller/memrecords.h"

namespace kadrin {

class TKdx3List;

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
