#include "platform/processend.h"

#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kadrin {

void EndProcess(int Code) {
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  // The check would run at exit; _exit skips it, so it runs here. A leak
  // found ends the process with the checker's own code.
  __lsan_do_leak_check();
#endif
  ::_exit(Code);
}

}  // namespace kadrin
