// The transmit queue of TSerialAV on the owner's side: a fixed pool of
// blocks shared with the transmit thread under one mutex, and the model of
// the wire that tells how much is still to go out.

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "controller/serialav.h"

namespace kadrin {

// --- Block queue ------------------------------------------------------------

void TSerialAV::ResetPool() {
  for (int i = 0; i < kBlockCount; ++i) {
    TBlock& b = blocks_[i];
    b.Index = static_cast<uint32_t>(i);
    b.Len = 0;
    b.Next = i + 1 < kBlockCount ? &blocks_[i + 1] : nullptr;
  }
  freeHead_ = &blocks_[0];
  freeTail_ = &blocks_[kBlockCount - 1];
  queueHead_ = queueTail_ = nullptr;
  queuedBlocks_ = 0;
  pendingBytes_ = 0;
}

void TSerialAV::ReturnBlock(TBlock* Block) {
  Block->Next = nullptr;
  if (freeTail_) {
    freeTail_->Next = Block;
  } else {
    freeHead_ = Block;
  }
  freeTail_ = Block;
  if (queuedBlocks_ > 0) --queuedBlocks_;
}

int TSerialAV::DriverQueue(int Fd, TClock::time_point Now) {
  int driver = 0;
  if (ioctl(Fd, TIOCOUTQ, &driver) < 0) driver = 0;
  int64_t wire = 0;
  if (wireIdle_ > Now) {
    const int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(wireIdle_ - Now).count();
    // Ten bit times per byte, rounded up: a byte on its way still counts.
    wire = (ns * wireBaud_ + 9'999'999'999) / 10'000'000'000;
  }
  return std::max(driver, static_cast<int>(wire));
}

void TSerialAV::AddToWire(int Bytes, TClock::time_point Now) {
  const auto start = std::max(Now, wireIdle_);
  wireIdle_ = start + std::chrono::nanoseconds(int64_t{Bytes} * 10'000'000'000 / wireBaud_);
}

void TSerialAV::Wake() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0) {
    // The counter cannot overflow in practice; a failed write still leaves it
    // readable.
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }
}

void TSerialAV::SendBlock(const void* Data, int Len) {
  if (!active_) throw ESerialError(kErrNotActive);
  if (Len > kBlockSize) throw ESerialError(kErrBlockLen);
  if (Len <= 0) return;
  {
    std::lock_guard lock(mutex_);
    if (queuedBlocks_ >= kBlockCount) throw ESerialError(kErrQueueFull);
    if (!freeHead_) throw ESerialError(kErrNoBlock);
    TBlock* b = freeHead_;
    freeHead_ = b->Next;
    if (!freeHead_) freeTail_ = nullptr;
    std::memcpy(b->Data, Data, static_cast<size_t>(Len));
    b->Len = static_cast<uint32_t>(Len);
    b->Next = nullptr;
    if (queueTail_) {
      queueTail_->Next = b;
    } else {
      queueHead_ = b;
    }
    queueTail_ = b;
    pendingBytes_ += Len;
    ++queuedBlocks_;
  }
  Wake();
}

void TSerialAV::SendString(const QByteArray& Text) {
  SendBlock(Text.constData(), static_cast<int>(Text.size()));
}

int TSerialAV::TxWaiting() {
  if (!active_) return 0;
  std::lock_guard lock(mutex_);
  return DriverQueue(fd_, TClock::now()) + pendingBytes_;
}

void TSerialAV::ClearTx() {
  if (!active_) return;
  {
    // The transmit thread writes only under this lock and checks the purge
    // generation first, so nothing of the old queue reaches the driver after
    // the flush and there is no acknowledgement to wait for.
    std::lock_guard lock(mutex_);
    ++purgeGen_;
    ResetPool();
    tcflush(fd_, TCOFLUSH);
    wireIdle_ = TClock::now();
  }
  Wake();
}

}  // namespace kadrin
