// Projector list rebuild and projector state look-ups on a large show:
// sixteen tracks of 2,000 events each.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "benchshow.h"
#include "show/show.h"

namespace kadrin {
namespace {

// Attempted insertions per track; InsertCopy can refuse an event, so the "events" counter reports
// how many were actually stored.
constexpr int kEventsPerTrack = 2000;
// Query times are drawn before timing starts and then reused in a cycle, so the random generator
// stays out of the measured loop.
constexpr int kStateTimes = 10000;

using bench::TLcg;

// Each track dissolves between two neighbouring projectors, walks forward
// through their trays (crossing magazines now and then), and couples every
// fourth event to its predecessor; some events snap or pulse.
std::unique_ptr<TShow> MakeShow() {
  auto show = std::make_unique<TShow>();
  TLcg rnd(12345);
  bench::FillTrays(*show);

  // Tray modes cycle through 0, 1, 2 and random access is set on every tray whose number is
  // divisible by four.
  std::array<TProjectorSettings, kTrayCount> settings{};
  for (int t = 0; t < kTrayCount; ++t) {
    settings[static_cast<size_t>(t)].TrayMode = static_cast<uint8_t>(t % 3);
    settings[static_cast<size_t>(t)].RandomAccess = t % 4 == 0;
  }
  show->ApplySettings(settings, kHomeEach);

  for (int track = 0; track < kSlideTracks; ++track) {
    TDiaTrack& dt = show->DiaTrack(track);
    int32_t time = static_cast<int32_t>(rnd.Next(5000));
    std::array<int, 2> pos = {0, 0};
    for (int i = 0; i < kEventsPerTrack; ++i) {
      // Even events use tray `track` and odd events use the next tray, wrapping at kTrayCount;
      // each side keeps its own slot counter.
      const int side = i % 2;
      const int tray = (track + side) % kTrayCount;
      // Each step moves the slot forward by one plus a random extra, wrapping at kTraySlots.
      pos[side] = (pos[side] + 1 + static_cast<int>(rnd.Next(3))) % kTraySlots;
      TCue c;
      const int32_t fadeIn = 500 + static_cast<int32_t>(rnd.Next(2500));
      const int32_t hold = 1000 + static_cast<int32_t>(rnd.Next(6000));
      const int32_t fadeOut = 500 + static_cast<int32_t>(rnd.Next(2500));
      // The four times only grow: for example, time 1000 with fadeIn 500, hold 1000 and fadeOut
      // 500 gives 1000, 1500, 2500, 3000.
      c.Start = time;
      c.FadeInEnd = time + fadeIn;
      c.FadeOutStart = c.FadeInEnd + hold;
      c.FadeOutEnd = c.FadeOutStart + fadeOut;
      c.Level = static_cast<int16_t>(600 + rnd.Next(401));
      c.Connect = i % 4 == 3;
      // An event coupled to its predecessor never snaps in.
      c.SetSnapIn(!c.Connect && rnd.Next(8) == 0);
      c.SetSnapOut(i % 4 != 2 && rnd.Next(8) == 0);  // the next one couples to it
      c.Pulse = rnd.Next(20) == 0;
      c.PulseOn = static_cast<int16_t>(rnd.Next(10));
      c.PulseOff = static_cast<int16_t>(rnd.Next(10));
      c.Dia = show->Dias().GetDia(tray, pos[side]);
      const int index = dt.InsertCopy(c);
      // When an insertion is refused, `time` is left unchanged, so the next event tries the same
      // start.
      if (index < 0) continue;
      // The next start is read back from the stored cue at `index`, not from `c`, and lies past
      // its fade-out end plus a random gap.
      time = dt.Cue(index)->FadeOutEnd + static_cast<int32_t>(rnd.Next(4000));
    }
  }
  // The lists are built here so that the state benchmark, which may run first, finds them ready.
  show->BuildAllCueLists();
  return show;
}

TShow& SharedShow() {
  // This static is built on the first call and shared by both benchmarks, so building the show is
  // never timed.
  static std::unique_ptr<TShow> show = MakeShow();
  return *show;
}

void BM_BuildAllCueLists(benchmark::State& state) {
  TShow& show = SharedShow();
  for (auto _ : state) {
    show.BuildAllCueLists();
    benchmark::DoNotOptimize(show.CueList(0).Count());
  }
  // These counters come from the last rebuild and are counted after the timing loop ends.
  int events = 0;
  int coupled = 0;
  for (int p = 0; p < kTrayCount; ++p) events += show.CueList(p).Count();
  for (int t = 0; t < kSlideTracks; ++t)
    for (int i = 0; i < show.DiaTrack(t).Count(); ++i) coupled += show.DiaTrack(t).IsConnected(i);
  state.counters["events"] = events;
  state.counters["coupled"] = coupled;
}
BENCHMARK(BM_BuildAllCueLists)->Unit(benchmark::kMillisecond);

// One iteration asks all sixteen projectors for their state at one time.
void BM_StateAtSixteenProjectors(benchmark::State& state) {
  TShow& show = SharedShow();
  // Ten seconds are added past the end of projector 0's list, so some queries fall after its last
  // event.
  const int32_t showEnd = show.CueList(0).ShowEnd() + 10000;
  TLcg rnd(777);
  std::vector<int32_t> times(kStateTimes);
  for (int32_t& t : times) t = static_cast<int32_t>(rnd.Next(static_cast<uint32_t>(showEnd)));
  size_t k = 0;
  for (auto _ : state) {
    const int32_t t = times[k];
    // The index wraps back to 0 without a modulo.
    k = k + 1 == times.size() ? 0 : k + 1;
    for (int p = 0; p < kTrayCount; ++p) {
      TProjectorState s = show.CueList(p).StateAt(t);
      benchmark::DoNotOptimize(s);
    }
  }
}
BENCHMARK(BM_StateAtSixteenProjectors)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace kadrin
