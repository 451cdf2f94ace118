/*
 * Converts dissolve curves between their stored form, a value and a flag for each of kCurvePoints
 * points, and an envelope editor whose end points are fixed. StoreCurve samples the envelope at
 * every point and flags the points it holds. LoadCurve inserts only the flagged inner points over
 * a straight line from 0 to kCurveMax. FindCuePreview and CuePreviewTime find the single event in
 * view that uses a curve and map a curve x to its time. WriteCurves stores a whole table as one
 * undo step.
 */
#include "show/curveedit.h"

#include <algorithm>

#include "show/cue.h"
#include "show/envelope.h"
#include "show/muldiv.h"
#include "show/show.h"
#include "show/showedit.h"

namespace kadrin {

namespace {

constexpr int32_t kLastCurvePoint = kCurvePoints - 1;

}  // namespace

QString CurveName(const QString& Name, int Number) {
  // An empty name becomes ENV followed by the number, such as ENV3.
  return Name.isEmpty() ? QStringLiteral("ENV%1").arg(Number) : Name;
}

void SetupCurveEnvelope(TEnvelopeData& Envelope) {
  Envelope.SetMoveFirstPoint(false);
  Envelope.SetMoveLastPoint(false);
  Envelope.SetRanges(0, kLastCurvePoint, 0, kCurveMax, 0);
  Envelope.SetDisplay(0, kLastCurvePoint, kCurveMax, 0);
}

void StraightCurve(TEnvelopeData& Envelope) {
  envpanel::TEnvelopePointList& points = Envelope.Points();
  points.BeginUpdate();
  // Reset and then pin the ends, the first point at 0 and the last at kCurveMax.
  Envelope.Reset();
  Envelope.SetPointY(0, 0);
  Envelope.SetPointY(Envelope.Count() - 1, kCurveMax);
  points.EndUpdate();
}

void LoadCurve(const TDissolveCurve& Curve, TEnvelopeData& Envelope) {
  envpanel::TEnvelopePointList& points = Envelope.Points();
  points.BeginUpdate();
  StraightCurve(Envelope);
  // The end points come from the straight line; only flagged inner points are inserted.
  for (int k = 1; k < kLastCurvePoint; ++k) {
    const auto i = static_cast<size_t>(k);
    if (Curve.Flags[i]) Envelope.Insert({k, Curve.Values[i], false}, false);
  }
  points.EndUpdate();
}

void StoreCurve(const TEnvelopeData& Envelope, const QString& Name, int Number,
                TDissolveCurve& Curve) {
  for (int k = 0; k < kCurvePoints; ++k) {
    const auto i = static_cast<size_t>(k);
    // Values are clamped to 0..kCurveMax before narrowing to 16 bits.
    Curve.Values[i] = static_cast<uint16_t>(std::clamp(Envelope.ValueAt(k), 0, kCurveMax));
    Curve.Flags[i] = false;
  }
  for (int i = 0; i < Envelope.Count(); ++i) {
    const int32_t x = Envelope.Points()[i].X;
    // Points outside the curve's x range are not flagged.
    if (x >= 0 && x <= kLastCurvePoint) Curve.Flags[static_cast<size_t>(x)] = true;
  }
  Curve.Name = CurveName(Name, Number);
}

std::optional<TCuePreview> FindCuePreview(const TShow& Show, int Number, int32_t From, int32_t To) {
  std::optional<TCuePreview> found;
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = Show.DiaTrack(t);
    for (int i = 0; i < track.Count(); ++i) {
      const TCue& c = *track.Cue(i);
      if (c.CurveIn != Number && c.CurveOut != Number) continue;
      // Partly visible counts as in view.
      if (c.FadeOutEnd <= From || c.Start >= To) continue;
      // A second matching event makes the result empty, since a preview needs exactly one.
      if (found) return std::nullopt;
      // FadeIn is true when the curve is the event's fade-in curve; when it is both, fade-in wins.
      found = TCuePreview{t, i, c.CurveIn == Number};
    }
  }
  return found;
}

int32_t CuePreviewTime(const TCue& Cue, bool FadeIn, int32_t X) {
  // The fade-in maps x 0 to Start and the last point to FadeInEnd, so Start 1000 and FadeInEnd
  // 3000 put the middle x at 2000; the fade-out runs backwards from FadeOutEnd.
  if (FadeIn)
    return Cue.Start + MulDivRound(X, int64_t{Cue.FadeInEnd} - Cue.Start, kLastCurvePoint);
  return Cue.FadeOutEnd +
         MulDivRound(X, int64_t{Cue.FadeOutStart} - Cue.FadeOutEnd, kLastCurvePoint);
}

bool WriteCurves(TShow& Show, const TCurveTable& Curves) {
  TShowEdit edit(Show, QStringLiteral("Blendkurven bearbeiten"));
  edit.Curves();
  Show.Curves() = Curves;
  // A failed commit returns false without repainting.
  if (!edit.Commit()) return false;
  // The events that use a curve draw its shape.
  for (int t = 0; t < kSlideTracks; ++t) Show.DiaTrack(t).RepaintRange(0, kFarRight);
  return true;
}

}  // namespace kadrin
