#pragma once
// One aux track: its aux events in time order. Events have a fixed width on
// screen, so their length in ms, and with it every overlap test and move
// limit, follows the zoom the arranger hands in.

#include <QString>
#include <cstdint>
#include <vector>

#include "show/auxcue.h"
#include "show/mediatrack.h"

namespace kadrin {

class TAuxTrack : public TMediaTrack {
 public:
  // TrackNumber 0..3 among the aux tracks.
  explicit TAuxTrack(int TrackNumber = 0);
  ~TAuxTrack() override;

  int TrackNumber() const { return trackNumber_; }

  int Count() const { return static_cast<int>(cues_.size()); }
  int GetCount() const override { return Count(); }
  int32_t ElementStart(int i) const override { return cues_[static_cast<size_t>(i)]->Time(); }
  int32_t ElementEnd(int i) const override { return cues_[static_cast<size_t>(i)]->EndTime(); }

  // nullptr, or 0, for an invalid index.
  TAuxCue* Element(int i) const;
  int32_t StartOf(int i) const;
  int32_t EndOf(int i) const;

  // First element whose time >= T; Count() when none, -1 when the track is empty.
  int FirstAtOrAfter(int32_t T) const override;
  // The element covering T. An element is not found at its own time, only
  // from the next millisecond on.
  int ElementAt(int32_t T) const;
  int ElementAtTime(int32_t T) const override { return ElementAt(T); }

  // Whether Cue could be added without overlapping an event at this track's
  // zoom.
  bool Fits(const TAuxCue& Cue) const;
  // Adds a copy in time order, before events at the same time. Overlaps are
  // not refused here: callers ask Fits first.
  bool Add(const TAuxCue& Cue);
  void Delete(int Index) override;
  // Removes every event; the title stays.
  void Clear() override;
  // Shifts one element, as a single-element drag does; the caller keeps
  // Delta within the element's move limits so the order holds.
  void MoveElement(int Index, int32_t Delta);
  // Narrows MinDelta..MaxDelta to how far element Index may move on its own:
  // every other element stays behind, whatever its selection. Frozen: 0..0.
  void SingleMoveLimits(int Index, int32_t& MinDelta, int32_t& MaxDelta) const;

  void SetCommand(int Index, bool On);
  void SetRelayMask(int Index, int32_t Mask);
  int32_t GetRelayMask(int Index) const;
  void SetActive(int Index, bool Value);
  bool GetActive(int Index) const;

  // Length of one pixel in ms at the arranger's zoom; at least 1. A new
  // track uses 1, so its events are as long as free-standing ones (50 ms).
  int32_t MsPerPixel() const { return msPerPixel_; }
  void SetMsPerPixel(int32_t Value);

  const QString& Title() const { return title_; }
  void SetTitle(const QString& Value);
  bool DrawTitle() const { return drawTitle_; }
  void SetDrawTitle(bool Value);
  bool InActive() const { return inActive_; }
  void SetInActive(bool Value);

  // Everything an edit can change on the track, for undo: copies of the
  // events (TAuxCue::Assign), title and switch. The zoom is the view's.
  struct TState {
    std::vector<TAuxCue> Cues;
    QString Title;
    bool DrawTitle = false;
    bool InActive = false;
    int ActiveIndex = -1;
  };
  TState SaveState() const;
  void RestoreState(const TState& State);

 protected:
  bool ElementSelected(int i) const override { return Element(i)->Selected; }
  void StoreSelected(int i, bool v) override { Element(i)->Selected = v; }
  bool ElementFreezed(int i) const override { return Element(i)->Freezed; }
  void StoreFreezed(int i, bool v) override { Element(i)->Freezed = v; }
  int ElementGroup(int i) const override { return Element(i)->Group; }
  void StoreGroup(int i, int g) override { Element(i)->Group = static_cast<int16_t>(g); }
  void ShiftElement(int i, int32_t Delta) override { Element(i)->MoveBy(Delta); }

 private:
  void RepaintElement(int i);
  void RepaintAll();

  std::vector<TAuxCue*> cues_;
  int trackNumber_ = 0;
  int32_t msPerPixel_ = 1;
  QString title_;
  bool drawTitle_ = false;
  bool inActive_ = false;
};

}  // namespace kadrin
