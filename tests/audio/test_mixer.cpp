/*
 * Checks the mixer's output against exact expectations. A table of small shows is mixed into one
 * buffer each and checked for runs of expected values, overload and per-track peaks. A reference
 * mix built from the raw files, play regions and gain lists is compared with the mixer at two
 * buffer sizes. Single tests cover a vanished file, clock-only mode and how many file readers stay
 * open. Every show comes from TMixShow, whose files are written at the rate the mixer will use, so
 * values pass unchanged unless gains apply; each test wires the tracks and calls Open and Start
 * before the first Fill.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/mixsnapshot.h"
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

// One row of the table below. The defaults describe an empty show mixed at 8 kHz from 0 ms with an
// open end, asking for 400 frames (50 ms) and expecting all of them, with more to follow.
struct TMixCase {
  std::string Name = {};
  std::vector<TPlaced> Samples = {};
  std::set<int> MutedTracks = {};
  bool SelectedOnly = false;
  int32_t Rate = 8000;
  // The rate the mixer must settle on after SetSampleRate(Rate). The show writes its files at this
  // rate, so no conversion changes the values.
  int32_t ExpectRate = 8000;
  int32_t PositionMs = 0;
  int32_t EndMs = -1;  // -1: open end
  // Request is the buffer size in frames. ExpectFrames is what Fill must report in Buffer.Length,
  // at 4 bytes per frame.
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
  // Rates outside the accepted range are moved into it: 5000 becomes 8000 and 100000 becomes 88200
  // in the rows below.
  ASSERT_EQ(mixer.SampleRate(), c.ExpectRate);
  mixer.SetDetectPeaks(true);
  mixer.SetSelectedOnly(c.SelectedOnly);
  mixer.SetPosition(c.PositionMs);
  if (c.EndMs >= 0) mixer.SetEnd(c.EndMs);
  show.Wire(mixer);
  mixer.Open();
  mixer.Start();

  // Prefilled with 12345, so a frame the mixer leaves unwritten inside a checked run fails.
  std::vector<int16_t> out(static_cast<size_t>(2 * c.Request), 12345);
  TAudioBuffer buffer{reinterpret_cast<uint8_t*>(out.data()), c.Request * 4, 0};
  EXPECT_EQ(mixer.Fill(buffer), c.ExpectMore);
  ASSERT_EQ(buffer.Length, c.ExpectFrames * 4);
  for (size_t r = 0; r < c.Runs.size(); ++r) {
    const TRun& run = c.Runs[r];
    // A run reaches up to the next run's first frame, and the last run up to ExpectFrames. For
    // example, runs at 0 and 80 over 400 frames check frames 0–79 and 80–399.
    const int64_t last = r + 1 < c.Runs.size() ? c.Runs[r + 1].First : c.ExpectFrames;
    for (int64_t f = run.First; f < last; ++f) {
      // Ramps as written by TMixShow rise by one per frame on the left and fall by one on the
      // right. Constant runs have Step 0.
      const int32_t step = run.Step * static_cast<int32_t>(f - run.First);
      ASSERT_EQ(out[static_cast<size_t>(2 * f)], run.Left + step) << "frame " << f;
      ASSERT_EQ(out[static_cast<size_t>(2 * f + 1)], run.Right - step) << "frame " << f;
    }
  }
  EXPECT_EQ(mixer.Overload(), c.ExpectOverload);
  if (c.PeaksMs >= 0) {
    // All 8 slots must be overwritten. Unwired or silent tracks are expected to read 0, not the -1
    // fill.
    std::vector<int16_t> peaks(8, -1);
    mixer.GetPeaks(c.PeaksMs, peaks.data(), 8);
    EXPECT_EQ(peaks, c.Peaks);
  }
  mixer.Close();
}

// At 8 kHz 1 ms is 8 frames. A start at 10 ms lands on frame 80, and entering at 50 ms a ramp that
// starts at 20 ms reads it 240 frames in, giving 340 and -340. Three tracks summing to ±35000
// saturate to 32767 and -32768 with overload, while 20000 + 12767 reaches the limit exactly
// without it. A peak is the larger magnitude of both sides over a block, so at frame 320 the ramp
// on track 1 reads 10 + 511 = 521.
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

// Each row becomes its own test named after its Name field, so names must be unique and valid as
// test names.
INSTANTIATE_TEST_SUITE_P(Table, MixerCases, ::testing::ValuesIn(kCases),
                         [](const auto& Info) { return Info.param.Name; });

// The 50 ms sample on track 0 loses its file after placing. All 800 frames (100 ms at 8 kHz) must
// still carry track 1's constant 3 and 4, and exactly one warning naming the file must be sent.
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

// With no tracks wired, clock-only mode fills every buffer completely with zeros and always
// reports more to come. Position stays at 0 and every peak reads 0.
TEST(Mixer, ClockOnlyRunsOnSilenceForEverAndShowsNoPeaks) {
  TMixer mixer;
  mixer.SetClockOnly(true);
  mixer.SetDetectPeaks(true);
  mixer.Open();
  mixer.Start();
  // 400 frames prefilled with 77. Each Fill of 1600 bytes must overwrite all of them with silence.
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

// The mix worked out the plain way, frame by frame: each sample's data from
// libsndfile through its play regions, its gain list interpolated with a
// 64-bit product and a truncating division, rounded to 16 bits, the tracks
// summed and limited.
std::vector<int16_t> ReferenceMix(TMixShow& Show, int32_t Rate, int64_t Frames) {
  // Summed in 64 bits, so several full-scale tracks cannot wrap before the final clamp to 16 bits.
  std::vector<int64_t> sum(static_cast<size_t>(2 * Frames), 0);
  for (int t = 0; t < 8; ++t) {
    TAudioTrack& track = Show.Track(t);
    if (track.Muted()) continue;
    for (int i = 0; i < track.GetCount(); ++i) {
      const TSample& s = *track.Sample(i);
      if (s.Muted()) continue;
      SF_INFO info{};
      SNDFILE* f = sf_open(QFile::encodeName(s.FileName()).constData(), SFM_READ, &info);
      // Only stereo files at the mix rate allow a frame-for-frame comparison.
      EXPECT_TRUE(f && info.channels == 2 && info.samplerate == Rate);
      if (!f) return {};
      std::vector<int16_t> raw(static_cast<size_t>(2 * info.frames));
      sf_readf_short(f, raw.data(), info.frames);
      sf_close(f);
      std::vector<int64_t> reduced;  // file frame of each reduced position
      for (const TPlayRegion& r : s.PlayRegions())
        for (int64_t k = 0; k < r.Length; ++k) reduced.push_back(r.Start + k);
      const std::vector<TPlaybackGain> g = s.PlaybackGainList();
      // Gain at reduced position P: k stops on the first point past P. Before the first point the
      // first value holds, and after the last point the last value holds. Between them it
      // interpolates with a.Position <= P < b.Position, so for ascending positions the divisor
      // stays positive even where two points share a position. For example, points (0, 0) and
      // (100, 1000) give 1000 × 25 / 100 = 250 at P = 25.
      auto gain = [&g](int64_t P, bool Left) -> int64_t {
        auto v = [Left](const TPlaybackGain& X) -> int64_t { return Left ? X.Left : X.Right; };
        if (g.empty()) return kUnityGain;
        size_t k = 0;
        while (k < g.size() && g[k].Position <= P) ++k;
        if (k == 0) return v(g.front());
        if (k == g.size()) return v(g.back());
        const TPlaybackGain& a = g[k - 1];
        const TPlaybackGain& b = g[k];
        return v(a) + (v(b) - v(a)) * (P - a.Position) / (b.Position - a.Position);
      };
      // The whole play part sounds, from the sample's start.
      const int64_t start = FramesAt(s.StartTime(), Rate);
      // p counts reduced positions. The output frame is the sample's start plus p, and frames
      // outside 0..Frames-1 are dropped.
      for (int64_t p = 0; p < static_cast<int64_t>(reduced.size()); ++p) {
        const int64_t f0 = start + p;
        if (f0 < 0 || f0 >= Frames) continue;
        for (int c = 0; c < 2; ++c) {
          const int64_t x = raw[static_cast<size_t>(2 * reduced[p] + c)];
          // Adding 8192, half of 2^14, before the arithmetic shift rounds the product. Each sample
          // is then limited to 16 bits before tracks are summed. For example, x = 1000 at gain
          // 8192 gives (8192000 + 8192) >> 14 = 500.
          const int64_t v = std::clamp<int64_t>((x * gain(p, c == 0) + 8192) >> 14, -32768, 32767);
          sum[static_cast<size_t>(2 * f0 + c)] += v;
        }
      }
    }
  }
  // Only the sum is limited here, after every track has been added.
  std::vector<int16_t> out(sum.size());
  for (size_t k = 0; k < sum.size(); ++k)
    out[k] = static_cast<int16_t>(std::clamp<int64_t>(sum[k], -32768, 32767));
  return out;
}

// A named show for the reference comparison. Build places the samples and sets their fades,
// envelopes, cuts, volumes and panning on the show it is given.
struct TReferenceCase {
  std::string Name;
  std::function<void(TMixShow&)> Build;
};

// The shows cover fades, including a sample shorter than its fades, and an envelope with two
// points at 2000 forming a step. They also cover track volume and panning, three tracks whose sum
// goes past full scale, and cuts beside a muted sample and a muted track.
const std::vector<TReferenceCase> kReferenceCases = {
    {"Fades",
     [](TMixShow& S) {
       TSample& a = S.Place({.Track = 0,
                             .StartMs = 20,
                             .LengthMs = 600,
                             .Left = -9000,
                             .Right = 9000,
                             .Ramp = true});
       // Fade in ends 200 ms after the 20 ms start, and fade out begins at 400 ms, inside the 600
       // ms ramp.
       a.SetFadeInEnd(220);
       a.SetFadeOutStart(400);
       TSample& b = S.Place({.Track = 0,
                             .StartMs = 620,
                             .LengthMs = 3,
                             .Left = 20000,
                             .Right = -20000});  // shorter than its fades
       // A 3 ms sample whose fade in ends at 622 while its fade out starts at 621, so the two
       // fades overlap.
       b.SetFadeInEnd(622);
       b.SetFadeOutStart(621);
     }},
    {"Envelope",
     [](TMixShow& S) {
       TSample& a = S.Place({.Track = 2,
                             .StartMs = 0,
                             .LengthMs = 900,
                             .Left = 3000,
                             .Right = -12000,
                             .Ramp = true});
       a.SetEnvelope(
           {{0, 0}, {5, 32768}, {2000, 32768}, {2000, 100}, {5000, 24000}, {7200, 16384}});
       a.SetFadeInEnd(10);
     }},
    {"PanAndVolume",
     [](TMixShow& S) {
       S.Track(1).SetVolume(24000);
       S.Track(1).SetPanning(-20000);
       S.Track(5).SetVolume(8000);
       S.Track(5).SetPanning(32768);
       TSample& a = S.Place(
           {.Track = 1, .StartMs = 0, .LengthMs = 700, .Left = 7000, .Right = -7000, .Ramp = true});
       a.SetFadeOutStart(300);
       S.Place(
           {.Track = 5, .StartMs = 100, .LengthMs = 500, .Left = -100, .Right = 300, .Ramp = true});
     }},
    {"ClippingSum",
     [](TMixShow& S) {
       // Starts are staggered by 10 ms per track, and left levels fall by 4000 per track: 15000,
       // 11000, 7000.
       for (int t = 0; t < 3; ++t) {
         S.Track(t).SetVolume(32768);
         TSample& a = S.Place({.Track = t,
                               .StartMs = 10 * t,
                               .LengthMs = 500,
                               .Left = static_cast<int16_t>(15000 - 4000 * t),
                               .Right = -30000,
                               .Ramp = true});
         a.SetEnvelope({{0, 8000}, {4000, 32768}});
       }
     }},
    {"CutsAndMutes",
     [](TMixShow& S) {
       TSample& a = S.Place(
           {.Track = 3, .StartMs = 0, .LengthMs = 800, .Left = 1, .Right = 2, .Ramp = true});
       a.SetCuts({{100, 50}, {1000, 1234}});
       a.SetFadeInEnd(50);
       S.Place(
           {.Track = 4, .StartMs = 0, .LengthMs = 300, .Left = 555, .Right = 555, .Muted = true});
       S.Place({.Track = 6, .StartMs = 0, .LengthMs = 300, .Left = 777, .Right = 777});
       // The track is muted after placing. The reference mix skips it through track.Muted(), just
       // as it skips the muted sample on track 4.
       S.Track(6).SetMuted(true);
     }},
};

// Lets gtest print a case by its Name instead of as raw bytes of the struct with its
// std::function.
void PrintTo(const TReferenceCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class MixerReference : public ::testing::TestWithParam<TReferenceCase> {};

// The reference is worked out once, and the same show is mixed twice. The first pass uses
// 173-frame buffers, whose edges fall at uneven places in the mix; the second uses one 16384-frame
// buffer holding the whole mix. A new mixer each pass keeps anything from the first run out of the
// second.
TEST_P(MixerReference, EqualsThePlainSumInLargeAndSmallBuffers) {
  constexpr int32_t kRate = 8000;
  constexpr int32_t kEndMs = 1000;
  TMixShow show(kRate);
  GetParam().Build(show);
  const std::vector<int16_t> expected = ReferenceMix(show, kRate, FramesAt(kEndMs, kRate));
  for (int64_t frames : {int64_t{173}, int64_t{16384}}) {
    SCOPED_TRACE(frames);
    TMixer mixer;
    mixer.SetSampleRate(kRate);
    // In bytes, 4 per frame, matching the buffers MixAll hands in.
    mixer.SetBufferSize(frames * 4);
    mixer.SetEnd(kEndMs);
    show.Wire(mixer);
    mixer.Open();
    mixer.Start();
    const std::vector<int16_t> got = test::MixAll(mixer, frames);
    mixer.Close();
    ASSERT_EQ(got.size(), expected.size());
    const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
    // gtest builds the streamed message only when the check fails, so diff.first is not
    // dereferenced when the ranges match.
    EXPECT_TRUE(diff.first == got.end()) << "value " << (diff.first - got.begin()) << ": "
                                         << *diff.first << " instead of " << *diff.second;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MixerReference, ::testing::ValuesIn(kReferenceCases),
                         [](const auto& Info) { return Info.param.Name; });

TEST(Mixer, ReadersLiveOnlyWhileTheirSamplesPlay) {
  // Many short 8 kHz samples in a 44.1 kHz mix: each needs a rate converter.
  // Whatever their number, no more readers are open than tracks play at once.
  constexpr int kTracks = 3;
  constexpr int kPerTrack = 40;
  TMixShow show(8000);
  // One 20 ms file (160 frames at 8 kHz) serves all 120 samples. On track t, sample i starts at i
  // × 30 + t × 7 ms, so the three tracks overlap but samples on one track never do.
  const QString file = show.WriteWave(8000 / 50, 4000, -4000, false);  // 20 ms
  for (int t = 0; t < kTracks; ++t) {
    for (int i = 0; i < kPerTrack; ++i) {
      TSample spare;
      spare.SetFileName(file);
      spare.SetStartTime(i * 30 + t * 7);
      ASSERT_TRUE(show.Track(t).AddSample(spare));
    }
  }
  // Read through a static call, so the count may include readers opened elsewhere. Only the rise
  // over this baseline is checked.
  const int64_t before = TWaveFile::OpenReaders();
  TMixer mixer;
  mixer.SetSampleRate(44100);
  // 1300 ms lies beyond the last sample, which ends at 39 × 30 + 14 + 20 = 1204 ms.
  mixer.SetEnd(kPerTrack * 30 + 100);
  show.Wire(mixer);
  mixer.Open();
  mixer.Start();
  EXPECT_EQ(TWaveFile::OpenReaders(), before);  // nothing plays yet
  int64_t most = 0, sounding = 0;
  // 441 frames are 10 ms at 44.1 kHz, so the reader count is taken after every 10 ms of mix.
  std::vector<int16_t> buffer(2 * 441);
  for (bool more = true; more;) {
    TAudioBuffer b{reinterpret_cast<uint8_t*>(buffer.data()), 441 * 4, 0};
    more = mixer.Fill(b);
    most = std::max(most, TWaveFile::OpenReaders() - before);
    // b.Length / 2 is the number of 16-bit values and k steps by 2, so only left values are
    // counted.
    for (int64_t k = 0; k < b.Length / 2; k += 2) sounding += buffer[static_cast<size_t>(k)] != 0;
  }
  EXPECT_GE(most, 1);
  // Samples on one track never overlap, so three readers at once suffice even though 120 samples
  // play.
  EXPECT_LE(most, kTracks);
  // Every sample was heard: about 20 ms of each at 44.1 kHz.
  EXPECT_GT(sounding, kPerTrack * 800);
  mixer.Close();
  EXPECT_EQ(TWaveFile::OpenReaders(), before);
}

}  // namespace
}  // namespace kadrin
