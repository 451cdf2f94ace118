/*
 * Exercises an audio track that keeps its samples in time order without overlaps: adding, index
 * lookups, clearing, deleting, group and time-range selection, moving several selected samples at
 * once, and how track volume, panning, edit mode and muting rebuild each sample's gain curve. The
 * fixture writes a ten-second silent WAV before each test. It reshapes one spare sample to a given
 * start and length before each add, so every sample refers to the same file. The change counter
 * and repaint spans recorded by TTrackFixture show what each call announced.
 */
#include "show/audiotrack.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "show/showtime.h"
#include "strings/gettext.h"
#include "support/track_fixture.h"

namespace kadrin {
namespace {

using TSel = std::vector<bool>;

class AudioTrackTest : public test::TTrackFixture<TAudioTrack> {
 protected:
  // The track under test gets number 1, which Clear turns into the letter B; number 7 gives H
  // below.
  AudioTrackTest() : TTrackFixture(1) {}

  // 10 s of silence at 1000 frames per second: frames and ms coincide.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("ten.wav");
    SF_INFO info{};
    info.samplerate = 1000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // 10000 zero frames at 1000 Hz make 10000 ms, enough for the longest span shaped here (9000
    // ms).
    const std::vector<int16_t> silence(10000);
    sf_writef_short(f, silence.data(), 10000);
    sf_close(f);
    spare.SetFileName(path);
  }

  // The spare sample (as the arranger keeps one) shaped to Start..Start+Length.
  TSample& Shape(int32_t Start, int32_t Length, int Group = 0) {
    // The out point is Length past an in point of 0, so the sample spans Start..Start+Length, and
    // the fade-in ends at Start, giving it no length.
    spare.SetInPoint(0);
    spare.SetOutPoint(Length);
    spare.SetStartTime(Start);
    spare.SetFadeInEnd(Start);
    spare.SetFadeOutStart(kFarFade);
    spare.Group = static_cast<int16_t>(Group);
    return spare;
  }
  void Add(int32_t Start, int32_t Length, int Group = 0) {
    // Streaming Start makes a failed assertion name the sample that was refused.
    ASSERT_TRUE(track.AddSample(Shape(Start, Length, Group))) << Start;
  }
  void Add(TAudioTrack& T, int32_t Start, int32_t Length, int Group) {
    ASSERT_TRUE(T.AddSample(Shape(Start, Length, Group))) << Start;
  }

  // Reads each sample's selected flag in index order, which is also time order.
  static TSel Selection(const TAudioTrack& T) {
    TSel s;
    for (int i = 0; i < T.GetCount(); ++i) s.push_back(T.GetSelected(i));
    return s;
  }
  void Select(const std::set<int>& Indexes) {
    // Deselects everything first, so only the given indexes end up selected.
    track.SelectAll(false, -1);
    for (int i : Indexes) track.SetSelected(i, true);
  }

  QTemporaryDir dir;
  QString path;
  TSample spare;
};

TEST_F(AudioTrackTest, AddSampleRefusesOverlapsButAcceptsTouching) {
  Add(1000, 2000);  // 1000..3000
  Add(5000, 3000);  // 5000..8000
  // Each accepted add is announced once as a count change.
  ASSERT_EQ(countChanged, 2);
  // Spans are half-open, with the end excluded, so a sample may begin exactly where another ends
  // but not one ms earlier: 2999 overlaps the end at 3000, and 4000+1001 passes the start at 5000.
  struct {
    int32_t start, length;
    bool accepted;
  } const cases[] = {
      {3000, 2000, true},   // fills the gap exactly
      {0, 1000, true},      // ends where the first begins
      {8000, 500, true},    // begins where the last ends
      {2999, 100, false},   // begins inside
      {500, 1000, false},   // covers a start
      {4000, 1001, false},  // 1 ms over the next start
      {7999, 10, false},    // last frame of a sample
      {0, 9000, false},     // covers both
  };
  for (const auto& tc : cases) {
    const TSample& candidate = Shape(tc.start, tc.length);
    EXPECT_EQ(track.CanInsert(candidate), tc.accepted) << tc.start;
    const int before = track.GetCount();
    EXPECT_EQ(track.AddSample(candidate), tc.accepted) << tc.start;
    EXPECT_EQ(track.GetCount(), before + (tc.accepted ? 1 : 0));
    // Accepted candidates are removed again, so every case meets the same two samples.
    if (tc.accepted) track.Delete(track.IndexAt(tc.start));
    ASSERT_EQ(track.GetCount(), 2);
  }

  // Added in any order, kept in time order; each one an owned copy.
  Add(9000, 500);
  Add(0, 500);
  Add(3000, 1000);
  const std::vector<std::pair<int32_t, int32_t>> spans{
      {0, 500}, {1000, 3000}, {3000, 4000}, {5000, 8000}, {9000, 9500}};
  ASSERT_EQ(track.GetCount(), 5);
  for (int i = 0; i < 5; ++i) {
    // Whatever the add order, index i follows start time; 3000..4000 lands between 1000..3000 and
    // 5000..8000, touching both.
    EXPECT_EQ(std::make_pair(track.SampleStart(i), track.SampleEnd(i)), spans[i]) << i;
    // The track stores its own copy, owned by it and given a gain curve, while the spare stays
    // unowned with an empty curve.
    EXPECT_NE(track.Sample(i), &spare);
    EXPECT_EQ(track.Sample(i)->Owner, &track);
    EXPECT_FALSE(track.Sample(i)->GainCurve().empty());
  }
  EXPECT_EQ(spare.Owner, nullptr);
  EXPECT_TRUE(spare.GainCurve().empty());
}

TEST_F(AudioTrackTest, IndexLookupsAtTheBounds) {
  // On an empty track no sample covers time 0, and the insertion point for any time is 0.
  EXPECT_EQ(track.IndexAt(0), -1);
  EXPECT_EQ(track.IndexAtOrAfter(0), 0);

  Add(1000, 2000);
  Add(3000, 1000);
  Add(6000, 1000);
  // IndexAt finds the sample whose half-open span holds t and gives -1 in gaps or past the end:
  // 2999 is still sample 0, 3000 is already sample 1, and 4000 falls in the gap.
  const std::pair<int32_t, int> at[] = {{999, -1},  {1000, 0},  {2999, 0}, {3000, 1}, {3999, 1},
                                        {4000, -1}, {5999, -1}, {6000, 2}, {6999, 2}, {7000, -1}};
  for (const auto& [t, i] : at) EXPECT_EQ(track.IndexAt(t), i) << t;
  // IndexAtOrAfter gives the first sample starting at or after t, or the count when none does:
  // 1001 skips sample 0 and returns 1, and 6001 returns 3.
  const std::pair<int32_t, int> after[] = {{-5, 0},   {1000, 0}, {1001, 1}, {3000, 1},
                                           {3001, 2}, {6000, 2}, {6001, 3}, {99999, 3}};
  for (const auto& [t, i] : after) EXPECT_EQ(track.IndexAtOrAfter(t), i) << t;

  // Indexes outside 0..count-1 are ignored by setters and Delete, and getters give null, zero or
  // false for them.
  for (int bad : {-1, 3, 100}) {
    EXPECT_EQ(track.Sample(bad), nullptr);
    EXPECT_EQ(track.SampleStart(bad), 0);
    EXPECT_EQ(track.SampleEnd(bad), 0);
    EXPECT_FALSE(track.GetSampleMuted(bad));
    track.SetSampleMuted(bad, true);
    track.Delete(bad);
  }
  EXPECT_EQ(track.GetCount(), 3);
}

TEST_F(AudioTrackTest, ClearNamesTheTrackEvenWhenEmpty) {
  EXPECT_TRUE(track.Title().isEmpty());
  const QString name = QString("%1 B").arg(GetText(266));
  // Clear titles the track from GetText(266) and the letter of its number, replacing any title set
  // before, and it announces one count change even with nothing to remove.
  track.Clear();
  EXPECT_EQ(track.Title(), name);
  EXPECT_EQ(countChanged, 1);

  track.SetTitle("Sprecher");
  // Samples added while the spare is selected arrive selected, because the copy carries the flag.
  spare.Selected = true;
  Add(1000, 1000);
  Add(3000, 1000);
  spare.Selected = false;
  ASSERT_EQ(track.GetSelCount(), 2);
  countChanged = 0;
  track.Clear();
  EXPECT_EQ(track.GetCount(), 0);
  EXPECT_EQ(track.GetSelCount(), 0);
  EXPECT_EQ(track.Title(), name);
  EXPECT_EQ(countChanged, 1);

  TAudioTrack h(7);
  h.Clear();
  EXPECT_EQ(h.Title(), QString("%1 H").arg(GetText(266)));
}

TEST_F(AudioTrackTest, DeleteDeselectsAndRepaintsItsSpan) {
  Add(1000, 2000);
  spare.Selected = true;
  Add(5000, 1000);
  spare.Selected = false;
  ASSERT_EQ(track.GetSelCount(), 1);
  // Empties the fixture's records so only the effects of the delete are checked.
  ClearRecords();
  track.Delete(1);
  EXPECT_EQ(track.GetSelCount(), 0);
  EXPECT_EQ(track.GetCount(), 1);
  EXPECT_EQ(countChanged, 1);
  ASSERT_FALSE(repaints.empty());
  // The deleted sample's span 5000..6000 is repainted, and its selection no longer counts.
  EXPECT_EQ(repaints.back(), std::make_pair(5000, 6000));
}

TEST_F(AudioTrackTest, GroupSelectionReachesOtherTracksThroughTheOwner) {
  TAudioTrack other(2);
  Add(1000, 1000, 0);
  Add(3000, 1000, 5);
  Add(5000, 1000, 5);
  Add(other, 1000, 1000, 5);
  Add(other, 3000, 1000, 0);
  // Plays the owner's part: selecting a grouped element raises OnGroupElementSelected, and the
  // handler selects that group on both tracks.
  const auto wire = [&](TAudioTrack& t) {
    t.OnGroupElementSelected = [&](TMediaTrack*, int group, bool value) {
      track.SelectGroup(group, value);
      other.SelectGroup(group, value);
    };
  };
  wire(track);
  wire(other);

  // Selecting sample 1, in group 5, pulls in sample 2 here and sample 0 on the other track;
  // elements of group 0 stay out.
  track.SelectElement(1, true);
  EXPECT_EQ(Selection(track), (TSel{false, true, true}));
  EXPECT_EQ(Selection(other), (TSel{true, false}));
  EXPECT_EQ(track.GetSelCount(), 2);
  EXPECT_EQ(other.GetSelCount(), 1);

  // Group 0 joins nothing, so selecting it changes only that one sample.
  other.SelectElement(1, true);  // group 0: only itself
  EXPECT_EQ(Selection(other), (TSel{true, true}));

  // Without an owner listening the group is selected on the track alone.
  other.OnGroupElementSelected = nullptr;
  // With the callback null, deselecting other's group-5 element leaves track's group-5 samples
  // selected.
  other.SelectElement(0, false);
  EXPECT_EQ(Selection(other), (TSel{false, true}));
  EXPECT_EQ(Selection(track), (TSel{false, true, true}));
}

TEST_F(AudioTrackTest, TimeRangesSelectWhatTheyTouch) {
  Add(1000, 2000, 7);  // 0: 1000..3000
  Add(3000, 1000);     // 1: 3000..4000
  Add(6000, 1000);     // 2: 6000..7000
  Add(8000, 1000, 7);  // 3: 8000..9000
  // A range selects each sample its span overlaps, whichever end comes first, and drops the
  // earlier selection; touching ends do not count, so 6999..8000 takes sample 2 by its last ms but
  // not sample 3, and 3000..3000 selects nothing.
  struct {
    int32_t t1, t2;
    TSel expected;
  } const cases[] = {
      {2000, 6500, {true, true, true, false}},    {6500, 2000, {true, true, true, false}},
      {4000, 5000, {false, false, false, false}}, {3000, 3000, {false, false, false, false}},
      {6999, 8000, {false, false, true, false}},  {0, 100000, {true, true, true, true}},
  };
  for (const auto& tc : cases) {
    Select({1, 3});
    track.SelectTimeRange(tc.t1, tc.t2);
    EXPECT_EQ(Selection(track), tc.expected) << tc.t1 << ".." << tc.t2;
    int n = 0;
    for (bool b : tc.expected) n += b;
    EXPECT_EQ(track.GetSelCount(), n);
  }

  // Adding keeps the selection and pulls in the whole group.
  Select({1});
  // AddTimeRange keeps sample 1, takes sample 3 under 8500..8600, and through group 7 also sample
  // 0.
  track.AddTimeRange(8500, 8600);
  EXPECT_EQ(Selection(track), (TSel{true, true, false, true}));
  EXPECT_EQ(track.GetSelCount(), 3);
}

TEST_F(AudioTrackTest, PolyMoveStopsAtNeighboursThatStayBehind) {
  Add(1000, 1000);  // A 1000..2000
  Add(3000, 1000);  // B 3000..4000
  Add(6000, 1000);  // C 6000..7000
  Add(9000, 500);   // D 9000..9500
  // QueryPolyMove narrows lo and hi to how far the selection may shift before meeting an
  // unselected neighbour, time 0 or kMaxShowTime; B alone gives -1000 to reach A's end at 2000 and
  // +2000 to reach C at 6000, and with B and D together the tighter B limits win.
  struct {
    std::set<int> selected, frozen;
    int count;
    int32_t minDelta, maxDelta;
  } const cases[] = {
      {{1}, {}, 1, -1000, 2000},        {{0}, {}, 1, -1000, 1000},
      {{0, 1}, {}, 2, -1000, 2000},     {{1, 2}, {}, 2, -1000, 2000},
      {{1, 3}, {}, 2, -1000, 2000},     {{3}, {}, 1, -2000, kMaxShowTime - 9500},
      {{1}, {0, 2}, 1, -1000, 2000},  // frozen neighbours staying behind only block their room
      {{1, 2}, {2}, 2, 0, 0},         // a frozen member blocks the whole move
      {{}, {}, 0, -kNoLimit, kNoLimit},
  };
  for (const auto& tc : cases) {
    Select(tc.selected);
    for (int i = 0; i < 4; ++i) track.SetFreezed(i, tc.frozen.count(i) > 0);
    int count = 0;
    // Starting at ±kNoLimit lets the query only narrow the bounds; with nothing selected they come
    // back untouched and the count is 0.
    int32_t lo = -kNoLimit, hi = kNoLimit;
    track.QueryPolyMove(count, lo, hi);
    EXPECT_EQ(count, tc.count) << "case " << &tc - cases;
    EXPECT_EQ(lo, tc.minDelta) << "case " << &tc - cases;
    EXPECT_EQ(hi, tc.maxDelta) << "case " << &tc - cases;
  }

  for (int i = 0; i < 4; ++i) track.SetFreezed(i, false);
  Select({1, 2});
  // Fades move with their sample: a fade-in end of 3200, 200 ms after start 3000, becomes 4700
  // after a 1500 ms shift.
  track.Sample(1)->SetFadeInEnd(3200);
  repaints.clear();
  // With true the move is in progress, and both selected samples already sit at their shifted
  // spans while A stays; the repaint covers old and new places, from at most 3000 to at least
  // 8500.
  track.PolyMove(1500, true);
  EXPECT_TRUE(track.Moving());
  EXPECT_EQ(std::make_pair(track.SampleStart(1), track.SampleEnd(1)), std::make_pair(4500, 5500));
  EXPECT_EQ(track.Sample(1)->FadeInEnd(), 4700);
  EXPECT_EQ(track.Sample(1)->FadeOutStart(), 5500);
  EXPECT_EQ(std::make_pair(track.SampleStart(2), track.SampleEnd(2)), std::make_pair(7500, 8500));
  EXPECT_EQ(track.SampleStart(0), 1000);
  ASSERT_FALSE(repaints.empty());
  EXPECT_LE(repaints.back().first, 3000);
  EXPECT_GE(repaints.back().second, 8500);
  // PolyMove(0, false) ends the move, after which lookups find sample 1 at its new place.
  track.PolyMove(0, false);
  EXPECT_FALSE(track.Moving());
  EXPECT_EQ(track.IndexAt(5000), 1);
}

TEST_F(AudioTrackTest, TrackSettingsRebuildEveryCurve) {
  Add(1000, 2000);
  Add(4000, 2000);
  const auto secondGains = [&](int i) {
    const TGainPoint& p = track.Sample(i)->GainCurve().at(1);
    return std::make_tuple(p.Gain, p.Left, p.Right);
  };
  // The second point of a fresh curve holds 16384 for gain, left and right.
  ASSERT_EQ(secondGains(1), std::make_tuple(16384, 16384, 16384));

  // Volume is clamped to 0..32768 and copied as gain into every sample's curve: 40000 stores
  // 32768, and -3 stores 0.
  const std::pair<int32_t, int32_t> volumes[] = {{8192, 8192}, {40000, 32768}, {-3, 0}};
  for (const auto& [set, stored] : volumes) {
    track.SetVolume(set);
    EXPECT_EQ(track.Volume(), stored);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(std::get<0>(secondGains(i)), stored);
  }
  track.SetVolume(8192);
  // Panning is clamped to -32768..32768.
  const std::pair<int32_t, int32_t> pans[] = {{40000, 32768}, {-99999, -32768}, {0, 0}};
  for (const auto& [set, stored] : pans) {
    track.SetPanning(set);
    EXPECT_EQ(track.Panning(), stored);
  }
  track.SetPanning(32768);
  // At pan 32768 and volume 8192, the left side drops to 0 and the right keeps 8192.
  EXPECT_EQ(secondGains(0), std::make_tuple(8192, 0, 8192));

  // Edit mode plays the bare envelope; leaving it brings the fades back.
  track.SetEditMode(true);
  // In edit mode every point of every curve returns to 16384 on all three values.
  for (int i = 0; i < 2; ++i)
    for (const TGainPoint& p : track.Sample(i)->GainCurve())
      EXPECT_EQ(std::make_tuple(p.Gain, p.Left, p.Right), std::make_tuple(16384, 16384, 16384));
  track.SetEditMode(false);
  EXPECT_EQ(secondGains(1), std::make_tuple(8192, 0, 8192));

  // Unchanged values repaint nothing.
  repaints.clear();
  track.SetVolume(8192);
  track.SetPanning(32768);
  track.SetEditMode(false);
  track.SetMuted(false);
  track.SetDrawTitle(false);
  EXPECT_TRUE(repaints.empty());
  // Each setter repaints only when its value changes, so the two real changes give exactly two
  // repaints.
  track.SetMuted(true);
  track.SetDrawTitle(true);
  EXPECT_EQ(repaints.size(), 2u);
  EXPECT_TRUE(track.Muted());
  EXPECT_TRUE(track.DrawTitle());

  repaints.clear();
  track.SetSampleMuted(1, true);
  EXPECT_TRUE(track.GetSampleMuted(1));
  // Muting one sample repaints just that sample's span, 4000..6000.
  EXPECT_EQ(repaints, (std::vector<std::pair<int32_t, int32_t>>{{4000, 6000}}));
}

}  // namespace
}  // namespace kadrin
