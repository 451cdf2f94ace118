#pragma once
// Editing one slide event numerically: a private working copy of the event
// with the times of its neighbours as they were when the edit began. Every
// change keeps the event inside the room its neighbours leave and keeps the
// couplings intact; nothing reaches the track before Apply.

#include <QString>
#include <cstdint>

#include "show/cue.h"

namespace kadrin {

class TDiaTrack;
class TShow;

class TCueEdit {
 public:
  // What the time fields can show: fades up to 99 s, holds up to 100 min.
  static constexpr int32_t kMaxFade = 99000;
  static constexpr int32_t kMaxHold = 6000000;

  // Takes event Index of Track; false (and nothing taken) when there is none.
  // MaxTime is the end of the time axis ("MaxArrangerTime"). Fades and hold
  // longer than the fields show are cut to the longest they show.
  bool Load(const TDiaTrack& Track, int Index, int32_t MaxTime);

  const TCue& Copy() const { return copy_; }
  int Index() const { return index_; }
  bool First() const { return index_ == 0; }
  // The following event is coupled to this one.
  bool NextConnected() const { return nextConnected_; }
  // Coupled on either side: a start edit then changes only the fade-in.
  bool Tied() const { return copy_.Connect || nextConnected_; }

  int32_t FadeIn() const { return copy_.FadeInEnd - copy_.Start; }
  int32_t Hold() const { return copy_.FadeOutStart - copy_.FadeInEnd; }
  int32_t FadeOut() const { return copy_.FadeOutEnd - copy_.FadeOutStart; }

  // The range each edit accepts now (Min <= Max).
  struct TRange {
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Clamp(int32_t V) const { return V < Min ? Min : (V > Max ? Max : V); }
  };
  TRange StartRange() const;
  TRange FadeInRange() const;
  TRange HoldRange() const;
  TRange FadeOutRange() const;
  // Why the range ends where it does, in German, for a value outside it.
  QString StartReason(int32_t V) const;
  QString FadeInReason(int32_t V) const;
  QString HoldReason(int32_t V) const;
  QString FadeOutReason(int32_t V) const;

  // Each edit takes V clamped into its range; the result is the value in
  // force afterwards. Without a neighbour coupled, the whole event moves on
  // a start edit and the later parts keep their lengths on a fade-in or hold
  // edit; coupled, the shared dissolve gives way instead.
  int32_t EditStart(int32_t V);
  int32_t EditFadeIn(int32_t V);
  int32_t EditHold(int32_t V);
  int32_t EditFadeOut(int32_t V);

  // Coupling to the previous event: on, the start goes to its fade-out
  // start; off, to its fade-out end.
  bool CanConnect() const;
  void SetConnect(bool V);
  bool CanSnapIn() const { return !copy_.Connect; }
  bool CanSnapOut() const { return !nextConnected_; }
  void SetSnapIn(bool V);
  void SetSnapOut(bool V);

  // The switches and values that only change the event itself.
  void SetActive(bool V) { copy_.Active = V; }
  void SetFreezed(bool V) { copy_.Freezed = V; }
  void SetWaitIn(bool V) { copy_.WaitIn = V; }
  void SetWaitOut(bool V) { copy_.WaitOut = V; }
  void SetPulse(bool V) { copy_.Pulse = V; }
  // Pulse indexes 0..9, curves 0..15, levels 0..1000; others are clamped.
  void SetPulseOn(int V);
  void SetPulseOff(int V);
  void SetCurveIn(int V);
  void SetCurveOut(int V);
  void SetLevel(int V);
  void SetStartLevel(int V);
  void SetEndLevel(int V);

  // Whether the event taken is still the one at Index of Track.
  bool StillThere(const TDiaTrack& Track) const;
  // Writes the couplings into the neighbours and the copy into the event.
  // False, and nothing written, when the event is gone.
  bool Apply(TDiaTrack& Track) const;

 private:
  TCue copy_;
  const TCue* source_ = nullptr;
  int32_t sourceStart_ = 0;
  int32_t sourceEnd_ = 0;
  int index_ = -1;
  int32_t maxTime_ = 0;
  bool nextConnected_ = false;
  bool prevSnapOut_ = false;
  // Previous: fade-in end, fade-out start and end; next: start, fade-in end,
  // fade-out start.
  int32_t pFadeInEnd_ = 0, pFadeOutStart_ = 0, pFadeOutEnd_ = 0;
  int32_t nStart_ = 0, nFadeInEnd_ = 0, nFadeOutStart_ = 0;
};

// One undo step ("Eigenschaften"): the edit applied to slide track Track
// (0..15) and the event's slide given Title (at most 50 characters) and
// Fixed. False, and the show unchanged, when the event is gone.
bool ApplyCueEdit(TShow& Show, int Track, const TCueEdit& Edit, const QString& Title, bool Fixed);

}  // namespace kadrin
