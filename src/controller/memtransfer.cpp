/*
 * Runs one memory session over a TMemoryPort. Open connects, reads the directory reply with the
 * reply parser paused and parses it for the model. Write then sends one slot's show record by
 * record, each awaiting a Y before the next, and stops at the first failure. Close disconnects at
 * most once per connection, and the destructor calls it.
 */
#include "controller/memtransfer.h"

#include <chrono>

#include "controller/kdx3list.h"

namespace kadrin {

namespace {

// The directory request and the programming command of each scheme.
constexpr const char* kDirectoryBig = "XFFFC";
constexpr const char* kDirectorySmall = "XFFFE";
constexpr const char* kProgramCommandBig = "X3939";
constexpr const char* kProgramCommandSmall = "X3838";

// Acknowledgement times of the records, in ms.
constexpr int kEraseAckMs = 2000;
constexpr int kRecordAckMs = 500;
constexpr int kHeaderAckMs = 200;
constexpr int kEndAckMs = 100;
// A record is at most 140 bytes; a link that has not sent it by then is stuck.
constexpr int kDrainLimitMs = 10000;

}  // namespace

TMemoryTransfer::~TMemoryTransfer() {
  Close();
}

const TMemoryDirectory& TMemoryTransfer::Open() {
  // Ends any earlier session first, so a failed Open leaves nothing connected.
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
    // A timeout of 0 takes only bytes already received during the 500 ms wait, stopping at the
    // first gap or at 299 bytes.
    for (int c; received.size() < memory::kMaxReply && (c = port_.ReadByte(0)) >= 0;) {
      received.append(static_cast<char>(c));
    }
    port_.ClearRx();
    port_.PauseReplies(false);
  }
  // Also parsed when Connect failed: the empty reply is invalid, so the port is disconnected and
  // Write refuses.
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
  // Waits in 1 ms steps for the record to leave the line, then accepts only a Y that arrives
  // within TimeoutMs.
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
  // Returned at its defaults: nothing was sent.
  if (!connected_ || !directory_.Valid || Slot < 0 || Slot >= directory_.SlotCount) return result;
  const TMemorySlotRow& row = directory_.Slots[static_cast<size_t>(Slot)];
  if (!List.FitsSlot(row.Capacity, result.Error)) {
    result.Status = TMemoryWriteResult::kTooSmall;
    return result;
  }

  const bool big = memory::IsBigModel(model_);
  const QByteArray header = MemoryShowHeader(Info, List.Count(), row.Address);
  const QByteArray data = memory::EventData(List.Entries(), big);
  // 100 entries of 7 bytes plus the terminator make 707 bytes, padded to 768: 12 data records.
  result.DataRecords = static_cast<int>(data.size() / memory::kBlockSize);

  // The reply parser must not take the acknowledgements.
  struct TPause {
    TMemoryPort& Port;
    // The destructor restores the parser on every return below.
    explicit TPause(TMemoryPort& P) : Port(P) { Port.PauseReplies(true); }
    ~TPause() { Port.PauseReplies(false); }
  } pause(port_);

  port_.SendLine(big ? kProgramCommandBig : kProgramCommandSmall);
  port_.Wait(200);
  port_.ClearRx();

  int number = 0;
  // FailedRecord counts from 1 over all records sent, the erase and program records included.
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
  // Models 7 and 8 address from 0 within the erased slot, others from the slot's own address; each
  // block moves on by 64 bytes.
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
