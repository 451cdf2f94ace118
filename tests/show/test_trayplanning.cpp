#include "show/trayplanning.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"

namespace kadrin {
namespace {

constexpr int32_t kMaxTime = 900000;

class TrayPlanningTest : public ::testing::Test {
 protected:
  // A slide of the store at (t, p); the store owns it.
  TDia* Slide(int t, int p, bool Fixed = false) {
    auto* d = new TDia(0);
    d->Fixed = Fixed;
    show.Dias().SetDia(t, p, d);
    return d;
  }
  // An event of the slide on slide track Track.
  void Use(int Track, TDia* D, int32_t S, int32_t E) {
    TCue c;
    c.Start = S;
    c.FadeInEnd = S + 1000;
    c.FadeOutStart = E - 1000;
    c.FadeOutEnd = E;
    c.Dia = D;
    ASSERT_GE(show.DiaTrack(Track).InsertCopy(c), 0);
  }
  static std::array<bool, kTrayCount> Only(std::initializer_list<int> Projectors) {
    std::array<bool, kTrayCount> on{};
    for (int p : Projectors) on[static_cast<size_t>(p)] = true;
    return on;
  }

  TShow show;
};

// One pool slide used once, next to events of fixed slides: it goes where the
// time around it is largest, on an enabled projector with its screen area.
TEST_F(TrayPlanningTest, SingleUseGoesWhereTheSlackIsLargest) {
  struct TBusy {
    int Tray, Pos;
    int32_t S, E;
  };
  struct TCase {
    const char* name;
    std::vector<TBusy> busy;
    std::vector<int> projectors;
    int32_t screen;
    int tray, pos;
  };
  const TCase cases[] = {
      // A has 3.5 s after its event (transport 1 -> 2), B is empty: 23.5 s.
      {"empty projector wins", {{0, 1, 5000, 20000}}, {0, 1}, 0, 1, 1},
      // B's event ends 1 s before: its transport would not fit.
      {"more room after A", {{0, 1, 5000, 20000}, {1, 1, 5000, 24000}}, {0, 1}, 0, 0, 2},
      // All equal: the first enabled projector, never position 0.
      {"DefProjector off", {}, {2, 3}, 0, 2, 1},
      {"screen area", {}, {0, 1, 2}, 1, 1, 1},
      // A is busy while the event plays.
      {"overlap excluded", {{0, 1, 20000, 30000}}, {0, 1}, 0, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    show.Clear();
    std::array<TProjectorSettings, kTrayCount> settings{};
    settings[1].ProScreen = c.screen;
    show.ApplySettings(settings, kHomeOff);
    int track = 0;
    for (const TBusy& b : c.busy) Use(track++, Slide(b.Tray, b.Pos, true), b.S, b.E);
    TDia* d = Slide(-1, 7);
    d->Screen = c.screen;
    Use(track, d, 25000, 35000);
    std::array<bool, kTrayCount> on{};
    for (int p : c.projectors) on[static_cast<size_t>(p)] = true;
    EXPECT_EQ(AssignPoolSlides(show, on, kMaxTime), 0);
    EXPECT_EQ(d->Tray(), c.tray);
    EXPECT_EQ(d->Position(), c.pos);
    EXPECT_TRUE(show.Dias().IsEmpty(-1, 7));
    // The lists are rebuilt: the event now plays on its projector.
    EXPECT_EQ(show.CueList(c.tray).IndexOfTime(25000) >= 0, true);
    EXPECT_EQ(show.CueList(c.tray).Cue(show.CueList(c.tray).IndexOfTime(25000))->Dia, d);
  }
}

TEST_F(TrayPlanningTest, PlanTraysKeepsFixedSlides) {
  TDia* fixed = Slide(0, 1, true);
  TDia* loose = Slide(0, 2);
  TDia* unused = Slide(3, 9);
  Use(0, fixed, 10000, 20000);
  Use(1, loose, 10000, 20000);
  EXPECT_EQ(PlanTrays(show, Only({0, 1}), kMaxTime), 0);
  EXPECT_EQ(show.Dias().GetDia(0, 1), fixed);
  // Overlapping the fixed slide's event, the loose one moves to B.
  EXPECT_EQ(loose->Tray(), 1);
  // A slide no event uses stays in the pool.
  EXPECT_EQ(unused->Tray(), -1);
}

TEST_F(TrayPlanningTest, SlideUsedTwiceKeepsOverlappingSlidesOffItsProjector) {
  TDia* x = Slide(-1, 0);
  TDia* y = Slide(-1, 1);
  TDia* z = Slide(-1, 2);
  Use(0, x, 10000, 20000);
  Use(1, x, 40000, 50000);
  // y would fit on x's projector when only its first use counted.
  Use(2, y, 45000, 55000);
  // z overlaps nothing and may share it.
  Use(3, z, 60000, 70000);
  EXPECT_EQ(AssignPoolSlides(show, Only({0, 1}), kMaxTime), 0);
  ASSERT_GE(x->Tray(), 0);
  ASSERT_GE(y->Tray(), 0);
  EXPECT_NE(x->Tray(), y->Tray());
  EXPECT_GE(z->Tray(), 0);
  EXPECT_NE(y->ProjectorMask & (1 << x->Tray()), 0);
  // Both uses of x play on x's projector.
  EXPECT_EQ(show.CueList(x->Tray()).Count(), x->Tray() == z->Tray() ? 3 : 2);
}

TEST_F(TrayPlanningTest, FullTraysCountSlidesNotPlaced) {
  for (int k = 1; k < kTraySlots; ++k)
    if (k % kMagazineSlots != 0) Slide(0, k, true);
  TDia* twice = Slide(-1, 3);
  TDia* once = Slide(-1, 4);
  TDia* fixedInPool = Slide(-1, 5, true);
  Use(0, twice, 10000, 20000);
  Use(1, twice, 30000, 40000);
  Use(2, once, 50000, 60000);
  Use(3, fixedInPool, 70000, 80000);
  // A slide counts once however often it is used; a fixed one is not planned.
  EXPECT_EQ(AssignPoolSlides(show, Only({0}), kMaxTime), 2);
  EXPECT_EQ(twice->Tray(), -1);
  EXPECT_EQ(once->Tray(), -1);
  EXPECT_EQ(fixedInPool->Tray(), -1);
  // Position 0 of each magazine stays free.
  for (int k : {0, 81, 162, 243}) EXPECT_TRUE(show.Dias().IsEmpty(0, k)) << k;
  // With B allowed both find a place there.
  EXPECT_EQ(AssignPoolSlides(show, Only({0, 1}), kMaxTime), 0);
  EXPECT_EQ(twice->Tray(), 1);
  EXPECT_EQ(once->Tray(), 1);
}

}  // namespace
}  // namespace kadrin
