/*
 * Keeps one aux track's events as owned pointers, sorted by time so that FirstAtOrAfter can binary
 * search. Add inserts copies and Delete and Clear free them, and both keep the active index and
 * selection count in step. Each change repaints only the time range it touches. An event's end,
 * and so Fits, ElementAt and the move limits, depends on msPerPixel_. SaveState and RestoreState
 * exchange copies of the events for undo.
 */
#include "show/auxtrack.h"

#include <algorithm>
#include <limits>

#include "show/showtime.h"

namespace kadrin {

TAuxTrack::TAuxTrack(int TrackNumber) : trackNumber_(TrackNumber) {}

TAuxTrack::~TAuxTrack() {
  destroying_ = true;
  for (TAuxCue* cue : cues_) delete cue;
}

TAuxCue* TAuxTrack::Element(int i) const {
  return i >= 0 && i < Count() ? cues_[static_cast<size_t>(i)] : nullptr;
}

int32_t TAuxTrack::StartOf(int i) const {
  const TAuxCue* cue = Element(i);
  return cue ? cue->Time() : 0;
}

int32_t TAuxTrack::EndOf(int i) const {
  const TAuxCue* cue = Element(i);
  return cue ? cue->EndTime() : 0;
}

// An empty track gives -1 rather than 0, which is why Add takes the maximum with 0.
int TAuxTrack::FirstAtOrAfter(int32_t T) const {
  if (cues_.empty()) return -1;
  const auto it = std::lower_bound(cues_.begin(), cues_.end(), T,
                                   [](const TAuxCue* c, int32_t t) { return c->Time() < t; });
  return static_cast<int>(it - cues_.begin());
}

int TAuxTrack::ElementAt(int32_t T) const {
  const int b = FirstAtOrAfter(T);
  if (b <= 0) return -1;
  const TAuxCue* prev = cues_[static_cast<size_t>(b - 1)];
  // b-1 is the last event starting strictly before T, so an event starting exactly at T is never
  // returned. For an event at 1000 that is 50 ms long, T in 1001..1049 finds it; T of 1000 or 1050
  // does not.
  return prev->Time() <= T && T <= prev->EndTime() - 1 ? b - 1 : -1;
}

bool TAuxTrack::Fits(const TAuxCue& Cue) const {
  // The cue is measured at this track's zoom: a template being dropped here
  // belongs to no track yet.
  const int64_t end = Cue.Time() + static_cast<int64_t>(kAuxCuePixels) * msPerPixel_;
  const auto endTime =
      static_cast<int32_t>(std::min<int64_t>(end, std::numeric_limits<int32_t>::max()));
  // Equal indexes mean no event starts inside [time, end), and ElementAt rules out an earlier
  // event covering the start. An event already at the same time is refused, but touching ends fit.
  // For example, with events at 0 and 200 at 1 ms per pixel, a cue at 150 (ending at 200) fits.
  return FirstAtOrAfter(Cue.Time()) == FirstAtOrAfter(endTime) && ElementAt(Cue.Time()) == -1;
}

bool TAuxTrack::Add(const TAuxCue& Cue) {
  auto* cue = new TAuxCue;
  cue->Assign(Cue);
  cue->Owner = this;
  // The track's selection count follows a copy that arrives already selected.
  if (cue->Selected) AdjustSelCount(1);
  const int index = std::max(FirstAtOrAfter(cue->Time()), 0);
  cues_.insert(cues_.begin() + index, cue);
  // An active element at or after the insertion slot has moved up by one, so its index is raised
  // to keep naming it.
  if (GetActiveIndex() >= index) SetActiveIndex(GetActiveIndex() + 1);
  RepaintElement(index);
  CountChanged();
  return true;
}

void TAuxTrack::Delete(int Index) {
  TAuxCue* cue = Element(Index);
  if (!cue) return;
  // The selection is cleared while the element still exists, so the count drops. The range is read
  // before the event is freed.
  SetSelected(Index, false);
  const int32_t from = cue->Time();
  const int32_t to = cue->EndTime();
  cues_.erase(cues_.begin() + Index);
  delete cue;
  // The active index names an element, not a slot.
  if (GetActiveIndex() == Index)
    SetActiveIndex(-1);
  else if (GetActiveIndex() > Index)
    SetActiveIndex(GetActiveIndex() - 1);
  RepaintRange(from, to);
  CountChanged();
}

void TAuxTrack::Clear() {
  for (TAuxCue* cue : cues_) delete cue;
  cues_.clear();
  // Dropping the selection follows the freeing of every event.
  ResetSelection();
  CountChanged();
  RepaintAll();
}

void TAuxTrack::MoveElement(int Index, int32_t Delta) {
  TAuxCue* cue = Element(Index);
  if (!cue) return;
  const int32_t from = cue->Time();
  const int32_t to = cue->EndTime();
  cue->MoveBy(Delta);
  // The repaint covers both the old place and the new one.
  RepaintRange(std::min(from, cue->Time()), std::max(to, cue->EndTime()));
}

void TAuxTrack::SingleMoveLimits(int Index, int32_t& MinDelta, int32_t& MaxDelta) const {
  const TAuxCue* cue = Element(Index);
  if (!cue) return;
  if (cue->Freezed) {
    MinDelta = 0;
    MaxDelta = 0;
    return;
  }
  // Events already overlapping a neighbour may at least stay where they are.
  const int32_t left = Index == 0 ? -cue->Time() : std::min(LeftGap(Index), 0);
  const int32_t right = Index == Count() - 1 ? std::max(kMaxShowTime - cue->EndTime(), 0)
                                             : std::max(RightGap(Index), 0);
  // These clamps only narrow the caller's range and always keep 0 in it. For example, MinDelta
  // -500 with left -200 becomes -200.
  MinDelta = std::min(std::max(MinDelta, left), 0);
  MaxDelta = std::max(std::min(MaxDelta, right), 0);
}

void TAuxTrack::SetCommand(int Index, bool On) {
  TAuxCue* cue = Element(Index);
  // The same no-change check and element-only repaint are used by SetRelayMask and SetActive.
  if (!cue || cue->IsOn() == On) return;
  cue->Command = On ? 1 : 0;
  RepaintElement(Index);
}

void TAuxTrack::SetRelayMask(int Index, int32_t Mask) {
  TAuxCue* cue = Element(Index);
  if (!cue || cue->RelayMask == Mask) return;
  cue->RelayMask = Mask;
  RepaintElement(Index);
}

int32_t TAuxTrack::GetRelayMask(int Index) const {
  const TAuxCue* cue = Element(Index);
  return cue ? cue->RelayMask : 0;
}

void TAuxTrack::SetActive(int Index, bool Value) {
  TAuxCue* cue = Element(Index);
  if (!cue || cue->Active == Value) return;
  cue->Active = Value;
  RepaintElement(Index);
}

bool TAuxTrack::GetActive(int Index) const {
  const TAuxCue* cue = Element(Index);
  return cue && cue->Active;
}

void TAuxTrack::SetMsPerPixel(int32_t Value) {
  // Below one ms per pixel events would shrink to nothing and overlap freely.
  Value = std::max(Value, 1);
  if (msPerPixel_ == Value) return;
  msPerPixel_ = Value;
  // Every event's length changes with the zoom, so the whole track is repainted.
  RepaintAll();
}

void TAuxTrack::SetTitle(const QString& Value) {
  if (title_ == Value) return;
  title_ = Value;
  RepaintAll();
}

void TAuxTrack::SetDrawTitle(bool Value) {
  if (drawTitle_ == Value) return;
  drawTitle_ = Value;
  RepaintAll();
}

void TAuxTrack::SetInActive(bool Value) {
  if (inActive_ == Value) return;
  inActive_ = Value;
  RepaintAll();
}

TAuxTrack::TState TAuxTrack::SaveState() const {
  TState state;
  state.Cues = CopyElements(cues_);
  state.Title = title_;
  state.DrawTitle = drawTitle_;
  state.InActive = inActive_;
  // The active index is saved along with the copies; msPerPixel_ is not.
  state.ActiveIndex = GetActiveIndex();
  return state;
}

void TAuxTrack::RestoreState(const TState& State) {
  // The restored copies get this track as owner and the saved active index. Afterwards the count
  // and whole view are refreshed.
  ReplaceElements(cues_, State.Cues, this, State.ActiveIndex);
  title_ = State.Title;
  drawTitle_ = State.DrawTitle;
  inActive_ = State.InActive;
  CountChanged();
  RepaintAll();
}

void TAuxTrack::RepaintElement(int i) {
  RepaintRange(StartOf(i), EndOf(i));
}

void TAuxTrack::RepaintAll() {
  // kNoLimit is passed as an open end, so the repaint reaches past the last event.
  RepaintRange(0, kNoLimit);
}

}  // namespace kadrin
