#pragma once
// A slide event: when a slide is faded in, held and faded out again.

#include <cstdint>

#include "show/curves.h"

namespace kadrin {

class TDia;
class TDiaTrack;

class TCue {
 public:
  TCue() = default;

  int32_t Start = 0;
  int32_t RampStart = 0;
  int32_t FadeInEnd = 1000;
  int32_t FadeOutStart = 2000;
  int32_t FadeOutEnd = 3000;
  int32_t TransportEnd = 0;
  int16_t Level = 1000;
  int16_t CurveIn = 0;
  int16_t CurveOut = 0;
  bool Pulse = false;
  int16_t PulseOn = 0;
  int16_t PulseOff = 0;
  bool Active = true;
  bool Selected = false;
  bool Freezed = false;
  int32_t Group = 0;
  bool Connect = false;
  bool SnapIn = false;
  bool SnapOut = false;
  int32_t TransportStart = 0;
  TDiaTrack* Owner = nullptr;
  bool WaitIn = false;
  bool WaitOut = false;
  int16_t StartLevel = 0;
  int16_t EndLevel = 0;
  TDia* Dia = nullptr;
  int16_t RampLength = 0;
  bool Changed = true;

  // The event's own brightness at T (0..1000), the pulse included.
  int32_t Brightness(int32_t T, const TCurveTable& Curves) const;

  void SetSnapIn(bool V);
  void SetSnapOut(bool V);
  // Copies what an editor or a clipboard copy carries; not the owner and not
  // the derived transport and ramp times.
  void Assign(const TCue& Source);
  void Reset();

  void SetStart(int32_t T) { Start = T; }
  void SetFadeInEnd(int32_t T) { FadeInEnd = T; }
  void SetFadeOutStart(int32_t T) { FadeOutStart = T; }
  void SetFadeOutEnd(int32_t T) { FadeOutEnd = T; }
  void Shift(int32_t D);

  // Stores TransportEnd and marks the event for redrawing when the change is
  // visible on it.
  void SetTransportEnd(int32_t T);

  // Fade shapes shared with the projector state: value of the fade-in or
  // fade-out at T without the pulse. A curve number outside 1..15 gives 0
  // unless LinearFallback is set.
  int32_t FadeInValue(int32_t T, const TCurveTable& Curves, bool LinearFallback) const;
  int32_t FadeOutValue(int32_t T, const TCurveTable& Curves, bool LinearFallback) const;
  // True when the pulse makes the lamp dark at T.
  bool PulseDark(int32_t T) const;
};

}  // namespace kadrin
