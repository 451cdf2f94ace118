#include "controller/msclock.h"

#include <chrono>
#include <utility>

namespace kadrin {

TMsClock::TMsClock() : now_(&TMsClock::SystemMs) {}

TMsClock::TMsClock(TNow Now) : now_(Now ? std::move(Now) : TNow(&TMsClock::SystemMs)) {}

int64_t TMsClock::SystemMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int32_t TMsClock::GetTime() const {
  // Show times are 32-bit; a clock left running for weeks wraps like the
  // system's millisecond counter would.
  return running_ ? static_cast<int32_t>(static_cast<uint32_t>(now_() - base_)) : stored_;
}

void TMsClock::SetTime(int32_t T) {
  if (running_) {
    base_ = now_() - T;
  } else {
    stored_ = T;
  }
}

void TMsClock::SetRunning(bool Running) {
  if (Running == running_) return;
  if (Running) {
    base_ = now_() - stored_;
  } else {
    stored_ = static_cast<int32_t>(static_cast<uint32_t>(now_() - base_));
  }
  running_ = Running;
}

}  // namespace kadrin
