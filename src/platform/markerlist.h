#pragma once
// The show's markers: named points in time, kept sorted by time, shared by
// every timeline panel.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kadrin {

struct TMarker {
  int32_t ID = 0;      // unique positive number, drawn by the list
  int32_t LinkID = 0;  // partner of a pair; 0 or negative = none
  int32_t Time = 0;    // ms
  QString Name;        // at most 80 characters
  QString Comment;     // at most 255 characters
  bool Frozen = false;
  uint8_t Reserved = 0;
  uint32_t Color = 0;     // RGB colour of the marker line
  int32_t CDControl = 0;  // bits 24..31 remote mode, 16..23 command type, 0..7 track
  int32_t Flags = 0;      // bits 0..1 merge type, 2..3 time code type, bit 4 CD control present
  bool operator==(const TMarker&) const = default;
};

constexpr int kMarkerNameMax = 80;
constexpr int kMarkerCommentMax = 255;

class TMarkerList {
 public:
  TMarkerList();

  int Count() const { return static_cast<int>(markers_.size()); }
  // Marker at an index; the index must be valid.
  const TMarker& operator[](int i) const { return markers_[static_cast<size_t>(i)]; }
  const TMarker& Get(int i) const { return (*this)[i]; }
  // Replaces the record at i (the list re-sorts); returns its new index.
  int Set(int i, const TMarker& M);

  // Inserts by time (after markers of the same time); a marker without a
  // positive ID, or with one already in use, gets a new ID. Name and comment
  // are cut to their maximum length. Returns the index.
  int Add(const TMarker& M);
  void Delete(int i);
  void Clear();

  // First index whose time is greater than T; Count() when none.
  int FirstIndexAfter(int32_t T) const;
  // Moves one marker; the list re-sorts and notifies once. Returns the new index.
  int SetTime(int i, int32_t T);
  // A random positive ID that no marker uses.
  int32_t NewID() const;
  // Index of the marker whose ID is the link ID of marker i, -1 when none.
  int Partner(int i) const;
  int IndexOfID(int32_t ID) const;

  // Changes inside a batch raise the change notification once, at its end.
  void BeginUpdate();
  void EndUpdate();

  std::function<void(TMarkerList*)> OnChange;

 private:
  void Changed();
  std::vector<TMarker> markers_;
  int updateDepth_ = 0;
  bool pending_ = false;
};

}  // namespace kadrin
