// Projector lists: transport and lamp timing, list building and the projector
// state at a time.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <tuple>
#include <vector>

#include "show/cuelist.h"
#include "show/show.h"

namespace kadrin {

// Lets gtest print a TProjectorState in failure messages as position, snap flag and brightness;
// gtest finds this overload through the type's namespace.
void PrintTo(const TProjectorState& S, std::ostream* Os) {
  *Os << "{pos " << S.Position << ", snap " << S.Snap << ", bright " << S.Brightness << "}";
}

namespace {

// The defaults are a round tray of 80 slides, tray mode 1, a cycle of 1500 ms, stepwise transport
// and a step delay of 700 ms. Most expected times below are worked out from these defaults, so
// changing one shifts many expectations.
TProjectorSettings Settings(bool carousel = true, uint8_t trayMode = 1, int32_t cyclus = 1500,
                            bool randomAccess = false, int32_t stepDelay = 700,
                            int32_t diaMax = 80) {
  TProjectorSettings s;
  s.Carousel = carousel;
  s.TrayMode = trayMode;
  s.CyclusTime = cyclus;
  s.RandomAccess = randomAccess;
  s.StepDelay = stepDelay;
  s.DiaMax = diaMax;
  return s;
}

// Gives a list with homing off and no cues, so only the settings-driven timing methods are
// exercised.
TCueList ListWith(const TProjectorSettings& s) {
  TCueList list;
  list.ApplySettings(s, kHomeOff);
  return list;
}

// Times are in milliseconds. The default Level of 1000 is the full brightness that the state
// expectations scale against.
TCue Ev(int32_t start, int32_t fadeInEnd, int32_t fadeOutStart, int32_t fadeOutEnd,
        int16_t level = 1000) {
  TCue c;
  c.Start = start;
  c.FadeInEnd = fadeInEnd;
  c.FadeOutStart = fadeOutStart;
  c.FadeOutEnd = fadeOutEnd;
  c.Level = level;
  return c;
}

TProjectorState St(int32_t pos, bool snap, int32_t bright) {
  return {pos, snap, bright};
}

// ---------------------------------------------------------------------------
// Transport and lamp timing

TEST(CueListTiming, TransportDuration) {
  struct Case {
    TProjectorSettings s;
    int32_t from, to, expected;
  };
  // The round-tray rows fit a ring of DiaMax + 1 slots with CyclusTime per step. 0 to 42 goes back
  // 81 − 42 = 39 steps (58500). With DiaMax 50, 0 to 30 goes back 51 − 30 = 21 steps (31500). A
  // straight magazine has no short way: 2 to 79 is 77 × 1500 = 115500. Random access reads as 100
  // per step after the first plus one cycle: 76 × 100 + 1500 = 9100. A target past 80 costs at
  // least 10000. 0 to 131 gives 125000, which is 50 × 2500.
  const Case cases[] = {
      {Settings(), 2, 79, 6000},  // round tray turns 81 - 77 = 4 steps
      {Settings(), 79, 2, 6000},
      {Settings(true, 1, 1500, true), 2, 79, 1800},  // 3 * 100 + 1500
      {Settings(), 5, 5, 0},
      {Settings(), 0, 40, 60000},  // half way round still goes forward
      {Settings(), 0, 41, 60000},  // one more turns the other way: 40 steps
      {Settings(), 0, 42, 58500},
      {Settings(true, 1, 1500, false, 700, 50), 0, 30, 31500},  // short way in a tray of 50
      {Settings(false), 2, 79, 115500},                         // straight magazine: no short way
      {Settings(false, 1, 1500, true), 2, 79, 9100},
      {Settings(true, 1, 500, true), 0, 1, 500},
      {Settings(), 80, 81, 10000},  // magazine change: one step, at least 10 s
      {Settings(), 7, 84, 10000},
      {Settings(false, 1, 2500), 0, 131, 125000},  // longer than 10 s stays
      {Settings(), 161, 162, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " carousel " << c.s.Carousel
                                    << " random " << c.s.RandomAccess);
    EXPECT_EQ(ListWith(c.s).TransportDuration(c.from, c.to), c.expected);
  }
}

TEST(CueListTiming, TransportStartTime) {
  struct Case {
    const char* what;
    TProjectorSettings s;
    // prevEnd is the previous event's end, curStart the event's own start, and the positions are
    // the slots the projector moves between. expected is when the transport begins.
    int32_t prevEnd, curStart, prevPos, curPos, expected;
  };
  // With the defaults, moving 0 to 1 takes 1500 and the lamp afterglow is 700. On the same slot, a
  // gap above 4000 starts 2000 before the event (20000 gives 18000); a shorter gap starts half way
  // (10000..13001 gives 11500). With slack = gap − 1500 below 700, the start is 700 after the
  // previous end but never after the event's start (gap 500 gives 10500). With slack from 700 to
  // 1500, the transport ends right on the event's start: 10700 + 1500 = 12200. Magazine changes
  // end on it in both modes (10000 + 10000 = 20000).
  const Case cases[] = {
      {"previous ends at start", Settings(), 5000, 5000, 0, 10, 5000},
      {"previous ends after start", Settings(), 6000, 5000, 0, 10, 5000},
      {"same position, long gap", Settings(), 10000, 20000, 3, 3, 18000},
      {"same position, gap 4001", Settings(), 10000, 14001, 3, 3, 12001},
      {"same position, short gap", Settings(), 10000, 13001, 3, 3, 11500},
      {"slack below afterglow", Settings(), 10000, 12000, 0, 1, 10700},
      {"afterglow longer than gap", Settings(), 10000, 10500, 0, 1, 10500},
      {"slack equals afterglow", Settings(), 10000, 12200, 0, 1, 10700},
      {"slack 1000", Settings(), 10000, 12500, 0, 1, 11000},
      {"slack 1500", Settings(), 10000, 13000, 0, 1, 11500},
      {"no afterglow, no slack", Settings(true, 1, 1500, false, 0), 10000, 11500, 0, 1, 10000},
      {"optimal", Settings(), 10000, 14000, 0, 1, 12000},
      {"as early as possible", Settings(true, 0), 10000, 14000, 0, 1, 11500},
      {"as late as possible", Settings(true, 2), 10000, 14000, 0, 1, 12500},
      {"optimal, long slack", Settings(), 0, 20000, 0, 2, 9250},
      {"magazine change, optimal", Settings(), 0, 20000, 80, 81, 10000},
      {"magazine change, early", Settings(true, 0), 0, 20000, 80, 81, 10000},
      {"magazine change, little slack", Settings(true, 0), 0, 10500, 80, 81, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ListWith(c.s).TransportStartTime(c.prevEnd, c.curStart, c.prevPos, c.curPos),
              c.expected);
  }
}

TEST(CueListTiming, LampRamp) {
  struct Case {
    bool in, out;
    // A is the previous event's end, B the transport start and E the event's start. A rampStart of
    // −1 with length 0 means no lamp ramp.
    int32_t prevEnd, transportStart, start;
    int32_t rampStart, rampLength;
  };
  // With both snaps, the length is E − A − 2000, kept between 0 and 2000, and the ramp is centred
  // on (A + E) / 2. For 10000 and 13000 that gives length 1000 starting at 11500 − 500 = 11000;
  // for a gap of 2001 it gives length 1. When the length is 0 the ramp starts at B.
  const Case cases[] = {
      // Snap out, then snap in: ramp centred between the two events.
      {true, true, 10000, 12000, 16000, 12000, 2000},
      {true, true, 10000, 11000, 14001, 11000, 2000},
      {true, true, 10000, 11000, 13000, 11000, 1000},
      {true, true, 10000, 10500, 12001, 11000, 1},
      {true, true, 10000, 10700, 12000, 10700, 0},
      // Snap in only: ramp between transport start and the event.
      {true, false, 5000, 10000, 15000, 11500, 2500},
      {true, false, 5000, 10000, 14001, 10501, 2500},
      {true, false, 5000, 10000, 14000, 10500, 2500},
      {true, false, 5000, 10000, 11501, 10500, 1},
      {true, false, 5000, 10000, 11500, 10500, 0},
      {true, false, 5000, 10000, 11001, 10001, 0},
      {true, false, 5000, 10000, 11000, 10000, 0},
      {true, false, 5000, 10000, 10000, 10000, 0},
      // Snap out only: ramp between the previous end and the transport.
      {false, true, 10000, 15000, 20000, 10500, 2500},
      {false, true, 10000, 14001, 20000, 10500, 2500},
      {false, true, 10000, 13000, 20000, 10500, 1500},
      {false, true, 10000, 11501, 20000, 10500, 1},
      {false, true, 10000, 11500, 20000, 10500, 0},
      {false, true, 10000, 11001, 20000, 10001, 0},
      {false, true, 10000, 11000, 20000, 11000, 0},
      // No snap at all.
      {false, false, 10000, 12000, 16000, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "in " << c.in << " out " << c.out << " A " << c.prevEnd
                                    << " B " << c.transportStart << " E " << c.start);
    // Snap-in only: the ramp ends 1000 before E, lasts at most 2500 and starts no earlier than B +
    // 500. E = 15000 gives 14000 − 2500 = 11500; E = 11501 leaves 10500..10501, length 1. Snap-out
    // only: the ramp starts at A + 500 and must end 1000 before B. B = 13000 gives 13000 − 1000 −
    // 10500 = 1500.
    const TLampRamp r = TCueList::LampRamp(c.prevEnd, c.transportStart, c.in, c.out, c.start);
    EXPECT_EQ(r.RampStart, c.rampStart);
    EXPECT_EQ(r.RampLength, c.rampLength);
  }
}

TEST(CueListTiming, SetTransportEndMarksVisibleChanges) {
  struct Case {
    // Changed must be set only when the values differ and the span between them touches the
    // event's 10000..13000, ends included. 5000 → 10000 reaches the start and 5000 → 20000 jumps
    // over the whole event, while 20000 → 25000 and 13001 → 14000 stay after it.
    int32_t oldValue, newValue;
    bool changed;
  };
  // The event runs from 10000 to 13000.
  const Case cases[] = {
      {11000, 11000, false}, {5000, 6000, false},   {9000, 9999, false},   {5000, 10000, true},
      {5000, 11000, true},   {11000, 5000, true},   {5000, 13000, true},   {5000, 20000, true},
      {20000, 5000, true},   {20000, 25000, false}, {13001, 14000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.oldValue << " -> " << c.newValue);
    TCue cue = Ev(10000, 11000, 12000, 13000);
    cue.TransportEnd = c.oldValue;
    // Cleared first so the check sees only what SetTransportEnd itself sets.
    cue.Changed = false;
    TCueList::SetTransportEnd(&cue, c.newValue);
    EXPECT_EQ(cue.TransportEnd, c.newValue);
    EXPECT_EQ(cue.Changed, c.changed);
  }
}

// ---------------------------------------------------------------------------
// Shows built from tracks

// A show with slides placed in the store and events put on its tracks.
class ShowBuilder {
 public:
  // Reuses a slide already in the slot, so several events on one slot share one TDia. A new slide
  // goes to the store, which owns it.
  TDia* Slide(int tray, int pos) {
    if (TDia* d = show.Dias().GetDia(tray, pos)) return d;
    show.Dias().SetDia(tray, pos, new TDia(nextId_++));
    return show.Dias().GetDia(tray, pos);
  }

  // Puts a copy of the event on the track and returns the track's own event.
  TCue* Put(int track, int tray, int pos, TCue cue) {
    // The slide is attached before the insert, so the copy kept on the track carries it.
    cue.Dia = Slide(tray, pos);
    const int i = show.DiaTrack(track).InsertCopy(cue);
    // A negative index is how InsertCopy reports that the event was not taken, so the message
    // names its start and track.
    EXPECT_GE(i, 0) << "event at " << cue.Start << " did not fit on track " << track;
    return show.DiaTrack(track).Cue(i);
  }

  // Settings are applied before the build, so the lists are built with the current timing and home
  // mode.
  void Build(uint8_t home = kHomeOff) {
    show.ApplySettings(settings, home);
    show.BuildAllCueLists();
  }

  // The returned pointers are compared with the ones Put returned, so the lists must point at the
  // tracks' own events and not at copies.
  std::vector<TCue*> ListOf(int projector) const {
    std::vector<TCue*> cues;
    const TCueList& list = show.CueList(projector);
    for (int i = 0; i < list.Count(); ++i) cues.push_back(list.Cue(i));
    return cues;
  }

  TShow show;
  // Value-initialised, one entry per projector. Tests edit an entry and then call Build or
  // ApplySettings for it to take effect.
  std::array<TProjectorSettings, kTrayCount> settings{};

 private:
  // Starts at 1 because TDia(0) draws a fresh ID of its own.
  uint32_t nextId_ = 1;
};

TEST(ShowCueList, EventsGoToTheListOfTheirSlidesTraySortedByStart) {
  ShowBuilder s;
  TCue* a1 = s.Put(0, 0, 1, Ev(1000, 2000, 3000, 4000));
  TCue* b1 = s.Put(0, 1, 1, Ev(20000, 21000, 22000, 23000));
  TCue* a4 = s.Put(0, 0, 2, Ev(40000, 41000, 42000, 43000));
  TCue* a2 = s.Put(1, 0, 3, Ev(10000, 11000, 12000, 13000));
  TCue* b2 = s.Put(1, 1, 2, Ev(30000, 31000, 32000, 33000));
  s.Put(1, 0, 4, Ev(50000, 51000, 52000, 53000));
  // Switches off the third event of track 1, the one at 50000, so it stays out of projector 0's
  // list even after the rebuild below.
  s.show.DiaTrack(1).SetActive(2, false);
  s.Put(2, 0, 5, Ev(5000, 6000, 7000, 8000));
  s.show.DiaTrack(2).SetInActive(true);
  // Tray −1 is the pool. Its events reach no projector list, and the build resets their
  // TransportEnd to their Start (12345 becomes 7000).
  TCue* pooled = s.Put(3, -1, 0, Ev(7000, 8000, 9000, 10000));
  TCue* p1 = s.Put(3, 15, 0, Ev(60000, 61000, 62000, 65000));
  // Track 15 feeds projector 1: lists are chosen by the slide's tray, not by the track number.
  TCue* b0 = s.Put(15, 1, 3, Ev(2000, 3000, 4000, 5000));
  pooled->TransportEnd = 12345;

  s.Build();

  EXPECT_EQ(s.ListOf(0), (std::vector<TCue*>{a1, a2, a4}));
  EXPECT_EQ(s.ListOf(1), (std::vector<TCue*>{b0, b1, b2}));
  EXPECT_EQ(s.ListOf(15), (std::vector<TCue*>{p1}));
  for (int p = 2; p < 15; ++p) EXPECT_EQ(s.show.CueList(p).Count(), 0) << "projector " << p;
  EXPECT_EQ(pooled->TransportEnd, 7000);

  // LastEnd is each projector's latest FadeOutEnd, or 0 without events. ShowEnd is the latest over
  // all projectors, 65000 from p1, and is the same in every list.
  const int32_t lastEnds[kTrayCount] = {43000, 33000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65000};
  for (int p = 0; p < kTrayCount; ++p) {
    EXPECT_EQ(s.show.CueList(p).LastEnd(), lastEnds[p]) << "projector " << p;
    EXPECT_EQ(s.show.CueList(p).ShowEnd(), 65000) << "projector " << p;
  }

  // A rebuild after a track is switched back on picks its events up again.
  s.show.DiaTrack(2).SetInActive(false);
  s.show.BuildAllCueLists();
  // a1, the 5000 event, a2 and a4. The switched-off 50000 event is still left out.
  EXPECT_EQ(s.show.CueList(0).Count(), 4);
  EXPECT_EQ(s.show.CueList(0).Cue(1)->Start, 5000);
}

TEST(ShowCueList, LongInterleavedListIsSorted) {
  ShowBuilder s;
  // Eight tracks, each dissolving between projectors C and D; the walk order
  // of the tracks is far from time order, so the sort has real work to do.
  for (int track = 0; track < 8; ++track) {
    for (int j = 0; j < 12; ++j) {
      // j × 8 + (7 − track) takes each value 0..95 once, so all starts are distinct. Track 7 holds
      // the earliest start of each group of eight, the reverse of the walk order.
      const int32_t start = (j * 8 + (7 - track)) * 5000;
      // j % 2 alternates trays 2 and 3, so each projector gets 8 tracks × 6 = 48 events.
      s.Put(track, 2 + j % 2, j, Ev(start, start + 1000, start + 2000, start + 3000));
    }
  }
  s.Build();
  for (int p : {2, 3}) {
    const TCueList& list = s.show.CueList(p);
    ASSERT_EQ(list.Count(), 48);
    for (int i = 1; i < list.Count(); ++i)
      EXPECT_LT(list.Cue(i - 1)->Start, list.Cue(i)->Start) << "projector " << p << " at " << i;
  }
}

TEST(ShowCueList, UpdateTimesTransportsAndApplySettingsRetimes) {
  ShowBuilder s;
  // Previous event ends at 10000, the next one starts at 14000 one position on.
  TCue* a = s.Put(0, 0, 1, Ev(7000, 8000, 9000, 10000));
  TCue* b = s.Put(0, 0, 2, Ev(14000, 15000, 16000, 17000));
  s.Build();
  ASSERT_EQ(s.show.CueList(0).Count(), 2);

  struct Case {
    uint8_t trayMode;
    int32_t aStart, aEnd, bStart, bEnd;
  };
  // Each transport is one step of 1500. Mode 1 gives a 3500..5000 and b 12000..13500. Mode 0 moves
  // both earlier. Mode 2 ends each transport exactly on its event's start, 7000 and 14000. The
  // last row returns to mode 1 to show that re-timing works in both directions.
  const Case cases[] = {
      {1, 3500, 5000, 12000, 13500},
      {0, 1500, 3000, 11500, 13000},
      {2, 5500, 7000, 12500, 14000},
      {1, 3500, 5000, 12000, 13500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tray mode " << int(c.trayMode));
    s.settings[0].TrayMode = c.trayMode;
    s.show.ApplySettings(s.settings, kHomeOff);  // no rebuild: the lists re-time themselves
    EXPECT_EQ(a->TransportStart, c.aStart);
    EXPECT_EQ(a->TransportEnd, c.aEnd);
    EXPECT_EQ(b->TransportStart, c.bStart);
    EXPECT_EQ(b->TransportEnd, c.bEnd);
    // Neither event snaps, so no lamp ramp is planned.
    EXPECT_EQ(a->RampStart, -1);
    EXPECT_EQ(b->RampStart, -1);
    EXPECT_EQ(b->RampLength, 0);
  }
}

// ---------------------------------------------------------------------------
// Projector state

struct StateCase {
  int projector;
  int32_t t;
  TProjectorState expected;
};

// Compares whole states, so position, snap and brightness must all match; PrintTo shows the
// mismatch.
void ExpectStates(const TShow& show, const std::vector<StateCase>& cases) {
  for (const StateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "projector " << c.projector << " at " << c.t);
    EXPECT_EQ(show.CueList(c.projector).StateAt(c.t), c.expected);
  }
}

TEST(ShowCueList, FirstEventWithSnapInRampsUpBeforeItsStart) {
  ShowBuilder s;
  TCue c = Ev(20000, 20000, 23000, 24000, 800);
  c.SetSnapIn(true);
  TCue* cue = s.Put(0, 0, 0, c);
  s.Build();
  // With no event before it, the transport starts 2000 before the event. Moving 0 to 0 takes no
  // time, so start and end are equal.
  EXPECT_EQ(cue->TransportStart, 18000);
  EXPECT_EQ(cue->TransportEnd, 18000);
  // The ramp must end 1000 before the start (19000) and may not begin before the transport start +
  // 500 = 18500, which leaves 500 ms.
  EXPECT_EQ(cue->RampStart, 18500);
  EXPECT_EQ(cue->RampLength, 500);
  // Snap holds from the transport start through the event's start at 20000. At 18750 the ramp is
  // half way: 800 × 250 / 500 = 400. The fade 23000..24000 is half way down at 23500.
  ExpectStates(s.show, {
                           {0, 0, St(0, false, 0)},
                           {0, 17999, St(0, false, 0)},
                           {0, 18000, St(0, true, 0)},
                           {0, 18500, St(0, true, 0)},
                           {0, 18750, St(0, true, 400)},
                           {0, 19000, St(0, true, 800)},
                           {0, 20000, St(0, true, 800)},
                           {0, 20001, St(0, false, 800)},
                           {0, 23500, St(0, false, 400)},
                           {0, 24000, St(0, false, 0)},
                           {0, 30000, St(0, false, 0)},
                           {5, 19000, St(0, false, 0)},  // a projector without events
                       });
}

TEST(ShowCueList, PositionFollowsTransportsAndMagazineChanges) {
  ShowBuilder s;
  TCue* e0 = s.Put(0, 0, 5, Ev(10000, 11000, 12000, 13000));
  TCue* e1 = s.Put(0, 0, 7, Ev(20000, 21000, 22000, 23000));
  TCue* e2 = s.Put(0, 0, 84, Ev(40000, 41000, 42000, 43000));
  s.Build();
  // 0 to 5 takes 5 × 1500 = 7500, giving 2000..9500. 5 to 7 takes 3000, giving 15750..18750. 7 to
  // 84 changes magazine, which takes 10000.
  EXPECT_EQ(e0->TransportStart, 2000);
  EXPECT_EQ(e0->TransportEnd, 9500);
  EXPECT_EQ(e1->TransportStart, 15750);
  EXPECT_EQ(e1->TransportEnd, 18750);
  EXPECT_EQ(e2->TransportStart, 30000);  // magazine change: as late as possible
  EXPECT_EQ(e2->TransportEnd, 40000);

  // The position jumps to the target at each transport start (2000, 15750, 30000) and is held
  // after the last event. The switch to 81 comes at 24500, which is 1500 after e1 ends at 23000.
  const std::pair<int32_t, int32_t> positions[] = {
      {0, 0},      {1999, 0},   {2000, 5},   {10500, 5},  {15749, 5},
      {15750, 7},  {21000, 7},  {24499, 7},  {24500, 81},  // first slot of the new magazine
      {29999, 81}, {30000, 84}, {41000, 84}, {90000, 84},
  };
  for (const auto& [t, pos] : positions) EXPECT_EQ(s.show.CueList(0).StateAt(t).Position, pos) << t;
}

TEST(ShowCueList, BrightnessInsideEvents) {
  ShowBuilder s;
  // A: fades from 200 up to 1000 and down to 100.
  TCue a = Ev(10000, 11000, 13000, 14000);
  // At 10500, half way through the fade-in, the expected level is 200 + 800 / 2 = 600. At 13500 it
  // is 1000 − 900 / 2 = 550. After 14000 the lamp is dark.
  a.StartLevel = 200;
  a.EndLevel = 100;
  s.Put(0, 0, 0, a);
  // B: shaped by curve 1, which jumps to full in its first segment.
  TDissolveCurve* curve = s.show.Curves().Curve(1);
  ASSERT_NE(curve, nullptr);
  curve->Values = {0, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250};
  TCue b = Ev(10000, 11100, 13000, 14100);
  // The 1100 ms fades spread over the eleven segments between the twelve values, 100 ms each.
  // 10050 is half way through the first segment and expects 500; from the second segment on, the
  // level is full. The fade-out runs mirrored, so 14050 again gives 500.
  b.CurveIn = 1;
  b.CurveOut = 1;
  s.Put(1, 1, 0, b);
  // C: an unknown curve number counts as linear here.
  TCue c = Ev(10000, 11100, 13000, 14100);
  // Linear over 1100 ms: 1000 × 50 / 1100 is 45 after truncation, 50 ms into the fade-in and 50 ms
  // before the fade-out ends.
  c.CurveIn = 20;
  c.CurveOut = 20;
  s.Put(2, 2, 0, c);
  // D: snaps in, pulses 400 ms lit / 100 ms dark.
  TCue d = Ev(10000, 10000, 14000, 15000);
  d.SetSnapIn(true);
  d.Pulse = true;
  d.PulseOn = 4;
  // The cycle is 500 ms counted from 10000. Offset 400 is still lit and 450 is dark; 2900 mod 500
  // = 400 is lit. During the fade-out, 14500 is offset 4500 and lit at the fade's half level of
  // 500.
  d.PulseOff = 1;
  s.Put(3, 3, 0, d);
  s.Build();

  ExpectStates(s.show, {
                           {0, 10500, St(0, false, 600)},
                           {0, 12000, St(0, false, 1000)},
                           {0, 13500, St(0, false, 550)},
                           {0, 14000, St(0, false, 100)},
                           {0, 14001, St(0, false, 0)},
                           {1, 10050, St(0, false, 500)},
                           {1, 10500, St(0, false, 1000)},
                           {1, 13050, St(0, false, 1000)},
                           {1, 14050, St(0, false, 500)},
                           {2, 10050, St(0, false, 45)},
                           {2, 14050, St(0, false, 45)},
                           {3, 10400, St(0, false, 1000)},
                           {3, 10450, St(0, false, 0)},
                           {3, 12900, St(0, false, 1000)},
                           {3, 12950, St(0, false, 0)},
                           {3, 14450, St(0, false, 0)},
                           {3, 14500, St(0, false, 500)},
                       });
}

TEST(ShowCueList, SnapOutAfterLastEventHoldsThenRampsDown) {
  ShowBuilder s;
  TCue c = Ev(10000, 11000, 14000, 14000, 800);
  c.SetSnapOut(true);
  s.Put(0, 0, 0, c);
  s.Build();
  // After the snap at 14000 the level holds 500 ms, then falls from 800 to 0 over 1000 ms: at
  // 15400, 800 × 100 / 1000 = 80. The snap flag stays set through 17000.
  ExpectStates(s.show, {
                           {0, 13999, St(0, false, 800)},
                           {0, 14000, St(0, true, 800)},
                           {0, 14499, St(0, true, 800)},
                           {0, 14500, St(0, true, 800)},
                           {0, 15000, St(0, true, 400)},
                           {0, 15400, St(0, true, 80)},
                           {0, 15500, St(0, true, 0)},
                           {0, 17000, St(0, true, 0)},
                           {0, 17001, St(0, false, 0)},
                       });
}

TEST(ShowCueList, LampRampsBetweenEvents) {
  // The second event's transport runs 14500..16000 in every variant.
  struct Variant {
    bool snapOut, snapIn;
    int32_t rampStart, rampLength;
    std::vector<StateCase> states;
  };
  // Both snaps: A = 9000 and E = 20000 give a 2000 ms ramp centred on 14500, so 600 rises to 900
  // over 13500..15500 (675 at 14000). Snap-out only: 600 falls to 0 over 9500..12000. Snap-in
  // only: the ramp ends at 20000 − 1000 and is 2500 long, so it starts at 16500 (450 at 17750).
  // Position 2 appears at the transport start, 14500.
  const Variant variants[] = {
      {true,
       true,
       13500,
       2000,
       {
           {0, 9000, St(1, false, 600)},
           {0, 9500, St(1, true, 600)},
           {0, 13500, St(1, true, 600)},
           {0, 14000, St(1, true, 675)},
           {0, 14500, St(2, true, 750)},
           {0, 15500, St(2, true, 900)},
           {0, 20000, St(2, true, 900)},
           {0, 20001, St(2, false, 900)},
       }},
      {true,
       false,
       9500,
       2500,
       {
           {0, 9000, St(1, false, 600)},
           {0, 9500, St(1, true, 600)},
           {0, 9501, St(1, true, 600)},  // truncates toward zero
           {0, 10750, St(1, true, 300)},
           {0, 12000, St(1, true, 0)},
           {0, 14500, St(2, true, 0)},
           {0, 14501, St(2, false, 0)},
       }},
      {false,
       true,
       16500,
       2500,
       {
           {0, 10000, St(1, false, 0)},
           {0, 14499, St(1, false, 0)},
           {0, 14500, St(2, true, 0)},
           {0, 16500, St(2, true, 0)},
           {0, 17750, St(2, true, 450)},
           {0, 19000, St(2, true, 900)},
           {0, 20000, St(2, true, 900)},
       }},
      {false,
       false,
       -1,
       0,
       {
           {0, 10000, St(1, false, 0)},
           {0, 17750, St(2, false, 0)},
           {0, 20000, St(2, false, 0)},
       }},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(testing::Message() << "snap out " << v.snapOut << " snap in " << v.snapIn);
    ShowBuilder s;
    // The fade-out is instant (9000..9000) only in the snap-out variants.
    TCue a = Ev(5000, 6000, v.snapOut ? 9000 : 8000, 9000, 600);
    a.SetSnapOut(v.snapOut);
    // The fade-in is instant (20000..20000) only in the snap-in variants.
    TCue b = Ev(20000, v.snapIn ? 20000 : 21000, 22000, 23000, 900);
    b.SetSnapIn(v.snapIn);
    TCue* e0 = s.Put(0, 0, 1, a);
    TCue* e1 = s.Put(0, 0, 2, b);
    s.Build();
    // a does not snap in, so it gets no ramp of its own in any variant.
    EXPECT_EQ(e0->RampStart, -1);
    EXPECT_EQ(e0->RampLength, 0);
    EXPECT_EQ(e1->TransportStart, 14500);
    EXPECT_EQ(e1->TransportEnd, 16000);
    EXPECT_EQ(e1->RampStart, v.rampStart);
    EXPECT_EQ(e1->RampLength, v.rampLength);
    ExpectStates(s.show, v.states);
  }
}

TEST(ShowCueList, HomingFiveSecondsAfterTheEnd) {
  ShowBuilder s;
  s.Put(0, 0, 3, Ev(10000, 11000, 12000, 13000));
  s.Put(1, 1, 4, Ev(30000, 31000, 32000, 33000));
  struct Case {
    uint8_t home;
    std::vector<StateCase> states;
  };
  // kHomeEach returns each projector to 0 once 5000 has passed after its own LastEnd (13000 gives
  // 18001, 33000 gives 38001). kHomeAll waits until ShowEnd 33000 + 5000 for every projector.
  // kHomeOff keeps the last position.
  const Case cases[] = {
      {kHomeOff, {{0, 100000, St(3, false, 0)}, {1, 100000, St(4, false, 0)}}},
      {kHomeEach,
       {{0, 18000, St(3, false, 0)},
        {0, 18001, St(0, false, 0)},
        {1, 18001, St(4, false, 0)},
        {1, 38000, St(4, false, 0)},
        {1, 38001, St(0, false, 0)}}},
      {kHomeAll,
       {{0, 18001, St(3, false, 0)},
        {0, 38000, St(3, false, 0)},
        {0, 38001, St(0, false, 0)},
        {1, 38001, St(0, false, 0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "home mode " << int(c.home));
    // The same builder is rebuilt for each home mode, so the lists must not carry state over
    // between builds.
    s.Build(c.home);
    EXPECT_EQ(s.show.CueList(0).HomeMode(), c.home);
    EXPECT_EQ(s.show.CueList(0).LastEnd(), 13000);
    EXPECT_EQ(s.show.CueList(0).ShowEnd(), 33000);
    ExpectStates(s.show, c.states);
  }
}

TEST(ShowCueList, ShowStateAtCoversAllProjectors) {
  ShowBuilder s;
  s.Put(0, 0, 3, Ev(10000, 11000, 12000, 13000));
  s.Put(1, 6, 9, Ev(10000, 11000, 12000, 13000, 500));
  s.Build();
  // One state per projector, indexed by projector number.
  const auto states = s.show.StateAt(12500);
  for (int p = 0; p < kTrayCount; ++p)
    EXPECT_EQ(states[static_cast<size_t>(p)], s.show.CueList(p).StateAt(12500))
        << "projector " << p;
  // 12500 is half way through projector 6's fade 12000..13000 from 500, so the level is 250. The
  // position is the slide's slot, 9.
  EXPECT_EQ(states[6], St(9, false, 250));
  EXPECT_EQ(states[3], St(0, false, 0));
}

}  // namespace
}  // namespace kadrin

namespace kadrin {
namespace {

// Shows whose times come near the end of the 32-bit range: sums of a time and
// a duration must not wrap (the sanitizer build also stops on the overflow).
TEST(ShowCueList, TimesNearTheTopOfTheRangeDoNotWrap) {
  constexpr int32_t kTop = INT32_MAX;
  const auto snapOut = [](TCue c) {
    c.SetSnapOut(true);
    return c;
  };
  const auto snapIn = [](TCue c) {
    c.SetSnapIn(true);
    return c;
  };
  const struct {
    const char* what;
    // In the homing case, 2147478648 + 5000 is one past INT32_MAX. The homing time is never
    // reached, so kTop still shows position 3 with the lamp off.
    uint8_t home;
    std::vector<std::tuple<int, int, TCue>> events;  // tray, position, event (own track each)
    // In the snap-out case the hold lasts until 2147483500. 2147483600 is 100 ms into the 1000 ms
    // ramp, giving 1000 − 100 = 900.
    std::vector<StateCase> states;
  } cases[] = {
      {"homing looks 5 s past an end near the top",
       kHomeEach,
       {{0, 3, Ev(2147470000, 2147471000, 2147477000, 2147478648)}},
       {{0, 2147474000, St(3, false, 1000)}, {0, kTop, St(3, false, 0)}}},
      {"snap-out holds 500 ms, then ramps down over a second",
       kHomeOff,
       {{1, 5, snapOut(Ev(2147480000, 2147481000, 2147482000, 2147483000))}},
       {{1, 2147483200, St(5, true, 1000)}, {1, 2147483600, St(5, true, 900)}}},
      {"a snap pair near the top ramps between the events",
       kHomeOff,
       {{2, 1, snapOut(Ev(2147400000, 2147401000, 2147402000, 2147410000))},
        {2, 2, snapIn(Ev(2147420000, 2147421000, 2147421000, 2147422000, 500))}},
       {{2, 2147414000, St(1, true, 1000)},
        {2, 2147415000, St(2, true, 750)},
        {2, 2147416000, St(2, true, 500)}}},
  };
  // In the snap pair the gap of 10000 gives a 2000 ms ramp centred on 2147415000, so 1000 falls to
  // 750 half way and reaches 500 at 2147416000.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowBuilder s;
    int track = 0;
    // Each event gets a track of its own, numbered from 0.
    for (const auto& [tray, pos, cue] : c.events) s.Put(track++, tray, pos, cue);
    s.Build(c.home);
    ExpectStates(s.show, c.states);
  }
}

TEST(CueListTiming, TimingSumsNearTheTopOfTheRange) {
  const TCueList list = ListWith(Settings());
  // Same slot: half way between the events.
  EXPECT_EQ(list.TransportStartTime(2147409000, 2147413000, 7, 7), 2147411000);
  // Too little time for the transport: the lamp's afterglow, but not past the start.
  EXPECT_EQ(list.TransportStartTime(2147483000, 2147483600, 1, 2), 2147483600);
  const TLampRamp pair = TCueList::LampRamp(2147410000, 2147415000, true, true, 2147420000);
  EXPECT_EQ(pair.RampStart, 2147414000);
  EXPECT_EQ(pair.RampLength, 2000);
}

TEST(ShowCueList, TransportEndPastTheRangeStaysAtItsEnd) {
  ShowBuilder s;
  s.Put(0, 0, 0, Ev(2147460000, 2147461000, 2147462000, 2147470000));
  TCue* late = s.Put(0, 0, 40, Ev(2147483000, 2147483200, 2147483400, 2147483600));
  s.Build();
  ASSERT_TRUE(late);
  // Moving 0 to 40 takes 40 × 1500 = 60000, more than the gap after 2147470000. The transport
  // therefore starts after the 700 afterglow, and its end of 2147530700 would pass INT32_MAX, so
  // it is held there.
  EXPECT_EQ(late->TransportStart, 2147470700);
  EXPECT_EQ(late->TransportEnd, INT32_MAX);
  // The position reports the target from the transport start onward.
  EXPECT_EQ(s.show.CueList(0).StateAt(2147470800).Position, 40);
}

}  // namespace
}  // namespace kadrin
