#include "show/slotdrop.h"

#include <gtest/gtest.h>

#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"

namespace kadrin {
namespace {

class SlotDropTest : public ::testing::Test {
 protected:
  TDia* Slide(int t, int p) {
    auto* d = new TDia(0);
    show.Dias().SetDia(t, p, d);
    return d;
  }
  TCue* Event(int Track, TDia* D, int32_t S, int32_t E, bool Freezed = false) {
    TCue c;
    c.Start = S;
    c.FadeInEnd = S + 1000;
    c.FadeOutStart = E - 1000;
    c.FadeOutEnd = E;
    c.Dia = D;
    c.Freezed = Freezed;
    const int i = show.DiaTrack(Track).InsertCopy(c);
    EXPECT_GE(i, 0);
    return show.DiaTrack(Track).Cue(i);
  }

  TShow show;
  TDropDefaults defaults{2000, 5000, 1500, false, false};
};

// Onto an event: the event takes the slot's slide, keeps its times, and the
// projector list of the slide's tray shows it; one undo step brings the old
// slide back.
TEST_F(SlotDropTest, ASlotDroppedOnAnEventGivesItsSlideToTheEvent) {
  TDia* old = Slide(0, 3);
  TDia* dropped = Slide(2, 7);
  TCue* e = Event(1, old, 10000, 20000);
  show.BuildAllCueLists();
  const int undoBefore = show.Undo().Count();

  ASSERT_TRUE(CanDropSlotOnTrack(show, {2, 7}, 1, 15000, defaults));
  EXPECT_EQ(DropSlotOnTrack(show, {2, 7}, 1, 15000, defaults), 0);

  EXPECT_EQ(show.DiaTrack(1).Count(), 1);
  EXPECT_EQ(e->Dia, dropped);
  EXPECT_EQ(e->Start, 10000);
  EXPECT_EQ(e->FadeOutEnd, 20000);
  EXPECT_EQ(show.CueList(2).Count(), 1);
  EXPECT_EQ(show.CueList(0).Count(), 0);
  EXPECT_EQ(show.Undo().Count(), undoBefore + 1);
  EXPECT_TRUE(show.Modified());

  show.Undo().Undo();
  EXPECT_EQ(show.DiaTrack(1).Cue(0)->Dia, old);
}

// Onto an event from an empty slot: nothing to give, and no room for a new
// event there either.
TEST_F(SlotDropTest, AnEmptySlotOnAnEventIsRefused) {
  Event(1, Slide(0, 3), 10000, 20000);
  EXPECT_FALSE(CanDropSlotOnTrack(show, {2, 7}, 1, 15000, defaults));
  EXPECT_EQ(DropSlotOnTrack(show, {2, 7}, 1, 15000, defaults), -1);
  EXPECT_TRUE(show.Dias().IsEmpty(2, 7));
  EXPECT_EQ(show.Undo().Count(), 0);
}

// Into free room: a new, unselected event at the drop time timed by the
// defaults (or by the event before it, or joined to it), with the slot's
// slide; a pool slot works alike, and an empty slot gets a new slide first.
TEST_F(SlotDropTest, ASlotDroppedIntoFreeRoomBecomesANewEventTimedByTheDefaults) {
  struct TCase {
    const char* name;
    bool nextLeft, connect, freezeLeft, slotFilled;
    TSlotRef slot;
    // Expected times: the start, the others relative to the drop time, and
    // Connect. A joined event starts its dissolve where the left one fades.
    int32_t start, fadeInEnd, fadeOutStart, fadeOutEnd;
    bool connected;
  };
  // The event on the left lasts 0..4000 with 1000 fades; the drop is at 30000.
  const TCase cases[] = {
      {"defaults", false, false, false, true, {4, 12}, 30000, 2000, 7000, 8500, false},
      {"pool slot", false, false, false, true, {-1, 3999}, 30000, 2000, 7000, 8500, false},
      {"empty slot gets a slide",
       false,
       false,
       false,
       false,
       {5, 250},
       30000,
       2000,
       7000,
       8500,
       false},
      {"durations of the left event",
       true,
       false,
       false,
       true,
       {4, 12},
       30000,
       1000,
       3000,
       4000,
       false},
      {"joined to the left event", false, true, false, true, {4, 12}, 3000, 0, 5000, 6500, true},
      {"not joined to a frozen one",
       false,
       true,
       true,
       true,
       {4, 12},
       30000,
       2000,
       7000,
       8500,
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TShow fresh;
    TDia* left = new TDia(0);
    fresh.Dias().SetDia(0, 1, left);
    TCue l;
    l.Start = 0;
    l.FadeInEnd = 1000;
    l.FadeOutStart = 3000;
    l.FadeOutEnd = 4000;
    l.Dia = left;
    l.Freezed = c.freezeLeft;
    ASSERT_EQ(fresh.DiaTrack(3).InsertCopy(l), 0);
    TDia* slide = nullptr;
    if (c.slotFilled) {
      slide = new TDia(0);
      fresh.Dias().SetDia(c.slot.Tray, c.slot.Position, slide);
    }
    TDropDefaults d = defaults;
    d.NextLeft = c.nextLeft;
    d.Connect = c.connect;

    const int i = DropSlotOnTrack(fresh, c.slot, 3, 30000, d);
    ASSERT_EQ(i, 1);
    const TCue* e = fresh.DiaTrack(3).Cue(i);
    EXPECT_EQ(e->Start, c.start);
    EXPECT_EQ(e->FadeInEnd, 30000 + c.fadeInEnd);
    EXPECT_EQ(e->FadeOutStart, 30000 + c.fadeOutStart);
    EXPECT_EQ(e->FadeOutEnd, 30000 + c.fadeOutEnd);
    EXPECT_EQ(e->Connect, c.connected);
    EXPECT_EQ(e->Level, 1000);
    EXPECT_FALSE(e->Selected);
    ASSERT_NE(e->Dia, nullptr);
    EXPECT_EQ(e->Dia, fresh.Dias().GetDia(c.slot.Tray, c.slot.Position));
    if (slide) {
      EXPECT_EQ(e->Dia, slide);
    }
    EXPECT_EQ(fresh.Undo().Count(), 1);
    // One undo takes the event and a slide made for it away again.
    fresh.Undo().Undo();
    EXPECT_EQ(fresh.DiaTrack(3).Count(), 1);
    EXPECT_EQ(fresh.Dias().IsEmpty(c.slot.Tray, c.slot.Position), !c.slotFilled);
  }
}

// A new event that would overlap the next one is refused, as is a drop on a
// track outside the slide tracks or of a slot outside the store.
TEST_F(SlotDropTest, ANewEventThatDoesNotFitIsRefused) {
  TDia* s = Slide(0, 1);
  Event(0, Slide(0, 2), 12000, 20000);
  EXPECT_FALSE(CanDropSlotOnTrack(show, {0, 1}, 0, 5000, defaults));  // ends at 13500
  EXPECT_TRUE(CanDropSlotOnTrack(show, {0, 1}, 0, 1000, defaults));   // ends at 9500
  EXPECT_FALSE(CanDropSlotOnTrack(show, {0, 1}, 16, 1000, defaults));
  EXPECT_FALSE(CanDropSlotOnTrack(show, {0, 251}, 0, 1000, defaults));
  EXPECT_FALSE(CanDropSlotOnTrack(show, {0, 1}, 0, -10, defaults));
  EXPECT_EQ(DropSlotOnTrack(show, {0, 1}, 0, 5000, defaults), -1);
  EXPECT_EQ(show.DiaTrack(0).Count(), 1);
  EXPECT_EQ(s->Tray(), 0);
}

}  // namespace
}  // namespace kadrin
