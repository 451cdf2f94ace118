// Editing one aux event: limits, what OK writes and what it keeps.

#include <gtest/gtest.h>

#include "show/auxedit.h"
#include "show/auxtrack.h"
#include "show/show.h"
#include "show/undo.h"

namespace kadrin {
namespace {

// Builds a show with one selected aux event on aux track 1 and clears the undo history, so each
// test counts only its own steps.
struct TAuxEditFixture {
  TShow show;
  TAuxEditFixture() {
    TAuxCue c;
    c.SetTime(5000);
    c.Title = QStringLiteral("Licht");
    c.Command = 0;
    c.RelayMask = 0x0421;  // A, F, K
    // Dimmers A and P, bits 0 and 15.
    c.DimmerMask = 0x8001;
    c.Level = 735;
    c.Rate = 12;
    c.Group = 3;
    c.Selected = true;
    show.AuxTrack(1).Add(c);
    show.Undo().Clear();
  }
  TAuxCue& Cue() { return *show.AuxTrack(1).Element(0); }
};

TEST(AuxEdit, LimitsTheLevelAndRateWithAReason) {
  struct TCase {
    int level, rate;
    int tenths, shownRate;
    bool levelReason, rateReason;
  } const cases[] = {
      {735, 12, 73, 12, false, false},  // 7.35 V shows as 7.3 V
      {1000, 60, 100, 60, false, false},
      {1005, 61, 100, 60, true, true},
      {0, 0, 0, 0, false, false},
  };
  // Load turns Level into tenths by dropping the last digit and caps tenths at 100 and rate at 60,
  // setting a reason only when it had to cap: 1005 gives 100 with a reason, and 1000 gives 100
  // without.
  for (const TCase& c : cases) {
    TAuxEditFixture f;
    f.Cue().Level = static_cast<uint16_t>(c.level);
    f.Cue().Rate = c.rate;
    TAuxEdit e;
    ASSERT_TRUE(e.Load(f.show.AuxTrack(1), 0));
    EXPECT_EQ(e.Tenths(), c.tenths) << c.level;
    EXPECT_EQ(e.Rate(), c.shownRate) << c.rate;
    EXPECT_EQ(!e.LevelReason().isEmpty(), c.levelReason) << c.level;
    EXPECT_EQ(!e.RateReason().isEmpty(), c.rateReason) << c.rate;
  }
  TAuxEditFixture f;
  TAuxEdit e;
  ASSERT_TRUE(e.Load(f.show.AuxTrack(1), 0));
  // The setters clamp the same way and return the value kept; an in-range value clears the reason
  // again, as SetRate(30) shows.
  EXPECT_EQ(e.SetTenths(101), 100);
  EXPECT_FALSE(e.LevelReason().isEmpty());
  EXPECT_EQ(e.SetTenths(-1), 0);
  EXPECT_EQ(e.SetRate(99), 60);
  EXPECT_FALSE(e.RateReason().isEmpty());
  EXPECT_EQ(e.SetRate(30), 30);
  EXPECT_TRUE(e.RateReason().isEmpty());
  // The track holds only index 0, so loading index 1 fails.
  EXPECT_FALSE(e.Load(f.show.AuxTrack(1), 1));
  EXPECT_EQ(TAuxEdit::VoltText(73), QStringLiteral("7.3 V"));
}

TEST(AuxEdit, ApplyWritesOneStepAndKeepsTimeAndGroup) {
  TAuxEditFixture f;
  TAuxEdit e;
  ASSERT_TRUE(e.Load(f.show.AuxTrack(1), 0));
  // Relay 3 is bit 4 (E); relay 0 (A) goes off.
  e.SetRelay(3, true);
  e.SetRelay(0, false);
  e.SetDimmer(15, false);
  e.SetDimmer(2, true);
  e.SetOn(true);
  e.SetTitle(QStringLiteral("Vorhang"));
  e.SetFreezed(true);
  e.SetRate(40);
  f.Cue().Active = false;  // changed on the track while the dialog was open
  ASSERT_TRUE(ApplyAuxEdit(f.show, 1, e));
  const TAuxCue& c = f.Cue();
  // 0x0421 loses A (bit 0) and gains E (bit 4) to give 0x0430; the dimmers 0x8001 lose P and gain
  // C to give 0x0005.
  EXPECT_EQ(c.RelayMask, 0x0430);
  EXPECT_EQ(c.DimmerMask, 0x0005);
  EXPECT_EQ(c.Command, 1);
  // Level is written back from tenths, so 73 becomes 730 and the 5 hundredths are lost.
  EXPECT_EQ(c.Level, 730);
  EXPECT_EQ(c.Rate, 40);
  EXPECT_EQ(c.Title, QStringLiteral("Vorhang"));
  EXPECT_TRUE(c.Freezed);
  // Time, group, selection and Active are kept from the event on the track, so the Active change
  // made while the dialog was open survives.
  EXPECT_EQ(c.Time(), 5000);
  EXPECT_EQ(c.Group, 3);
  EXPECT_TRUE(c.Selected);
  EXPECT_FALSE(c.Active);
  // The whole apply is one undo step, and undoing it restores the mask, level and title.
  EXPECT_EQ(f.show.Undo().Count(), 1);
  f.show.Undo().Undo();
  EXPECT_EQ(f.Cue().RelayMask, 0x0421);
  EXPECT_EQ(f.Cue().Level, 735);
  EXPECT_EQ(f.Cue().Title, QStringLiteral("Licht"));

  // An event deleted meanwhile is not written.
  TAuxEdit gone;
  ASSERT_TRUE(gone.Load(f.show.AuxTrack(1), 0));
  gone.SetTitle(QStringLiteral("weg"));
  const int steps = f.show.Undo().Count();
  f.show.AuxTrack(1).Delete(0);
  // Apply returns false and records no undo step when its event has been deleted.
  EXPECT_FALSE(ApplyAuxEdit(f.show, 1, gone));
  EXPECT_EQ(f.show.Undo().Count(), steps);
}

}  // namespace
}  // namespace kadrin
