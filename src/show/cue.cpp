/*
 * Computes a cue's brightness over time. It fades in from Start to FadeInEnd, holds Level until
 * FadeOutStart, and fades out to FadeOutEnd. Each fade is either linear through Map or follows a
 * dissolve curve from the curve table. Pulse blanking then overrides the result. Snap flags
 * collapse a fade to zero length, Assign and Shift copy and move the times, and SetTransportEnd
 * marks the cue Changed when the transport end passes over it.
 */
#include "show/cue.h"

#include <algorithm>

#include "show/muldiv.h"

namespace kadrin {

namespace {

// Value of a curve polyline over From..To at T. Reverse reads the curve
// backwards (fade-out); the curve's 0..250 is mapped onto Low..High.
int32_t CurveValue(const TDissolveCurve& curve, int32_t T, int32_t From, int32_t To, int32_t Low,
                   int32_t High, bool Reverse) {
  const int64_t d = static_cast<int64_t>(To) - From;
  // A zero-length fade returns its target: Level for a fade-in, EndLevel (passed as Low) for a
  // fade-out.
  if (d <= 0) return Reverse ? Low : High;
  // The fade is split into 11 equal segments. For From 0, To 1100 and T 550, k is 5 and t0..t1 is
  // 500..600, so T lies halfway between points 5 and 6. Read in reverse, it lies between points 6
  // and 5.
  int64_t k = (11 * (static_cast<int64_t>(T) - From)) / d;
  // Only times inside the fade are asked; clamp so the points stay in range.
  k = std::clamp<int64_t>(k, 0, kCurvePoints - 2);
  const int64_t t0 = From + (k * d) / 11;
  const int64_t t1 = From + ((k + 1) * d) / 11;
  const size_t i0 = static_cast<size_t>(Reverse ? 11 - k : k);
  const size_t i1 = static_cast<size_t>(Reverse ? 10 - k : k + 1);
  const int32_t y0 = Map(curve.Values[i0], 0, kCurveMax, Low, High);
  const int32_t y1 = Map(curve.Values[i1], 0, kCurveMax, Low, High);
  if (t0 == t1) return y0;
  // Straight-line interpolation between the two mapped curve points, in 64 bits.
  return static_cast<int32_t>(y0 + ((T - t0) * (static_cast<int64_t>(y1) - y0)) / (t1 - t0));
}

}  // namespace

int32_t TCue::FadeInValue(int32_t T, const TCurveTable& Curves, bool LinearFallback) const {
  const TDissolveCurve* curve = Curves.Curve(CurveIn);
  // Curve 0 always means linear. A number with no curve falls back to linear only when asked to;
  // otherwise it gives 0.
  if (CurveIn == 0 || (!curve && LinearFallback))
    return Map(T, Start, FadeInEnd, StartLevel, Level);
  if (!curve) return 0;
  return CurveValue(*curve, T, Start, FadeInEnd, StartLevel, Level, false);
}

int32_t TCue::FadeOutValue(int32_t T, const TCurveTable& Curves, bool LinearFallback) const {
  const TDissolveCurve* curve = Curves.Curve(CurveOut);
  if (CurveOut == 0 || (!curve && LinearFallback))
    return Map(T, FadeOutStart, FadeOutEnd, Level, EndLevel);
  if (!curve) return 0;
  // Low is EndLevel and High is Level, and the curve is read from its last point back. The fade
  // therefore runs from Level down to EndLevel.
  return CurveValue(*curve, T, FadeOutStart, FadeOutEnd, EndLevel, Level, true);
}

bool TCue::PulseDark(int32_t T) const {
  if (!Pulse) return false;
  const int32_t on = PulseTime(PulseOn);
  const int32_t period = on + PulseTime(PulseOff);
  if (period <= 0) return false;
  // The phase is counted from Start. The cue is dark only after the "on" part, so at exactly `on`
  // it is still lit.
  return (static_cast<int64_t>(T) - Start) % period > on;
}

int32_t TCue::Brightness(int32_t T, const TCurveTable& Curves) const {
  int32_t result;
  // Times before Start also fall here. With SnapIn, FadeInEnd equals Start, so the fade branch is
  // skipped from Start on.
  if (T < FadeInEnd)
    result = FadeInValue(T, Curves, false);
  else if (T < FadeOutStart)
    result = Level;
  else
    result = FadeOutValue(T, Curves, false);
  return PulseDark(T) ? 0 : result;
}

void TCue::SetSnapIn(bool V) {
  SnapIn = V;
  // Clearing the flag does not bring back the old fade end.
  if (V) FadeInEnd = Start;
}

void TCue::SetSnapOut(bool V) {
  SnapOut = V;
  if (V) FadeOutStart = FadeOutEnd;
}

void TCue::Assign(const TCue& Source) {
  Start = Source.Start;
  FadeInEnd = Source.FadeInEnd;
  FadeOutStart = Source.FadeOutStart;
  FadeOutEnd = Source.FadeOutEnd;
  Group = Source.Group;
  Selected = Source.Selected;
  Freezed = Source.Freezed;
  Level = Source.Level;
  StartLevel = Source.StartLevel;
  EndLevel = Source.EndLevel;
  WaitIn = Source.WaitIn;
  WaitOut = Source.WaitOut;
  CurveIn = Source.CurveIn;
  CurveOut = Source.CurveOut;
  Pulse = Source.Pulse;
  PulseOn = Source.PulseOn;
  PulseOff = Source.PulseOff;
  Active = Source.Active;
  Connect = Source.Connect;
  // Called after the times are copied, so a snapped source collapses the copied fades again.
  // TransportEnd and Changed are not copied.
  SetSnapIn(Source.SnapIn);
  SetSnapOut(Source.SnapOut);
  Dia = Source.Dia;
}

void TCue::Reset() {
  *this = TCue();
}

void TCue::Shift(int32_t D) {
  // All four times move together, so fade lengths are unchanged.
  Start += D;
  FadeInEnd += D;
  FadeOutStart += D;
  FadeOutEnd += D;
}

void TCue::SetTransportEnd(int32_t T) {
  const int32_t old = TransportEnd;
  if (T == old) return;
  const auto inside = [this](int32_t x) { return x >= Start && x <= FadeOutEnd; };
  // Changed is set when the old or new end lies within Start..FadeOutEnd, or when the move jumps
  // over the whole cue. For a cue at 1000..3000, a move from 500 to 800 leaves Changed alone,
  // while 500 to 3500 sets it.
  const bool crosses = (T < Start && old > FadeOutEnd) || (T > FadeOutEnd && old < Start);
  if (inside(old) || inside(T) || crosses) Changed = true;
  TransportEnd = T;
}

}  // namespace kadrin
