#pragma once
// The dissolve curves as the curve editor shows them: a curve loaded into an
// envelope of twelve points (X 0..11, Y 0..250) and stored back, the one
// event whose dissolve can be watched while a curve is shaped, and the
// edited table written back to the show.

#include <QString>
#include <cstdint>
#include <optional>

#include "show/curves.h"

namespace kadrin {

class TCue;
class TEnvelopeData;
class TShow;

// The name a curve shows: its own, or "ENV<n>" while it has none.
QString CurveName(const QString& Name, int Number);

// X 0..11, Y 0..250, base line at 0, the end points fixed.
void SetupCurveEnvelope(TEnvelopeData& Envelope);
// The end points (0, 0) and (11, 250) and one point for every set point
// flag between them.
void LoadCurve(const TDissolveCurve& Curve, TEnvelopeData& Envelope);
// Values from the polyline at X 0..11, a flag for every point's X, and the
// name (or "ENV<n>" when it is empty).
void StoreCurve(const TEnvelopeData& Envelope, const QString& Name, int Number,
                TDissolveCurve& Curve);
// The straight line from 0 to 250 with no inner points.
void StraightCurve(TEnvelopeData& Envelope);

// The one slide event of the show whose dissolve uses curve Number and
// that lies in From..To; none when there is none or more than one.
struct TCuePreview {
  int Track = 0;  // slide track 0..15
  int Index = 0;
  bool FadeIn = true;  // the curve is the event's fade-in curve
};
std::optional<TCuePreview> FindCuePreview(const TShow& Show, int Number, int32_t From, int32_t To);
// The time in the event's fade that corresponds to curve point X: X 0 at the
// fade's start, 11 at its end, rounded; a fade-out runs backwards.
int32_t CuePreviewTime(const TCue& Cue, bool FadeIn, int32_t X);

// All fifteen curves into the show as one undo step, and every slide track
// repainted; false when none changed (then there is no step).
bool WriteCurves(TShow& Show, const TCurveTable& Curves);

}  // namespace kadrin
