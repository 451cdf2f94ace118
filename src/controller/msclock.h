#pragma once
// The show clock that carries show time when the controller, the internal
// clock or the remote peer is the time master: a stored time while stopped,
// a running millisecond count from the system's monotonic timer while running.

#include <cstdint>
#include <functional>

namespace kadrin {

class TMsClock {
 public:
  // Milliseconds of a monotonic timer; the default is the system's.
  using TNow = std::function<int64_t()>;

  TMsClock();
  explicit TMsClock(TNow Now);

  // Running: now - base; stopped: the stored time.
  int32_t GetTime() const;
  // Running: the clock goes on from T; stopped: stores T.
  void SetTime(int32_t T);
  bool GetRunning() const { return running_; }
  // Starting goes on from the stored time, stopping stores the time reached.
  void SetRunning(bool Running);

  static int64_t SystemMs();

 private:
  TNow now_;
  int32_t stored_ = 0;
  int64_t base_ = 0;
  bool running_ = false;
};

}  // namespace kadrin
