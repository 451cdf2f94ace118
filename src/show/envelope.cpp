/*
 * Implements the breakpoint curve. TEnvelopePointList owns the points and reports changes, and
 * TEnvelopeData keeps those points inside its X and Y ranges with strictly increasing X while
 * applying the insert, delete, select, drag and scale rules. Every edit goes through the list, so
 * one OnChange fires per edit, or once per BeginUpdate/EndUpdate batch. Range changes and stored
 * data both pass through MapPoints, which pins the ends to the range edges, rescales the inner
 * points and drops X collisions. Write and Read use a little-endian byte stream, and the
 * anonymous-namespace reader checks the length before each read.
 */
#include "show/envelope.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "show/muldiv.h"

namespace kadrin {

namespace {

// Starting value of each drag bound in DragLimits, standing for "no limit yet" until a selected
// point narrows it.
constexpr int64_t kEnvelopeNoLimit = std::numeric_limits<int32_t>::max();
constexpr char kEnvelopeMagic[4] = {'O', 'B', 'J', '\0'};

// Clamps in 64 bits first, so the narrowing cast to int32 cannot wrap.
int32_t EnvelopeClamp(int64_t V, int32_t Lo, int32_t Hi) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, Lo, Hi));
}

// Reads little-endian values from untrusted bytes; every read checks that
// the bytes are really there.
class TEnvelopeReader {
 public:
  // Holds a reference, so Data must outlive the reader; reading starts at offset 0.
  explicit TEnvelopeReader(const QByteArray& Data) : data_(Data) {}
  bool Bytes(int N, const char*& Out) {
    // Refuses a negative count or one longer than the bytes left; pos_ only advances on success,
    // so a failed read leaves the position as it was.
    if (N < 0 || data_.size() - pos_ < N) return false;
    Out = data_.constData() + pos_;
    pos_ += N;
    return true;
  }
  bool Byte(uint8_t& V) {
    const char* p = nullptr;
    if (!Bytes(1, p)) return false;
    V = static_cast<uint8_t>(*p);
    return true;
  }
  bool Int16(int16_t& V) {
    const char* p = nullptr;
    if (!Bytes(2, p)) return false;
    V = qFromLittleEndian<int16_t>(p);
    return true;
  }
  bool Int32(int32_t& V) {
    const char* p = nullptr;
    if (!Bytes(4, p)) return false;
    V = qFromLittleEndian<int32_t>(p);
    return true;
  }

 private:
  const QByteArray& data_;
  qsizetype pos_ = 0;
};

void AppendEnvelopeInt32(QByteArray& B, int32_t V) {
  char b[4];
  qToLittleEndian<int32_t>(V, b);
  B.append(b, 4);
}

}  // namespace

namespace envpanel {

const TEnvelopePoint* TEnvelopePointList::Point(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return points_[static_cast<size_t>(i)].get();
}

TEnvelopePoint* TEnvelopePointList::Point(int i) {
  if (i < 0 || i >= Count()) return nullptr;
  return points_[static_cast<size_t>(i)].get();
}

void TEnvelopePointList::Insert(int Index, const TEnvelopePoint& P) {
  Index = std::clamp(Index, 0, Count());
  // The index is clamped, so an out-of-range index appends or prepends instead of failing.
  points_.insert(points_.begin() + Index, std::make_unique<TEnvelopePoint>(P));
  Changed();
}

void TEnvelopePointList::Remove(int Index) {
  if (Index < 0 || Index >= Count()) return;
  points_.erase(points_.begin() + Index);
  Changed();
}

void TEnvelopePointList::Clear() {
  // An already empty list reports nothing.
  if (points_.empty()) return;
  points_.clear();
  Changed();
}

void TEnvelopePointList::Assign(const std::vector<TEnvelopePoint>& Points) {
  points_.clear();
  for (const TEnvelopePoint& p : Points) points_.push_back(std::make_unique<TEnvelopePoint>(p));
  // Reports even when the new points equal the old ones.
  Changed();
}

std::vector<TEnvelopePoint> TEnvelopePointList::Points() const {
  std::vector<TEnvelopePoint> v;
  v.reserve(points_.size());
  for (const auto& p : points_) v.push_back(*p);
  return v;
}

void TEnvelopePointList::EndUpdate() {
  // Extra EndUpdate calls cannot drive the counter negative. OnChange fires only when the
  // outermost batch closes and Changed was called inside it.
  if (updates_ > 0) --updates_;
  if (updates_ == 0 && pending_) {
    pending_ = false;
    if (OnChange) OnChange();
  }
}

void TEnvelopePointList::Changed() {
  if (updates_ > 0) {
    pending_ = true;
    return;
  }
  if (OnChange) OnChange();
}

}  // namespace envpanel

TEnvelopeData::TEnvelopeData() {
  // Starts with exactly the two end points, at the range edges and at BaseY.
  points_.Assign({{rangeMinX_, baseY_, false}, {rangeMaxX_, baseY_, false}});
}

void TEnvelopeData::KeepIncreasing(std::vector<envpanel::TEnvelopePoint>& Points) {
  if (Points.size() < 2) return;
  const envpanel::TEnvelopePoint last = Points.back();
  // The first point is always kept. Each inner point must lie strictly beyond the last kept one
  // and before the last point, e.g. X 0, 5, 5, 3, 10 keeps 0, 5, 10.
  std::vector<envpanel::TEnvelopePoint> kept{Points.front()};
  for (size_t i = 1; i + 1 < Points.size(); ++i)
    if (Points[i].X > kept.back().X && Points[i].X < last.X) kept.push_back(Points[i]);
  // The last point is dropped when it does not lie beyond what was kept, e.g. for a zero-width
  // range where it equals the first.
  if (last.X > kept.back().X) kept.push_back(last);
  Points = std::move(kept);
}

void TEnvelopeData::MapPoints(std::vector<envpanel::TEnvelopePoint>& Points, int32_t OldMinX,
                              int32_t OldMaxX, int32_t OldMinY, int32_t OldMaxY) const {
  const int64_t oldSpanX = int64_t{OldMaxX} - OldMinX;
  const int64_t newSpanX = int64_t{rangeMaxX_} - rangeMinX_;
  const int64_t oldSpanY = int64_t{OldMaxY} - OldMinY;
  const int64_t newSpanY = int64_t{rangeMaxY_} - rangeMinY_;
  const size_t n = Points.size();
  for (size_t i = 0; i < n; ++i) {
    envpanel::TEnvelopePoint& p = Points[i];
    // The ends are pinned to the new range edges. Inner points scale linearly with rounding, e.g.
    // old X range 0..1000 and new 0..2000 move X=250 to 500.
    if (i == 0)
      p.X = rangeMinX_;
    else if (i + 1 == n)
      p.X = rangeMaxX_;
    else
      p.X = EnvelopeClamp(
          rangeMinX_ + int64_t{MulDivRound(int64_t{p.X} - OldMinX, newSpanX, oldSpanX)}, rangeMinX_,
          rangeMaxX_);
    p.Y =
        EnvelopeClamp(rangeMinY_ + int64_t{MulDivRound(int64_t{p.Y} - OldMinY, newSpanY, oldSpanY)},
                      rangeMinY_, rangeMaxY_);
  }
  // Rounding and clamping can map inner points onto each other or onto an end, so collisions are
  // removed after mapping.
  KeepIncreasing(Points);
  // Ends that may not move are not selected either.
  if (!Points.empty()) {
    if (!moveFirst_) Points.front().Selected = false;
    if (!moveLast_) Points.back().Selected = false;
  }
}

void TEnvelopeData::SetRanges(int32_t MinX, int32_t MaxX, int32_t BaseY, int32_t MaxY,
                              int32_t MinY) {
  if (MinX > MaxX) std::swap(MinX, MaxX);
  if (MinY > MaxY) std::swap(MinY, MaxY);
  // Nothing changes and nothing is reported when the ranges and BaseY are as before.
  if (MinX == rangeMinX_ && MaxX == rangeMaxX_ && MinY == rangeMinY_ && MaxY == rangeMaxY_ &&
      BaseY == baseY_)
    return;
  const int32_t oldMinX = rangeMinX_, oldMaxX = rangeMaxX_;
  const int32_t oldMinY = rangeMinY_, oldMaxY = rangeMaxY_;
  rangeMinX_ = MinX;
  rangeMaxX_ = MaxX;
  rangeMinY_ = MinY;
  rangeMaxY_ = MaxY;
  // BaseY and the display window are held inside the new ranges before the points are remapped.
  baseY_ = std::clamp(BaseY, MinY, MaxY);
  dispMinX_ = std::clamp(dispMinX_, MinX, MaxX);
  dispMaxX_ = std::clamp(dispMaxX_, MinX, MaxX);
  dispMinY_ = std::clamp(dispMinY_, MinY, MaxY);
  dispMaxY_ = std::clamp(dispMaxY_, MinY, MaxY);
  std::vector<envpanel::TEnvelopePoint> p = points_.Points();
  MapPoints(p, oldMinX, oldMaxX, oldMinY, oldMaxY);
  points_.Assign(p);
}

void TEnvelopeData::SetBaseY(int32_t V) {
  // Goes through SetRanges with the current ranges, so BaseY is clamped the same way; an unchanged
  // value returns early.
  SetRanges(rangeMinX_, rangeMaxX_, V, rangeMaxY_, rangeMinY_);
}

bool TEnvelopeData::SetDisplay(int32_t MinX, int32_t MaxX, int32_t MaxY, int32_t MinY) {
  if (MinX > MaxX) std::swap(MinX, MaxX);
  if (MinY > MaxY) std::swap(MinY, MaxY);
  MinX = std::clamp(MinX, rangeMinX_, rangeMaxX_);
  MaxX = std::clamp(MaxX, rangeMinX_, rangeMaxX_);
  MinY = std::clamp(MinY, rangeMinY_, rangeMaxY_);
  MaxY = std::clamp(MaxY, rangeMinY_, rangeMaxY_);
  if (MinX == dispMinX_ && MaxX == dispMaxX_ && MinY == dispMinY_ && MaxY == dispMaxY_)
    return false;
  dispMinX_ = MinX;
  dispMaxX_ = MaxX;
  dispMinY_ = MinY;
  dispMaxY_ = MaxY;
  return true;
}

void TEnvelopeData::SetPointSize(int V) {
  // Rounds toward zero to an even number, then clamps: 7 gives 6, 3 gives 4 and 25 gives 20.
  pointSize_ = std::clamp(2 * (V / 2), 4, 20);
}

void TEnvelopeData::SetMoveFirstPoint(bool V) {
  moveFirst_ = V;
  // Uses SetSelectedAny because SetSelected would refuse the point that has just become unmovable.
  if (!V && Count() > 0 && points_.First().Selected) SetSelectedAny(0, false);
}

void TEnvelopeData::SetMoveLastPoint(bool V) {
  moveLast_ = V;
  if (!V && Count() > 0 && points_.Last().Selected) SetSelectedAny(Count() - 1, false);
}

void TEnvelopeData::SetSelectedAny(int i, bool V) {
  envpanel::TEnvelopePoint* p = points_.Point(i);
  if (!p || p->Selected == V) return;
  p->Selected = V;
  points_.Changed();
}

bool TEnvelopeData::Movable(int i) const {
  if (i < 0 || i >= Count()) return false;
  // With a single point the first-point rule decides, since it is checked before the last-point
  // rule.
  if (i == 0) return moveFirst_;
  if (i == Count() - 1) return moveLast_;
  return true;
}

int32_t TEnvelopeData::ValueAt(int32_t X) const {
  const int n = Count();
  if (n == 0) return baseY_;
  if (X <= points_.First().X) return points_.First().Y;
  if (X >= points_.Last().X) return points_.Last().Y;
  // X lies strictly between the ends here, so i is in 1..Count-1 and i-1 is valid. Example: points
  // (0,0) and (100,1000) at X=25 give 0 + 25*1000/100 = 250.
  const int i = IndexAtOrAfter(X);
  const envpanel::TEnvelopePoint& a = points_[i - 1];
  const envpanel::TEnvelopePoint& b = points_[i];
  return EnvelopeClamp(
      int64_t{a.Y} + MulDivRound(int64_t{X} - a.X, int64_t{b.Y} - a.Y, int64_t{b.X} - a.X),
      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

int TEnvelopeData::IndexAtOrAfter(int32_t X) const {
  const int n = Count();
  if (n == 0) return -1;
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    // Upper-bound search: lo ends at the first point with X greater than the given X.
    if (points_[mid].X > X)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

bool TEnvelopeData::CanInsert(const envpanel::TEnvelopePoint& P) const {
  const int n = Count();
  // With no points or one point any X is accepted.
  if (n <= 1) return true;
  if (P.X <= points_.First().X || P.X >= points_.Last().X) return false;
  const int i = IndexAtOrAfter(P.X);
  // points_[i-1] is the last point with X at or below P.X, so a duplicate X is refused.
  return points_[i - 1].X != P.X;
}

int TEnvelopeData::Insert(const envpanel::TEnvelopePoint& P, bool Interpolate) {
  if (!CanInsert(P)) return -1;
  envpanel::TEnvelopePoint copy = P;
  // With Interpolate the given Y is replaced by the curve's value at P.X; either way Y is held
  // inside the Y range.
  if (Interpolate && Count() > 0) copy.Y = ValueAt(P.X);
  copy.Y = std::clamp(copy.Y, rangeMinY_, rangeMaxY_);
  // IndexAtOrAfter gives -1 for an empty list, which becomes index 0.
  const int i = std::max(IndexAtOrAfter(P.X), 0);
  points_.Insert(i, copy);
  return i;
}

bool TEnvelopeData::Delete(int Index) {
  // Only indices 1..Count-2 are accepted, so the two ends can never be removed.
  if (Index < 1 || Index > Count() - 2) return false;
  points_.Remove(Index);
  return true;
}

void TEnvelopeData::SetPointY(int i, int32_t Y) {
  envpanel::TEnvelopePoint* p = points_.Point(i);
  Y = std::clamp(Y, rangeMinY_, rangeMaxY_);
  if (!p || p->Y == Y) return;
  p->Y = Y;
  points_.Changed();
}

void TEnvelopeData::Reset() {
  std::vector<envpanel::TEnvelopePoint> p = points_.Points();
  if (p.size() > 2) p.erase(p.begin() + 1, p.end() - 1);
  for (envpanel::TEnvelopePoint& q : p) q.Y = baseY_;
  // The comparison includes Selected, so a curve already reset reports no change.
  if (p == points_.Points()) return;
  points_.Assign(p);
}

bool TEnvelopeData::Scale(double Factor) {
  if (!std::isfinite(Factor)) return false;
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  for (int i = 0; i < Count(); ++i) {
    const int32_t y = points_[i].Y;
    // Points at Y=0 stay 0 under any factor and put no bound on it.
    if (!Movable(i) || y == 0) continue;
    const double a = static_cast<double>(rangeMinY_) / y;
    const double b = static_cast<double>(rangeMaxY_) / y;
    // y*f stays in range for f between MinY/y and MaxY/y; min/max handle negative y, where the
    // order flips. Example: y=500 in 0..1000 allows 0..2, so a factor of 3 becomes 2.
    lo = std::max(lo, std::min(a, b));
    hi = std::min(hi, std::max(a, b));
  }
  // When the points' intervals do not overlap the factor is left as given and each point is
  // clamped on its own below.
  if (lo <= hi) Factor = std::clamp(Factor, lo, hi);
  if (Factor == 1.0) return false;
  bool changed = false;
  // The batch turns the per-point Changed calls into one OnChange.
  points_.BeginUpdate();
  for (int i = 0; i < Count(); ++i) {
    if (!Movable(i)) continue;
    envpanel::TEnvelopePoint* p = points_.Point(i);
    const int32_t y = EnvelopeClamp(std::llround(p->Y * Factor), rangeMinY_, rangeMaxY_);
    if (y == p->Y) continue;
    p->Y = y;
    changed = true;
    points_.Changed();
  }
  points_.EndUpdate();
  return changed;
}

bool TEnvelopeData::GetSelected(int i) const {
  const envpanel::TEnvelopePoint* p = points_.Point(i);
  return p && p->Selected;
}

void TEnvelopeData::SetSelected(int i, bool V) {
  if (Movable(i)) SetSelectedAny(i, V);
}

void TEnvelopeData::SelectRange(int From, int To, bool V) {
  if (From > To) std::swap(From, To);
  // The bounds are cut to the movable indices, so unmovable ends are never touched; an empty list
  // makes the loop run zero times.
  From = std::max(From, moveFirst_ ? 0 : 1);
  To = std::min(To, moveLast_ ? Count() - 1 : Count() - 2);
  points_.BeginUpdate();
  for (int i = From; i <= To; ++i) SetSelected(i, V);
  points_.EndUpdate();
}

void TEnvelopeData::SelectAll(bool V) {
  SelectRange(0, Count() - 1, V);
}

int TEnvelopeData::SelectedCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += points_[i].Selected ? 1 : 0;
  return n;
}

void TEnvelopeData::MoveSelected(int32_t DX, int32_t DY) {
  if (DX == 0 && DY == 0) return;
  points_.BeginUpdate();
  for (int i = 0; i < Count(); ++i) {
    envpanel::TEnvelopePoint* p = points_.Point(i);
    // Adds the deltas without looking at the ranges; DragLimits gives the deltas that keep the
    // selection inside them.
    if (!p->Selected) continue;
    p->X = EnvelopeClamp(int64_t{p->X} + DX, std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max());
    p->Y = EnvelopeClamp(int64_t{p->Y} + DY, std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max());
    points_.Changed();
  }
  points_.EndUpdate();
}

TEnvelopeDragLimits TEnvelopeData::DragLimits() const {
  TEnvelopeDragLimits l{-kEnvelopeNoLimit, kEnvelopeNoLimit, -kEnvelopeNoLimit, kEnvelopeNoLimit};
  bool any = false;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    const envpanel::TEnvelopePoint& p = points_[i];
    if (!p.Selected) continue;
    any = true;
    l.MinDY = std::max<int64_t>(l.MinDY, int64_t{rangeMinY_} - p.Y);
    l.MaxDY = std::min<int64_t>(l.MaxDY, int64_t{rangeMaxY_} - p.Y);
    // With a single point this branch is taken first, so that point cannot move sideways.
    if (i == n - 1) {
      // The last point keeps its X.
      l.MinDX = std::max<int64_t>(l.MinDX, 0);
      l.MaxDX = std::min<int64_t>(l.MaxDX, 0);
      continue;
    }
    if (i == 0) {
      // The first point moves at most as far as it lies from the range's
      // start, to either side: one at the start cannot move sideways.
      const int64_t d = int64_t{p.X} - rangeMinX_;
      l.MinDX = std::max<int64_t>(l.MinDX, -d);
      l.MaxDX = std::min<int64_t>(l.MaxDX, d);
    } else if (!points_[i - 1].Selected) {
      l.MinDX = std::max<int64_t>(l.MinDX, int64_t{points_[i - 1].X} + 1 - p.X);
    }
    if (!points_[i + 1].Selected)
      l.MaxDX = std::min<int64_t>(l.MaxDX, int64_t{points_[i + 1].X} - 1 - p.X);
  }
  // With nothing selected every limit is 0.
  if (!any) return {};
  // Never a range that excludes standing still.
  l.MinDX = std::min<int64_t>(l.MinDX, 0);
  l.MaxDX = std::max<int64_t>(l.MaxDX, 0);
  l.MinDY = std::min<int64_t>(l.MinDY, 0);
  l.MaxDY = std::max<int64_t>(l.MaxDY, 0);
  return l;
}

QByteArray TEnvelopeData::Write() const {
  QByteArray b(kEnvelopeMagic, 4);
  b.append('\0');  // the list's flag byte
  AppendEnvelopeInt32(b, rangeMinX_);
  AppendEnvelopeInt32(b, rangeMaxX_);
  AppendEnvelopeInt32(b, rangeMinY_);
  AppendEnvelopeInt32(b, rangeMaxY_);
  // The count field is 16-bit, so Write stores at most the first 32767 points.
  const int n = std::min(Count(), static_cast<int>(std::numeric_limits<int16_t>::max()));
  char c[2];
  qToLittleEndian<int16_t>(static_cast<int16_t>(n), c);
  b.append(c, 2);
  const auto nameLength = static_cast<char>(std::strlen(kClassName));
  for (int i = 0; i < n; ++i) {
    const envpanel::TEnvelopePoint& p = points_[i];
    // Each point carries its class name, preceded by a length byte, followed by X, Y and a
    // selected byte.
    b.append(nameLength);
    b.append(kClassName, nameLength);
    AppendEnvelopeInt32(b, p.X);
    AppendEnvelopeInt32(b, p.Y);
    b.append(p.Selected ? '\1' : '\0');
  }
  return b;
}

bool TEnvelopeData::Read(const QByteArray& Data, QString& Error) {
  // All data is parsed into locals first and points_ is only replaced at the end, so any failure
  // leaves the curve as it was.
  TEnvelopeReader r(Data);
  const char* magic = nullptr;
  if (!r.Bytes(4, magic)) {
    Error = QString::fromLatin1(kReadError);
    return false;
  }
  if (std::memcmp(magic, kEnvelopeMagic, 4) != 0) {
    Error = QString::fromLatin1(kInvalidStream);
    return false;
  }
  uint8_t flags = 0;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  int16_t count = 0;
  if (!r.Byte(flags) || !r.Int32(minX) || !r.Int32(maxX) || !r.Int32(minY) || !r.Int32(maxY) ||
      !r.Int16(count)) {
    Error = QString::fromLatin1(kReadError);
    return false;
  }
  if (count < 0) {
    Error = QString::fromLatin1(kInvalidStream);
    return false;
  }
  // At most one point per distinct X in the current range is kept; the rest are still parsed, so
  // damaged data past them is detected.
  const int64_t room = int64_t{rangeMaxX_} - rangeMinX_ + 1;
  std::vector<envpanel::TEnvelopePoint> read;
  for (int i = 0; i < count; ++i) {
    uint8_t length = 0;
    const char* name = nullptr;
    envpanel::TEnvelopePoint p;
    uint8_t selected = 0;
    if (!r.Byte(length) || !r.Bytes(length, name) || !r.Int32(p.X) || !r.Int32(p.Y) ||
        !r.Byte(selected)) {
      Error = QString::fromLatin1(kReadError);
      return false;
    }
    if (QByteArray(name, length) != kClassName) {
      Error = QString::fromLatin1(kInvalidStream);
      return false;
    }
    p.Selected = selected != 0;
    if (static_cast<int64_t>(read.size()) < room) read.push_back(p);
  }
  if (minX > maxX) std::swap(minX, maxX);
  if (minY > maxY) std::swap(minY, maxY);
  // A stable sort keeps the file order among equal X, so KeepIncreasing in MapPoints keeps the
  // first of them.
  std::stable_sort(read.begin(), read.end(),
                   [](const envpanel::TEnvelopePoint& a, const envpanel::TEnvelopePoint& b) {
                     return a.X < b.X;
                   });
  MapPoints(read, minX, maxX, minY, maxY);
  // A stored count of zero leaves the list empty.
  points_.Assign(read);
  Error.clear();
  return true;
}

}  // namespace kadrin
