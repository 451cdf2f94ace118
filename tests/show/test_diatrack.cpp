/*
 * Unit tests for TDiaTrack, a time-ordered list of cues that each carry a start, a fade-in end, a
 * fade-out start and a fade-out end. Each test builds cues with Mk, inserts copies into the
 * fixture's track and compares the four times through TimesOf. Coupling a cue to its predecessor
 * makes a shared dissolve: it runs from the predecessor's fade-out start to the cue's fade-in end,
 * and both cues are stretched to cover it. The tests also follow the fixture's countChanged
 * counter and repaint records, so they check which calls fire notifications and which leave
 * everything untouched.
 */
#include "show/diatrack.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "strings/gettext.h"
#include "support/track_fixture.h"

namespace kadrin {
namespace {

using TTimes = std::array<int32_t, 4>;  // Start, FadeInEnd, FadeOutStart, FadeOutEnd

// Only the four times are set; every other TCue field keeps its default, so cues start unconnected
// and unselected.
TCue Mk(int32_t Start, int32_t FadeInEnd, int32_t FadeOutStart, int32_t FadeOutEnd) {
  TCue c;
  c.Start = Start;
  c.FadeInEnd = FadeInEnd;
  c.FadeOutStart = FadeOutStart;
  c.FadeOutEnd = FadeOutEnd;
  return c;
}

// A null cue maps to all -1, which no real cue matches, so asking for a missing index fails the
// comparison instead of dereferencing null.
TTimes TimesOf(const TCue* c) {
  if (!c) return {-1, -1, -1, -1};
  return {c->Start, c->FadeInEnd, c->FadeOutStart, c->FadeOutEnd};
}

class DiaTrackTest : public test::TTrackFixture<TDiaTrack> {
 protected:
  // The 3 given to the fixture is the track number that appears in the default title checked by
  // the Clear test.
  DiaTrackTest() : TTrackFixture(3) {}

  // ASSERT inside a void helper ends only this helper on failure; the streamed start time names
  // the cue that was refused.
  void Add(const TCue& c) { ASSERT_GE(track.InsertCopy(c), 0) << c.Start; }

  // A fades out 4000..6000 into B (connected); E stands alone.
  void BuildPairAndSingle() {
    Add(Mk(1000, 2000, 4000, 5000));
    Add(Mk(5200, 6000, 8000, 9000));
    Add(Mk(12000, 13000, 14000, 15000));
    // Coupling B makes the dissolve run from A's fade-out start 4000 to B's fade-in end 6000, so
    // A's fade-out end moves 5000 to 6000 and B's start moves 5200 to 4000.
    track.SetConnect(1, true);
    ASSERT_EQ(TimesOf(track.Cue(0)), (TTimes{1000, 2000, 4000, 6000}));
    ASSERT_EQ(TimesOf(track.Cue(1)), (TTimes{4000, 6000, 8000, 9000}));
  }

  // Three events coupled into one chain: A -> B -> C.
  void BuildChain() {
    Add(Mk(1000, 2000, 4000, 5000));
    Add(Mk(5200, 6000, 8000, 9000));
    Add(Mk(9200, 10000, 12000, 13000));
    track.SetConnect(1, true);
    // The second coupling does the same for B and C over 8000..10000, so B ends up stretched on
    // both sides.
    track.SetConnect(2, true);
    ASSERT_EQ(TimesOf(track.Cue(0)), (TTimes{1000, 2000, 4000, 6000}));
    ASSERT_EQ(TimesOf(track.Cue(1)), (TTimes{4000, 6000, 8000, 10000}));
    ASSERT_EQ(TimesOf(track.Cue(2)), (TTimes{8000, 10000, 12000, 13000}));
    ASSERT_TRUE(track.IsConnected(1));
    ASSERT_TRUE(track.IsConnected(2));
  }
};

TEST_F(DiaTrackTest, IndexOfTimeAndCueAtTime) {
  // On an empty track both lookups report -1.
  EXPECT_EQ(track.IndexOfTime(0), -1);
  EXPECT_EQ(track.CueAtTime(0), -1);

  Add(Mk(5000, 6000, 7000, 8000));
  // The event starting at T is not found by T itself.
  EXPECT_EQ(track.CueAtTime(5000), -1);
  // CueAtTime excludes both Start and FadeOutEnd, so for 5000..8000 only 5001..7999 hit the cue.
  EXPECT_EQ(track.CueAtTime(5001), 0);
  EXPECT_EQ(track.CueAtTime(7999), 0);
  EXPECT_EQ(track.CueAtTime(8000), -1);
  EXPECT_EQ(track.CueAtTime(4999), -1);

  Add(Mk(0, 1000, 2000, 3000));
  Add(Mk(9000, 10000, 11000, 12000));
  // IndexOfTime gives the first index whose Start is at or after t, or Count when there is none.
  // With starts 0, 5000 and 9000, t = 5000 gives 1 and t = 5001 gives 2.
  const std::pair<int32_t, int> indexCases[] = {{-5, 0},   {0, 0},    {1, 1},    {4999, 1},
                                                {5000, 1}, {5001, 2}, {9000, 2}, {9001, 3}};
  for (const auto& [t, expected] : indexCases) EXPECT_EQ(track.IndexOfTime(t), expected) << t;

  // Each cue is hit only strictly inside its Start..FadeOutEnd span, so gaps such as 4000 and
  // shared edges such as 3000 give -1.
  const std::pair<int32_t, int> cueCases[] = {{0, -1},     {1, 0},     {2999, 0},  {3000, -1},
                                              {4000, -1},  {6000, 1},  {9000, -1}, {11999, 2},
                                              {12000, -1}, {50000, -1}};
  for (const auto& [t, expected] : cueCases) EXPECT_EQ(track.CueAtTime(t), expected) << t;
}

TEST_F(DiaTrackTest, IndexOfTimeBisectsLongTracks) {
  // Inserting in descending order also checks that InsertCopy keeps the list sorted by Start.
  for (int k = 49; k >= 0; --k) Add(Mk(1000 * k, 1000 * k + 100, 1000 * k + 200, 1000 * k + 500));
  ASSERT_EQ(track.Count(), 50);
  // The step of 7 lands at shifting offsets within each 1000 ms slot, and the scan runs past the
  // last start to reach the Count result.
  for (int32_t t = -10; t <= 50010; t += 7) {
    int expected = track.Count();
    // The linear reference keeps the lowest index whose Start is at or after t, and defaults to
    // Count.
    for (int i = track.Count() - 1; i >= 0; --i)
      if (track.Cue(i)->Start >= t) expected = i;
    ASSERT_EQ(track.IndexOfTime(t), expected) << t;
  }
}

// CanInsert returns 0 when there is no room, 1 for a free gap, where touching a neighbour's edge
// is allowed, and 2 when the cue fits inside a connected dissolve.
TEST_F(DiaTrackTest, CanInsertFindsGapsAndConnectedDissolves) {
  BuildPairAndSingle();  // A 1000..6000, B 4000..9000 (connected), E 12000..15000
  struct {
    TTimes c;
    int expected;
  } const cases[] = {
      {{9000, 9500, 10000, 12000}, 1},    // touches B's end and E's start
      {{0, 100, 200, 1000}, 1},           // touches A's start
      {{10000, 10500, 11000, 12001}, 0},  // 1 ms into E
      {{8999, 9500, 10000, 11000}, 0},    // 1 ms into B
      {{-1, 0, 0, 500}, 0},               // negative start
      {{4500, 5000, 5000, 5500}, 2},      // inside the A/B dissolve
      {{4001, 4001, 6000, 6000}, 2},      // up to the dissolve's end
      {{4500, 5000, 6500, 7000}, 0},      // reaches past the dissolve
      {{3000, 3500, 3500, 3900}, 0},      // inside A's hold
      {{12200, 12500, 12500, 12800}, 0},  // inside E's fade-in, which is not connected
  };
  for (const auto& tc : cases) {
    const TCue c = Mk(tc.c[0], tc.c[1], tc.c[2], tc.c[3]);
    EXPECT_EQ(track.CanInsert(c), tc.expected) << c.Start << ".." << c.FadeOutEnd;
  }
}

TEST_F(DiaTrackTest, InsertCopyOwnsACopyInTimeOrder) {
  TCue c = Mk(1000, 2000, 3000, 4000);
  c.Connect = true;  // index 0 is never connected
  c.Selected = true;
  // The stored copy is owned by the track and the argument stays unowned. Connect is cleared
  // because the cue lands at index 0, its selection is counted, and countChanged rises once for
  // each successful insert.
  EXPECT_EQ(track.InsertCopy(c), 0);
  ASSERT_EQ(track.Count(), 1);
  TCue* first = track.Cue(0);
  EXPECT_NE(first, &c);
  EXPECT_EQ(first->Owner, &track);
  EXPECT_EQ(c.Owner, nullptr);
  EXPECT_FALSE(first->Connect);
  EXPECT_FALSE(track.IsConnected(0));
  EXPECT_EQ(track.GetSelCount(), 1);
  EXPECT_EQ(countChanged, 1);

  // Inserting before the cue shifts it to index 1 as the same object; the later check shows its
  // pointer and times are unchanged.
  EXPECT_EQ(track.InsertCopy(Mk(0, 100, 200, 1000)), 0);
  EXPECT_EQ(track.InsertCopy(Mk(6000, 6500, 7000, 7500)), 2);
  EXPECT_TRUE(Repainted(6000, 7500));  // the new event shows
  EXPECT_EQ(track.Cue(1), first);
  EXPECT_EQ(TimesOf(first), (TTimes{1000, 2000, 3000, 4000}));
  EXPECT_EQ(track.GetSelCount(), 1);
  EXPECT_EQ(countChanged, 3);

  // No room: nothing happens.
  EXPECT_EQ(track.InsertCopy(Mk(3500, 4000, 5000, 6500)), -1);
  EXPECT_EQ(track.Count(), 3);
  EXPECT_EQ(countChanged, 3);

  // Out-of-range indexes give nullptr in both directions.
  EXPECT_EQ(track.Cue(-1), nullptr);
  EXPECT_EQ(track.Cue(3), nullptr);
}

TEST_F(DiaTrackTest, InsertIntoDissolveOpensTheGapAndCouplesBothSides) {
  BuildPairAndSingle();
  ClearRecords();
  // The new cue splits the A/B dissolve at its own fades. A now fades out until 5000, B starts at
  // 5000, and the new cue is widened to 4000..6000 and coupled on both sides.
  EXPECT_EQ(track.InsertCopy(Mk(4500, 5000, 5000, 5500)), 1);
  EXPECT_TRUE(Repainted(4000, 6000));  // both shortened fades and the new event
  ASSERT_EQ(track.Count(), 4);
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{1000, 2000, 4000, 5000}));
  EXPECT_EQ(TimesOf(track.Cue(1)), (TTimes{4000, 5000, 5000, 6000}));
  EXPECT_EQ(TimesOf(track.Cue(2)), (TTimes{5000, 6000, 8000, 9000}));
  EXPECT_TRUE(track.IsConnected(1));
  EXPECT_TRUE(track.IsConnected(2));
  EXPECT_FALSE(track.IsConnected(3));
  EXPECT_EQ(track.Cue(1)->Owner, &track);
}

TEST_F(DiaTrackTest, InsertingAConnectedCopyCouplesItsNeighbours) {
  Add(Mk(1000, 2000, 4000, 5000));
  Add(Mk(10000, 11000, 12000, 13000));
  TCue c = Mk(5200, 6000, 8000, 9000);
  c.Connect = true;
  EXPECT_EQ(track.CanInsert(c), 1);
  // A connected copy in a gap couples both ways. With A it shares 4000..6000; with the following
  // cue it shares 8000..11000, which moves that cue's start back to 8000 and couples it.
  EXPECT_EQ(track.InsertCopy(c), 1);
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{1000, 2000, 4000, 6000}));
  EXPECT_EQ(TimesOf(track.Cue(1)), (TTimes{4000, 6000, 8000, 11000}));
  EXPECT_EQ(TimesOf(track.Cue(2)), (TTimes{8000, 11000, 12000, 13000}));
  EXPECT_TRUE(track.IsConnected(1));
  EXPECT_TRUE(track.IsConnected(2));
}

TEST_F(DiaTrackTest, CouplingAndDecoupling) {
  Add(Mk(1000, 2000, 4000, 5000));
  Add(Mk(5200, 6000, 8000, 9000));
  // Decoupling an event that is not coupled changes nothing.
  track.SetConnect(1, false);
  EXPECT_EQ(TimesOf(track.Cue(1)), (TTimes{5200, 6000, 8000, 9000}));
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{1000, 2000, 4000, 5000}));

  repaints.clear();
  track.SetConnect(1, true);
  EXPECT_TRUE(track.IsConnected(1));
  EXPECT_EQ(TimesOf(track.Cue(1)), (TTimes{4000, 6000, 8000, 9000}));
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{1000, 2000, 4000, 6000}));
  EXPECT_TRUE(Repainted(4000, 6000));

  // Decoupling splits the dissolve 4000..6000 at its middle, so A ends and B starts at 5000.
  track.SetConnect(1, false);
  EXPECT_FALSE(track.IsConnected(1));
  EXPECT_EQ(TimesOf(track.Cue(1)), (TTimes{5000, 6000, 8000, 9000}));
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{1000, 2000, 4000, 5000}));

  // The middle of an odd span is truncated.
  track.SetTimes(0, -1, -1, 4001, -1);
  track.SetConnect(1, true);
  track.SetConnect(1, false);
  EXPECT_EQ(track.Cue(1)->Start, 5000);
  EXPECT_EQ(track.Cue(0)->FadeOutEnd, 5000);

  // Index 0 and invalid indexes are never coupled.
  track.SetConnect(0, true);
  track.SetConnect(2, true);
  EXPECT_FALSE(track.IsConnected(0));
  EXPECT_FALSE(track.IsConnected(2));
  EXPECT_FALSE(track.IsConnected(-1));
  EXPECT_EQ(track.Cue(0)->Start, 1000);
}

TEST_F(DiaTrackTest, DeleteInsideAChainCouplesTheNeighbours) {
  BuildChain();
  track.SetSelected(1, true);
  ASSERT_EQ(track.GetSelCount(), 1);
  ClearRecords();

  // Deleting B couples A straight to C over 4000..10000. The selection count drops with the
  // deleted cue, and countChanged fires once.
  track.Delete(1);
  ASSERT_EQ(track.Count(), 2);
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{1000, 2000, 4000, 10000}));
  EXPECT_EQ(TimesOf(track.Cue(1)), (TTimes{4000, 10000, 12000, 13000}));
  EXPECT_TRUE(track.IsConnected(1));
  EXPECT_EQ(track.GetSelCount(), 0);
  EXPECT_EQ(countChanged, 1);
  EXPECT_TRUE(Repainted(4000, 10000));  // the deleted event's span
}

TEST_F(DiaTrackTest, DeleteAtTheEndsOfAChainDecouples) {
  BuildChain();
  // Deleting the chain's first cue decouples B, whose start moves to 5000, the middle of the
  // former 4000..6000 dissolve.
  track.Delete(0);
  ASSERT_EQ(track.Count(), 2);
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{5000, 6000, 8000, 10000}));
  EXPECT_FALSE(track.IsConnected(0));
  EXPECT_FALSE(track.Cue(0)->Connect);
  EXPECT_EQ(TimesOf(track.Cue(1)), (TTimes{8000, 10000, 12000, 13000}));
  EXPECT_TRUE(track.IsConnected(1));

  track.Delete(1);
  ASSERT_EQ(track.Count(), 1);
  // The survivor fades out up to the middle of the former dissolve.
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{5000, 6000, 8000, 9000}));

  // Deleting at invalid indexes changes nothing and fires no count notification.
  const int before = countChanged;
  track.Delete(1);
  track.Delete(-1);
  EXPECT_EQ(track.Count(), 1);
  EXPECT_EQ(countChanged, before);
}

TEST_F(DiaTrackTest, DeactivatingParksTheTransportAtStart) {
  Add(Mk(1000, 2000, 3000, 4000));
  TCue* c = track.Cue(0);
  c->TransportStart = 100;
  c->TransportEnd = 200;
  c->Changed = false;
  repaints.clear();

  // Deactivating parks both transport times at the cue's Start, marks the cue Changed and repaints
  // its 1000..4000 span.
  track.SetActive(0, false);
  EXPECT_FALSE(track.IsActive(0));
  EXPECT_FALSE(c->Active);
  EXPECT_EQ(c->TransportStart, 1000);
  EXPECT_EQ(c->TransportEnd, 1000);
  EXPECT_TRUE(c->Changed);
  EXPECT_TRUE(Repainted(1000, 4000));

  // Unchanged: nothing happens.
  c->TransportEnd = 200;
  track.SetActive(0, false);
  EXPECT_EQ(c->TransportEnd, 200);

  // Reactivating leaves the transport times where they are, and an out-of-range index reports
  // inactive.
  track.SetActive(0, true);
  EXPECT_TRUE(track.IsActive(0));
  EXPECT_EQ(c->TransportEnd, 200);
  EXPECT_FALSE(track.IsActive(1));
}

TEST_F(DiaTrackTest, SetTimesWritesOnlyNonNegativeTimes) {
  Add(Mk(1000, 2000, 3000, 4000));
  track.SetTimes(0, 1500, -1, 3500, -1);
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{1500, 2000, 3500, 4000}));
  // No order is enforced among the times: FadeInEnd 4500 may lie past FadeOutStart 3500.
  track.SetTimes(0, -1, 4500, -1, 2500);
  EXPECT_EQ(TimesOf(track.Cue(0)), (TTimes{1500, 2500, 3500, 4500}));
  track.SetTimes(0, 0, -1, -1, -1);  // zero is a time, not "keep"
  EXPECT_EQ(track.Cue(0)->Start, 0);
  // An out-of-range index is ignored.
  track.SetTimes(1, 7, 7, 7, 7);
  EXPECT_EQ(track.Count(), 1);
}

TEST_F(DiaTrackTest, EdgesAndRoom) {
  BuildPairAndSingle();  // A 1000/2000/4000/6000, B 4000/6000/8000/9000 connected, E 12000..15000
  // Below the range both edges are 0 and past it both are kFarRight. A coupled cue's left edge is
  // its FadeInEnd, and a cue followed by a coupled cue has its FadeOutStart as right edge.
  EXPECT_EQ(track.LeftEdge(-1), 0);
  EXPECT_EQ(track.RightEdge(-1), 0);
  EXPECT_EQ(track.LeftEdge(3), kFarRight);
  EXPECT_EQ(track.RightEdge(3), kFarRight);
  EXPECT_EQ(track.LeftEdge(0), 1000);
  EXPECT_EQ(track.RightEdge(0), 4000);  // B is connected: A's fade-out is shared
  EXPECT_EQ(track.LeftEdge(1), 6000);
  EXPECT_EQ(track.RightEdge(1), 9000);
  EXPECT_EQ(track.LeftEdge(2), 12000);
  EXPECT_EQ(track.RightEdge(2), 15000);

  // Room.Left is the previous cue's right edge minus this cue's left edge, and Room.Right is the
  // next cue's left edge minus this right edge. For index 1 that gives 4000 - 6000 = -2000 and
  // 12000 - 9000 = 3000.
  const std::pair<int, TRoom> cases[] = {
      {0, {-1000, 2000}},
      {1, {-2000, 3000}},
      {2, {-3000, kFarRight - 15000}},
  };
  for (const auto& [i, room] : cases) {
    const TRoom r = track.Room(i);
    EXPECT_EQ(r.Left, room.Left) << i;
    EXPECT_EQ(r.Right, room.Right) << i;
  }

  // A frozen cue has no room either way.
  track.Cue(1)->Freezed = true;
  const TRoom frozen = track.Room(1);
  EXPECT_EQ(frozen.Left, 0);
  EXPECT_EQ(frozen.Right, 0);
}

TEST_F(DiaTrackTest, SelectionCount) {
  Add(Mk(1000, 2000, 3000, 4000));
  Add(Mk(5000, 6000, 7000, 8000));
  // Selecting twice counts once, and index 5 does not exist, so the count stays at 2.
  track.SetSelected(0, true);
  track.SetSelected(0, true);
  track.SetSelected(1, true);
  track.SetSelected(5, true);
  EXPECT_EQ(track.GetSelCount(), 2);
  EXPECT_TRUE(track.GetSelected(0));
  EXPECT_FALSE(track.GetSelected(5));
  track.SetSelected(0, false);
  EXPECT_EQ(track.GetSelCount(), 1);
  EXPECT_FALSE(track.Cue(0)->Selected);
}

TEST_F(DiaTrackTest, InactiveTrackParksEveryTransport) {
  Add(Mk(1000, 2000, 3000, 4000));
  Add(Mk(5000, 6000, 7000, 8000));
  for (int i = 0; i < 2; ++i) {
    track.Cue(i)->TransportStart = 10 + i;
    track.Cue(i)->TransportEnd = 20 + i;
  }
  // An inactive track parks every cue's transport at its Start without clearing the cues' own
  // Active flags.
  track.SetInActive(true);
  EXPECT_TRUE(track.InActive());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(track.Cue(i)->TransportStart, track.Cue(i)->Start) << i;
    EXPECT_EQ(track.Cue(i)->TransportEnd, track.Cue(i)->Start) << i;
    EXPECT_TRUE(track.IsActive(i)) << i;  // the events keep their own flag
  }
  track.SetInActive(false);
  EXPECT_FALSE(track.InActive());
}

TEST_F(DiaTrackTest, ClearEmptiesTheTrackAndResetsTheTitle) {
  // The default title joins text 267 with the track number 3.
  const QString defaultTitle = QString("%1 %2").arg(GetText(267)).arg(3);
  track.SetTitle("Dias links");
  track.Clear();  // also on an empty track
  EXPECT_EQ(track.Title(), defaultTitle);

  BuildChain();
  track.SetSelected(2, true);
  track.SetTitle("Dias links");
  // Only at least one notification is required, because Clear may report the count change more
  // than once.
  countChanged = 0;
  track.Clear();
  EXPECT_EQ(track.Count(), 0);
  EXPECT_EQ(track.GetSelCount(), 0);
  EXPECT_EQ(track.Title(), defaultTitle);
  EXPECT_GE(countChanged, 1);
}

TEST(DiaTrackLifetimeTest, DestroyingATrackFiresNoCountChange) {
  int fired = 0;
  auto* t = new TDiaTrack(0);
  ASSERT_EQ(t->InsertCopy(Mk(0, 100, 200, 300)), 0);
  ASSERT_EQ(t->InsertCopy(Mk(300, 400, 500, 600)), 1);
  // The callback is attached after the inserts, so only notifications fired during deletion would
  // count.
  t->OnCountChanged = [&fired](TMediaTrack*) { ++fired; };
  delete t;
  EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace kadrin
