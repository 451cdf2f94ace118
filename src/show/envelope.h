#pragma once
// A breakpoint curve: points in a rectangular value range, sorted by X with
// strictly increasing X, and the rules for adding, deleting, selecting and
// moving them. The envelope panel shows and edits one; the curve editor uses
// it for the dissolve curves.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kadrin {

// The wave files have volume points of the same name; the panel's points
// live apart from them.
namespace envpanel {

struct TEnvelopePoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool Selected = false;
  bool operator==(const TEnvelopePoint&) const = default;
};

// The owned points, sorted by X. Every change is reported once through
// OnChange; the list itself does not enforce the order, its owner does.
class TEnvelopePointList {
 public:
  int Count() const { return static_cast<int>(points_.size()); }
  // nullptr for an invalid index.
  const TEnvelopePoint* Point(int i) const;
  TEnvelopePoint* Point(int i);
  const TEnvelopePoint& operator[](int i) const { return *points_[static_cast<size_t>(i)]; }
  const TEnvelopePoint& First() const { return *points_.front(); }
  const TEnvelopePoint& Last() const { return *points_.back(); }

  void Insert(int Index, const TEnvelopePoint& P);
  void Remove(int Index);
  void Clear();
  // All points at once, as given (sorting is the caller's business).
  void Assign(const std::vector<TEnvelopePoint>& Points);
  std::vector<TEnvelopePoint> Points() const;

  // Batches reports: one OnChange at the end, when something changed.
  void BeginUpdate() { ++updates_; }
  void EndUpdate();
  void Changed();

  std::function<void()> OnChange;

 private:
  std::vector<std::unique_ptr<TEnvelopePoint>> points_;
  int updates_ = 0;
  bool pending_ = false;
};

}  // namespace envpanel

// The allowed change of a point drag, over every selected point.
struct TEnvelopeDragLimits {
  int64_t MinDX = 0, MaxDX = 0, MinDY = 0, MaxDY = 0;
};

class TEnvelopeData {
 public:
  static constexpr const char* kClassName = "TEnvelopePoint";
  static constexpr const char* kInvalidStream = "Invalid Object stream";
  static constexpr const char* kReadError = "Stream read error";

  // Two points, (RangeMinX, BaseY) and (RangeMaxX, BaseY).
  TEnvelopeData();

  envpanel::TEnvelopePointList& Points() { return points_; }
  const envpanel::TEnvelopePointList& Points() const { return points_; }
  int Count() const { return points_.Count(); }

  int32_t RangeMinX() const { return rangeMinX_; }
  int32_t RangeMaxX() const { return rangeMaxX_; }
  int32_t RangeMinY() const { return rangeMinY_; }
  int32_t RangeMaxY() const { return rangeMaxY_; }
  int32_t BaseY() const { return baseY_; }
  // Bounds in either order; BaseY and the display are held inside the new
  // ranges and every point is mapped from the old ranges onto the new ones.
  void SetRanges(int32_t MinX, int32_t MaxX, int32_t BaseY, int32_t MaxY, int32_t MinY);
  void SetBaseY(int32_t V);

  int32_t DispMinX() const { return dispMinX_; }
  int32_t DispMaxX() const { return dispMaxX_; }
  int32_t DispMinY() const { return dispMinY_; }
  int32_t DispMaxY() const { return dispMaxY_; }
  // Bounds in either order, each held inside its range; false when nothing
  // changed.
  bool SetDisplay(int32_t MinX, int32_t MaxX, int32_t MaxY, int32_t MinY);

  // Even and within 4..20.
  int PointSize() const { return pointSize_; }
  void SetPointSize(int V);

  // Whether the first / last point may be selected and moved.
  bool MoveFirstPoint() const { return moveFirst_; }
  void SetMoveFirstPoint(bool V);
  bool MoveLastPoint() const { return moveLast_; }
  void SetMoveLastPoint(bool V);
  bool Movable(int i) const;

  // The polyline's Y at X (rounded); the end points' Y beyond them, BaseY
  // without points.
  int32_t ValueAt(int32_t X) const;
  // The first index whose X > X (Count when none); -1 for an empty list.
  int IndexAtOrAfter(int32_t X) const;
  bool CanInsert(const envpanel::TEnvelopePoint& P) const;
  // A copy at its sorted place, with the polyline's Y there when
  // Interpolate; -1 when refused.
  int Insert(const envpanel::TEnvelopePoint& P, bool Interpolate);
  // Inner points only.
  bool Delete(int Index);
  // Sets one point's Y, held inside the Y range; also for the end points.
  void SetPointY(int i, int32_t Y);
  // Only the two end points remain, both at BaseY.
  void Reset();
  // Multiplies the Y of every movable point, with the factor held so that
  // all of them stay inside the Y range; true when anything moved.
  bool Scale(double Factor);

  bool GetSelected(int i) const;
  void SetSelected(int i, bool V);
  void SelectRange(int From, int To, bool V);
  void SelectAll(bool V);
  int SelectedCount() const;
  // Adds to every selected point.
  void MoveSelected(int32_t DX, int32_t DY);
  // How far the selection may move without leaving the ranges or passing a
  // point that stays behind.
  TEnvelopeDragLimits DragLimits() const;

  // The stored form: "OBJ\0", a flag byte, the four ranges, the count and
  // the points, little-endian.
  QByteArray Write() const;
  // Reads the stored form into the points, mapped from the stored ranges
  // onto this one's. Damaged or short data changes nothing and gives the
  // reason in Error.
  bool Read(const QByteArray& Data, QString& Error);

 private:
  // Points strictly increasing in X; inner points that would collide with
  // their predecessor or reach the last point go.
  static void KeepIncreasing(std::vector<envpanel::TEnvelopePoint>& Points);
  // Also for points that may not move (to take their selection away).
  void SetSelectedAny(int i, bool V);
  void MapPoints(std::vector<envpanel::TEnvelopePoint>& Points, int32_t OldMinX, int32_t OldMaxX,
                 int32_t OldMinY, int32_t OldMaxY) const;

  envpanel::TEnvelopePointList points_;
  int32_t rangeMinX_ = 0, rangeMaxX_ = 1000;
  int32_t rangeMinY_ = 0, rangeMaxY_ = 1000;
  int32_t baseY_ = 500;
  int32_t dispMinX_ = 0, dispMaxX_ = 1000;
  int32_t dispMinY_ = 0, dispMaxY_ = 1000;
  int pointSize_ = 6;
  bool moveFirst_ = true;
  bool moveLast_ = true;
};

}  // namespace kadrin
