/*
 * Builds the playback list and answers playback questions from it. Build gathers pointers to the
 * tracks' active events, sorts them by time, and writes every event's per-channel RampStart,
 * RampEnd and RampRate. RelayStateAt replays the relay switches up to a time. DimmerLevelAt takes
 * the last event before a time and interpolates its stored ramp. The list owns nothing; the events
 * belong to the tracks.
 */
#include "show/auxlist.h"

#include <algorithm>
#include <cstdlib>

#include "show/auxtrack.h"

namespace kadrin {

namespace {

// Time a ramp from S to E takes at rate R: R seconds per full swing of 1000
// units, so R ms per unit.
int64_t RampLength(int16_t S, int16_t E, int16_t R) {
  // For example, S=0, E=500 and R=10 give 5000 ms.
  return static_cast<int64_t>(R) * std::abs(static_cast<int64_t>(E) - S);
}

// Level at Elapsed ms into a ramp of length D from S to E, truncating.
int64_t RampValue(int64_t Elapsed, int64_t D, int16_t S, int16_t E) {
  // A zero-length ramp, or one already finished, is at its target. Example: with Elapsed 2000, D
  // 5000 and S 0 to E 500, the result is (2000*500 + 3000*0)/5000 = 200.
  if (D <= 0 || Elapsed >= D) return E;
  return (Elapsed * E + (D - Elapsed) * S) / D;
}

}  // namespace

void TAuxList::Build(std::span<TAuxTrack* const> Tracks) {
  cues_.clear();
  for (TAuxTrack* track : Tracks) {
    // Inactive tracks and inactive events never enter the list, so they switch nothing and ramp
    // nothing.
    if (!track || track->InActive()) continue;
    for (int i = 0; i < track->Count(); ++i) {
      TAuxCue* cue = track->Element(i);
      if (cue->Active) cues_.push_back(cue);
    }
  }
  Sort();
  ComputeRamps();
}

TAuxCue* TAuxList::Item(int i) const {
  return i >= 0 && i < Count() ? cues_[static_cast<size_t>(i)] : nullptr;
}

void TAuxList::Sort() {
  const int n = Count();
  // Gaps follow 1, 4, 13, …, starting from the largest gap not above n/9. For n=100 the gaps are
  // 13, 4, then 1. The gap-1 pass is a plain insertion sort, so the final order is sorted.
  int h = 1;
  while (h <= n / 9) h = 3 * h + 1;
  for (; h > 0; h /= 3) {
    for (int i = h; i < n; ++i) {
      TAuxCue* cue = cues_[static_cast<size_t>(i)];
      int j = i;
      while (j >= h && cues_[static_cast<size_t>(j - h)]->Time() > cue->Time()) {
        cues_[static_cast<size_t>(j)] = cues_[static_cast<size_t>(j - h)];
        j -= h;
      }
      cues_[static_cast<size_t>(j)] = cue;
    }
  }
}

// Each event is derived from the previous one, so the list must already be sorted.
void TAuxList::ComputeRamps() {
  for (size_t k = 0; k < cues_.size(); ++k) {
    TAuxCue* a = cues_[k];
    const TAuxCue* b = k > 0 ? cues_[k - 1] : nullptr;
    for (int j = 0; j < kDimmerCount; ++j) {
      const bool addressed = (a->DimmerMask >> j & 1) != 0;
      // The first event starts every channel at 0. It ramps only the channels it addresses, to its
      // own Level at its own Rate.
      if (!b) {
        a->RampStart[j] = 0;
        a->RampEnd[j] = addressed ? static_cast<int16_t>(a->Level) : 0;
        a->RampRate[j] = addressed ? static_cast<int16_t>(a->Rate) : 0;
        continue;
      }
      // Where the running ramp has got to when this event comes.
      const int64_t d = RampLength(b->RampStart[j], b->RampEnd[j], b->RampRate[j]);
      const int64_t elapsed = static_cast<int64_t>(a->Time()) - b->Time();
      a->RampStart[j] = static_cast<int16_t>(RampValue(elapsed, d, b->RampStart[j], b->RampEnd[j]));
      // An unaddressed channel continues the previous target and rate from where it now stands.
      // For example, a ramp from 0 to 500 at rate 10 starting at 0 is at 200 when an event comes
      // at 2000. It then runs on to 500 over the remaining 3000 ms.
      if (addressed) {
        a->RampEnd[j] = static_cast<int16_t>(a->Level);
        a->RampRate[j] = static_cast<int16_t>(a->Rate);
      } else {
        a->RampEnd[j] = b->RampEnd[j];
        a->RampRate[j] = b->RampRate[j];
      }
    }
  }
}

int TAuxList::FirstAtOrAfter(int32_t T) const {
  if (cues_.empty()) return -1;
  // lower_bound is valid only on the time order that Sort establishes.
  const auto it = std::lower_bound(cues_.begin(), cues_.end(), T,
                                   [](const TAuxCue* c, int32_t t) { return c->Time() < t; });
  return static_cast<int>(it - cues_.begin());
}

// This relies on ascending time. An "on" event ORs its relays into the mask and an "off" event
// clears them, so the later of two events wins.
int32_t TAuxList::RelayStateAt(int32_t T) const {
  int32_t mask = 0;
  for (const TAuxCue* cue : cues_) {
    if (cue->Time() >= T) break;
    if (cue->IsOn())
      mask |= cue->RelayMask;
    else
      mask &= ~cue->RelayMask;
  }
  return mask;
}

int32_t TAuxList::DimmerLevelAt(int32_t T, int Channel) const {
  if (Channel < 0 || Channel >= kDimmerCount) return 0;
  // FirstAtOrAfter(T)-1 is the last event strictly before T. Before the first event, or on an
  // empty list, the index is invalid and the level is 0.
  const TAuxCue* cue = Item(FirstAtOrAfter(T) - 1);
  if (!cue) return 0;
  const int16_t s = cue->RampStart[Channel];
  const int16_t e = cue->RampEnd[Channel];
  const int64_t d = RampLength(s, e, cue->RampRate[Channel]);
  return static_cast<int32_t>(RampValue(static_cast<int64_t>(T) - cue->Time(), d, s, e));
}

}  // namespace kadrin
