// The element rules shared by all track kinds, on slide tracks: group
// selection across tracks, time-range selection and moving a selection.

#include <gtest/gtest.h>

#include <vector>

#include "show/diatrack.h"
#include "show/showtime.h"
#include "support/track_fixture.h"

namespace kadrin {
namespace {

TCue Event(int32_t s, int32_t i, int32_t o, int32_t e, int group = 0) {
  TCue c;
  c.Start = s;
  c.FadeInEnd = i;
  c.FadeOutStart = o;
  c.FadeOutEnd = e;
  c.Group = group;
  return c;
}

std::vector<int> Selected(const TMediaTrack& t) {
  std::vector<int> v;
  for (int i = 0; i < t.GetCount(); ++i)
    if (t.GetSelected(i)) v.push_back(i);
  return v;
}

// Three separate events: 1000..3000, 4000..6000, 8000..10000.
class ThreeEvents : public test::TTrackFixture<TDiaTrack> {
 protected:
  ThreeEvents() {
    track.InsertCopy(Event(1000, 1500, 2500, 3000));
    track.InsertCopy(Event(4000, 4500, 5500, 6000));
    track.InsertCopy(Event(8000, 8500, 9500, 10000));
    ClearRecords();
  }
  struct TQuery {
    int Count = 0;
    int32_t Min = -kNoLimit;
    int32_t Max = kNoLimit;
  };
  TQuery Query() const {
    TQuery q;
    track.QueryPolyMove(q.Count, q.Min, q.Max);
    return q;
  }
};

TEST(MediaTrackGroups, GroupSelectionGoesThroughTheOwnerToAllTracks) {
  TDiaTrack a(0), b(1);
  a.InsertCopy(Event(0, 100, 200, 300, 5));
  a.InsertCopy(Event(1000, 1100, 1200, 1300, 0));
  b.InsertCopy(Event(0, 100, 200, 300, 7));
  b.InsertCopy(Event(500, 600, 700, 800, 5));
  std::vector<TMediaTrack*> tracks{&a, &b};
  for (TMediaTrack* t : tracks) {
    t->OnGroupElementSelected = [&tracks](TMediaTrack*, int group, bool value) {
      for (TMediaTrack* other : tracks) other->SelectGroup(group, value);
    };
  }
  a.SelectElement(0, true);
  EXPECT_EQ(Selected(a), std::vector<int>{0});
  EXPECT_EQ(Selected(b), std::vector<int>{1});
  EXPECT_EQ(a.GetSelCount() + b.GetSelCount(), 2);
  b.SelectElement(1, false);
  EXPECT_TRUE(Selected(a).empty());
  // Group 0 selects the element alone; without a listener a group stays on
  // its own track.
  a.SelectElement(1, true);
  EXPECT_EQ(Selected(a), std::vector<int>{1});
  b.OnGroupElementSelected = nullptr;
  b.SelectElement(0, true);
  EXPECT_EQ(Selected(b), std::vector<int>{0});
  b.SelectElement(7, true);  // invalid index: nothing
  EXPECT_EQ(b.GetSelCount(), 1);
}

TEST_F(ThreeEvents, SelectAllSparesOneElementAndRecounts) {
  track.SetSelected(1, true);
  ClearRecords();
  track.SelectAll(true, 1);
  EXPECT_EQ(Selected(track), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(track.GetSelCount(), 3);
  track.SelectAll(false, 2);
  EXPECT_EQ(Selected(track), std::vector<int>{2});
  EXPECT_EQ(track.GetSelCount(), 1);
  // One repaint per call, over the changed span.
  ASSERT_EQ(repaints.size(), 2u);
  EXPECT_EQ(repaints[1], std::make_pair(1000, 6000));
}

TEST_F(ThreeEvents, TimeRangeSelection) {
  struct Case {
    int32_t t1, t2;
    std::vector<int> selected;
  };
  const Case cases[] = {
      {4000, 8000, {1}},        // ends at the last event's start
      {1000, 9001, {0, 1, 2}},  // the first event starts at T1
      {9001, 1500, {0, 1, 2}},  // bounds in either order
      {2000, 4000, {0}},        // T1 inside the first event
      {3500, 3900, {}},         // a gap selects nothing
      {5000, 5000, {1}},        // a point inside an event
      {4000, 4000, {}},         // an event is not found at its own start
      {-100, 20000, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    track.SelectAll(true, -1);
    track.SelectTimeRange(c.t1, c.t2);
    EXPECT_EQ(Selected(track), c.selected) << c.t1 << ".." << c.t2;
    EXPECT_EQ(track.GetSelCount(), static_cast<int>(c.selected.size()));
  }
  track.SelectAll(false, -1);
  track.SetSelected(2, true);
  track.AddTimeRange(0, 4500);
  EXPECT_EQ(Selected(track), (std::vector<int>{0, 1, 2}));
}

TEST_F(ThreeEvents, MoveLimitsComeFromNeighboursThatStayBehind) {
  struct Case {
    std::vector<int> selected;
    std::vector<int> frozen;
    int count;
    int32_t min, max;
  };
  const Case cases[] = {
      {{}, {}, 0, -kNoLimit, kNoLimit},           // nothing selected: untouched
      {{1}, {}, 1, -1000, 2000},                  // gaps to both neighbours
      {{0}, {}, 1, -1000, 1000},                  // never before time 0
      {{2}, {}, 1, -2000, kMaxShowTime - 10000},  // the last stops at the largest show time
      {{0, 1}, {}, 2, -1000, 2000},               // neighbours moving along impose nothing
      {{0, 2}, {}, 2, -1000, 1000},
      {{0, 1, 2}, {}, 3, -1000, kMaxShowTime - 10000},
      {{1, 2}, {2}, 2, 0, 0},         // a frozen element blocks the move
      {{1}, {0, 2}, 1, -1000, 2000},  // frozen neighbours only limit like others
  };
  for (const Case& c : cases) {
    track.SelectAll(false, -1);
    for (int i = 0; i < track.Count(); ++i) track.SetFreezed(i, false);
    for (int i : c.selected) track.SetSelected(i, true);
    for (int i : c.frozen) track.SetFreezed(i, true);
    const TQuery q = Query();
    EXPECT_EQ(q.Count, c.count);
    EXPECT_EQ(q.Min, c.min);
    EXPECT_EQ(q.Max, c.max);
  }
}

TEST_F(ThreeEvents, PolyMoveShiftsTheSelectionAndRepaintsBothSpans) {
  track.SetSelected(1, true);
  ClearRecords();
  track.PolyMove(0, false);  // not moving and no shift: nothing
  EXPECT_TRUE(repaints.empty());
  track.PolyMove(700, true);
  EXPECT_TRUE(track.Moving());
  EXPECT_EQ(track.Cue(1)->Start, 4700);
  EXPECT_EQ(track.Cue(1)->FadeOutEnd, 6700);
  EXPECT_EQ(track.Cue(0)->Start, 1000);
  ASSERT_EQ(repaints.size(), 1u);
  EXPECT_EQ(repaints[0], std::make_pair(4000, 6700));
  track.PolyMove(0, false);
  EXPECT_FALSE(track.Moving());
}

// A 1000..5000 dissolving into B (4000..8000), C separate.
class Dissolve : public ::testing::Test {
 protected:
  Dissolve() {
    track.InsertCopy(Event(1000, 2000, 4000, 5000));
    TCue b = Event(5000, 5000, 7000, 8000);
    b.Connect = true;
    b.FadeInEnd = 5000;
    track.InsertCopy(b);
    track.InsertCopy(Event(9000, 9500, 10500, 11000));
  }
  TDiaTrack track;
};

TEST_F(Dissolve, ASharedDissolveShrinksOrStretchesInsteadOfBreaking) {
  ASSERT_TRUE(track.IsConnected(1));
  ASSERT_EQ(track.Cue(1)->Start, 4000);
  ASSERT_EQ(track.Cue(0)->FadeOutEnd, 5000);

  // B alone: it may move left until the dissolve has shrunk to nothing.
  track.SetSelected(1, true);
  int count = 0;
  int32_t lo = -kNoLimit, hi = kNoLimit;
  track.QueryPolyMove(count, lo, hi);
  EXPECT_EQ(lo, -1000);
  EXPECT_EQ(hi, 1000);
  track.PolyMove(-500, true);
  track.PolyMove(0, false);
  EXPECT_EQ(track.Cue(1)->Start, 4000);  // still starts with A's fade-out
  EXPECT_EQ(track.Cue(1)->FadeInEnd, 4500);
  EXPECT_EQ(track.Cue(0)->FadeOutEnd, 4500);
  EXPECT_TRUE(track.IsConnected(1));

  // A alone: its fade-out may run up to B's fade-in end.
  track.SelectAll(false, -1);
  track.SetSelected(0, true);
  count = 0;
  lo = -kNoLimit;
  hi = kNoLimit;
  track.QueryPolyMove(count, lo, hi);
  EXPECT_EQ(lo, -1000);
  EXPECT_EQ(hi, 500);
  track.PolyMove(300, true);
  EXPECT_EQ(track.Cue(0)->FadeOutStart, 4300);
  EXPECT_EQ(track.Cue(0)->FadeOutEnd, 4500);  // ends with B's fade-in
  EXPECT_EQ(track.Cue(1)->Start, 4300);       // B's fade-in starts with A's fade-out

  // Both together keep their shape.
  track.SetSelected(1, true);
  track.PolyMove(200, true);
  EXPECT_EQ(track.Cue(0)->FadeOutStart, 4500);
  EXPECT_EQ(track.Cue(1)->Start, 4500);
  EXPECT_EQ(track.Cue(0)->FadeOutEnd, track.Cue(1)->FadeInEnd);
}

}  // namespace
}  // namespace kadrin
