#pragma once
// A pseudo-terminal pair that stands in for a serial port in tests: the code
// under test opens SlaveName() like any tty, the test talks through the master
// side. The master never blocks; reads wait with a deadline.
//
// Termios settings of the slave (rate, stop bits, flow control …) can be read
// on the master: SlaveSettings(). The pty driver itself forces 8 data bits and
// no parity, and has no modem lines, no break and no ring.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace kadrin::test {

class TPty {
 public:
  TPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) return;
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      CloseMaster();
      return;
    }
    slaveName_ = name;
    SetRaw();
  }
  ~TPty() { CloseMaster(); }
  TPty(const TPty&) = delete;
  TPty& operator=(const TPty&) = delete;

  bool IsOpen() const { return master_ >= 0; }
  int MasterFd() const { return master_; }
  const std::string& SlaveName() const { return slaveName_; }

  // Closing the master hangs up whoever has the slave open.
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // Raw 8-bit line without echo or line editing, as a serial port is used.
  bool SetRaw() {
    termios t{};
    if (tcgetattr(master_, &t) != 0) return false;
    cfmakeraw(&t);
    return tcsetattr(master_, TCSANOW, &t) == 0;
  }

  termios SlaveSettings() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }

  // Writes all of Data to the slave's input, waiting up to TimeoutMs when the
  // buffer is full.
  bool Write(std::string_view Data, int TimeoutMs = 1000) {
    const auto deadline = Deadline(TimeoutMs);
    while (!Data.empty()) {
      const ssize_t n = ::write(master_, Data.data(), Data.size());
      if (n > 0) {
        Data.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (!Wait(POLLOUT, deadline)) return false;
    }
    return true;
  }

  // Reads what the slave sent until Count bytes have come or TimeoutMs passed.
  std::string Read(size_t Count, int TimeoutMs) {
    std::string out;
    const auto deadline = Deadline(TimeoutMs);
    while (out.size() < Count) {
      if (!ReadSome(out, Count - out.size()) && !Wait(POLLIN, deadline)) break;
    }
    return out;
  }

  // Reads until the data ends with Terminator or TimeoutMs passed.
  std::string ReadUntil(std::string_view Terminator, int TimeoutMs) {
    std::string out;
    const auto deadline = Deadline(TimeoutMs);
    while (!std::string_view(out).ends_with(Terminator)) {
      if (!ReadSome(out, 1) && !Wait(POLLIN, deadline)) break;
    }
    return out;
  }

  // What the slave has sent so far, without waiting. A master whose slave
  // has closed reads nothing more.
  std::string ReadAvailable() {
    std::string out;
    while (ReadSome(out, 65536)) {
    }
    return out;
  }

  // Everything that arrives within Ms milliseconds.
  std::string ReadFor(int Ms) {
    std::string out;
    const auto deadline = Deadline(Ms);
    for (;;) {
      if (!ReadSome(out, 65536) && !Wait(POLLIN, deadline)) break;
    }
    return out;
  }

 private:
  using TClock = std::chrono::steady_clock;

  static TClock::time_point Deadline(int Ms) {
    return TClock::now() + std::chrono::milliseconds(Ms);
  }

  // Appends up to Max bytes that are there now; false when none were.
  bool ReadSome(std::string& Out, size_t Max) {
    char buf[4096];
    const ssize_t n = ::read(master_, buf, std::min(Max, sizeof buf));
    if (n <= 0) return false;
    Out.append(buf, static_cast<size_t>(n));
    return true;
  }

  // Waits for Events until the deadline; false once it has passed. While no
  // slave is open the master reports a hang-up at once, so that case sleeps.
  bool Wait(short Events, TClock::time_point Deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
    if (left.count() <= 0 || master_ < 0) return false;
    pollfd p{master_, Events, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 50)));
    if (r > 0 && (p.revents & Events) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  int master_ = -1;
  std::string slaveName_;
};

}  // namespace kadrin::test
