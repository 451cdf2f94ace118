#pragma once
// A write sink that takes Limit bytes and then fails with Code, as a disk
// does when it fills up; on the way it takes odd-sized pieces and is
// interrupted now and then, which a writer must ride out.

#include <cerrno>
#include <cstdint>

#include "platform/safefile.h"

namespace kadrin::platformtest {

class TFailingSink : public kadrin::TWriteSink {
 public:
  TFailingSink(int64_t Limit, int Code) : limit_(Limit), code_(Code) {}
  ssize_t Write(int Fd, const char* Data, size_t Size) override {
    if (++calls_ % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    if (written_ >= limit_) {
      errno = code_;
      return -1;
    }
    // Short writes: at most 777 bytes and never past the limit.
    const auto n = static_cast<size_t>(
        std::min<int64_t>({int64_t{777}, limit_ - written_, static_cast<int64_t>(Size)}));
    const ssize_t done = TWriteSink::Write(Fd, Data, n);
    if (done > 0) written_ += done;
    return done;
  }
  int64_t Written() const { return written_; }

 private:
  int64_t limit_;
  int code_;
  int64_t written_ = 0;
  int calls_ = 0;
};

}  // namespace kadrin::platformtest
