#pragma once
// Integer helpers used wherever times, levels and pixels are mapped between
// ranges. All of them form the product in 64 bits so that show times of many
// hours times levels or widths cannot overflow.

#include <cstdint>

namespace kadrin {

// (a * b) div c, truncating toward zero. c = 0 gives 0 instead of a fault.
inline int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  return static_cast<int32_t>((a * b) / c);
}

// (a * b) / c rounded to the nearest integer, halves away from zero.
inline int32_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  const int64_t p = a * b;
  const bool negative = (p < 0) != (c < 0);
  const int64_t ap = p < 0 ? -p : p;
  const int64_t ac = c < 0 ? -c : c;
  const int64_t q = (ap + ac / 2) / ac;
  return static_cast<int32_t>(negative ? -q : q);
}

// Linear map of x from x0..x1 onto y0..y1, truncating. x0 = x1 gives y0.
inline int32_t Map(int64_t x, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  if (x1 == x0) return static_cast<int32_t>(y0);
  return static_cast<int32_t>(((x1 - x) * y0 + (x - x0) * y1) / (x1 - x0));
}

}  // namespace kadrin
