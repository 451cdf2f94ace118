// The transmit thread of TSerialAV: feeds queued blocks to the driver in
// pieces that fit the free output room, watches the modem lines and forwards
// every event to the creating thread.

#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <cerrno>

#include "controller/serialav.h"
#include "controller/serialavline.h"

namespace kadrin {

namespace {

constexpr auto kWriteTimeout = std::chrono::seconds(60);
constexpr int kMaxSleepMs = 50;
constexpr int kModemPollMs = 20;

// Milliseconds the wire needs for Bytes, rounded up.
int WireMs(int Bytes, int Baudrate) {
  return static_cast<int>((int64_t{Bytes} * 10'000 + Baudrate - 1) / Baudrate);
}

}  // namespace

template <class F>
void TSerialAV::Post(F&& Call) {
  QMetaObject::invokeMethod(context_.get(), std::forward<F>(Call), Qt::QueuedConnection);
}

void TSerialAV::TransmitLoop(TThreadArgs Args) {
  // Waking for every few bytes would be wasteful; an eighth of the driver
  // room keeps the driver fed without spinning.
  const int chunk = std::max(1, Args.TxLimit / 8);
  TBlock* current = nullptr;
  uint32_t offset = 0;
  uint64_t generation = 0;
  bool sending = false;  // bytes went out since the last OnTxEmpty
  auto lastProgress = TClock::now();
  int failure = 0;
  bool lost = false;

  int lines = 0;
  serial_icounter_struct counts{};
  bool haveCounts = false;
  bool modemLines = Args.ModemLines && ioctl(Args.Fd, TIOCMGET, &lines) == 0;
  if (modemLines) haveCounts = ioctl(Args.Fd, TIOCGICOUNT, &counts) == 0;

  while (!stop_.load()) {
    uint64_t wakeups = 0;
    [[maybe_unused]] ssize_t n = ::read(Args.WakeFd, &wakeups, sizeof wakeups);

    int timeout = -1;
    bool waitWritable = false;
    unsigned events = 0;
    {
      std::lock_guard lock(mutex_);
      const auto now = TClock::now();
      // ClearTx took every block back, the one in hand included.
      if (current && generation != purgeGen_) current = nullptr;
      if (!current && queueHead_) {
        current = queueHead_;
        queueHead_ = current->Next;
        if (!queueHead_) queueTail_ = nullptr;
        current->Next = nullptr;
        offset = 0;
        generation = purgeGen_;
        lastProgress = now;
      }
      if (current) {
        const int room = Args.TxLimit - DriverQueue(Args.Fd, now);
        const int left = static_cast<int>(current->Len - offset);
        const int wanted = std::min(left, chunk);
        if (room >= wanted) {
          // Non-blocking and never more than the free room, so holding the
          // lock here is brief; it is what makes ClearTx exact.
          const ssize_t written =
              ::write(Args.Fd, current->Data + offset, static_cast<size_t>(std::min(room, left)));
          if (written > 0) {
            offset += static_cast<uint32_t>(written);
            pendingBytes_ -= static_cast<int>(written);
            AddToWire(static_cast<int>(written), now);
            sending = true;
            lastProgress = now;
            if (offset >= current->Len) {
              ReturnBlock(current);
              current = nullptr;
            }
            timeout = 0;
          } else if (written < 0 && errno == EAGAIN) {
            waitWritable = true;
          } else if (written < 0 && errno == EINTR) {
            timeout = 0;
          } else {
            failure = written < 0 ? errno : EIO;
            lost = IsHangup(failure);
            break;
          }
        }
        if (current && timeout != 0) {
          if (now - lastProgress > kWriteTimeout) {
            failure = ETIMEDOUT;
            break;
          }
          // A full driver buffer wakes us through POLLOUT; otherwise sleep until
          // the wire has made room for the next piece.
          timeout = waitWritable ? kMaxSleepMs
                                 : std::clamp(WireMs(wanted - room, Args.Baudrate), 1, kMaxSleepMs);
        }
      } else if (sending) {
        const int queued = DriverQueue(Args.Fd, now);
        if (queued == 0) {
          sending = false;
          events |= kEvTxEmpty;
        } else {
          timeout = std::clamp(WireMs(queued, Args.Baudrate), 1, kMaxSleepMs);
        }
      }
    }

    if (modemLines) {
      if (timeout < 0 || timeout > kModemPollMs) timeout = kModemPollMs;
      int now = 0;
      if (ioctl(Args.Fd, TIOCMGET, &now) == 0) {
        const int changed = now ^ lines;
        if (changed & TIOCM_CTS) events |= kEvCts;
        if (changed & TIOCM_DSR) events |= kEvDsr;
        if (changed & TIOCM_CAR) events |= kEvRlsd;
        if (!haveCounts && (now & ~lines & TIOCM_RI)) events |= kEvRing;
        lines = now;
      }
      serial_icounter_struct c{};
      if (haveCounts && ioctl(Args.Fd, TIOCGICOUNT, &c) == 0) {
        if (c.brk != counts.brk) events |= kEvBreak;
        if (c.rng != counts.rng) events |= kEvRing;
        counts = c;
      }
    }
    if (events != 0) {
      Post([this, session = Args.Session, events, l = static_cast<unsigned>(lines)] {
        CommEvent(session, events, l);
      });
    }

    pollfd fds[2] = {{Args.WakeFd, POLLIN, 0},
                     {Args.Fd, static_cast<short>(waitWritable ? POLLOUT : 0), 0}};
    if (poll(fds, 2, timeout) < 0 && errno != EINTR) {
      failure = errno;
      break;
    }
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      failure = EIO;
      lost = true;
      break;
    }
  }

  if (failure != 0 && !stop_.load()) {
    Post([this, session = Args.Session, failure, lost] { ThreadFailed(session, failure, lost); });
  }
}

}  // namespace kadrin
