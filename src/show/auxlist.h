#pragma once
// The playback list of aux events: the active events of all active aux
// tracks in time order, with each dimmer channel's ramp worked out from one
// event to the next. It only refers to the tracks' events, so it must be
// rebuilt after any of them is added, removed, moved or edited, or a track
// is switched on or off.

#include <cstdint>
#include <span>
#include <vector>

#include "show/auxcue.h"

namespace kadrin {

class TAuxTrack;

class TAuxList {
 public:
  // Refills the list from the tracks in the order given (null tracks are
  // skipped), sorts it and derives the ramps of every event.
  void Build(std::span<TAuxTrack* const> Tracks);
  void Clear() { cues_.clear(); }

  int Count() const { return static_cast<int>(cues_.size()); }
  // nullptr for an invalid index.
  TAuxCue* Item(int i) const;

  // Ascending time; events at the same time keep their order only as far
  // as the Shell sort does.
  void Sort();
  // First event whose time >= T; Count() when none, -1 when the list is empty.
  int FirstAtOrAfter(int32_t T) const;
  // Relays that are on just before T: events at T itself have not switched yet.
  int32_t RelayStateAt(int32_t T) const;
  // Level of a dimmer channel (0..15) at T in 10 mV; 0 for other channels.
  int32_t DimmerLevelAt(int32_t T, int Channel) const;

 private:
  void ComputeRamps();

  std::vector<TAuxCue*> cues_;
};

}  // namespace kadrin
