#pragma once
// One slide track: its slide events in time order, with the coupling of
// neighbouring events into dissolves.

#include <QString>
#include <cstdint>
#include <vector>

#include "show/cue.h"
#include "show/mediatrack.h"

namespace kadrin {

constexpr int32_t kFarRight = 2000000000;

struct TRoom {
  int32_t Left = 0;
  int32_t Right = 0;
};

class TDiaTrack : public TMediaTrack {
 public:
  // TrackNumber 0..15 is used for the default title.
  explicit TDiaTrack(int TrackNumber = 0);
  ~TDiaTrack() override;

  int Count() const { return static_cast<int>(cues_.size()); }
  int GetCount() const override { return Count(); }
  int32_t ElementStart(int i) const override { return cues_[static_cast<size_t>(i)]->Start; }
  int32_t ElementEnd(int i) const override { return cues_[static_cast<size_t>(i)]->FadeOutEnd; }
  // The event covering T; an event is not found at its own start time.
  int ElementAtTime(int32_t T) const override { return CueAtTime(T); }
  // nullptr for an invalid index.
  TCue* Cue(int i) const;
  int TrackNumber() const { return trackNumber_; }

  int IndexOfTime(int32_t T) const;
  int CueAtTime(int32_t T) const;
  // 0 = no room, 1 = free gap, 2 = inside a connected dissolve.
  int CanInsert(const TCue& C) const;
  // Inserts a copy of C where CanInsert allows; returns its index or -1.
  int InsertCopy(const TCue& C);
  void Delete(int i) override;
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
  void Clear() override;

  // Everything an edit can change on the track, for undo: copies of the
  // events (made with TCue::Assign, owner and transport left out), title and
  // switch. Restoring puts the whole chain back at once, couplings included,
  // which inserting event by event cannot do.
  struct TState {
    std::vector<TCue> Cues;
    QString Title;
    bool InActive = false;
    int ActiveIndex = -1;
  };
  TState SaveState() const;
  void RestoreState(const TState& State);

  const QString& Title() const { return title_; }
  void SetTitle(const QString& Title);
  bool InActive() const { return inActive_; }
  // Switching the track off parks every event's transport at its start.
  void SetInActive(bool V);

 protected:
  bool ElementSelected(int i) const override { return Cue(i)->Selected; }
  void StoreSelected(int i, bool v) override { Cue(i)->Selected = v; }
  bool ElementFreezed(int i) const override { return Cue(i)->Freezed; }
  void StoreFreezed(int i, bool v) override { Cue(i)->Freezed = v; }
  int ElementGroup(int i) const override { return Cue(i)->Group; }
  void StoreGroup(int i, int g) override { Cue(i)->Group = g; }
  void ShiftElement(int i, int32_t Delta) override { Cue(i)->Shift(Delta); }
  // A shared dissolve with an event that stays behind may shrink to nothing.
  int32_t LeftGap(int i) const override;
  int32_t RightGap(int i) const override;
  // Couplings survive a move: shared dissolves stretch or shrink.
  void AfterPolyMove() override;

 private:
  QString DefaultTitle() const;

  std::vector<TCue*> cues_;
  int trackNumber_ = 0;
  QString title_;
  bool inActive_ = false;
};

}  // namespace kadrin
