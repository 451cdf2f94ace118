// The output's level history: what was handed on, read back by position;
// a mixdown keeps one of what it writes.

#include <gtest/gtest.h>

#include <vector>

#include "audio/levelhistory.h"
#include "audio/trigger.h"
#include "mixfixture.h"

namespace kadrin {
namespace {

struct TStretch {
  int32_t Ms;  // length
  int16_t Left;
  int16_t Right;
};

// 8 kHz stereo: a 20 ms block is 160 frames.
std::vector<uint8_t> Pcm(const TStretch& S, int32_t Rate = 8000) {
  const int64_t frames = int64_t{S.Ms} * Rate / 1000;
  std::vector<uint8_t> out(static_cast<size_t>(frames * 4));
  auto* p = reinterpret_cast<int16_t*>(out.data());
  for (int64_t i = 0; i < frames; ++i) {
    // Alternating sign: the peak is the magnitude, whichever side it is on.
    const int sign = i % 2 ? -1 : 1;
    p[2 * i] = static_cast<int16_t>(S.Left == -32768 ? S.Left : sign * S.Left);
    p[2 * i + 1] = static_cast<int16_t>(S.Right == -32768 ? S.Right : sign * S.Right);
  }
  return out;
}

TLevelHistory Fed(const std::vector<TStretch>& Stream, int32_t Rate = 8000) {
  TLevelHistory h;
  h.Reset(TAudioFormat{Rate, 2, 16});
  for (const TStretch& s : Stream) {
    const auto pcm = Pcm(s, Rate);
    h.Add(pcm.data(), static_cast<int64_t>(pcm.size()));
  }
  return h;
}

TEST(LevelHistory, ReadsThePeaksOfTheBlockAtAPosition) {
  // 100 ms full scale, 100 ms silence, 100 ms left only, then 30 ms at half
  // (the last block not yet complete).
  const TLevelHistory h =
      Fed({{100, 32767, -32768}, {100, 0, 0}, {100, 20000, 0}, {30, 16384, 16384}});
  const struct {
    int64_t Ms;
    TLevels Want;
  } cases[] = {
      {0, {32767, 32767}},    // -32768 reads as full scale too
      {99, {32767, 32767}},   //
      {100, {0, 0}},          // silence
      {199, {0, 0}},          //
      {200, {20000, 0}},      // one side only
      {325, {16384, 16384}},  // the block still filling
      {340, {0, 0}},          // not written yet
      {100000, {0, 0}},       // far ahead
      {-20, {0, 0}},          // before the stream
  };
  for (const auto& c : cases) EXPECT_EQ(h.At(c.Ms), c.Want) << c.Ms << " ms";
}

TEST(LevelHistory, ForgetsWhatLiesBeyondItsLength) {
  const int32_t span = TLevelHistory::kBlocks * TLevelHistory::kBlockMs;
  // A loud start, silence, and a loud end one history length after the
  // start, in the same places of the ring: the start is gone, the end is
  // there, and what follows the end is not yet.
  const TLevelHistory h = Fed({{200, 30000, 30000}, {span - 200, 0, 0}, {200, 12000, 9000}});
  EXPECT_EQ(h.At(0), TLevels{});
  EXPECT_EQ(h.At(100), TLevels{});
  EXPECT_EQ(h.At(span - 100), TLevels{});
  EXPECT_EQ(h.At(span + 100), (TLevels{12000, 9000}));
  EXPECT_EQ(h.At(span + 300), TLevels{});
}

TEST(LevelHistory, StartsOverAtReset) {
  TLevelHistory h = Fed({{100, 30000, 30000}});
  h.Reset(TAudioFormat{44100, 2, 16});
  EXPECT_EQ(h.At(50), TLevels{});
  const auto pcm = Pcm({50, 1000, 2000}, 44100);
  h.Add(pcm.data(), static_cast<int64_t>(pcm.size()));
  EXPECT_EQ(h.At(10), (TLevels{1000, 2000}));
  EXPECT_EQ(h.FramesAdded(), 2205);
}

TEST(LevelHistory, MonoShowsOnBothSides) {
  TLevelHistory h;
  h.Reset(TAudioFormat{8000, 1, 16});
  std::vector<int16_t> mono(800, -7000);
  h.Add(reinterpret_cast<const uint8_t*>(mono.data()), static_cast<int64_t>(mono.size() * 2));
  EXPECT_EQ(h.At(50), (TLevels{7000, 7000}));
}

TEST(LevelHistory, AMixdownKeepsTheLevelsOfWhatItWritesWhenAsked) {
  test::TMixShow show;
  show.Place({.Track = 0, .StartMs = 0, .LengthMs = 200, .Left = 20000, .Right = -15000});
  show.Place({.Track = 1, .StartMs = 300, .LengthMs = 100, .Left = 500, .Right = 700});
  TMixer mixer;
  mixer.SetSampleRate(8000);
  mixer.SetEnd(500);
  show.Wire(mixer);
  TTrigger trigger;
  trigger.SetInput(&mixer);
  trigger.KeepLevels = true;
  trigger.Run();
  ASSERT_EQ(trigger.Wait().End, TTriggerEnd::Finished);
  const TLevelHistory& h = trigger.Levels();
  EXPECT_EQ(h.At(100), (TLevels{20000, 15000}));
  EXPECT_EQ(h.At(250), TLevels{});
  EXPECT_EQ(h.At(350), (TLevels{500, 700}));
  EXPECT_EQ(h.FramesAdded(), 4000);

  // Nobody reads them: nothing is kept.
  TTrigger unwatched;
  unwatched.SetInput(&mixer);
  unwatched.Run();
  ASSERT_EQ(unwatched.Wait().End, TTriggerEnd::Finished);
  EXPECT_EQ(unwatched.Levels().At(100), TLevels{});
  EXPECT_EQ(unwatched.Levels().FramesAdded(), 0);
}

}  // namespace
}  // namespace kadrin
