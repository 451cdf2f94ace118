#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <set>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "mixfixture.h"

namespace kadrin {
namespace {

using test::TMixShow;
using test::TPlaced;

// From frame First on, left = Left + Step × (f − First), right = Right − the same.
struct TRun {
  int64_t First;
  int32_t Left;
  int32_t Right;
  int32_t Step = 0;
};

struct TMixCase {
  std::string Name = {};
  std::vector<TPlaced> Samples = {};
  std::set<int> MutedTracks = {};
  bool SelectedOnly = false;
  int32_t Rate = 8000;
  int32_t ExpectRate = 8000;
  int32_t PositionMs = 0;
  int32_t EndMs = -1;  // -1: open end
  int64_t Request = 400;
  int64_t ExpectFrames = 400;
  bool ExpectMore = true;
  std::vector<TRun> Runs = {};
  bool ExpectOverload = false;
  int32_t PeaksMs = -1;  // -1: peaks not checked
  std::vector<int16_t> Peaks = {};
};

class MixerCases : public ::testing::TestWithParam<TMixCase> {};

TEST_P(MixerCases, Buffer) {
  const TMixCase& c = GetParam();
  TMixShow show(c.ExpectRate);
  for (const TPlaced& p : c.Samples) show.Place(p);
  for (int t : c.MutedTracks) show.Track(t).SetMuted(true);
  TMixer mixer;
  mixer.SetSampleRate(c.Rate);
  ASSERT_EQ(mixer.SampleRate(), c.ExpectRate);
  mixer.SetDetectPeaks(true);
  mixer.SetSelectedOnly(c.SelectedOnly);
  mixer.SetPosition(c.PositionMs);
  if (c.EndMs >= 0) mixer.SetEnd(c.EndMs);
  show.Wire(mixer);
  mixer.Open();
  mixer.Start();

  std::vector<int16_t> out(static_cast<size_t>(2 * c.Request), 12345);
  TAudioBuffer buffer{reinterpret_cast<uint8_t*>(out.data()), c.Request * 4, 0};
  EXPECT_EQ(mixer.Fill(buffer), c.ExpectMore);
  ASSERT_EQ(buffer.Length, c.ExpectFrames * 4);
  for (size_t r = 0; r < c.Runs.size(); ++r) {
    const TRun& run = c.Runs[r];
    const int64_t last = r + 1 < c.Runs.size() ? c.Runs[r + 1].First : c.ExpectFrames;
    for (int64_t f = run.First; f < last; ++f) {
      const int32_t step = run.Step * static_cast<int32_t>(f - run.First);
      ASSERT_EQ(out[static_cast<size_t>(2 * f)], run.Left + step) << "frame " << f;
      ASSERT_EQ(out[static_cast<size_t>(2 * f + 1)], run.Right - step) << "frame " << f;
    }
  }
  EXPECT_EQ(mixer.Overload(), c.ExpectOverload);
  if (c.PeaksMs >= 0) {
    std::vector<int16_t> peaks(8, -1);
    mixer.GetPeaks(c.PeaksMs, peaks.data(), 8);
    EXPECT_EQ(peaks, c.Peaks);
  }
  mixer.Close();
}

const std::vector<TMixCase> kCases = {
    {.Name = "SaturatesSampleBySample",
     .Samples = {{.Track = 0, .Left = 30000, .Right = -30000},
                 {.Track = 1, .Left = 30000, .Right = -30000},
                 {.Track = 2, .Left = -25000, .Right = 25000}},
     .Runs = {{0, 32767, -32768}},
     .ExpectOverload = true,
     .PeaksMs = 0,
     .Peaks = {30000, 30000, 25000, 0, 0, 0, 0, 0}},
    {.Name = "SumInRangeIsExactWithoutOverload",
     .Samples = {{.Track = 0, .Left = 20000, .Right = -20000},
                 {.Track = 1, .Left = 12767, .Right = -12768}},
     .Runs = {{0, 32767, -32768}}},
    {.Name = "StartInsideTheBufferToTheFrame",
     .Samples = {{.Track = 0, .StartMs = 10, .Left = 1000, .Right = -1000}},
     .Runs = {{0, 0, 0}, {80, 1000, -1000}}},
    {.Name = "EnteredAtTheOffsetPositionMinusStart",
     .Samples =
         {{.Track = 3, .StartMs = 20, .LengthMs = 200, .Left = 100, .Right = -100, .Ramp = true}},
     .PositionMs = 50,
     .Runs = {{0, 100 + 240, -100 - 240, 1}}},
    {.Name = "SelectedOnlyWithNothingSelectedIsSilentToTheEnd",
     .Samples = {{.Track = 0}, {.Track = 1, .Left = 7, .Right = 7}},
     .SelectedOnly = true,
     .EndMs = 30,
     .ExpectFrames = 240,
     .ExpectMore = false,
     .Runs = {{0, 0, 0}}},
    {.Name = "SelectedOnlyPlaysTheSelected",
     .Samples = {{.Track = 0, .Selected = true}, {.Track = 1, .Left = 7, .Right = 7}},
     .SelectedOnly = true,
     .Runs = {{0, 1000, -1000}}},
    {.Name = "MutedTrackAndMutedSampleAreSilentOthersPlay",
     .Samples = {{.Track = 0, .Left = 1000, .Right = 1000},
                 {.Track = 1, .Left = 2000, .Right = 2000, .Muted = true},
                 {.Track = 2, .Left = 300, .Right = -300}},
     .MutedTracks = {0},
     .Runs = {{0, 300, -300}},
     .PeaksMs = 10,
     .Peaks = {0, 0, 300, 0, 0, 0, 0, 0}},
    {.Name = "EndInsideTheBufferShortensIt",
     .Samples = {{.Track = 0}},
     .PositionMs = 10,
     .EndMs = 40,
     .ExpectFrames = 240,
     .ExpectMore = false,
     .Runs = {{0, 1000, -1000}}},
    {.Name = "AtTheEndOneFrameStillComes",
     .Samples = {{.Track = 0}},
     .PositionMs = 50,
     .EndMs = 50,
     .ExpectFrames = 1,
     .ExpectMore = false,
     .Runs = {{0, 1000, -1000}}},
    {.Name = "SampleEndsInsideTheBufferSilenceAfter",
     .Samples = {{.Track = 0, .LengthMs = 20},
                 {.Track = 0, .StartMs = 30, .LengthMs = 20, .Left = 5, .Right = 6}},
     .Runs = {{0, 1000, -1000}, {160, 0, 0}, {240, 5, 6}, {400, 0, 0}},
     .PeaksMs = 0,
     .Peaks = {1000, 0, 0, 0, 0, 0, 0, 0}},
    {.Name = "RateBelowTheRangeIsRaised", .Rate = 5000, .ExpectRate = 8000, .Runs = {{0, 0, 0}}},
    {.Name = "RateAboveTheRangeIsLowered",
     .Rate = 100000,
     .ExpectRate = 88200,
     .Runs = {{0, 0, 0}}},
    {.Name = "PeaksSkipEmptyTracksAndEndAfterTheLastMixed",
     .Samples = {{.Track = 1, .LengthMs = 200, .Left = 10, .Right = -10, .Ramp = true},
                 {.Track = 3, .Left = -50, .Right = 400}},
     .Request = 1600,
     .ExpectFrames = 1600,
     .Runs = {{0, -40, 390, 1}, {800, 810, -810, 1}},
     .PeaksMs = 40,  // frame 320: the second block of 256
     .Peaks = {0, 10 + 511, 0, 400, 0, 0, 0, 0}},
    {.Name = "PeakBlockAt48kHzIs1024",
     .Samples = {{.Track = 0, .LengthMs = 100, .Left = 0, .Right = 0, .Ramp = true}},
     .Rate = 48000,
     .ExpectRate = 48000,
     .Request = 4800,
     .ExpectFrames = 4800,
     .Runs = {{0, 0, 0, 1}},
     .PeaksMs = 22,  // frame 1056: the second block of 1024
     .Peaks = {2047, 0, 0, 0, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Table, MixerCases, ::testing::ValuesIn(kCases),
                         [](const auto& Info) { return Info.param.Name; });

TEST(Mixer, VanishedFileWarnsOnceAndPlaysSilenceWhileTheRestGoesOn) {
  TMixShow show;
  TSample& gone = show.Place({.Track = 0, .StartMs = 0, .LengthMs = 50, .Left = 900, .Right = 900});
  show.Place({.Track = 1, .LengthMs = 100, .Left = 3, .Right = 4});
  ASSERT_TRUE(QFile::remove(gone.FileName()));
  TMixer mixer;
  QStringList warnings;
  mixer.OnWarning = [&](const QString& Text) { warnings << Text; };
  mixer.SetSampleRate(8000);
  mixer.SetEnd(100);
  show.Wire(mixer);
  mixer.Open();
  mixer.Start();
  mixer.Update();  // publishing again does not warn again
  const std::vector<int16_t> out = test::MixAll(mixer, 160);
  ASSERT_EQ(out.size(), 2u * 800);
  for (size_t i = 0; i < out.size(); i += 2) {
    ASSERT_EQ(out[i], 3);
    ASSERT_EQ(out[i + 1], 4);
  }
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(gone.FileName())) << warnings[0].toStdString();
}

TEST(Mixer, ClockOnlyRunsOnSilenceForEverAndShowsNoPeaks) {
  TMixer mixer;
  mixer.SetClockOnly(true);
  mixer.SetDetectPeaks(true);
  mixer.Open();
  mixer.Start();
  std::vector<int16_t> out(800, 77);
  for (int i = 0; i < 3; ++i) {
    TAudioBuffer buffer{reinterpret_cast<uint8_t*>(out.data()), 1600, 0};
    EXPECT_TRUE(mixer.Fill(buffer));
    EXPECT_EQ(buffer.Length, 1600);
  }
  EXPECT_EQ(out, std::vector<int16_t>(800, 0));
  EXPECT_EQ(mixer.Position(), 0);
  mixer.SetClockOnly(false);  // ignored while open
  EXPECT_TRUE(mixer.ClockOnly());
  std::vector<int16_t> peaks(8, -1);
  mixer.GetPeaks(0, peaks.data(), 8);
  EXPECT_EQ(peaks, std::vector<int16_t>(8, 0));
}

}  // namespace
}  // namespace kadrin
