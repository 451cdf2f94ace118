/*
 * Precomputes the lamp byte for every brightness 0..1000 once, in the constructor; the single
 * static instance serves all lookups, and each lookup clamps an out-of-range brightness first.
 */
#include "controller/lampcurve.h"

#include <algorithm>
#include <cmath>

namespace kadrin {

TLampCurve::TLampCurve() {
  // Lagrange form of the quadratic through the three points.
  constexpr double x0 = 0, y0 = 0, x1 = 500, y1 = 570, x2 = 1000, y2 = 1000;
  for (int b = 0; b <= kMaxBrightness; ++b) {
    const double x = b;
    const double y = y0 * (x - x1) * (x - x2) / ((x0 - x1) * (x0 - x2)) +
                     y1 * (x - x0) * (x - x2) / ((x1 - x0) * (x1 - x2)) +
                     y2 * (x - x0) * (x - x1) / ((x2 - x0) * (x2 - x1));
    // Brightness 500 gives y = 570, and round(570.5 × 0.25) = 143; brightness 1000 gives
    // round(250.125) = 250.
    table_[b] = static_cast<uint8_t>(std::clamp(std::lround((y + 0.5) * 0.25), 0L, 250L));
  }
}

const TLampCurve& TLampCurve::Instance() {
  static const TLampCurve curve;
  return curve;
}

uint8_t TLampCurve::operator[](int Brightness) const {
  return table_[std::clamp(Brightness, 0, kMaxBrightness)];
}

}  // namespace kadrin
