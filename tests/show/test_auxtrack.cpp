#include "show/auxtrack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "show/showtime.h"
#include "support/track_fixture.h"

namespace kadrin {
namespace {

TAuxCue Mk(int32_t Time, int Group = 0, bool Selected = false, bool Freezed = false) {
  TAuxCue c;
  c.SetTime(Time);
  c.Group = static_cast<int16_t>(Group);
  c.Selected = Selected;
  c.Freezed = Freezed;
  return c;
}

std::vector<int32_t> Times(const TAuxTrack& t) {
  std::vector<int32_t> v;
  for (int i = 0; i < t.Count(); ++i) v.push_back(t.StartOf(i));
  return v;
}

std::vector<bool> Selection(const TAuxTrack& t) {
  std::vector<bool> v;
  for (int i = 0; i < t.Count(); ++i) v.push_back(t.GetSelected(i));
  return v;
}

class AuxTrackTest : public test::TTrackFixture<TAuxTrack> {
 protected:
  AuxTrackTest() : TTrackFixture(2) {}

  void Fill(std::initializer_list<TAuxCue> cues) {
    for (const TAuxCue& c : cues) track.Add(c);
    ClearRecords();
  }
};

TEST_F(AuxTrackTest, FitsFollowsTheZoom) {
  EXPECT_TRUE(track.Fits(Mk(0)));
  Fill({Mk(1000)});
  struct TCase {
    int32_t msPerPixel, time;
    bool fits;
  };
  const TCase cases[] = {
      // 1 ms per pixel: the event covers 1000..1049.
      {1, 950, true},
      {1, 951, false},
      {1, 1000, false},
      {1, 1049, false},
      {1, 1050, true},
      {1, 900, true},
      {1, 1100, true},
      // 10 ms per pixel: 1000..1499, and a cue is 500 ms long too.
      {10, 500, true},
      {10, 501, false},
      {10, 900, false},
      {10, 1100, false},
      {10, 1499, false},
      {10, 1500, true},
  };
  for (const TCase& c : cases) {
    track.SetMsPerPixel(c.msPerPixel);
    EXPECT_EQ(track.Fits(Mk(c.time)), c.fits) << c.msPerPixel << " ms/px at " << c.time;
  }
}

TEST_F(AuxTrackTest, AddKeepsTimeOrderAndOwnsACopy) {
  TAuxCue src = Mk(2000, 0, true);
  src.Title = "Aux";
  ASSERT_TRUE(track.Add(src));
  src.Title = "changed";
  track.Add(Mk(500));
  track.Add(Mk(3000));
  // Overlaps are the caller's business; same time goes before the old one.
  track.Add(Mk(2000));
  EXPECT_EQ(Times(track), (std::vector<int32_t>{500, 2000, 2000, 3000}));
  EXPECT_EQ(track.Element(2)->Title, QString("Aux"));
  EXPECT_TRUE(track.Element(1)->Title.isEmpty());
  for (int i = 0; i < track.Count(); ++i) EXPECT_EQ(track.Element(i)->Owner, &track);
  EXPECT_EQ(track.GetSelCount(), 1);
  EXPECT_EQ(countChanged, 4);
  EXPECT_EQ(repaints.back(), std::make_pair(2000, 2050));
}

TEST_F(AuxTrackTest, LookupsAtTheirBounds) {
  EXPECT_EQ(track.FirstAtOrAfter(0), -1);
  EXPECT_EQ(track.ElementAt(0), -1);
  track.SetMsPerPixel(10);
  Fill({Mk(1000), Mk(2000)});
  const std::pair<int32_t, int> first[] = {{0, 0},    {1000, 0}, {1001, 1},
                                           {2000, 1}, {2001, 2}, {INT32_MAX, 2}};
  for (auto [t, want] : first) EXPECT_EQ(track.FirstAtOrAfter(t), want) << t;
  // An event is found from the millisecond after its time to the one before its end.
  const std::pair<int32_t, int> at[] = {{999, -1}, {1000, -1}, {1001, 0},
                                        {1499, 0}, {1500, -1}, {2000, -1},
                                        {2499, 1}, {2500, -1}, {INT32_MAX, -1}};
  for (auto [t, want] : at) {
    EXPECT_EQ(track.ElementAt(t), want) << t;
    EXPECT_EQ(track.ElementAtTime(t), want) << t;
  }
  for (int bad : {-1, 2}) {
    EXPECT_EQ(track.Element(bad), nullptr);
    EXPECT_EQ(track.StartOf(bad), 0);
    EXPECT_EQ(track.EndOf(bad), 0);
    EXPECT_EQ(track.GetRelayMask(bad), 0);
    EXPECT_FALSE(track.GetActive(bad));
  }
  EXPECT_EQ(track.EndOf(1), 2500);
}

TEST_F(AuxTrackTest, SettersRepaintOnlyOnChange) {
  Fill({Mk(1000)});
  track.SetCommand(0, false);
  track.SetCommand(0, false);
  track.SetRelayMask(0, 0x15);
  track.SetRelayMask(0, 0x15);
  track.SetActive(0, false);
  track.SetActive(0, false);
  EXPECT_FALSE(track.Element(0)->IsOn());
  EXPECT_EQ(track.GetRelayMask(0), 0x15);
  EXPECT_FALSE(track.GetActive(0));
  EXPECT_EQ(repaints.size(), 3u);
  EXPECT_EQ(repaints[0], std::make_pair(1000, 1050));

  // Invalid indexes are ignored.
  track.SetCommand(1, true);
  track.SetRelayMask(-1, 1);
  track.SetActive(5, true);
  EXPECT_EQ(repaints.size(), 3u);

  repaints.clear();
  track.SetTitle("Licht");
  track.SetTitle("Licht");
  track.SetDrawTitle(true);
  track.SetInActive(true);
  track.SetInActive(true);
  track.SetMsPerPixel(10);
  track.SetMsPerPixel(10);
  EXPECT_EQ(repaints.size(), 4u);
  EXPECT_EQ(countChanged, 0);
}

TEST_F(AuxTrackTest, DeleteAndClear) {
  Fill({Mk(1000, 0, true), Mk(2000), Mk(3000, 0, true)});
  track.SetActiveIndex(2);
  track.Delete(0);
  EXPECT_EQ(Times(track), (std::vector<int32_t>{2000, 3000}));
  EXPECT_EQ(track.GetSelCount(), 1);
  EXPECT_EQ(track.GetActiveIndex(), 1);  // still the event at 3000
  EXPECT_EQ(countChanged, 1);
  EXPECT_EQ(repaints.back(), std::make_pair(1000, 1050));

  track.Delete(2);
  track.Delete(-1);
  EXPECT_EQ(countChanged, 1);

  track.SetTitle("Licht");
  countChanged = 0;
  track.Clear();
  EXPECT_EQ(track.Count(), 0);
  EXPECT_EQ(track.GetSelCount(), 0);
  EXPECT_EQ(track.GetActiveIndex(), -1);
  EXPECT_EQ(countChanged, 1);
  EXPECT_EQ(track.Title(), QString("Licht"));
}

TEST(AuxTrackGroups, GroupSelectionReachesOtherTracksThroughTheOwner) {
  TAuxTrack a(0), b(1);
  for (TAuxTrack* t : {&a, &b}) {
    t->Add(Mk(1000, 5));
    t->Add(Mk(2000));
    t->Add(Mk(3000, 5));
  }
  // Alone, a track selects the group only among its own elements.
  a.SelectElement(0, true);
  EXPECT_EQ(Selection(a), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Selection(b), (std::vector<bool>{false, false, false}));
  a.SelectAll(false, -1);

  // With an owner, group numbers are shared by all tracks.
  std::vector<TAuxTrack*> tracks{&a, &b};
  auto owner = [&tracks](TMediaTrack*, int group, bool value) {
    for (TAuxTrack* t : tracks) t->SelectGroup(group, value);
  };
  a.OnGroupElementSelected = owner;
  b.OnGroupElementSelected = owner;
  b.SelectElement(2, true);
  EXPECT_EQ(Selection(a), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Selection(b), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(a.GetSelCount() + b.GetSelCount(), 4);
  a.SelectElement(1, true);  // no group: this element only
  EXPECT_EQ(a.GetSelCount(), 3);
  b.SelectElement(0, false);
  EXPECT_EQ(Selection(a), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(b.GetSelCount(), 0);
}

TEST_F(AuxTrackTest, SelectTimeRange) {
  track.SetMsPerPixel(10);  // events cover 500 ms
  Fill({Mk(1000), Mk(2000), Mk(3000)});
  struct TCase {
    int32_t t1, t2;
    std::vector<bool> selected;
  };
  const TCase cases[] = {
      {1200, 3000, {true, true, false}},  // starts inside the first event
      {1000, 2500, {true, true, false}},  // starts on an event's time
      {2500, 1000, {true, true, false}},  // bounds in either order
      {1600, 1900, {false, false, false}}, {0, 10000, {true, true, true}},
      {2001, 2001, {false, true, false}},  // an empty range inside an event
      {2001, 3001, {false, true, true}},
  };
  for (const TCase& c : cases) {
    track.SelectAll(true, -1);
    track.SelectTimeRange(c.t1, c.t2);
    EXPECT_EQ(Selection(track), c.selected) << c.t1 << ".." << c.t2;
    int n = 0;
    for (bool s : c.selected) n += s;
    EXPECT_EQ(track.GetSelCount(), n);
  }
}

TEST_F(AuxTrackTest, MoveLimitsFollowNeighboursAndZoom) {
  track.SetMsPerPixel(10);
  // A 1000..1499, B 2000..2499, C 4000..4499, D 6000..6499 (frozen).
  Fill({Mk(1000), Mk(2000), Mk(4000), Mk(6000, 0, false, true)});
  struct TCase {
    std::vector<bool> selected;
    int32_t msPerPixel;
    int count;
    int32_t minDelta, maxDelta;
  };
  const TCase cases[] = {
      {{false, true, false, false}, 10, 1, 1500 - 2000, 4000 - 2500},
      {{false, true, false, false}, 1, 1, 1050 - 2000, 4000 - 2050},
      // Neighbours that move along impose nothing; time 0 limits the first.
      {{true, true, false, false}, 10, 2, -1000, 4000 - 2500},
      {{true, true, true, false}, 10, 3, -1000, 6000 - 4500},
      // An unselected frozen neighbour is just an obstacle...
      {{false, false, true, false}, 10, 1, 2500 - 4000, 6000 - 4500},
      // ...a selected frozen element blocks the whole move.
      {{false, true, false, true}, 10, 2, 0, 0},
      {{false, false, false, false}, 10, 0, -kNoLimit, kNoLimit},
  };
  for (const TCase& c : cases) {
    track.SetMsPerPixel(c.msPerPixel);
    for (int i = 0; i < track.Count(); ++i)
      track.SetSelected(i, c.selected[static_cast<size_t>(i)]);
    int count = 0;
    int32_t lo = -kNoLimit, hi = kNoLimit;
    track.QueryPolyMove(count, lo, hi);
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(lo, c.minDelta);
    EXPECT_EQ(hi, c.maxDelta);
  }
}

TEST_F(AuxTrackTest, SingleMoveLimitsIgnoreTheSelection) {
  track.SetMsPerPixel(10);
  // A 1000..1499 and B 2000..2499 selected, C 4000..4499, D 6000..6499 frozen.
  Fill({Mk(1000, 0, true), Mk(2000, 0, true), Mk(4000), Mk(6000, 0, false, true)});
  struct TCase {
    int index;
    int32_t minDelta, maxDelta;
  } const cases[] = {
      {0, -1000, 2000 - 1500},
      // A selected neighbour still stays behind in a single-element move.
      {1, 1500 - 2000, 4000 - 2500},
      {2, 2500 - 4000, 6000 - 4500},
      {3, 0, 0},
      {9, -kNoLimit, kNoLimit},
  };
  for (const TCase& c : cases) {
    int32_t lo = -kNoLimit, hi = kNoLimit;
    track.SingleMoveLimits(c.index, lo, hi);
    EXPECT_EQ(lo, c.minDelta) << c.index;
    EXPECT_EQ(hi, c.maxDelta) << c.index;
  }
  // The last event stops at the longest show; an event overlapping its
  // predecessor may stay but not go further left, and its predecessor may
  // not go right.
  Fill({Mk(6100)});
  int32_t lo = -kNoLimit, hi = kNoLimit;
  track.SingleMoveLimits(4, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, kMaxShowTime - 6600);
  lo = -kNoLimit;
  hi = kNoLimit;
  track.SetFreezed(3, false);
  track.SingleMoveLimits(3, lo, hi);
  EXPECT_EQ(lo, 4500 - 6000);
  EXPECT_EQ(hi, 0);
}

TEST_F(AuxTrackTest, PolyMoveShiftsTheSelection) {
  track.SetMsPerPixel(10);
  Fill({Mk(1000, 0, true), Mk(2000), Mk(4000, 0, true)});
  int count = 0;
  int32_t lo = -kNoLimit, hi = kNoLimit;
  track.QueryPolyMove(count, lo, hi);
  ASSERT_EQ(hi, 500);  // A may go up to B
  track.PolyMove(hi, true);
  track.PolyMove(0, false);
  EXPECT_EQ(Times(track), (std::vector<int32_t>{1500, 2000, 4500}));
  EXPECT_FALSE(track.Moving());
  ASSERT_FALSE(repaints.empty());
  EXPECT_EQ(repaints.front(), std::make_pair(1000, 5000));

  // A single-element drag shifts one event and repaints both spans.
  repaints.clear();
  track.MoveElement(1, -500);
  track.MoveElement(7, 100);
  EXPECT_EQ(Times(track), (std::vector<int32_t>{1500, 1500, 4500}));
  EXPECT_EQ(repaints, (std::vector<std::pair<int32_t, int32_t>>{{1500, 2500}}));
}

}  // namespace
}  // namespace kadrin
