// Compiling a large show into the controller event list: sixteen slide tracks
// of 2,000 events each, 2,000 aux events and some CD-player markers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "benchshow.h"
#include "controller/kdx3list.h"
#include "show/show.h"

namespace kadrin {
namespace {

// Builds one large show from a fixed-seed generator and times compiling it into the controller
// event list. MakeShow fills the trays, lays down slide cues that alternate between two trays per
// track, scatters aux cues and CD markers up to the show's end, then builds the cue and aux lists.
// BM_Kdx3Build rebuilds one list from that same show on each iteration.
constexpr int kEventsPerTrack = 2000;
constexpr int kAuxEvents = 2000;
constexpr int kCDMarkers = 50;

using bench::TLcg;

// Each track dissolves between two neighbouring projectors and walks forward
// through their trays; some events snap, pulse, start part-lit or wait.
std::unique_ptr<TShow> MakeShow() {
  auto show = std::make_unique<TShow>();
  TLcg rnd(4711);
  bench::FillTrays(*show);
  show->ApplySettings(show->ProjectorSettings(), kHomeEach);

  int32_t showEnd = 0;
  for (int track = 0; track < kSlideTracks; ++track) {
    TDiaTrack& dt = show->DiaTrack(track);
    int32_t time = static_cast<int32_t>(rnd.Next(5000));
    std::array<int, 2> pos = {0, 0};
    for (int i = 0; i < kEventsPerTrack; ++i) {
      // Even events use tray track, odd ones tray track + 1, wrapping by kTrayCount, so every
      // track dissolves between two trays.
      const int side = i % 2;
      const int tray = (track + side) % kTrayCount;
      // Each side steps forward 1 to 3 slots, wrapping at kTraySlots.
      pos[side] = (pos[side] + 1 + static_cast<int>(rnd.Next(3))) % kTraySlots;
      TCue c;
      c.Start = time;
      // Every gap added is positive, so Start < FadeInEnd < FadeOutStart < FadeOutEnd holds for
      // each cue.
      c.FadeInEnd = time + 500 + static_cast<int32_t>(rnd.Next(4000));
      c.FadeOutStart = c.FadeInEnd + 1000 + static_cast<int32_t>(rnd.Next(6000));
      c.FadeOutEnd = c.FadeOutStart + 500 + static_cast<int32_t>(rnd.Next(4000));
      c.Level = static_cast<int16_t>(rnd.Next(4) == 0 ? 300 + rnd.Next(700) : 1000);
      c.StartLevel = static_cast<int16_t>(rnd.Next(6) == 0 ? rnd.Next(500) : 0);
      c.EndLevel = static_cast<int16_t>(rnd.Next(6) == 0 ? rnd.Next(500) : 0);
      c.SetSnapIn(rnd.Next(8) == 0);
      c.SetSnapOut(rnd.Next(8) == 0);
      c.WaitIn = rnd.Next(50) == 0;
      c.Pulse = rnd.Next(20) == 0;
      c.PulseOn = static_cast<int16_t>(rnd.Next(10));
      c.PulseOff = static_cast<int16_t>(rnd.Next(10));
      c.Dia = show->Dias().GetDia(tray, pos[side]);
      const int index = dt.InsertCopy(c);
      // A refused insert leaves time unchanged, so the next event starts at the same moment.
      if (index < 0) continue;
      // The next start is read back from the stored cue: its fade-out end plus 0 to 3999 ms.
      time = dt.Cue(index)->FadeOutEnd + static_cast<int32_t>(rnd.Next(4000));
    }
    // showEnd, the latest next-start over all tracks, bounds the aux and marker times below.
    showEnd = std::max(showEnd, time);
  }

  for (int i = 0; i < kAuxEvents; ++i) {
    TAuxCue a;
    a.SetTime(static_cast<int32_t>(rnd.Next(static_cast<uint32_t>(showEnd))));
    a.Command = static_cast<uint8_t>(rnd.Next(2));
    a.RelayMask = static_cast<int32_t>(rnd.Next(0x10000)) & 0x7777;
    if (rnd.Next(3) == 0) {
      a.DimmerMask = static_cast<int32_t>(rnd.Next(0x10000));
      a.Level = static_cast<uint16_t>(rnd.Next(1001));
      a.Rate = static_cast<int32_t>(rnd.Next(61));
    }
    show->AuxTrack(i % kAuxTracks).Add(a);
  }
  for (int i = 0; i < kCDMarkers; ++i) {
    TMarker m;
    m.Time = static_cast<int32_t>(rnd.Next(static_cast<uint32_t>(showEnd)));
    m.Flags = 16;
    // Packs 1 or 2 at bit 24, 0 to 4 at bit 16, and 1 to 20 below: draws 1, 3, 4 give (2 << 24) +
    // (3 << 16) + 5.
    m.CDControl =
        static_cast<int32_t>(((1 + rnd.Next(2)) << 24) + (rnd.Next(5) << 16) + 1 + rnd.Next(20));
    show->Markers().Add(m);
  }
  // The lists are built here, outside the timed loop, so Build only reads them.
  show->BuildAllCueLists();
  show->BuildAuxList();
  return show;
}

void BM_Kdx3Build(benchmark::State& state) {
  // Static, so the show is made once and its construction is never timed.
  static std::unique_ptr<TShow> show = MakeShow();
  TKdx3List list;
  for (auto _ : state) {
    list.Build(*show);
    benchmark::DoNotOptimize(list.Count());
  }
  int events = 0;
  // Counted after the loop from the show's lists, not from the compiled entries.
  for (int p = 0; p < kTrayCount; ++p) events += show->CueList(p).Count();
  state.counters["slide_events"] = events;
  state.counters["aux_events"] = show->AuxList().Count();
  state.counters["entries"] = list.Count();
}
BENCHMARK(BM_Kdx3Build)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kadrin
