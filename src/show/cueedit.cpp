/*
 * Loads one slide event into a private working copy, together with snapshots of its neighbours'
 * times. For each of start, fade-in, hold and fade-out it reports the range an edit may take and,
 * in German, why that range ends where it does. The Edit methods clamp into those ranges and
 * rewrite the copy's times, and Load runs them once to cut over-long parts. StillThere checks the
 * event now at the index against what Load took; Apply then writes the coupled times into the
 * neighbours and the copy into the event. ApplyCueEdit wraps this, with the slide's title and
 * fixed flag, in one undo step and rebuilds the projector lists.
 */
#include "show/cueedit.h"

#include <algorithm>

#include "show/diatrack.h"
#include "show/formattime.h"
#include "show/show.h"
#include "show/showedit.h"

namespace kadrin {

namespace {

// The two bounds may come in either order.
TCueEdit::TRange CueEditBetween(int64_t A, int64_t B) {
  // Bounds are computed in 64 bits and saturated to the 32-bit range, so sums and differences of
  // times cannot wrap.
  auto fit = [](int64_t V) {
    return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
  };
  return {fit(std::min(A, B)), fit(std::max(A, B))};
}

// The part of Edit the field can show; when they do not meet, the event
// stays as it is (Current).
TCueEdit::TRange CueEditWithin(TCueEdit::TRange Edit, TCueEdit::TRange Shown, int32_t Current) {
  const int32_t lo = std::max(Edit.Min, Shown.Min);
  const int32_t hi = std::min(Edit.Max, Shown.Max);
  // For example, edit 500..800 against shown 0..300 gives lo 500 > hi 300. The range then
  // collapses to the current value, so any edit leaves the field unchanged.
  if (lo > hi) return {Current, Current};
  return {lo, hi};
}

QString CueEditTime(int32_t T) {
  return FormatTime(T, false, false);
}

QString CueEditSeconds(int32_t T) {
  // Milliseconds are shown as seconds with two decimals; 1500 gives "1.50 s".
  return QStringLiteral("%1 s").arg(static_cast<double>(T) / 1000.0, 0, 'f', 2);
}

}  // namespace

bool TCueEdit::Load(const TDiaTrack& Track, int Index, int32_t MaxTime) {
  const TCue* c = Track.Cue(Index);
  if (!c) return false;
  // Starting from a default event before Assign means the fields Assign does not copy (owner,
  // transport and ramp times) hold defaults, not values from an earlier Load.
  copy_ = TCue();
  copy_.Assign(*c);
  source_ = c;
  // The pointer plus start and end are the identity StillThere checks later, so an event moved or
  // replaced at the same index is rejected.
  sourceStart_ = c->Start;
  sourceEnd_ = c->FadeOutEnd;
  index_ = Index;
  maxTime_ = MaxTime;
  nextConnected_ = Track.IsConnected(Index + 1);
  const TCue* p = Track.Cue(Index - 1);
  pFadeInEnd_ = p ? p->FadeInEnd : 0;
  pFadeOutStart_ = p ? p->FadeOutStart : 0;
  pFadeOutEnd_ = p ? p->FadeOutEnd : 0;
  prevSnapOut_ = p && p->SnapOut;
  const TCue* n = Track.Cue(Index + 1);
  // Without a next event, kFarRight leaves the upper bounds open; without a previous one, the
  // zeros let the start go down to 0.
  nStart_ = n ? n->Start : kFarRight;
  nFadeInEnd_ = n ? n->FadeInEnd : kFarRight;
  nFadeOutStart_ = n ? n->FadeOutStart : kFarRight;
  // The fields show no more than this; what they show is what OK writes.
  if (FadeIn() > kMaxFade) EditFadeIn(kMaxFade);
  if (FadeOut() > kMaxFade) EditFadeOut(kMaxFade);
  if (Hold() > kMaxHold) EditHold(kMaxHold);
  return true;
}

TCueEdit::TRange TCueEdit::StartRange() const {
  const TCue& c = copy_;
  // The start may not push the event end past MaxTime: with Start 1000, FadeOutEnd 4000 and
  // MaxTime 10000, the latest start is 7000.
  const TRange shown = CueEditBetween(0, int64_t{maxTime_} + c.Start - c.FadeOutEnd);
  TRange edit;
  if (Tied()) {
    // Only the fade-in changes; a start coupled to the previous event may
    // reach back into its fade-out, an uncoupled one only to its end.
    edit = CueEditBetween(c.Connect ? pFadeInEnd_ : pFadeOutEnd_,
                          c.SnapIn ? c.FadeOutStart : c.FadeInEnd);
  } else {
    // Uncoupled, the whole event moves, so it must start after the previous event ends and end by
    // the next one's start; previous end 2000, next start 9000 and length 3000 give 2000..6000.
    edit = CueEditBetween(pFadeOutEnd_, int64_t{nStart_} - (c.FadeOutEnd - c.Start));
  }
  return CueEditWithin(edit, shown, c.Start);
}

TCueEdit::TRange TCueEdit::FadeInRange() const {
  const TCue& c = copy_;
  // Snap In has no fade-in, so only 0 is allowed.
  if (c.SnapIn) return {0, 0};
  // Tied, the fade-in may grow until the hold is used up. Untied, hold and fade-out move along
  // with the fade-in end, so the event end must stay at or before the next start.
  const TRange edit =
      Tied() ? CueEditBetween(0, c.FadeOutStart - c.Start)
             : CueEditBetween(0, int64_t{nStart_} - (c.FadeOutEnd - c.FadeInEnd) - c.Start);
  return CueEditWithin(edit, {0, kMaxFade}, FadeIn());
}

TCueEdit::TRange TCueEdit::HoldRange() const {
  const TCue& c = copy_;
  // Coupled, the fade-out end stays put and the hold may reach the next event's fade-in end.
  // Uncoupled, the fade-out moves with the hold and must end by the next start.
  const TRange edit =
      nextConnected_
          ? CueEditBetween(0, int64_t{nFadeInEnd_} - c.FadeInEnd)
          : CueEditBetween(0, int64_t{nStart_} + c.FadeOutStart - c.FadeOutEnd - c.FadeInEnd);
  return CueEditWithin(edit, {0, kMaxHold}, Hold());
}

TCueEdit::TRange TCueEdit::FadeOutRange() const {
  const TCue& c = copy_;
  if (c.SnapOut) return {0, 0};
  // Coupled, the fade-out ends no later than the next event's fade-out start; uncoupled, no later
  // than the next start.
  const TRange edit = nextConnected_ ? CueEditBetween(0, int64_t{nFadeOutStart_} - c.FadeOutStart)
                                     : CueEditBetween(0, int64_t{nStart_} - c.FadeOutStart);
  return CueEditWithin(edit, {0, kMaxFade}, FadeOut());
}

QString TCueEdit::StartReason(int32_t V) const {
  const TRange r = StartRange();
  const TCue& c = copy_;
  if (V < r.Min) {
    if (r.Min == 0) return QStringLiteral("Vor 0:00.00 beginnt kein Ereignis.");
    if (Tied() && c.Connect)
      return QStringLiteral("Frühestens %1: dann ist das vorige Ereignis voll aufgeblendet.")
          .arg(CueEditTime(r.Min));
    return QStringLiteral("Frühestens %1: dort endet das vorige Ereignis.").arg(CueEditTime(r.Min));
  }
  if (V > r.Max) {
    if (Tied())
      return QStringLiteral(
                 "Höchstens %1: das Ereignis ist gekoppelt, der Start verkürzt nur die "
                 "Aufblendung.")
          .arg(CueEditTime(r.Max));
    // Names whichever bound was tighter, the next event or the time axis; on a tie the next event
    // is named.
    if (int64_t{nStart_} - (c.FadeOutEnd - c.Start) <= int64_t{maxTime_} + c.Start - c.FadeOutEnd)
      return QStringLiteral("Höchstens %1: sonst überlappt es das nächste Ereignis.")
          .arg(CueEditTime(r.Max));
    return QStringLiteral("Höchstens %1: sonst endet es hinter der Zeitachse.")
        .arg(CueEditTime(r.Max));
  }
  return QString();
}

QString TCueEdit::FadeInReason(int32_t V) const {
  const TRange r = FadeInRange();
  // Only values above the range get a reason.
  if (V <= r.Max) return QString();
  if (copy_.SnapIn) return QStringLiteral("Mit Snap In gibt es keine Aufblendung.");
  // A maximum equal to kMaxFade means the field's own limit was the tighter bound.
  if (r.Max == kMaxFade) return QStringLiteral("Höchstens 99 s Aufblendzeit.");
  if (Tied())
    return QStringLiteral("Höchstens %1: die Standzeit ist aufgebraucht.")
        .arg(CueEditSeconds(r.Max));
  return QStringLiteral("Höchstens %1: sonst überlappt das Ereignis das nächste.")
      .arg(CueEditSeconds(r.Max));
}

QString TCueEdit::HoldReason(int32_t V) const {
  const TRange r = HoldRange();
  if (V <= r.Max) return QString();
  if (r.Max == kMaxHold) return QStringLiteral("Höchstens 100 Minuten Standzeit.");
  if (nextConnected_)
    return QStringLiteral("Höchstens %1: die Abblendung gehört zur Überblendung ins nächste.")
        .arg(CueEditSeconds(r.Max));
  return QStringLiteral("Höchstens %1: sonst überlappt das Ereignis das nächste.")
      .arg(CueEditSeconds(r.Max));
}

QString TCueEdit::FadeOutReason(int32_t V) const {
  const TRange r = FadeOutRange();
  if (V <= r.Max) return QString();
  if (copy_.SnapOut) return QStringLiteral("Mit Snap Out gibt es keine Abblendung.");
  if (r.Max == kMaxFade) return QStringLiteral("Höchstens 99 s Abblendzeit.");
  if (nextConnected_)
    return QStringLiteral("Höchstens %1: dann beginnt das nächste Ereignis abzublenden.")
        .arg(CueEditSeconds(r.Max));
  return QStringLiteral("Höchstens %1: dann beginnt das nächste Ereignis.")
      .arg(CueEditSeconds(r.Max));
}

int32_t TCueEdit::EditStart(int32_t V) {
  TCue& c = copy_;
  // Tied, only Start moves, which lengthens or shortens the fade-in; with Snap In the fade-in end
  // follows, so the fade-in stays zero.
  const int32_t s = StartRange().Clamp(V);
  if (Tied()) {
    c.Start = s;
    if (c.SnapIn) c.FadeInEnd = s;
  } else {
    // Shift gets the difference, so the event moves as a whole.
    c.Shift(s - c.Start);
  }
  return c.Start;
}

int32_t TCueEdit::EditFadeIn(int32_t V) {
  TCue& c = copy_;
  const int32_t a = FadeInRange().Clamp(V);
  if (!Tied()) {
    // Untied, the fade-out moves by the change in fade-in end, so hold and fade-out keep their
    // lengths: Start 0, FadeInEnd 1000 and a 1500 give d 500, and both fade-out times gain 500.
    const int32_t d = c.Start + a - c.FadeInEnd;
    c.FadeOutStart += d;
    c.FadeOutEnd += d;
  }
  c.FadeInEnd = c.Start + a;
  return FadeIn();
}

int32_t TCueEdit::EditHold(int32_t V) {
  TCue& c = copy_;
  const int32_t b = HoldRange().Clamp(V);
  // Uncoupled, FadeOutEnd moves with FadeOutStart and the fade-out length is kept; this must run
  // before FadeOutStart is reassigned because it reads the old value. Coupled, FadeOutEnd stays
  // and the fade-out absorbs the change.
  if (!nextConnected_) c.FadeOutEnd += c.FadeInEnd + b - c.FadeOutStart;
  c.FadeOutStart = c.FadeInEnd + b;
  return Hold();
}

int32_t TCueEdit::EditFadeOut(int32_t V) {
  TCue& c = copy_;
  c.FadeOutEnd = c.FadeOutStart + FadeOutRange().Clamp(V);
  return FadeOut();
}

bool TCueEdit::CanConnect() const {
  // Coupling needs a previous event and no snap on either side of the join.
  return index_ > 0 && !prevSnapOut_ && !copy_.SnapIn;
}

void TCueEdit::SetConnect(bool V) {
  if (V && !CanConnect()) return;
  TCue& c = copy_;
  c.Connect = V;
  // With a previous fade-out of 5000..7000, coupling puts the start at 5000 and uncoupling puts it
  // at 7000.
  c.Start = V ? pFadeOutStart_ : pFadeOutEnd_;
  // The previous event keeps the end it has while uncoupled; a fade-in made
  // shorter meanwhile starts there.
  c.FadeInEnd = std::max(c.FadeInEnd, c.Start);
}

void TCueEdit::SetSnapIn(bool V) {
  if (V && !CanSnapIn()) return;
  copy_.SetSnapIn(V);
}

void TCueEdit::SetSnapOut(bool V) {
  if (V && !CanSnapOut()) return;
  copy_.SetSnapOut(V);
}

void TCueEdit::SetPulseOn(int V) {
  copy_.PulseOn = static_cast<int16_t>(std::clamp(V, 0, 9));
}

void TCueEdit::SetPulseOff(int V) {
  copy_.PulseOff = static_cast<int16_t>(std::clamp(V, 0, 9));
}

void TCueEdit::SetCurveIn(int V) {
  copy_.CurveIn = static_cast<int16_t>(std::clamp(V, 0, kCurveCount));
}

void TCueEdit::SetCurveOut(int V) {
  copy_.CurveOut = static_cast<int16_t>(std::clamp(V, 0, kCurveCount));
}

void TCueEdit::SetLevel(int V) {
  copy_.Level = static_cast<int16_t>(std::clamp(V, 0, 1000));
}

void TCueEdit::SetStartLevel(int V) {
  copy_.StartLevel = static_cast<int16_t>(std::clamp(V, 0, 1000));
}

void TCueEdit::SetEndLevel(int V) {
  copy_.EndLevel = static_cast<int16_t>(std::clamp(V, 0, 1000));
}

bool TCueEdit::StillThere(const TDiaTrack& Track) const {
  const TCue* c = Track.Cue(index_);
  // The same slide is also required, so an edit does not land on an event whose slide was swapped.
  return c && c == source_ && c->Start == sourceStart_ && c->FadeOutEnd == sourceEnd_ &&
         c->Dia == copy_.Dia;
}

bool TCueEdit::Apply(TDiaTrack& Track) const {
  if (!StillThere(Track)) return false;
  const TCue& c = copy_;
  // A coupled next event has its start and fade-in end follow this event's fade-out, so the
  // dissolve stays shared.
  if (nextConnected_) {
    TCue* n = Track.Cue(index_ + 1);
    n->Start = c.FadeOutStart;
    n->FadeInEnd = c.FadeOutEnd;
    n->Changed = true;
  }
  // A coupled previous event gets its fade-out set to cover this event's fade-in.
  if (c.Connect) {
    TCue* p = Track.Cue(index_ - 1);
    p->FadeOutEnd = c.FadeInEnd;
    p->FadeOutStart = c.Start;
    p->Changed = true;
  }
  TCue* e = Track.Cue(index_);
  e->Assign(c);
  // Changed marks the event, like both neighbours, for redrawing.
  e->Changed = true;
  return true;
}

bool ApplyCueEdit(TShow& Show, int Track, const TCueEdit& Edit, const QString& Title, bool Fixed) {
  // A track outside 0..kSlideTracks-1 is refused before anything is recorded.
  if (Track < 0 || Track >= kSlideTracks) return false;
  TDiaTrack& track = Show.DiaTrack(Track);
  if (!Edit.StillThere(track)) return false;
  TShowEdit edit(Show, QStringLiteral("Eigenschaften"));
  // The track's slides are named to the undo step before any change is made.
  edit.Track(kFirstSlideTrackIndex + Track).Slides();
  if (TDia* dia = Edit.Copy().Dia) {
    // The title is cut to 50 characters.
    dia->Title = Title.left(50);
    Show.Dias().SetFixed(dia->Tray(), dia->Position(), Fixed);
    Show.Dias().Changed(dia->Tray(), dia->Position());
  }
  Edit.Apply(track);
  // Transport and ramp times depend on the new times, so the lists are rebuilt before the step is
  // committed.
  Show.BuildAllCueLists();
  edit.Commit();
  return true;
}

}  // namespace kadrin
