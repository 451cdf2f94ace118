/*
 * Checks TAuxList, which merges the cues of several TAuxTrack objects into one list sorted by time
 * and answers relay and dimmer queries for a moment in the show. The fixture keeps four tracks and
 * the array of pointers to them that Build receives. Each test fills tracks through the Relay and
 * Dim helpers, calls Build, then reads the merged order, index lookups, relay masks and dimmer
 * levels.
 */
#include "show/auxlist.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "show/auxtrack.h"

namespace kadrin {
namespace {

// Dimmer channel numbers; channel n is addressed by bit 1 << n of a cue's DimmerMask.
constexpr int kA = 0, kB = 1, kC = 2;

// Command 1 switches the bits of RelayMask on, 0 switches them off.
TAuxCue Relay(int32_t Time, bool On, int32_t Mask) {
  TAuxCue c;
  c.SetTime(Time);
  c.Command = On ? 1 : 0;
  c.RelayMask = Mask;
  return c;
}

// From the ramp tests below, Rate is the seconds a full 0..1000 swing takes, and 0 makes the level
// jump.
TAuxCue Dim(int32_t Time, int32_t Channels, int Level, int Rate) {
  TAuxCue c;
  c.SetTime(Time);
  c.DimmerMask = Channels;
  c.Level = static_cast<uint16_t>(Level);
  c.Rate = Rate;
  return c;
}

class AuxListTest : public ::testing::Test {
 protected:
  // Passes all four tracks every time, so each Build sees the tracks' current contents.
  void Build() { list.Build(ptrs); }
  std::vector<int32_t> ListTimes() const {
    std::vector<int32_t> v;
    for (int i = 0; i < list.Count(); ++i) v.push_back(list.Item(i)->Time());
    return v;
  }

  // Build reads the tracks in the order of ptrs, and that order decides ties between events at the
  // same time.
  std::array<TAuxTrack, 4> tracks{TAuxTrack(0), TAuxTrack(1), TAuxTrack(2), TAuxTrack(3)};
  std::array<TAuxTrack*, 4> ptrs{&tracks[0], &tracks[1], &tracks[2], &tracks[3]};
  TAuxList list;
};

// An empty list answers -1, nullptr or 0 instead of failing, even for Item(0) past the end.
TEST_F(AuxListTest, EmptyListAnswersZero) {
  Build();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FirstAtOrAfter(0), -1);
  EXPECT_EQ(list.Item(0), nullptr);
  EXPECT_EQ(list.RelayStateAt(5000), 0);
  EXPECT_EQ(list.DimmerLevelAt(5000, kA), 0);
}

TEST_F(AuxListTest, MergesActiveEventsOfActiveTracks) {
  tracks[0].Add(Relay(3000, true, 1));
  tracks[0].Add(Relay(9000, true, 1));
  tracks[1].Add(Relay(1000, true, 1));
  tracks[1].Add(Relay(5000, true, 1));
  tracks[1].SetActive(1, false);  // 5000 is left out
  tracks[2].Add(Relay(2000, true, 1));
  tracks[3].Add(Relay(4000, true, 1));
  tracks[3].SetInActive(true);  // the whole track is left out
  Build();
  EXPECT_EQ(ListTimes(), (std::vector<int32_t>{1000, 2000, 3000, 9000}));
  // The list holds pointers into the tracks, so it must be rebuilt after a track changes.
  EXPECT_EQ(list.Item(0), tracks[1].Element(0));  // references, not copies
  // FirstAtOrAfter returns the first index whose time is at least t: 2000 finds itself at 1, 2001
  // moves on to 2, and anything after 9000 gives Count(), here 4.
  EXPECT_EQ(list.FirstAtOrAfter(2000), 1);
  EXPECT_EQ(list.FirstAtOrAfter(2001), 2);
  EXPECT_EQ(list.FirstAtOrAfter(9001), 4);

  // Rebuilding starts from scratch.
  tracks[3].SetInActive(false);
  // 4000 is merged in between 3000 and 9000, and nothing from the first Build is left twice.
  Build();
  EXPECT_EQ(ListTimes(), (std::vector<int32_t>{1000, 2000, 3000, 4000, 9000}));
}

TEST_F(AuxListTest, ShellSortOrdersALongList) {
  // 40 events spread over the tracks in scrambled order take gaps 13, 4, 1.
  for (int i = 0; i < 40; ++i)
    tracks[static_cast<size_t>(i % 4)].Add(Relay((i * 7919) % 40 * 100, true, 1));
  // 7919 shares no factor with 40, so i * 7919 % 40 runs through each of 0..39 exactly once,
  // giving every multiple of 100 up to 3900.
  Build();
  const std::vector<int32_t> times = ListTimes();
  ASSERT_EQ(times.size(), 40u);
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], static_cast<int32_t>(i) * 100);
}

TEST_F(AuxListTest, RelayStateWalksEventsBeforeT) {
  // Relay bits 0, 2 and 4.
  const int32_t a = 0x1, c = 0x4, e = 0x10;
  tracks[0].Add(Relay(1000, true, a | c));
  tracks[0].Add(Relay(3000, false, c));
  tracks[1].Add(Relay(2000, true, e));
  tracks[1].Add(Relay(3000, true, c));  // same time, later in the list: C stays on
  tracks[2].Add(Relay(4000, false, a));
  Build();
  // Only events strictly before t count; at 4001 the off at 4000 clears a, leaving c | e.
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0},        {1000, 0},  // not yet at the event's own time
      {1001, a | c}, {2000, a | c}, {2001, a | c | e}, {3000, a | c | e}, {3001, a | c | e},
      {4001, c | e}};
  for (auto [t, mask] : cases) EXPECT_EQ(list.RelayStateAt(t), mask) << t;

  // With the tracks taken the other way round the off comes last.
  std::array<TAuxTrack*, 4> reversed{ptrs[1], ptrs[0], ptrs[2], ptrs[3]};
  // Track 1 now comes first, so its on for c precedes track 0's off for c at 3000, and c ends up
  // off.
  list.Build(reversed);
  EXPECT_EQ(list.RelayStateAt(3001), a | e);
}

struct TLevelCase {
  int32_t t;
  int channel;
  int32_t level;
};

// Labels each failure with its channel and time.
void ExpectLevels(const TAuxList& List, std::initializer_list<TLevelCase> Cases) {
  for (const TLevelCase& c : Cases)
    EXPECT_EQ(List.DimmerLevelAt(c.t, c.channel), c.level)
        << "channel " << c.channel << " at " << c.t;
}

TEST_F(AuxListTest, UnaddressedChannelKeepsRamping) {
  tracks[0].Add(Dim(0, 1 << kA, 1000, 10));
  tracks[1].Add(Dim(4000, 1 << kB, 500, 0));
  Build();
  const TAuxCue* second = list.Item(1);
  // At 4000 channel A is 4000 ms into a 10000 ms swing from 0 to 1000: 1000 * 4000 / 10000 = 400.
  EXPECT_EQ(second->RampStart[kA], 400);
  EXPECT_EQ(second->RampEnd[kA], 1000);
  EXPECT_EQ(second->RampRate[kA], 10);
  ExpectLevels(list, {{0, kA, 0},
                      {1, kA, 0},
                      {4000, kA, 400},
                      {7000, kA, 700},
                      {10000, kA, 1000},
                      {12000, kA, 1000},
                      {4000, kB, 0},
                      {4001, kB, 500},  // rate 0 jumps
                      {7000, kC, 0},    // never addressed
                      {7000, -1, 0},
                      {7000, 16, 0}});
}

TEST_F(AuxListTest, RampsDownAndRetarget) {
  // Down from 800 to 200 at 5 s per swing: 3000 ms, truncating on the way.
  tracks[0].Add(Dim(0, 1 << kA, 800, 0));
  // Rate 5 moves 1000 levels in 5000 ms; 800 to 200 is 600 levels, so 3000 ms, ending at 4000, and
  // at 1001 the level is 800 - 0.2, truncated to 799.
  tracks[0].Add(Dim(1000, 1 << kA, 200, 5));
  // Up towards 1000, turned round at 200 and sent back to 0.
  tracks[1].Add(Dim(0, 1 << kB, 1000, 10));
  // Channel B reaches 200 after 2000 ms at rate 10, then goes back down at the same 0.1 per ms:
  // 100 at 3000, 0 at 4000.
  tracks[1].Add(Dim(2000, 1 << kB, 0, 10));
  Build();
  ExpectLevels(list, {{1000, kA, 800},
                      {1001, kA, 799},
                      {2500, kA, 500},
                      {4000, kA, 200},
                      {2000, kB, 200},
                      {3000, kB, 100},
                      {4000, kB, 0},
                      {9000, kB, 0}});
}

TEST_F(AuxListTest, EventsAtTheSameTimeHandOverTheirLevels) {
  tracks[0].Add(Dim(1000, 1 << kA, 600, 0));
  tracks[1].Add(Dim(1000, 1 << kB, 300, 20));
  Build();
  // Rate 20 gives 0.05 per ms, so B's 1 ms after 1000 truncates to 0 and 3000 ms gives 150; A's
  // jump also shows only after 1000.
  ExpectLevels(list, {{1000, kA, 0}, {1001, kA, 600}, {1001, kB, 0}, {4000, kB, 150}});
}

}  // namespace
}  // namespace kadrin
