/*
 * Tests for a sample placed on an audio track. The tests write real 16-bit WAV files into a
 * temporary directory with libsndfile, load them through SetFileName, and then check time
 * clamping, the mapping between raw and cut-reduced positions, millisecond and frame rounding, and
 * the gain curve built from fades, envelope, track volume and panning. They also cover envelope
 * point editing, copying, and opening and closing. The fixture links the sample to its track
 * through Owner, and tests change track volume, panning or edit mode before calling
 * RebuildGainCurve. The last test reads audio through Read and compares each frame with a ramp
 * worked out in the test.
 */
#include "show/sample.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "show/audiotrack.h"

namespace kadrin {
namespace {

using TCurve = std::vector<std::pair<int64_t, int32_t>>;  // position, gain

// A 16-bit PCM wave file; Fill gives the value of each frame and channel.
void WriteWave(const QString& Path, int Rate, int Channels, int64_t Frames,
               const std::function<int16_t(int64_t, int)>& Fill) {
  // Value-initialised so unused fields are zero; for writing, libsndfile needs the rate, channel
  // count and format filled in before sf_open.
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = Channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // A failed ASSERT inside this void helper returns only from WriteWave, so the caller goes on and
  // fails at its own next check.
  SNDFILE* f = sf_open(Path.toLocal8Bit().constData(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  // Samples are interleaved: frame k, channel c sits at index k * Channels + c.
  std::vector<int16_t> data(static_cast<size_t>(Frames * Channels));
  for (int64_t k = 0; k < Frames; ++k)
    for (int c = 0; c < Channels; ++c) data[static_cast<size_t>(k * Channels + c)] = Fill(k, c);
  // sf_writef_short counts frames, not samples, so a complete write returns Frames.
  EXPECT_EQ(sf_writef_short(f, data.data(), Frames), Frames);
  sf_close(f);
}

// Keeps only position and gain from each curve point, so tables can leave out the per-channel
// gains and the flag.
TCurve Curve(const TSample& S) {
  TCurve c;
  for (const TGainPoint& p : S.GainCurve()) c.emplace_back(p.Position, p.Gain);
  return c;
}

// 10 s of silence at 1000 frames per second, so frames and ms coincide.
class SampleTest : public ::testing::Test {
 protected:
  // The file must exist before SetFileName reads it, and the length check guards every test that
  // relies on 10000 frames.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("Ten Seconds.wav");
    WriteWave(path, 1000, 1, 10000, [](int64_t, int) { return int16_t{0}; });
    s.SetFileName(path);
    ASSERT_EQ(s.DataLength(), 10000);
    // RebuildGainCurve takes the volume, panning and edit mode from this owner.
    s.Owner = &track;
  }

  // The start is set first because the fade setters clamp against the sample's current start.
  void Times(int32_t Start, int32_t FadeIn, int32_t FadeOut) {
    s.SetStartTime(Start);
    s.SetFadeInEnd(FadeIn);
    s.SetFadeOutStart(FadeOut);
  }

  // Members are destroyed in reverse order, so the sample goes first and the temporary directory
  // with its files goes last.
  QTemporaryDir dir;
  QString path;
  TAudioTrack track;
  TSample s;
};

TEST_F(SampleTest, NewSampleTakesFileNameAndWholeFile) {
  // The title is the file name in upper case, and the in and out points span the whole file.
  EXPECT_EQ(s.Title, "TEN SECONDS.WAV");
  EXPECT_TRUE(s.Reserved);
  EXPECT_EQ(s.InPoint(), 0);
  EXPECT_EQ(s.OutPoint(), 10000);
  EXPECT_EQ(s.EndTime(), 10000);
  // kFarFade stays until a time setter clamps it: after SetStartTime(500) the fade-out start
  // becomes the end, 500 + 10000 = 10500.
  EXPECT_EQ(s.FadeOutStart(), kFarFade);  // until the first clamp
  s.SetStartTime(500);
  EXPECT_EQ(s.EndTime(), 10500);
  EXPECT_EQ(s.FadeOutStart(), 10500);
  EXPECT_EQ(s.FadeInEnd(), 500);

  // A failed load throws EWaveError and leaves the sample empty, with no curve and no length.
  TSample missing;
  missing.Title = "KEEP";
  EXPECT_THROW(missing.SetFileName(dir.filePath("none.wav")), EWaveError);
  EXPECT_TRUE(missing.Empty());
  EXPECT_TRUE(missing.GainCurve().empty());
  EXPECT_EQ(missing.EndTime(), missing.StartTime());
}

TEST_F(SampleTest, ClampingKeepsFadesInsideTheSample) {
  using TTimes = std::array<int32_t, 3>;
  struct {
    std::function<void(TSample&)> op;
    TTimes expected;
    const char* what;
  } const cases[] = {
      {[](TSample& x) { x.SetStartTime(-1); }, {1000, 2000, 9000}, "start -1 keeps"},
      {[](TSample& x) { x.SetStartTime(3000); }, {3000, 3000, 9000}, "fade-in follows start"},
      {[](TSample& x) { x.SetStartTime(0); }, {0, 2000, 9000}, "fade-out left alone"},
      {[](TSample& x) { x.SetStartTime(-500); }, {1000, 2000, 9000}, "no negative start"},
      {[](TSample& x) { x.SetFadeInEnd(500); }, {1000, 1000, 9000}, "fade-in before start"},
      {[](TSample& x) { x.SetFadeInEnd(-1); }, {1000, 2000, 9000}, "fade-in -1 keeps"},
      {[](TSample& x) { x.SetFadeOutStart(20000); }, {1000, 2000, 11000}, "fade-out past end"},
      {[](TSample& x) { x.SetFadeOutStart(-1); }, {1000, 2000, 9000}, "fade-out -1 keeps"},
      {[](TSample& x) { x.ShiftBy(500); }, {1500, 2500, 9500}, "shift"},
      {[](TSample& x) { x.ShiftBy(-1000); }, {0, 1000, 8000}, "shift to 0"},
      // One clamp: the start cannot go below 0, the fades still move.
      {[](TSample& x) { x.ShiftBy(-2000); }, {1000, 1000, 7000}, "shift below 0"},
  };
  // Each case starts again from 1000/2000/9000, so cases do not build on one another.
  for (const auto& tc : cases) {
    Times(1000, 2000, 9000);
    ASSERT_EQ((TTimes{s.StartTime(), s.FadeInEnd(), s.FadeOutStart()}), (TTimes{1000, 2000, 9000}));
    tc.op(s);
    EXPECT_EQ((TTimes{s.StartTime(), s.FadeInEnd(), s.FadeOutStart()}), tc.expected) << tc.what;
    // With no cuts and the whole file in use, the end is always the start plus 10000.
    EXPECT_EQ(s.EndTime(), s.StartTime() + 10000) << tc.what;
  }
}

TEST_F(SampleTest, InAndOutPointsCountInTheReducedData) {
  // Cuts are (position, length) pairs, so 2000..2999 and 6000..6499 are removed: 10000 − 1000 −
  // 500 = 8500.
  s.SetCuts({{2000, 1000}, {6000, 500}});
  EXPECT_EQ(s.ReducedLength(), 8500);
  EXPECT_EQ(s.OutPoint(), 8500);

  struct {
    int64_t raw;
    bool in;
    int64_t reduced;
  } const reduce[] = {
      {1500, true, 1500}, {2000, false, 2000},  {2000, true, 2001}, {2999, false, 2000},
      {3000, true, 2000}, {3000, false, 2000},  {6200, true, 5001}, {6200, false, 5000},
      {6500, true, 5000}, {10000, false, 8500},
  };
  // An in point inside a cut maps one frame past the cut's reduced position (raw 6200 gives 5001),
  // while an out point maps onto that position (5000).
  for (const auto& tc : reduce)
    EXPECT_EQ(s.ReducePosition(tc.raw, tc.in), tc.reduced) << tc.raw << (tc.in ? " in" : " out");

  const std::pair<int64_t, int64_t> expand[] = {
      {0, 0}, {1999, 1999}, {2000, 2000}, {2001, 3001}, {5000, 6000}, {5001, 6501}, {8500, 10000},
  };
  // A reduced position on a cut boundary stays before the cut (2000 gives 2000), and the next one
  // skips it (2001 gives 3001).
  for (const auto& [reduced, raw] : expand) EXPECT_EQ(s.ExpandPosition(reduced), raw) << reduced;

  s.SetStartTime(1000);
  s.SetInPoint(2500);
  s.SetOutPoint(7000);
  // The in point 2500 expands to raw 3500 and the out point 7000 to raw 8500, so the end is 1000 +
  // 7000 − 2500 = 5500.
  EXPECT_EQ(s.StartPosition(), 3500);
  EXPECT_EQ(s.EndPosition(), 8500);
  EXPECT_EQ(s.InPoint(), 2500);
  EXPECT_EQ(s.OutPoint(), 7000);
  EXPECT_EQ(s.EndTime(), 5500);
  // The play regions are raw (start, length) spans around the 6000 cut: 3500..5999, then
  // 6500..8499.
  EXPECT_EQ(s.PlayRegions(), (std::vector<TPlayRegion>{{3500, 2500}, {6500, 2000}}));

  s.SetOutPoint(9000);  // beyond the reduced data: stops at its end
  EXPECT_EQ(s.OutPoint(), 8500);
}

TEST_F(SampleTest, TimeBasesRoundAtTheWaveRate) {
  TSample cd;
  const QString cdPath = dir.filePath("cd.wav");
  WriteWave(cdPath, 44100, 2, 100, [](int64_t, int) { return int16_t{0}; });
  cd.SetFileName(cdPath);
  // One millisecond is 44.1 frames and rounds to 44, and 999 ms is 44055.9 frames and rounds to
  // 44056. A full day, 3810240000 frames, needs 64 bits.
  const std::pair<int32_t, int64_t> frames[] = {
      {0, 0}, {1, 44}, {10, 441}, {-10, -441}, {999, 44056}, {1000, 44100}, {86400000, 3810240000},
  };
  for (const auto& [ms, f] : frames) EXPECT_EQ(cd.Frames(ms), f) << ms;
  // Frames to milliseconds rounds to nearest: 22 frames is 0.499 ms and gives 0, 23 frames gives
  // 1, 67 frames gives 2, and the sign is kept for negative input.
  const std::pair<int64_t, int32_t> ms[] = {{22, 0}, {23, 1}, {44, 1}, {66, 1}, {67, 2}, {-23, -1}};
  for (const auto& [f, t] : ms) EXPECT_EQ(cd.Ms(f), t) << f;
}

TEST_F(SampleTest, GainCurveFollowsFadesEnvelopeAndCuts) {
  // Without fades the sample starts at full level and holds it to the end.
  Times(1000, 1000, 11000);
  s.RebuildGainCurve();
  // Curve positions count in file frames. 16384 is full level, and a zero point one frame past the
  // end closes the curve.
  EXPECT_EQ(Curve(s), (TCurve{{0, 0}, {0, 16384}, {10000, 16384}, {10001, 0}}));

  Times(1000, 2000, 9000);
  s.RebuildGainCurve();
  // The fade-in reaches full level 1000 frames after the start. The fade-out begins at 9000 − 1000
  // = 8000 and falls to 0 at the end.
  EXPECT_EQ(Curve(s), (TCurve{{0, 0}, {1000, 16384}, {8000, 16384}, {10000, 0}, {10001, 0}}));

  // Cut 2000..2999 and an envelope rising to 4000, then falling to silence.
  s.SetCuts({{2000, 1000}});
  Times(0, 500, 8000);
  s.SetEnvelope({{0, 16384}, {4000, 32768}, {10000, 0}});
  // The end is 9000 because the cut removes 1000 of the 10000 frames.
  ASSERT_EQ(s.EndTime(), 9000);
  // Positions count in reduced frames. For example, 500 carries the envelope 16384 + 500 · 16384 /
  // 4000 = 18432, and reduced 3000 is raw 4000, where the envelope peaks.
  const TCurve unity{{0, 0},        {500, 18432}, {1999, 24576}, {2000, 28672},
                     {3000, 32768}, {8000, 5462}, {9000, 0},     {9001, 0}};
  EXPECT_EQ(Curve(s), unity);

  // The track volume scales every point: 8192 halves, 32768 doubles up to the cap.
  const std::pair<int32_t, std::vector<int32_t>> volumes[] = {
      {8192, {0, 9216, 12288, 14336, 16384, 2731, 0, 0}},
      {32768, {0, 32768, 32768, 32768, 32768, 10924, 0, 0}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Each gain scales by volume/16384 and is capped at 32768: 18432 at 32768 doubles to 36864 and
  // is capped, while 5462 doubles to 10924.
  for (const auto& [volume, gains] : volumes) {
    track.SetVolume(volume);
    s.RebuildGainCurve();
    const TCurve c = Curve(s);
    ASSERT_EQ(c.size(), gains.size()) << volume;
    for (size_t k = 0; k < c.size(); ++k) {
      EXPECT_EQ(c[k].first, unity[k].first) << volume << " point " << k;
      EXPECT_EQ(c[k].second, gains[k]) << volume << " point " << k;
    }
  }
}

TEST_F(SampleTest, PanLawAttenuatesOnlyTheFarChannel) {
  struct {
    int32_t pan, left, right;
  } const cases[] = {
      {-32768, 20000, 0},    {-8192, 20000, 15000}, {0, 20000, 20000},
      {16384, 10000, 20000}, {32768, 0, 20000},     {-40000, 20000, 0},
  };
  // The near channel keeps its full gain. The far one drops linearly, so pan −8192 leaves the
  // right at 20000 · (1 − 8192/32768) = 15000. Values past −32768 act like −32768.
  for (const auto& tc : cases) {
    int32_t l = -1, r = -1;
    PanGains(20000, tc.pan, l, r);
    EXPECT_EQ(l, tc.left) << tc.pan;
    EXPECT_EQ(r, tc.right) << tc.pan;
  }

  // The curve carries the panned gains, and the wave reader gets exactly those.
  track.SetPanning(-32768);
  Times(0, 1000, 10000);
  s.RebuildGainCurve();
  ASSERT_EQ(s.GainCurve().size(), 4u);
  EXPECT_EQ(s.GainCurve()[1].Left, 16384);
  EXPECT_EQ(s.GainCurve()[1].Right, 0);
  // Each playback entry holds position, left gain and right gain, taken from the curve points.
  EXPECT_EQ(
      s.PlaybackGainList(),
      (std::vector<TPlaybackGain>{{0, 0, 0}, {1000, 16384, 0}, {10000, 16384, 0}, {10001, 0, 0}}));
}

TEST_F(SampleTest, EditModeCurveIsTheBareEnvelope) {
  track.SetVolume(8192);
  track.SetPanning(32768);
  Times(0, 500, 6000);
  s.SetInPoint(1000);
  s.SetOutPoint(8000);
  s.SetEnvelope({{0, 16384}, {4000, 32768, true}, {10000, 0}});
  // In edit mode the curve ignores volume, panning and fades. Positions start at the in point, so
  // envelope 4000 becomes 3000, and at the in point 1000 the gain is 16384 + 1000 · 4.096 = 20480.
  track.SetEditMode(true);
  s.RebuildGainCurve();
  const std::vector<TGainPoint> expected{
      {0, 20480, 20480, 20480, false},
      {3000, 32768, 32768, 32768, true},
      {7000, 10923, 10923, 10923, false},
  };
  EXPECT_EQ(s.GainCurve(), expected);

  // Envelope points right at the in and out point come with their own flag.
  s.SetInPoint(0);
  s.SetOutPoint(10000);
  s.RebuildGainCurve();
  // An envelope point that lies on the in or out point appears twice: once as the curve end and
  // once as the point itself.
  EXPECT_EQ(Curve(s), (TCurve{{0, 16384}, {0, 16384}, {4000, 32768}, {10000, 0}, {10000, 0}}));

  // Cut samples cannot be edited and play without a curve.
  s.SetCuts({{5000, 100}});
  s.RebuildGainCurve();
  // Any cut leaves the curve and the playback list empty.
  EXPECT_TRUE(s.GainCurve().empty());
  EXPECT_TRUE(s.PlaybackGainList().empty());
}

TEST_F(SampleTest, EnvelopePointsMoveTogetherWithinTheirRoom) {
  track.SetEditMode(true);
  s.SetEnvelope({{0, 16384}, {2000, 8000}, {4000, 20000}, {6000, 16384}, {10000, 16384}});
  s.SelectPoints({1, 2});
  EXPECT_EQ(s.SelectedPointCount(), 2);
  TSample::TPointRoom room = s.SelectedPointRoom();
  // The pair moves as one: only the neighbours that stay behind limit it.
  EXPECT_EQ(room.MinFrames, -1999);
  EXPECT_EQ(room.MaxFrames, 1999);
  EXPECT_EQ(room.MinVolume, -8000);
  EXPECT_EQ(room.MaxVolume, 32768 - 20000);
  s.MovePoints(500, 1000);
  // The move adds 500 frames and 1000 volume to each selected point, and the selection shows in
  // the point's flag.
  EXPECT_EQ(s.Envelope()[1], (TEnvelopePoint{2500, 9000, true}));
  EXPECT_EQ(s.Envelope()[2], (TEnvelopePoint{4500, 21000, true}));
  // The edit curve shows the moved points with their flags.
  EXPECT_EQ(s.GainCurve()[2], (TGainPoint{2500, 9000, 9000, 9000, true}));

  // The first and the last point only change volume.
  s.SelectPoints({0, 2});
  room = s.SelectedPointRoom();
  // With an end point selected, the frame room is 0, so the selection cannot move sideways.
  EXPECT_EQ(room.MinFrames, 0);
  EXPECT_EQ(room.MaxFrames, 0);
  s.SetPointSelected(0, false);
  EXPECT_EQ(s.SelectedPointCount(), 1);
  // Only the point at 4500 stays selected, so the point at 2500 becomes its lower limit.
  EXPECT_EQ(s.SelectedPointRoom().MinFrames, 2500 + 1 - 4500);
  s.SelectPoints({});
  EXPECT_EQ(s.SelectedPointRoom().MaxFrames, 0);

  // Points go in strictly between the ends and on free positions only.
  for (int64_t taken : {0, 2500, 10000, 12000, -5}) EXPECT_EQ(s.InsertPoint(taken, 1), -1);
  EXPECT_EQ(s.InsertPoint(3000, 40000), 2);
  EXPECT_EQ(s.Envelope()[2].Volume, 32768);
  // The first point and indexes out of range cannot be deleted.
  EXPECT_FALSE(s.DeletePoint(0));
  EXPECT_FALSE(s.DeletePoint(5));
  EXPECT_TRUE(s.DeletePoint(2));
  EXPECT_EQ(s.Envelope().size(), 5u);
}

TEST_F(SampleTest, DamagedInputNeverLeavesTheCurve) {
  struct {
    std::function<void(TSample&)> setup;
    const char* what;
  } const cases[] = {
      {[](TSample& x) { x.SetEnvelope({}); }, "no envelope"},
      {[](TSample& x) {
         x.SetEnvelope({{3000, 20000}});
       },
       "one point"},
      {[](TSample& x) {
         x.SetEnvelope({{9000, 32768}, {1000, 0}, {1000, 30000}});
       },
       "unordered"},
      {[](TSample& x) {
         x.SetEnvelope({{0, 0}, {100, 32768}});
       },
       "steep line past its end"},
      {[](TSample& x) {
         x.SetEnvelope({{0, -500}, {10000, 90000}});
       },
       "volumes out of range"},
      {[](TSample& x) {
         x.SetCuts({{9000, 5000}, {-100, 300}, {100, 50}});
       },
       "cuts out of range"},
      {[](TSample& x) {
         x.SetCuts({{0, 10000}});
       },
       "everything cut"},
      {[](TSample& x) {
         x.SetCuts({{4000, 2000}});
         x.SetOutPoint(4000);
         x.SetInPoint(4000);
       },
       "in and out point inside one cut"},
      {[](TSample& x) { x.SetFadeOutStart(0); }, "fade-out before the start"},
      {[](TSample& x) {
         x.SetFadeInEnd(8000);
         x.SetFadeOutStart(3000);
       },
       "fades crossed"},
  };
  // Each case gets a fresh sample, so damage from one case cannot hide another. Every case must
  // still end in a curve that starts and ends at 0 with all gains in 0..32768.
  for (const auto& tc : cases) {
    TSample x;
    x.SetFileName(path);
    x.Owner = &track;
    x.SetStartTime(1000);
    x.SetFadeInEnd(1500);
    x.SetFadeOutStart(9000);
    tc.setup(x);
    x.RebuildGainCurve();
    EXPECT_GE(x.EndTime(), x.StartTime()) << tc.what;
    EXPECT_LE(x.InPoint(), x.ReducedLength() + 1) << tc.what;
    ASSERT_FALSE(x.GainCurve().empty()) << tc.what;
    EXPECT_EQ(x.GainCurve().front().Gain, 0) << tc.what;
    EXPECT_EQ(x.GainCurve().back().Gain, 0) << tc.what;
    for (const TGainPoint& p : x.GainCurve()) {
      EXPECT_GE(p.Gain, 0) << tc.what;
      EXPECT_LE(p.Gain, 32768) << tc.what;
    }
  }

  // No curve without an owner or without a wave.
  TSample free;
  free.SetFileName(path);
  EXPECT_TRUE(free.GainCurve().empty());
  TSample empty;
  empty.Owner = &track;
  empty.RebuildGainCurve();
  EXPECT_TRUE(empty.GainCurve().empty());
}

TEST_F(SampleTest, EnvelopeValueBetweenAndBeyondPoints) {
  s.SetEnvelope({{1000, 0}, {3000, 2000}});
  const std::pair<int64_t, int64_t> cases[] = {
      {999, 0}, {1000, 0}, {1001, 1}, {2000, 1000}, {3000, 2000}, {5000, 4000},
  };
  // Between points the value is linear. Past the last point the same slope continues (5000 gives
  // 4000), and before the first it is 0.
  for (const auto& [x, v] : cases) EXPECT_EQ(s.EnvelopeAt(x), v) << x;
  s.SetEnvelope({{1000, 7000}});
  // With a single point the value is 0 before it and that point's volume after it; with no points
  // it is 0.
  EXPECT_EQ(s.EnvelopeAt(0), 0);
  EXPECT_EQ(s.EnvelopeAt(50000), 7000);
  s.SetEnvelope({});
  EXPECT_EQ(s.EnvelopeAt(500), 0);
}

TEST_F(SampleTest, AssignCopiesTheWaveBeforeTheTimes) {
  s.SetCuts({{2000, 1000}});
  s.SetInPoint(500);
  s.SetStartTime(5000);
  s.SetFadeInEnd(6000);
  s.SetFadeOutStart(12000);  // end is 5000 + 8500
  s.SetMuted(true);
  s.Title = "SOURCE";
  s.Selected = true;
  s.Frozen = true;
  s.ShowWaveform = true;
  s.Group = 3;
  s.Reserved = false;
  s.SetEnvelope({{0, 16384}, {5000, 8000, true}, {10000, 16384}});

  // An empty target ends where it starts: had the times come first, the
  // fade-out would have been clamped there.
  TSample copy;
  copy.Owner = &track;
  // The target is empty and its owner is set. Opened is not copied, while flags, group, envelope
  // and curve are.
  copy.Assign(s);
  EXPECT_EQ(copy.FileName(), s.FileName());
  EXPECT_EQ(copy.Cuts(), s.Cuts());
  EXPECT_EQ(copy.InPoint(), 500);
  EXPECT_EQ(copy.StartTime(), 5000);
  EXPECT_EQ(copy.FadeInEnd(), 6000);
  EXPECT_EQ(copy.FadeOutStart(), 12000);
  EXPECT_EQ(copy.EndTime(), s.EndTime());
  EXPECT_TRUE(copy.Muted());
  EXPECT_FALSE(copy.Opened());
  EXPECT_EQ(copy.Title, "SOURCE");
  EXPECT_TRUE(copy.Selected && copy.Frozen && copy.ShowWaveform);
  EXPECT_FALSE(copy.Reserved);
  EXPECT_EQ(copy.Group, 3);
  EXPECT_EQ(copy.Envelope(), s.Envelope());
  s.RebuildGainCurve();
  EXPECT_EQ(copy.GainCurve(), s.GainCurve());
  EXPECT_FALSE(copy.GainCurve().empty());

  // Through the wave type a sample still copies whole; a bare wave gives only
  // its wave part.
  TSample viaBase;
  // Through a TWaveFile reference the sample fields still arrive, so Assign copies by the source's
  // own type.
  viaBase.Assign(static_cast<const TWaveFile&>(s));
  EXPECT_EQ(viaBase.StartTime(), 5000);
  EXPECT_EQ(viaBase.Title, "SOURCE");

  TWaveFile bare;
  // A bare wave takes only the wave part; assigning it leaves the target's title, start and mute
  // alone.
  bare.AssignWave(s);
  bare.SetCuts({});
  TSample fromBare;
  fromBare.Title = "MINE";
  fromBare.SetStartTime(700);
  fromBare.Assign(bare);
  EXPECT_EQ(fromBare.FileName(), s.FileName());
  EXPECT_TRUE(fromBare.Cuts().empty());
  EXPECT_EQ(fromBare.Title, "MINE");
  EXPECT_EQ(fromBare.StartTime(), 700);
  EXPECT_FALSE(fromBare.Muted());
}

TEST_F(SampleTest, StartOrMuteCloseTheSample) {
  s.SetOpened(true);
  ASSERT_TRUE(s.Opened());
  ASSERT_TRUE(s.IsOpen());
  // Moving the fade-in keeps the sample open, but a new start closes it.
  s.SetFadeInEnd(500);
  EXPECT_TRUE(s.Opened());
  s.SetStartTime(200);
  EXPECT_FALSE(s.Opened());
  EXPECT_FALSE(s.IsOpen());

  s.SetOpened(true);
  // Only a change of mute state closes the sample.
  s.SetMuted(false);  // unchanged: stays open
  EXPECT_TRUE(s.Opened());
  s.SetMuted(true);
  EXPECT_FALSE(s.IsOpen());

  s.SetOpened(true);
  s.ShiftBy(100);
  EXPECT_FALSE(s.IsOpen());

  TSample gone;
  gone.SetFileName(path);
  // The file is gone when opening is attempted, so SetOpened throws and the sample stays closed.
  QFile::remove(path);
  EXPECT_THROW(gone.SetOpened(true), EWaveError);
  EXPECT_FALSE(gone.Opened());
}

// A fade-in over the first half second at half track volume, read through the
// wave reader, frame by frame against the same ramp worked out here.
TEST(SampleReadTest, PlaysTheGainCurve) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("tone.wav");
  const auto value = [](int64_t k, int c) {
    // Gives distinct per-channel values spread over −30000..30000.
    return static_cast<int16_t>(((k * 7919 + c * 104729) % 60001) - 30000);
  };
  constexpr int64_t kFrames = 44100;
  WriteWave(file, 44100, 2, kFrames, value);

  TAudioTrack track;
  track.SetVolume(8192);
  TSample spare;
  spare.SetFileName(file);
  spare.SetStartTime(2000);
  spare.SetFadeInEnd(2500);
  spare.SetFadeOutStart(3000);
  // From here on the test works on the track's Sample(0), not on spare.
  ASSERT_TRUE(track.AddSample(spare));
  TSample* s = track.Sample(0);
  // 500 ms at 44100 Hz is 22050 frames, and the half volume 8192 caps the ramp. The fade-out
  // starts at the end (1 s after start = 44100), so no falling ramp appears.
  ASSERT_EQ(Curve(*s), (TCurve{{0, 0}, {22050, 8192}, {44100, 8192}, {44101, 0}}));

  s->SetOpened(true);
  // Once open, the gains handed to the reader equal the playback list.
  EXPECT_EQ(s->PlaybackGains(), s->PlaybackGainList());
  std::vector<int16_t> out(static_cast<size_t>(2 * kFrames + 200));
  int64_t got = 0;
  while (const int64_t n = s->Read(out.data() + 2 * got, kFrames + 100 - got)) got += n;
  ASSERT_EQ(got, kFrames);
  for (int64_t k = 0; k < kFrames; ++k) {
    const int64_t gain = k < 22050 ? 8192 * k / 22050 : 8192;
    for (int c = 0; c < 2; ++c) {
      // Expected output is the sample times gain/16384, with one step of tolerance for rounding.
      const int64_t expected = value(k, c) * gain / 16384;
      ASSERT_NEAR(out[static_cast<size_t>(2 * k + c)], expected, 1) << "frame " << k << " ch " << c;
    }
  }
  // Closes the sample before the temporary file is removed.
  s->SetOpened(false);
}

}  // namespace
}  // namespace kadrin
