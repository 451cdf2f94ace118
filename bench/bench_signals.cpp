// Encoding the control signals into one 200-ms output buffer (8820 stereo
// frames), as the audio callback does during playback of a busy show.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "benchshow.h"
#include "controller/digitalenc.h"
#include "controller/kdx3list.h"
#include "controller/lampcurve.h"
#include "controller/showstatesource.h"
#include "controller/timecodeenc.h"
#include "controller/varilinkenc.h"
#include "show/show.h"

namespace kadrin {
namespace {

// Frames per buffer; each buffer holds 2 * kBuffer int16 values because the stereo channels are
// interleaved.
constexpr int kBuffer = 8820;
using bench::TLcg;

// Sixteen tracks of 500 dissolves each, 1,000 aux events, timecode and CD
// markers.
std::unique_ptr<TShow> MakeShow() {
  auto show = std::make_unique<TShow>();
  TLcg rnd(815);
  bench::FillTrays(*show);
  int32_t showEnd = 0;
  for (int track = 0; track < kSlideTracks; ++track) {
    int32_t time = static_cast<int32_t>(rnd.Next(3000));
    int pos = 0;
    for (int i = 0; i < 500; ++i) {
      // Slots step by one, and each track takes its slides from the tray with the same number.
      pos = (pos + 1) % kTraySlots;
      TCue c;
      c.Start = time;
      c.FadeInEnd = time + 500 + static_cast<int32_t>(rnd.Next(3000));
      c.FadeOutStart = c.FadeInEnd + 1000 + static_cast<int32_t>(rnd.Next(4000));
      c.FadeOutEnd = c.FadeOutStart + 500 + static_cast<int32_t>(rnd.Next(3000));
      c.Dia = show->Dias().GetDia(track, pos);
      const int index = show->DiaTrack(track).InsertCopy(c);
      // When an insertion is refused, the start time is kept for the next attempt.
      if (index < 0) continue;
      time = show->DiaTrack(track).Cue(index)->FadeOutEnd + static_cast<int32_t>(rnd.Next(2000));
    }
    // The latest next-start time over all tracks becomes the range for the aux and marker times
    // below.
    showEnd = std::max(showEnd, time);
  }
  for (int i = 0; i < 1000; ++i) {
    TAuxCue a;
    a.SetTime(static_cast<int32_t>(rnd.Next(static_cast<uint32_t>(showEnd))));
    a.Command = static_cast<uint8_t>(rnd.Next(2));
    a.RelayMask = static_cast<int32_t>(rnd.Next(0x10000)) & 0x7777;
    a.DimmerMask = static_cast<int32_t>(rnd.Next(0x10000));
    a.Level = static_cast<uint16_t>(rnd.Next(1001));
    a.Rate = static_cast<int32_t>(rnd.Next(61));
    // Aux events are dealt round-robin over the aux tracks.
    show->AuxTrack(i % kAuxTracks).Add(a);
  }
  for (int i = 0; i < 100; ++i) {
    TMarker m;
    m.Time = static_cast<int32_t>(rnd.Next(static_cast<uint32_t>(showEnd)));
    // Flags cycle through three values by i % 3.
    m.Flags = i % 3 == 0 ? 16 : (i % 3 == 1 ? 4 : 8);
    m.CDControl = static_cast<int32_t>((1 << 24) + 5);
    show->Markers().Add(m);
  }
  // Both the projector lists and the aux list are built before any encoder reads the show.
  show->BuildAllCueLists();
  show->BuildAuxList();
  return show;
}

const TShow& Show() {
  // This object is built once on first use and shared read-only by all three benchmarks, so setup
  // stays out of the timings.
  static const std::unique_ptr<TShow> show = MakeShow();
  return *show;
}

void BM_Timecode(benchmark::State& State) {
  std::vector<int16_t> buffer(2 * kBuffer);
  TTimecodeEncoder enc;
  // Encoding starts at time 0 against the show's marker list.
  enc.Start(0, &Show().Markers());
  for (auto _ : State) {
    enc.Encode(buffer.data(), kBuffer);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_Timecode);

void BM_Digital(benchmark::State& State) {
  std::vector<int16_t> buffer(2 * kBuffer);
  // The list is built from the show outside the timed loop; only Encode is measured.
  TKdx3List list(Show());
  TDigitalEncoder enc;
  enc.Start(0, list);
  for (auto _ : State) {
    enc.Encode(buffer.data(), kBuffer);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_Digital);

void BM_Varilink(benchmark::State& State) {
  std::vector<int16_t> buffer(2 * kBuffer);
  TShowStateSource source(Show());
  TVarilinkStart start;
  // Playback starts one minute into the show rather than at zero.
  start.PlayStartMs = 60000;
  start.Source = &source;
  start.Markers = &Show().Markers();
  // The singleton is touched before the loop so its first use does not fall inside a timed
  // iteration.
  TLampCurve::Instance();
  TVarilinkEncoder enc;
  enc.Start(start);
  for (auto _ : State) {
    enc.Encode(buffer.data(), kBuffer);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_Varilink);

}  // namespace
}  // namespace kadrin
