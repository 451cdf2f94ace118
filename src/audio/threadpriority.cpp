#include "audio/threadpriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kadrin {

void LowerThreadPriority() {
  // On Linux the nice value belongs to the thread named by its id.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, tid);
  if (now == -1 && errno != 0) return;
  setpriority(PRIO_PROCESS, tid, now + 5 > 19 ? 19 : now + 5);
}

}  // namespace kadrin
