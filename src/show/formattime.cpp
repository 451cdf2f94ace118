/*
 * Turns a time in milliseconds into the text of the ruler and editors, using a seconds-only
 * layout, a minutes layout or an hours layout.
 */
#include "show/formattime.h"

namespace kadrin {

namespace {
// 6000000 ms is 100 minutes, so the minutes field reaches 99 at most; T=6000000 without
// milliseconds gives "1:40:00.00".
constexpr int32_t kHourForm = 6000000;  // from 100 minutes on the hours get their own field
}

QString FormatTime(int32_t T, bool SecMode, bool MilliSec) {
  if (SecMode) {
    // Seconds are zero-padded to five digits: T=65432 gives "00065.432", or "00065.43" without
    // milliseconds.
    if (MilliSec) return QString::asprintf("%5.5d.%3.3d", T / 1000, T % 1000);
    return QString::asprintf("%5.5d.%2.2d", T / 1000, (T / 10) % 100);
  }
  if (MilliSec) {
    if (T < kHourForm)
      return QString::asprintf("%2d:%2.2d.%3.3d", T / 60000, T % 60000 / 1000, T % 1000);
    return QString::asprintf("%d:%2.2d:%2.2d.%3.3d", T / 3600000, T % 3600000 / 60000,
                             T % 60000 / 1000, T % 1000);
  }
  // c counts hundredths, so c % 6000 / 100 is the second within the minute: T=65432 gives c=6543
  // and " 1:05.43".
  const int32_t c = T / 10;
  if (T < kHourForm)
    return QString::asprintf("%2d:%2.2d.%2.2d", T / 60000, c % 6000 / 100, c % 100);
  return QString::asprintf("%d:%2.2d:%2.2d.%2.2d", T / 3600000, c % 360000 / 6000, c % 6000 / 100,
                           c % 100);
}

}  // namespace kadrin
