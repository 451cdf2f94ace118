/*
 * Keeps markers in a vector sorted by time, with markers of equal time in the order they were
 * inserted, because Add and Set both insert at FirstIndexAfter. IDs stay unique and positive: Add
 * draws a fresh random ID when one is missing or already taken, while Set keeps the record's old
 * ID instead. Every change goes through Changed, which calls OnChange at once or, inside
 * BeginUpdate/EndUpdate, only marks the change as pending so that the outermost EndUpdate calls it
 * once.
 */
#include "platform/markerlist.h"

#include <algorithm>
#include <limits>
#include <random>

namespace kadrin {

namespace {

// Cuts to at most Max UTF-16 units without leaving half a surrogate pair behind.
QString CutText(const QString& S, int Max) {
  if (S.size() <= Max) return S;
  qsizetype n = Max;
  // Take "ab" followed by an emoji stored as two units at positions 2 and 3. With Max 3, S[2] is a
  // high surrogate, so n drops to 2 and the result is "ab".
  if (n > 0 && S[n - 1].isHighSurrogate()) --n;
  return S.left(n);
}

void CutTexts(TMarker& M) {
  M.Name = CutText(M.Name, kMarkerNameMax);
  M.Comment = CutText(M.Comment, kMarkerCommentMax);
}

std::mt19937& Generator() {
  // Each thread has its own generator, seeded once from random_device, so NewID needs no lock.
  thread_local std::mt19937 gen{std::random_device{}()};
  return gen;
}

// This is the comparator for upper_bound, which passes the value first and the element second.
bool TimeBefore(int32_t T, const TMarker& M) {
  return T < M.Time;
}

}  // namespace

TMarkerList::TMarkerList() = default;

int TMarkerList::FirstIndexAfter(int32_t T) const {
  auto it = std::upper_bound(markers_.begin(), markers_.end(), T, TimeBefore);
  return static_cast<int>(it - markers_.begin());
}

int TMarkerList::IndexOfID(int32_t ID) const {
  for (int i = 0; i < Count(); ++i)
    if (markers_[static_cast<size_t>(i)].ID == ID) return i;
  return -1;
}

int32_t TMarkerList::NewID() const {
  // The range starts at 1 so that IDs stay positive, and a new number is drawn until it is unused.
  // Each draw scans the whole list.
  std::uniform_int_distribution<int32_t> dist(1, std::numeric_limits<int32_t>::max());
  for (;;) {
    int32_t id = dist(Generator());
    if (IndexOfID(id) < 0) return id;
  }
}

int TMarkerList::Partner(int i) const {
  if (i < 0 || i >= Count()) return -1;
  int32_t link = markers_[static_cast<size_t>(i)].LinkID;
  // A link ID of 0 or below means no partner, and a link to an ID that no marker has also gives
  // -1.
  return link > 0 ? IndexOfID(link) : -1;
}

int TMarkerList::Add(const TMarker& M) {
  TMarker m = M;
  if (m.ID <= 0 || IndexOfID(m.ID) >= 0) m.ID = NewID();
  CutTexts(m);
  int i = FirstIndexAfter(m.Time);
  // Inserting at the first later time places the marker after any others with the same time.
  markers_.insert(markers_.begin() + i, std::move(m));
  Changed();
  return i;
}

void TMarkerList::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  markers_.erase(markers_.begin() + i);
  Changed();
}

void TMarkerList::Clear() {
  if (markers_.empty()) return;
  markers_.clear();
  Changed();
}

int TMarkerList::Set(int i, const TMarker& M) {
  if (i < 0 || i >= Count()) return -1;
  TMarker m = M;
  // The record stays the same marker: it keeps its ID unless the new one is
  // usable, so partners linked to it are not lost.
  if (m.ID <= 0) m.ID = markers_[static_cast<size_t>(i)].ID;
  int other = IndexOfID(m.ID);
  if (other >= 0 && other != i) m.ID = markers_[static_cast<size_t>(i)].ID;
  CutTexts(m);
  // When the time is unchanged the record keeps its index. Otherwise it is removed and inserted
  // again so the list stays sorted, landing after any markers of its new time.
  if (m.Time == markers_[static_cast<size_t>(i)].Time) {
    markers_[static_cast<size_t>(i)] = std::move(m);
  } else {
    markers_.erase(markers_.begin() + i);
    i = FirstIndexAfter(m.Time);
    markers_.insert(markers_.begin() + i, std::move(m));
  }
  Changed();
  return i;
}

int TMarkerList::SetTime(int i, int32_t T) {
  if (i < 0 || i >= Count()) return -1;
  TMarker m = markers_[static_cast<size_t>(i)];
  m.Time = T;
  return Set(i, m);
}

void TMarkerList::BeginUpdate() {
  ++updateDepth_;
}

void TMarkerList::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate does nothing, so the depth never goes below zero.
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0 || !pending_) return;
  pending_ = false;
  if (OnChange) OnChange(this);
}

void TMarkerList::Changed() {
  if (updateDepth_ > 0) {
    pending_ = true;
    return;
  }
  if (OnChange) OnChange(this);
}

}  // namespace kadrin
