/*
 * Places pool slides used by active events into free tray positions, one slide at a time in the
 * order of its earliest unplaced event. AssignPoolSlides resets each slide's reference count and
 * projector mask and gathers the events. It keeps a time-sorted working copy of each projector's
 * events, to which every placement adds the slide's uses. Slack scores each free position by the
 * transport time left around the event. PlanTrays first empties the unfixed trays into the pool.
 */
#include "show/trayplanning.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "show/cue.h"
#include "show/cuelist.h"
#include "show/dia.h"
#include "show/show.h"

namespace kadrin {

namespace {

using TEvents = std::vector<const TCue*>;

bool Overlap(const TCue& A, const TCue& B) {
  // Closed intervals from Start to FadeOutEnd, so events that merely touch at one instant also
  // count as overlapping.
  return A.Start <= B.FadeOutEnd && A.FadeOutEnd >= B.Start;
}

int32_t PositionOf(const TCue* C) {
  return C->Dia ? C->Dia->Position() : 0;
}

void InsertSorted(TEvents& List, const TCue* C) {
  // upper_bound puts the new event after any with the same Start, so equal starts keep their
  // insertion order.
  const auto at = std::upper_bound(List.begin(), List.end(), C, [](const TCue* a, const TCue* b) {
    return a->Start < b->Start;
  });
  List.insert(at, C);
}

bool IsCandidate(const TCueList& Timing, const TDia* Slide, int j) {
  // The slide must belong to this projector's screen area and must not be barred from projector j
  // by a bit in its ProjectorMask.
  return Timing.Settings().ProScreen == Slide->Screen && (Slide->ProjectorMask & (1 << j)) == 0;
}

}  // namespace

int64_t Slack(const TCueList& Timing, const TEvents& Events, int32_t S, int32_t E, int32_t M,
              int32_t MaxTime) {
  const int count = static_cast<int>(Events.size());
  // With no events, only the transport from position 0 counts; MaxTime plays no part here.
  if (count == 0) return int64_t{S} - Timing.TransportDuration(0, M);
  // n becomes the index of the first event starting at or after S; the event before it is the one
  // the projector comes from.
  int n = 0;
  while (n < count && Events[static_cast<size_t>(n)]->Start < S) ++n;
  int64_t before = 0;
  if (n == 0) {
    before = int64_t{S} - Timing.TransportDuration(0, M);
  } else {
    const TCue* prev = Events[static_cast<size_t>(n - 1)];
    before =
        int64_t{S} - prev->FadeOutEnd - std::abs(Timing.TransportDuration(PositionOf(prev), M));
  }
  // Example: S 5000, previous fade-out end 3000 and transport 1200 give before = 800. With no next
  // event, MaxTime 60000 and E 7000, the result is min(53000, 800) = 800.
  if (n == count) return std::min(int64_t{MaxTime} - E, before);
  const TCue* next = Events[static_cast<size_t>(n)];
  const int64_t after =
      int64_t{next->Start} - E - std::abs(Timing.TransportDuration(M, PositionOf(next)));
  return std::min(after, before);
}

int AssignPoolSlides(TShow& Show, const std::array<bool, kTrayCount>& Projectors, int32_t MaxTime) {
  Show.BuildAllCueLists();
  TDias& dias = Show.Dias();
  // t = -1 is the pool, which has kPoolSlots positions. A tray slide is tied to its own projector
  // by its mask, while a pool slide starts unrestricted.
  for (int t = -1; t < kTrayCount; ++t) {
    const int count = t < 0 ? kPoolSlots : kTraySlots;
    for (int p = 0; p < count; ++p) {
      if (TDia* d = dias.GetDia(t, p)) {
        d->RefCount = 0;
        d->ProjectorMask = t < 0 ? 0 : 1 << t;
      }
    }
  }

  // The active events whose slide waits in the pool, in time order.
  TEvents work;
  for (int i = 0; i < kSlideTracks; ++i) {
    const TDiaTrack& track = Show.DiaTrack(i);
    if (track.InActive()) continue;
    for (int k = 0; k < track.Count(); ++k) {
      const TCue* c = track.Cue(k);
      // Only slides still in the pool are planned; RefCount counts how many of these events use
      // each slide.
      if (!c->Active || !c->Dia || c->Dia->Tray() >= 0) continue;
      ++c->Dia->RefCount;
      work.push_back(c);
    }
  }
  std::stable_sort(work.begin(), work.end(),
                   [](const TCue* a, const TCue* b) { return a->Start < b->Start; });

  // Working copies of the projector lists; the planned events join them.
  std::array<TEvents, kTrayCount> lists;
  for (int j = 0; j < kTrayCount; ++j) {
    const TCueList& list = Show.CueList(j);
    for (int k = 0; k < list.Count(); ++k) lists[static_cast<size_t>(j)].push_back(list.Cue(k));
  }

  // Only uses from From onward are returned. A slide first reaches the loop at its earliest event,
  // and if it found no place there, a later try considers only its later uses.
  const auto usesFrom = [&work](size_t From, const TDia* Slide) {
    TEvents uses;
    for (size_t w = From; w < work.size(); ++w)
      if (work[w]->Dia == Slide) uses.push_back(work[w]);
    return uses;
  };

  for (size_t w = 0; w < work.size(); ++w) {
    const TCue& cue = *work[w];
    TDia* slide = cue.Dia;
    if (slide->Tray() >= 0 || slide->Fixed) continue;
    const TEvents uses = usesFrom(w, slide);
    int64_t best = 0;
    int bestTray = -1;
    int bestPos = -1;
    for (int j = 0; j < kTrayCount; ++j) {
      const TCueList& timing = Show.CueList(j);
      const TEvents& list = lists[static_cast<size_t>(j)];
      if (!Projectors[static_cast<size_t>(j)] || !IsCandidate(timing, slide, j)) continue;
      // A projector shows one slide at a time.
      const bool free = std::none_of(uses.begin(), uses.end(), [&list](const TCue* u) {
        return std::any_of(list.begin(), list.end(),
                           [u](const TCue* v) { return Overlap(*u, *v); });
      });
      if (!free) continue;
      for (int k = 1; k < kTraySlots; ++k) {
        // The first position of a magazine is where the projector rests.
        if (k % kMagazineSlots == 0 || !dias.IsEmpty(j, k)) continue;
        // The score looks only at the event at w; the slide's other uses were only checked for
        // overlap above.
        const int64_t score = Slack(timing, list, cue.Start, cue.FadeOutEnd, k, MaxTime);
        // Ties keep the first position found, so lower projectors and positions win.
        if (bestTray < 0 || score > best) {
          best = score;
          bestTray = j;
          bestPos = k;
        }
      }
    }
    if (bestTray < 0) continue;
    // All remaining uses join the chosen projector's list, so later slides see that time as taken.
    dias.SetDia(-1, slide->Position(), nullptr);
    dias.SetDia(bestTray, bestPos, slide);
    for (const TCue* u : uses) InsertSorted(lists[static_cast<size_t>(bestTray)], u);
    if (slide->RefCount < 2) continue;
    // The slide's other uses now occupy its projector: slides whose events
    // overlap them must go elsewhere.
    for (const TCue* a : work) {
      if (a->Dia->Tray() >= 0) continue;
      for (const TCue* u : uses)
        if (Overlap(*a, *u)) a->Dia->ProjectorMask |= 1 << bestTray;
    }
  }

  // Each slide counts once, however often it is used.
  std::unordered_set<const TDia*> left;
  for (const TCue* c : work)
    if (c->Dia->Tray() < 0 && !c->Dia->Fixed) left.insert(c->Dia);
  const int notPlaced = static_cast<int>(left.size());
  Show.BuildAllCueLists();
  return notPlaced;
}

int PlanTrays(TShow& Show, const std::array<bool, kTrayCount>& Projectors, int32_t MaxTime) {
  Show.Dias().MoveUnfixedToPool();
  return AssignPoolSlides(Show, Projectors, MaxTime);
}

}  // namespace kadrin
