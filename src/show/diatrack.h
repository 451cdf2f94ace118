#pragma once
// One slide track: its slide events in time order, with the coupling of
// neighbouring events into dissolves.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "show/cue.h"

namespace kadrin {

constexpr int32_t kFarRight = 2000000000;

struct TRoom {
  int32_t Left = 0;
  int32_t Right = 0;
};

class TDiaTrack {
 public:
  // TrackNumber 0..15 is used for the default title.
  explicit TDiaTrack(int TrackNumber = 0);
  ~TDiaTrack();
  TDiaTrack(const TDiaTrack&) = delete;
  TDiaTrack& operator=(const TDiaTrack&) = delete;

  int Count() const { return static_cast<int>(cues_.size()); }
  // nullptr for an invalid index.
  TCue* Cue(int i) const;
  int TrackNumber() const { return trackNumber_; }

  int IndexOfTime(int32_t T) const;
  int CueAtTime(int32_t T) const;
  // 0 = no room, 1 = free gap, 2 = inside a connected dissolve.
  int CanInsert(const TCue& C) const;
  // Inserts a copy of C where CanInsert allows; returns its index or -1.
  int InsertCopy(const TCue& C);
  void Delete(int i);
  void SetConnect(int i, bool V);
  bool IsConnected(int i) const;
  void SetActive(int i, bool V);
  bool IsActive(int i) const;
  // Each time >= 0 is written, -1 keeps the old one.
  void SetTimes(int i, int32_t Start, int32_t FadeOutEnd, int32_t FadeOutStart, int32_t FadeInEnd);
  int32_t LeftEdge(int i) const;
  int32_t RightEdge(int i) const;
  TRoom Room(int i) const;

  // Removes every event (last to first), then resets the title.
  void Clear();

  // Selection of events on this track.
  bool GetSelected(int i) const;
  void SetSelected(int i, bool V);
  int GetSelCount() const { return selCount_; }

  const QString& Title() const { return title_; }
  void SetTitle(const QString& Title);
  bool InActive() const { return inActive_; }
  // Switching the track off parks every event's transport at its start.
  void SetInActive(bool V);

  // Fired after events were added or removed.
  std::function<void(TDiaTrack*)> OnCountChanged;
  // Fired with a time span whose drawing is out of date.
  std::function<void(TDiaTrack*, int32_t, int32_t)> OnRepaintRange;

 private:
  void RepaintRange(int32_t A, int32_t B);
  QString DefaultTitle() const;

  std::vector<TCue*> cues_;
  int trackNumber_ = 0;
  int selCount_ = 0;
  QString title_;
  bool inActive_ = false;
  bool destroying_ = false;
};

}  // namespace kadrin
