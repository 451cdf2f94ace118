#pragma once
// Ctrl+C and SIGTERM for kadrin-cli's long commands: while a TStopFlag lives
// the handler only raises StopRequested(), which the command looks at between
// buffers and then ends as its own rules say.

#include <signal.h>

namespace kadrin {

inline volatile sig_atomic_t cliStopRequested = 0;

inline bool StopRequested() {
  return cliStopRequested != 0;
}

class TStopFlag {
 public:
  TStopFlag() {
    cliStopRequested = 0;
    struct sigaction sa {};
    sa.sa_handler = [](int) { cliStopRequested = 1; };
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
  }
  ~TStopFlag() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    cliStopRequested = 0;
  }
  TStopFlag(const TStopFlag&) = delete;
  TStopFlag& operator=(const TStopFlag&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

}  // namespace kadrin
