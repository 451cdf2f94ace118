// What an audio event sounds like after the wave cutter: mixed down through
// the track mixer, a cut region is gone, the envelope sets the level and the
// in and out position trim it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "mixfixture.h"
#include "show/show.h"
#include "show/wavecut.h"

namespace kadrin {
namespace {

using test::MixAll;
using test::TMixShow;

struct TCutMixCase {
  std::string name;
  std::function<void(TWaveCut&)> edit;
  // The left channel at output frame f, or 0 where the event has ended.
  std::function<int32_t(int64_t)> left;
};

TEST(WaveCutMix, MixdownHearsTheCutEvent) {
  // One second of a rising ramp (left 1000 + f, right -1000 - f) at the
  // mixer's rate, on track A from 0.
  const std::vector<TCutMixCase> cases = {
      {"untouched", [](TWaveCut&) {}, [](int64_t f) { return 1000 + f; }},
      {"cut region removed", [](TWaveCut& C) { ASSERT_TRUE(C.Cut(2000, 4000)); },
       [](int64_t f) -> int32_t {
         if (f < 2000) return 1000 + f;
         return f < 6000 ? 1000 + f + 2000 : 0;
       }},
      {"envelope at half",
       [](TWaveCut& C) {
         C.BeginStep();
         C.SelectPoints({0, 1});
         C.MovePoints(0, -8192);
         C.EndStep();
       },
       [](int64_t f) { return (1000 + f) / 2; }},
      {"in and out trimmed",
       [](TWaveCut& C) {
         ASSERT_TRUE(C.SetInPosition(1000));
         ASSERT_TRUE(C.SetOutPosition(3000));
       },
       [](int64_t f) -> int32_t { return f < 2000 ? 2000 + f : 0; }},
  };
  for (const TCutMixCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMixShow files(8000);
    TShow show;
    TSample spare;
    spare.SetFileName(files.WriteWave(8000, 1000, -1000, true));
    spare.SetStartTime(0);
    spare.SetFadeInEnd(0);
    spare.SetFadeOutStart(kFarFade);
    ASSERT_TRUE(show.AudioTrack(0).AddSample(spare));

    TWaveCut cut;
    ASSERT_EQ(cut.Load(show.AudioTrack(0), 0), QString());
    c.edit(cut);
    ASSERT_TRUE(ApplyWaveCut(show, 0, 0, cut));

    TMixer mixer;
    mixer.SetSampleRate(8000);
    mixer.SetPosition(0);
    mixer.SetEnd(1000);
    mixer.Tracks = {&show.AudioTrack(0)};
    mixer.Open();
    mixer.Start();
    const std::vector<int16_t> out = MixAll(mixer, 400);
    mixer.Stop();
    mixer.Close();
    ASSERT_EQ(out.size(), 2u * 8000);
    for (int64_t f = 0; f < 8000; ++f) {
      const int32_t want = c.left(f);
      ASSERT_NEAR(out[static_cast<size_t>(2 * f)], want, 1) << "frame " << f;
      ASSERT_NEAR(out[static_cast<size_t>(2 * f + 1)], -want, 1) << "frame " << f;
    }
  }
}

}  // namespace
}  // namespace kadrin
