/*
 * Implements the shared track logic on top of each kind's element accessors. Lookups use a binary
 * search over element starts, so those starts must ascend. The selection setters keep selCount_
 * equal to the number of stored selected flags, and they report each changed span through
 * RepaintRange, which stays silent once destroying_ is set. Moving the selection takes two steps:
 * QueryPolyMove narrows the allowed delta over the selected elements, then PolyMove shifts them,
 * calls AfterPolyMove and repaints.
 */
#include "show/mediatrack.h"

#include <algorithm>
#include <cstdint>

#include "show/showtime.h"

namespace kadrin {

namespace {

// lo when lo > x, else hi when hi < x, else x.
int32_t Limit(int32_t x, int32_t lo, int32_t hi) {
  // lo is tested first, so when lo > hi the result is lo.
  if (lo > x) return lo;
  if (hi < x) return hi;
  return x;
}

}  // namespace

bool TMediaTrack::GetSelected(int Index) const {
  return ValidIndex(Index) && ElementSelected(Index);
}

void TMediaTrack::SetSelected(int Index, bool Value) {
  // Returning on an unchanged flag keeps selCount_ from counting an element twice.
  if (!ValidIndex(Index) || ElementSelected(Index) == Value) return;
  StoreSelected(Index, Value);
  selCount_ += Value ? 1 : -1;
  RepaintRange(ElementStart(Index), ElementEnd(Index));
}

bool TMediaTrack::GetFreezed(int Index) const {
  return ValidIndex(Index) && ElementFreezed(Index);
}

void TMediaTrack::SetFreezed(int Index, bool Value) {
  if (!ValidIndex(Index)) return;
  StoreFreezed(Index, Value);
  RepaintRange(ElementStart(Index), ElementEnd(Index));
}

int TMediaTrack::GetGroup(int Index) const {
  return ValidIndex(Index) ? ElementGroup(Index) : 0;
}

void TMediaTrack::SetGroup(int Index, int Group) {
  if (!ValidIndex(Index)) return;
  StoreGroup(Index, Group);
  RepaintRange(ElementStart(Index), ElementEnd(Index));
}

// Lower bound on start: with starts 0, 100, 200, T = 100 gives 1, T = 150 gives 2 and T = 300
// gives 3.
int TMediaTrack::FirstAtOrAfter(int32_t T) const {
  int lo = 0, hi = GetCount();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (ElementStart(mid) < T)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// End is exclusive: with [0,100) and [100,250), T = 100 searches from 101, gets b = 2 and returns
// 1, while T = 99 returns 0.
int TMediaTrack::ElementAtTime(int32_t T) const {
  // The first element starting after T; nothing starts after the last time there is.
  const int b = T == INT32_MAX ? GetCount() : FirstAtOrAfter(T + 1);
  if (b > 0 && ElementStart(b - 1) <= T && T < ElementEnd(b - 1)) return b - 1;
  return -1;
}

void TMediaTrack::SelectElement(int Index, bool Value) {
  if (!ValidIndex(Index)) return;
  // An element in group 0 is selected alone; any other group is selected as a whole, across tracks
  // when the owner handles it.
  const int group = ElementGroup(Index);
  if (group == 0)
    SetSelected(Index, Value);
  else if (OnGroupElementSelected)
    OnGroupElementSelected(this, group, Value);
  else
    SelectGroup(group, Value);
}

void TMediaTrack::SelectGroup(int Group, bool Value) {
  if (Group == 0) return;
  for (int i = 0; i < GetCount(); ++i) {
    if (ElementGroup(i) == Group) SetSelected(i, Value);
  }
}

// The repaint span covers only elements whose flag changed, while the count is rebuilt from every
// element, including ExceptIndex.
void TMediaTrack::SelectAll(bool Value, int ExceptIndex) {
  int32_t from = kNoLimit, to = -kNoLimit;
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    if (i != ExceptIndex && ElementSelected(i) != Value) {
      StoreSelected(i, Value);
      from = std::min(from, ElementStart(i));
      to = std::max(to, ElementEnd(i));
    }
    count += ElementSelected(i);
  }
  selCount_ = count;
  if (from <= to) RepaintRange(from, to);
}

// Last is the last element starting before T2, so an element starting exactly at T2 is left out;
// First may start before T1 when it covers T1.
void TMediaTrack::TimeRange(int32_t T1, int32_t T2, int& First, int& Last) const {
  if (T1 > T2) std::swap(T1, T2);
  Last = FirstAtOrAfter(T2) - 1;
  First = ElementAtTime(T1);
  if (First < 0) First = FirstAtOrAfter(T1);
}

void TMediaTrack::SelectTimeRange(int32_t T1, int32_t T2) {
  int first, last;
  TimeRange(T1, T2, first, last);
  // A range holding nothing clears the whole selection.
  if (last < first) {
    SelectAll(false, -1);
    return;
  }
  for (int i = 0; i < GetCount(); ++i) SetSelected(i, i >= first && i <= last);
}

void TMediaTrack::AddTimeRange(int32_t T1, int32_t T2) {
  int first, last;
  TimeRange(T1, T2, first, last);
  // Going through SelectElement lets a grouped element in range pull in its whole group.
  for (int i = first; i <= last; ++i) SelectElement(i, true);
}

// A frozen element pins both limits to 0. A neighbour whose selection state differs stays behind,
// so the gap to it bounds the shift: a predecessor ending at 100 and an element starting at 150
// give LeftGap -50, which turns MinDelta -1000 into -50.
void TMediaTrack::ApplyMoveLimits(int Index, int32_t& MinDelta, int32_t& MaxDelta) const {
  if (!ValidIndex(Index)) return;
  if (ElementFreezed(Index)) {
    MinDelta = 0;
    MaxDelta = 0;
    return;
  }
  const bool selected = ElementSelected(Index);
  if (Index == 0)
    MinDelta = Limit(MinDelta, -ElementStart(Index), 0);
  else if (ElementSelected(Index - 1) != selected)
    MinDelta = Limit(MinDelta, LeftGap(Index), 0);
  if (Index < GetCount() - 1 && ElementSelected(Index + 1) != selected)
    MaxDelta = Limit(MaxDelta, 0, RightGap(Index));
  // Nothing moves past the largest show time.
  MaxDelta = Limit(MaxDelta, 0, std::max(kMaxShowTime - ElementEnd(Index), 0));
}

void TMediaTrack::QueryPolyMove(int& Count, int32_t& MinDelta, int32_t& MaxDelta) const {
  // Count and the limits accumulate into the caller's variables, so the same variables can pass
  // through every track.
  if (selCount_ == 0) return;
  for (int i = 0; i < GetCount(); ++i) {
    if (!ElementSelected(i)) continue;
    ++Count;
    ApplyMoveLimits(i, MinDelta, MaxDelta);
  }
}

void TMediaTrack::PolyMove(int32_t Delta, bool Moving) {
  // moving_ is updated even when nothing is selected.
  if (Moving == moving_ && Delta == 0) return;
  moving_ = Moving;
  if (selCount_ == 0) return;
  int32_t lo = kNoLimit, hi = -kNoLimit;
  for (int i = 0; i < GetCount(); ++i) {
    if (!ElementSelected(i)) continue;
    ShiftElement(i, Delta);
    lo = std::min(lo, ElementStart(i));
    hi = std::max(hi, ElementEnd(i));
  }
  AfterPolyMove();
  // The span covers both the old and the new positions: after Delta 200 a new lo of 500 means an
  // old lo of 300, so the repaint starts at 300.
  if (lo <= hi) RepaintRange(std::min(lo, lo - Delta), std::max(hi, hi - Delta));
}

void TMediaTrack::RepaintRange(int32_t From, int32_t To) {
  if (OnRepaintRange && !destroying_) OnRepaintRange(this, From, To);
}

void TMediaTrack::CountChanged() {
  if (OnCountChanged && !destroying_) OnCountChanged(this);
}

}  // namespace kadrin
