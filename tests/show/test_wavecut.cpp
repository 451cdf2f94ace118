// The wave cutter's working copy and how an audio event takes it over.

#include "show/wavecut.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "show/show.h"

namespace kadrin {
namespace {

// Mono 16-bit PCM; frame k holds Value(k).
void WriteCutterWave(const QString& Path, int Rate, int64_t Frames,
                     const std::function<int16_t(int64_t)>& Value) {
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(Path).constData(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<int16_t> data(static_cast<size_t>(Frames));
  for (int64_t k = 0; k < Frames; ++k) data[static_cast<size_t>(k)] = Value(k);
  EXPECT_EQ(sf_writef_short(f, data.data(), Frames), Frames);
  sf_close(f);
}

// Two seconds at 8000 Hz (8 frames per ms) on track C: in 0, out 12000
// (1500 ms) from 1000 ms, fading in to 1200 and out from 2300.
class WaveCutTest : public ::testing::Test {
 protected:
  static constexpr int kTrack = 2;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("cutter.wav");
    WriteCutterWave(path, 8000, 16000, [](int64_t) { return int16_t{1000}; });
    TSample spare;
    spare.SetFileName(path);
    spare.SetOutPoint(1500);
    spare.SetStartTime(1000);
    spare.SetFadeInEnd(1200);
    spare.SetFadeOutStart(2300);
    ASSERT_TRUE(Track().AddSample(spare));
  }
  TAudioTrack& Track() { return show.AudioTrack(kTrack); }
  TSample& Event() { return *Track().Sample(0); }

  QTemporaryDir dir;
  QString path;
  TShow show;
};

struct TEventLook {
  std::vector<TCutRegion> cuts;
  int64_t in, out;
  int32_t inPoint, outPoint, end, fadeIn, fadeOut;
  bool operator==(const TEventLook&) const = default;
};

TEventLook LookOf(const TSample& S) {
  return {S.Cuts(),     S.StartPosition(), S.EndPosition(), S.InPoint(),
          S.OutPoint(), S.EndTime(),       S.FadeInEnd(),   S.FadeOutStart()};
}

std::ostream& operator<<(std::ostream& O, const TEventLook& L) {
  O << "cuts";
  for (const TCutRegion& c : L.cuts) O << " (" << c.Start << "," << c.Length << ")";
  return O << " in " << L.in << " out " << L.out << " inPoint " << L.inPoint << " outPoint "
           << L.outPoint << " end " << L.end << " fades " << L.fadeIn << "/" << L.fadeOut;
}

TEST_F(WaveCutTest, EventTakesOverTheCutterInItsTimeBase) {
  struct TCase {
    std::string name;
    std::function<void(TWaveCut&)> edit;
    TEventLook expect;
    int32_t nextStart = -1;  // another event on the track from there
  };
  const std::vector<TCase> cases = {
      {"nothing changed", [](TWaveCut&) {}, {{}, 0, 12000, 0, 1500, 2500, 1200, 2300}},
      // The same length elsewhere in the file keeps the fades.
      {"in and out shifted",
       [](TWaveCut& C) {
         EXPECT_TRUE(C.SetOutPosition(14000));
         EXPECT_TRUE(C.SetInPosition(2000));
       },
       {{}, 2000, 14000, 250, 1750, 2500, 1200, 2300}},
      {"cut inside",
       [](TWaveCut& C) { EXPECT_TRUE(C.Cut(4000, 8000)); },
       {{{4000, 4000}}, 0, 12000, 0, 1000, 2000, 1000, 2000}},
      // The in point inside a cut plays from the frame after it.
      {"cut over the in point",
       [](TWaveCut& C) { EXPECT_TRUE(C.Cut(0, 800)); },
       {{{0, 800}}, 0, 12000, 0, 1400, 2400, 1000, 2400}},
      {"out to the end",
       [](TWaveCut& C) { EXPECT_TRUE(C.SetOutPosition(16000)); },
       {{}, 0, 16000, 0, 2000, 3000, 1000, 3000}},
      {"in later",
       [](TWaveCut& C) { EXPECT_TRUE(C.SetInPosition(801)); },
       {{}, 801, 12000, 100, 1500, 2400, 1000, 2400}},
      // A longer event stops where the next one begins.
      {"longer than the room",
       [](TWaveCut& C) { EXPECT_TRUE(C.SetOutPosition(16000)); },
       {{}, 0, 14400, 0, 1800, 2800, 1000, 2800},
       2800},
      {"exactly as long as the room",
       [](TWaveCut& C) { EXPECT_TRUE(C.SetOutPosition(16000)); },
       {{}, 0, 16000, 0, 2000, 3000, 1000, 3000},
       3000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TShow fresh;
    TAudioTrack& track = fresh.AudioTrack(kTrack);
    ASSERT_TRUE(track.AddSample(Event()));
    if (c.nextStart >= 0) {
      TSample next;
      next.SetFileName(path);
      next.SetStartTime(c.nextStart);
      ASSERT_TRUE(track.AddSample(next));
    }
    TWaveCut cut;
    ASSERT_EQ(cut.Load(track, 0), QString());
    EXPECT_EQ(cut.Room(), c.nextStart >= 0 ? c.nextStart - 1000 : kFarFade);
    c.edit(cut);
    ASSERT_TRUE(ApplyWaveCut(fresh, kTrack, 0, cut));
    EXPECT_EQ(LookOf(*track.Sample(0)), c.expect);
    EXPECT_EQ(fresh.Undo().Count(), c.name == "nothing changed" ? 0 : 1);
  }
}

TEST_F(WaveCutTest, EnvelopeGoesOverAndTheCurveFollows) {
  TWaveCut cut;
  ASSERT_EQ(cut.Load(Track(), 0), QString());
  cut.BeginStep();
  const int point = cut.InsertPoint(6000, 8192);
  ASSERT_EQ(point, 1);
  cut.SelectPoints({point});
  cut.MovePoints(-2000, -4096);  // to (4000, 4096)
  EXPECT_TRUE(cut.EndStep());
  ASSERT_TRUE(ApplyWaveCut(show, kTrack, 0, cut));
  const std::vector<TEnvelopePoint> want = {{0, 16384}, {4000, 4096}, {16000, 16384}};
  EXPECT_EQ(Event().Envelope(), want);  // file frames both sides, no selection
  // The gain curve has the new point (the event starts at the file's start).
  bool found = false;
  for (const TGainPoint& g : Event().GainCurve()) found |= g.Position == 4000 && g.Gain == 4096;
  EXPECT_TRUE(found);
  EXPECT_EQ(Event().FadeInEnd(), 1200);  // same length: fades kept
}

TEST_F(WaveCutTest, OneUndoStepBringsTheEventBack) {
  const TEventLook before = LookOf(Event());
  const std::vector<TEnvelopePoint> envelope = Event().Envelope();
  TWaveCut cut;
  ASSERT_EQ(cut.Load(Track(), 0), QString());
  EXPECT_TRUE(cut.Cut(2000, 3000));
  EXPECT_TRUE(cut.SetInPosition(500));
  EXPECT_EQ(cut.InsertPoint(9000, 0), 1);
  ASSERT_TRUE(ApplyWaveCut(show, kTrack, 0, cut));
  const TEventLook after = LookOf(Event());
  EXPECT_NE(after, before);
  ASSERT_EQ(show.Undo().Count(), 1);
  EXPECT_TRUE(show.Modified());
  show.Undo().Undo();
  EXPECT_EQ(LookOf(*Track().Sample(0)), before);
  EXPECT_EQ(Track().Sample(0)->Envelope(), envelope);
  show.Undo().Redo();
  EXPECT_EQ(LookOf(*Track().Sample(0)), after);
}

TEST_F(WaveCutTest, RefusesWhatItCannotWorkOn) {
  TWaveCut cut;
  EXPECT_FALSE(cut.Load(Track(), 5).isEmpty());
  TSample empty;
  EXPECT_FALSE(cut.Load(empty).isEmpty());
  // The file went after the event was made.
  ASSERT_EQ(cut.Load(Track(), 0), QString());
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_FALSE(cut.Load(Track(), 0).isEmpty());
  // OK for an event that is gone or holds another file now changes nothing.
  EXPECT_FALSE(ApplyWaveCut(show, kTrack, 1, cut));
  EXPECT_FALSE(ApplyWaveCut(show, kTrack + 1, 0, cut));
  EXPECT_EQ(show.Undo().Count(), 0);
}

TEST_F(WaveCutTest, CutterKeepsItsOwnUndoAndSomethingToPlay) {
  TWaveCut cut;
  ASSERT_EQ(cut.Load(Track(), 0), QString());
  EXPECT_FALSE(cut.Changed());
  EXPECT_TRUE(cut.Cut(1000, 3000));
  EXPECT_TRUE(cut.Cut(2000, 5000));  // merges with the first
  EXPECT_EQ(cut.Wave().Cuts(), (std::vector<TCutRegion>{{1000, 4000}}));
  EXPECT_TRUE(cut.Restore(2000, 2500));  // splits it
  EXPECT_EQ(cut.Wave().Cuts(), (std::vector<TCutRegion>{{1000, 1000}, {2500, 2500}}));
  EXPECT_TRUE(cut.IsCut(1000));
  EXPECT_FALSE(cut.IsCut(2000));
  // Nothing between in and out may go: refused, and no step.
  EXPECT_FALSE(cut.Cut(0, 12000));
  EXPECT_FALSE(cut.SetOutPosition(0));
  EXPECT_FALSE(cut.Restore(6000, 7000));  // nothing cut there
  EXPECT_EQ(cut.PlayedFrames(), 12000 - 3500);
  EXPECT_EQ(cut.PlayedMs(), 1500 - 437);
  // A drag is one step however many moves it makes.
  cut.BeginStep();
  for (int64_t f = 100; f <= 900; f += 100) cut.SetInPosition(f);
  EXPECT_TRUE(cut.EndStep());
  EXPECT_EQ(cut.InPosition(), 900);

  cut.Undo();
  EXPECT_EQ(cut.InPosition(), 0);
  cut.Undo();
  EXPECT_EQ(cut.Wave().Cuts(), (std::vector<TCutRegion>{{1000, 4000}}));
  cut.Undo();
  cut.Undo();
  EXPECT_TRUE(cut.Wave().Cuts().empty());
  EXPECT_FALSE(cut.CanUndo());
  EXPECT_FALSE(cut.Changed());
}

TEST(WaveCutPreview, PlaysTheStretchWithoutItsCutsAtTheEnvelope) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ramp.wav");
  // At the output rate, so the values come back as they are.
  WriteCutterWave(path, 44100, 4000, [](int64_t k) { return static_cast<int16_t>(k); });
  TSample event;
  event.SetFileName(path);
  TWaveCut cut;
  ASSERT_EQ(cut.Load(event), QString());
  ASSERT_TRUE(cut.Cut(1000, 2000));
  cut.BeginStep();
  cut.SelectPoints({0, 1});
  cut.MovePoints(0, -8192);  // half of unity everywhere
  cut.EndStep();

  TWaveFile player;
  cut.PreparePreview(player, 500, 3000);
  ASSERT_EQ(player.OutputLength(), 1500);
  player.OpenRead();
  std::vector<int16_t> out(2 * 1500);
  ASSERT_EQ(player.Read(out.data(), 1500), 1500);
  for (int64_t k = 0; k < 1500; ++k) {
    const int64_t frame = k < 500 ? 500 + k : 2000 + (k - 500);
    ASSERT_NEAR(out[static_cast<size_t>(2 * k)], frame / 2, 1) << k;
    ASSERT_EQ(TWaveCut::PreviewFrame(player, k), frame);
  }
  EXPECT_EQ(TWaveCut::PreviewFrame(player, 1500), 3000);
}

}  // namespace
}  // namespace kadrin
