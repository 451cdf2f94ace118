/*
 * Keeps one slide track's events in cues_, ordered by Start; the track owns them and deletes them.
 * A connected event dissolves from its predecessor: its fade-in overlaps the previous event's
 * fade-out, and SetConnect sets both events' boundary times to match. InsertCopy and Delete
 * rebuild these links when events come and go. Lookups binary-search on Start, so every edit must
 * keep that order. Changes are reported through RepaintRange and CountChanged, and SaveState and
 * RestoreState swap whole copies of the events.
 */
#include "show/diatrack.h"

#include <algorithm>

#include "strings/gettext.h"

namespace kadrin {

TDiaTrack::TDiaTrack(int TrackNumber) : trackNumber_(TrackNumber), title_(DefaultTitle()) {}

TDiaTrack::~TDiaTrack() {
  destroying_ = true;
  for (TCue* cue : cues_) delete cue;
}

QString TDiaTrack::DefaultTitle() const {
  return QStringLiteral("%1 %2").arg(GetText(267)).arg(trackNumber_);
}

TCue* TDiaTrack::Cue(int i) const {
  return i >= 0 && i < Count() ? cues_[static_cast<size_t>(i)] : nullptr;
}

// Gives the first index whose Start is not below T, or Count() when all start earlier, and -1 only
// for an empty track; starts 0, 100 and 200 with T 150 give 2.
int TDiaTrack::IndexOfTime(int32_t T) const {
  if (cues_.empty()) return -1;
  const auto it = std::lower_bound(cues_.begin(), cues_.end(), T,
                                   [](const TCue* c, int32_t t) { return c->Start < t; });
  return static_cast<int>(it - cues_.begin());
}

int TDiaTrack::CueAtTime(int32_t T) const {
  const int b = IndexOfTime(T);
  // The only candidate is the last event that starts before T; it holds T when T lies before its
  // FadeOutEnd, so an event 100..300 holds 299 but not 300.
  if (b <= 0) return -1;
  const TCue* prev = cues_[static_cast<size_t>(b - 1)];
  return prev->Start <= T && T <= prev->FadeOutEnd - 1 ? b - 1 : -1;
}

int TDiaTrack::CanInsert(const TCue& C) const {
  // Result 0 means it cannot go in, 1 means a free gap, and 2 means it fits inside a connected
  // dissolve.
  if (C.Start < 0) return 0;
  // Case 1: no event starts between its Start and FadeOutEnd, and none is running at its Start.
  if (IndexOfTime(C.Start) == IndexOfTime(C.FadeOutEnd) && CueAtTime(C.Start) == -1) return 1;
  // Case 2: b is the event running at the new fade-in's end. It must be connected and also running
  // at the new FadeOutStart, and the two fades must reach each other. With no such event b is -1,
  // IsConnected(-1) is false, and the result is 0.
  const int b = CueAtTime(C.FadeInEnd);
  const TCue* cb = Cue(b);
  const int32_t bStart = cb ? cb->Start : 0;
  const int32_t bFadeInEnd = cb ? cb->FadeInEnd : 0;
  if (C.FadeInEnd >= bStart && bFadeInEnd >= C.FadeOutStart && IsConnected(b) &&
      CueAtTime(C.FadeOutStart) == b)
    return 2;
  return 0;
}

int TDiaTrack::InsertCopy(const TCue& C) {
  const int result = CanInsert(C);
  if (result == 0) return -1;
  auto* cue = new TCue;
  cue->Assign(C);
  cue->Owner = this;
  // An event put into a dissolve is linked on both sides; otherwise both sides follow the copied
  // event's Connect.
  const bool couple = result == 2 || C.Connect;
  int32_t from = cue->Start;
  int32_t to = cue->FadeOutEnd;
  int index;
  if (result == 1) {
    index = IndexOfTime(C.Start);
  } else {
    // Inside a dissolve: the two fades give way to the new event.
    index = CueAtTime(C.FadeInEnd);
    // Case 2 required this index to be connected, so it is at least 1 and prev exists.
    TCue* next = cues_[static_cast<size_t>(index)];
    TCue* prev = cues_[static_cast<size_t>(index - 1)];
    from = std::min(from, prev->FadeOutStart);
    to = std::max(to, next->FadeInEnd);
    // Both fades shrink to zero length before the SetConnect calls below rebuild each overlap
    // against the new event.
    next->Start = next->FadeInEnd;
    prev->FadeOutEnd = prev->FadeOutStart;
  }
  if (cue->Selected) AdjustSelCount(1);
  // On an empty track IndexOfTime gave -1, which becomes 0 here.
  if (index < 0 || index > Count()) index = Count();
  cues_.insert(cues_.begin() + index, cue);
  // The first event has no predecessor to dissolve from.
  if (index == 0) cue->Connect = false;
  // SetConnect ignores index 0 and Count(), so the edges of the track need no special case.
  SetConnect(index, couple);
  SetConnect(index + 1, couple);
  RepaintRange(from, to);
  CountChanged();
  return index;
}

void TDiaTrack::Delete(int i) {
  TCue* cue = Cue(i);
  if (!cue) return;
  const int32_t from = cue->Start;
  const int32_t to = cue->FadeOutEnd;
  // Taken before unlinking: if the event dissolved into both neighbours, those neighbours are
  // linked to each other once it is gone.
  const bool both = IsConnected(i) && IsConnected(i + 1);
  SetConnect(i, false);
  SetSelected(i, false);
  // Removing the first event makes index 1 the new first event, which must not stay connected.
  if (i == 0) SetConnect(1, false);
  if (!both) SetConnect(i + 1, false);
  cues_.erase(cues_.begin() + i);
  delete cue;
  // A deleted link of a chain leaves its neighbours dissolving into each other.
  SetConnect(i, both);
  RepaintRange(from, to);
  CountChanged();
}

void TDiaTrack::SetConnect(int i, bool V) {
  // Unlinking an event that is not linked changes no times.
  if (i < 1 || i >= Count()) return;
  TCue* cur = cues_[static_cast<size_t>(i)];
  if (!V && !cur->Connect) return;
  TCue* prev = cues_[static_cast<size_t>(i - 1)];
  int32_t c;
  if (V) {
    // Linking makes prev run its fade-out while cur fades in: cur starts at prev's FadeOutStart,
    // and prev ends at cur's FadeInEnd.
    cur->Start = prev->FadeOutStart;
    c = cur->FadeInEnd;
  } else {
    // Unlinking splits the overlap at its midpoint, summed in 64 bits so it cannot overflow: 1000
    // and 1400 give 1200, where prev ends and cur starts.
    c = static_cast<int32_t>((static_cast<int64_t>(prev->FadeOutStart) + cur->FadeInEnd) / 2);
    cur->Start = c;
  }
  prev->FadeOutEnd = c;
  cur->Connect = V;
  RepaintRange(prev->FadeOutStart, cur->FadeInEnd);
}

bool TDiaTrack::IsConnected(int i) const {
  return i >= 1 && i < Count() && Cue(i)->Connect;
}

void TDiaTrack::SetActive(int i, bool V) {
  TCue* cue = Cue(i);
  if (!cue || cue->Active == V) return;
  if (!V) {
    // A deactivated event's transport range collapses to its Start.
    cue->TransportStart = cue->Start;
    cue->SetTransportEnd(cue->Start);
  }
  cue->Active = V;
  RepaintRange(cue->Start, cue->FadeOutEnd);
}

bool TDiaTrack::IsActive(int i) const {
  const TCue* cue = Cue(i);
  return cue && cue->Active;
}

void TDiaTrack::SetTimes(int i, int32_t Start, int32_t FadeOutEnd, int32_t FadeOutStart,
                         int32_t FadeInEnd) {
  TCue* cue = Cue(i);
  if (!cue) return;
  // A negative argument leaves that time unchanged; there is no ordering check and no repaint.
  if (Start >= 0) cue->Start = Start;
  if (FadeOutEnd >= 0) cue->FadeOutEnd = FadeOutEnd;
  if (FadeOutStart >= 0) cue->FadeOutStart = FadeOutStart;
  if (FadeInEnd >= 0) cue->FadeInEnd = FadeInEnd;
}

int32_t TDiaTrack::LeftEdge(int i) const {
  if (i < 0) return 0;
  if (i >= Count()) return kFarRight;
  const TCue* cue = Cue(i);
  // A connected event's left edge is its FadeInEnd rather than its Start.
  return IsConnected(i) ? cue->FadeInEnd : cue->Start;
}

int32_t TDiaTrack::RightEdge(int i) const {
  if (i < 0) return 0;
  if (i >= Count()) return kFarRight;
  const TCue* cue = Cue(i);
  return IsConnected(i + 1) ? cue->FadeOutStart : cue->FadeOutEnd;
}

TRoom TDiaTrack::Room(int i) const {
  const TCue* cue = Cue(i);
  if (!cue || cue->Freezed) return {};
  // The room to the left is measured as a negative distance: if the previous right edge is 100 and
  // this left edge is 300, the room is -200. The first event's room runs to 0 and the last event's
  // to kFarRight. A missing or frozen event gets a default TRoom.
  return {RightEdge(i - 1) - LeftEdge(i), LeftEdge(i + 1) - RightEdge(i)};
}

void TDiaTrack::Clear() {
  // OnCountChanged is held back during the deletes, so listeners get one notification instead of
  // one per event.
  auto notify = std::move(OnCountChanged);
  OnCountChanged = nullptr;
  for (int i = Count() - 1; i >= 0; --i) Delete(i);
  OnCountChanged = std::move(notify);
  ResetSelection();
  CountChanged();
  title_ = DefaultTitle();
  RepaintRange(0, kFarRight);
}

TDiaTrack::TState TDiaTrack::SaveState() const {
  TState state;
  state.Cues = CopyElements(cues_);
  state.Title = title_;
  state.InActive = inActive_;
  state.ActiveIndex = GetActiveIndex();
  return state;
}

void TDiaTrack::RestoreState(const TState& State) {
  ReplaceElements(cues_, State.Cues, this, State.ActiveIndex);
  title_ = State.Title;
  inActive_ = State.InActive;
  // As SetInActive does: a switched-off track parks every transport.
  if (inActive_) {
    for (TCue* cue : cues_) {
      cue->TransportStart = cue->Start;
      cue->SetTransportEnd(cue->Start);
    }
  }
  CountChanged();
  RepaintRange(0, kFarRight);
}

void TDiaTrack::SetTitle(const QString& Title) {
  if (title_ == Title) return;
  title_ = Title;
  RepaintRange(0, kFarRight);
}

void TDiaTrack::SetInActive(bool V) {
  if (inActive_ == V) return;
  inActive_ = V;
  if (V) {
    for (TCue* cue : cues_) {
      cue->TransportStart = cue->Start;
      cue->SetTransportEnd(cue->Start);
    }
  }
  RepaintRange(0, kFarRight);
}

int32_t TDiaTrack::LeftGap(int i) const {
  const TCue* cue = Cue(i);
  const TCue* prev = Cue(i - 1);
  // Needs i >= 1, since prev is dereferenced. When connected, this is the negated length of the
  // overlap; otherwise it is the time from prev's end to this Start.
  return cue->Connect ? prev->FadeOutStart - prev->FadeOutEnd : prev->FadeOutEnd - cue->Start;
}

int32_t TDiaTrack::RightGap(int i) const {
  const TCue* cue = Cue(i);
  const TCue* next = Cue(i + 1);
  // Needs a following event. When it is connected, this is next's fade-in length; otherwise it is
  // the gap up to next's Start.
  return next->Connect ? next->FadeInEnd - next->Start : next->Start - cue->FadeOutEnd;
}

void TDiaTrack::AfterPolyMove() {
  // After the selected events moved together, this re-fits the links that the move pulled apart. A
  // selected connected event re-joins its predecessor's fade-out, and a connected unselected
  // successor re-joins its fade-out.
  for (int i = 0; i < Count(); ++i) {
    TCue* cue = Cue(i);
    if (!cue->Selected) continue;
    if (IsConnected(i)) {
      TCue* prev = Cue(i - 1);
      cue->Start = prev->FadeOutStart;
      prev->FadeOutEnd = cue->FadeInEnd;
    }
    TCue* next = Cue(i + 1);
    if (next && next->Connect && !next->Selected) {
      cue->FadeOutEnd = next->FadeInEnd;
      next->Start = cue->FadeOutStart;
    }
  }
}

}  // namespace kadrin
