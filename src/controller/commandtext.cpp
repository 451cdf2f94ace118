/*
 * Formats into 64 bytes; the clamp turns a vsnprintf error into an empty result and a longer
 * text's count into 63.
 */
#include "controller/commandtext.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace kadrin {

QByteArray FormatCommand(const char* Fmt, ...) {
  char buffer[64];
  va_list args;
  va_start(args, Fmt);
  const int n = std::vsnprintf(buffer, sizeof buffer, Fmt, args);
  va_end(args);
  return QByteArray(buffer, std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1));
}

}  // namespace kadrin
