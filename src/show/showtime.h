#pragma once
// The largest show time. Every reader of show files and every editing
// operation keeps times at or below it. It lies far above the longest
// arrangement (180 minutes), and far enough below the end of the 32-bit range
// that a time plus any duration the program adds (transports, homing, a
// sample's length) cannot leave it.

#include <QString>
#include <cstdint>

namespace kadrin {

inline constexpr int32_t kMaxShowTime = 24 * 60 * 60 * 1000;  // 24 hours

// Whether T is a show time the program accepts: 0..kMaxShowTime.
inline bool ValidShowTime(int64_t T) {
  return T >= 0 && T <= kMaxShowTime;
}

// The reason given for a time beyond kMaxShowTime.
inline QString ShowTimeTooLateText(int64_t T) {
  return QStringLiteral("Zeit %1 ms liegt hinter der größten Showzeit von 24 Stunden (%2 ms)")
      .arg(T)
      .arg(kMaxShowTime);
}

}  // namespace kadrin
