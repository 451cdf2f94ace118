#pragma once
// The fifteen dissolve curves of a show and the fixed pulse timings.

#include <QString>
#include <array>
#include <cstdint>

namespace kadrin {

constexpr int kCurveCount = 15;   // curves 1..15
constexpr int kCurvePoints = 12;  // point k lies at k/11 of the fade
constexpr int kCurveMax = 250;

struct TDissolveCurve {
  std::array<bool, kCurvePoints> Flags{};
  std::array<uint16_t, kCurvePoints> Values{};
  QString Name;

  // Linear, points 0 and 11 set, named "ENV<n>".
  void Reset(int Number);
  bool operator==(const TDissolveCurve&) const = default;
};

class TCurveTable {
 public:
  TCurveTable() { Reset(); }
  void Reset();
  // Curve 1..15; nullptr for any other number.
  const TDissolveCurve* Curve(int Number) const;
  TDissolveCurve* Curve(int Number);
  bool operator==(const TCurveTable&) const = default;

 private:
  std::array<TDissolveCurve, kCurveCount> curves_;
};

// Blink period parts in ms for indexes 0..9; other indexes give 0.
int32_t PulseTime(int Index);

}  // namespace kadrin
