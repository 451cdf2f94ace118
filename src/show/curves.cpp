/*
 * Fills each dissolve curve with a straight line from 0 to kCurveMax over twelve points and a
 * default name, and gives checked access to curves 1..15 of a table by number.
 */
#include "show/curves.h"

namespace kadrin {

void TDissolveCurve::Reset(int Number) {
  for (int k = 0; k < kCurvePoints; ++k) {
    // Integer division rounds down: point 5 gets 5 * 250 / 11 = 113.
    Values[static_cast<size_t>(k)] = static_cast<uint16_t>(k * kCurveMax / (kCurvePoints - 1));
    Flags[static_cast<size_t>(k)] = k == 0 || k == kCurvePoints - 1;
  }
  Name = QStringLiteral("ENV%1").arg(Number);
}

void TCurveTable::Reset() {
  for (int i = 0; i < kCurveCount; ++i) curves_[static_cast<size_t>(i)].Reset(i + 1);
}

const TDissolveCurve* TCurveTable::Curve(int Number) const {
  if (Number < 1 || Number > kCurveCount) return nullptr;
  return &curves_[static_cast<size_t>(Number - 1)];
}

TDissolveCurve* TCurveTable::Curve(int Number) {
  if (Number < 1 || Number > kCurveCount) return nullptr;
  return &curves_[static_cast<size_t>(Number - 1)];
}

int32_t PulseTime(int Index) {
  static constexpr int32_t kPulse[10] = {50, 100, 200, 300, 400, 500, 600, 700, 800, 900};
  if (Index < 0 || Index > 9) return 0;
  return kPulse[Index];
}

}  // namespace kadrin
