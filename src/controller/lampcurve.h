#pragma once
// The lamp byte a player expects for a brightness: a quadratic through
// (0, 0), (500, 570) and (1000, 1000), scaled to 0..250. Worked out once.

#include <cstdint>

namespace kadrin {

class TLampCurve {
 public:
  static constexpr int kMaxBrightness = 1000;

  // The table, built on first use (thread-safe); call it once outside the
  // audio callback so that the callback finds it ready.
  static const TLampCurve& Instance();

  // Brightness outside 0..1000 is clamped.
  uint8_t operator[](int Brightness) const;

 private:
  TLampCurve();
  uint8_t table_[kMaxBrightness + 1];
};

}  // namespace kadrin
