// Commands on the selection of all tracks of a show at once (groups, freeze,
// delete, the on/off switches) and deleting markers with their partners.

#include <gtest/gtest.h>

#include "show/auxcue.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"

namespace kadrin {
namespace {

struct TShowFixture {
  TShow show;
  // A slide event on projector P, its group G, selected or not.
  TCue* Dia(int P, int32_t Start, int G, bool Selected) {
    TCue c;
    c.Start = Start;
    c.FadeInEnd = Start + 100;
    c.FadeOutStart = Start + 200;
    c.FadeOutEnd = Start + 300;
    c.Group = G;
    const int i = show.DiaTrack(P).InsertCopy(c);
    EXPECT_GE(i, 0);
    show.DiaTrack(P).SetSelected(i, Selected);
    return show.DiaTrack(P).Cue(i);
  }
  TAuxCue* Aux(int Track, int32_t Time, bool Selected) {
    TAuxCue c;
    c.SetTime(Time);
    EXPECT_TRUE(show.AuxTrack(Track).Add(c));
    const int i = show.AuxTrack(Track).FirstAtOrAfter(Time);
    show.AuxTrack(Track).SetSelected(i, Selected);
    return show.AuxTrack(Track).Element(i);
  }
};

TEST(ShowSelection, TheTracksInOneRow) {
  TShow show;
  EXPECT_EQ(&show.Track(0), &show.AudioTrack(0));
  EXPECT_EQ(&show.Track(7), &show.AudioTrack(7));
  EXPECT_EQ(&show.Track(8), &show.DiaTrack(0));
  EXPECT_EQ(&show.Track(23), &show.DiaTrack(15));
  EXPECT_EQ(&show.Track(24), &show.AuxTrack(0));
  EXPECT_EQ(&show.Track(27), &show.AuxTrack(3));
}

TEST(ShowSelection, ANewGroupTakesTheFirstFreeNumberOnAnyTrack) {
  const struct {
    std::vector<int> used;
    int want;
  } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{1, 2, 3}, 4}, {{1, 1, 5}, 2}};
  for (const auto& c : cases) {
    TShowFixture f;
    // The groups in use spread over a slide track and an aux track.
    int32_t t = 0;
    for (size_t k = 0; k < c.used.size(); ++k) {
      if (k % 2 == 0) {
        f.Dia(static_cast<int>(k), t, c.used[k], false);
      } else {
        f.Aux(1, t, false);
        f.show.AuxTrack(1).SetGroup(f.show.AuxTrack(1).FirstAtOrAfter(t), c.used[k]);
      }
      t += 1000;
    }
    TCue* a = f.Dia(5, 50000, 0, true);
    TAuxCue* b = f.Aux(3, 50000, true);
    EXPECT_EQ(f.show.FreeGroup(), c.want);
    EXPECT_EQ(f.show.FormGroup(), c.want);
    EXPECT_EQ(a->Group, c.want);
    EXPECT_EQ(b->Group, c.want);
    EXPECT_NE(f.show.FreeGroup(), c.want);
  }
}

TEST(ShowSelection, DissolveFreezeAndDeleteActOnTheSelectionOnly) {
  TShowFixture f;
  TCue* a = f.Dia(0, 0, 3, true);
  TCue* kept = f.Dia(0, 1000, 3, false);
  f.Dia(4, 0, 0, true);
  TAuxCue* x = f.Aux(2, 500, true);
  EXPECT_EQ(f.show.SelectedCount(), 3);
  f.show.SetSelectedFreezed(true);
  EXPECT_TRUE(a->Freezed);
  EXPECT_TRUE(x->Freezed);
  EXPECT_FALSE(kept->Freezed);
  f.show.DissolveGroup();
  EXPECT_EQ(a->Group, 0);
  EXPECT_FALSE(a->Selected);
  EXPECT_EQ(kept->Group, 3);
  EXPECT_EQ(f.show.SelectedCount(), 0);
  // Delete takes every selected element of every track, and nothing else.
  f.show.DiaTrack(0).SetSelected(0, true);
  f.show.DiaTrack(4).SetSelected(0, true);
  f.show.AuxTrack(2).SetSelected(0, true);
  EXPECT_EQ(f.show.DeleteSelected(), 3);
  EXPECT_EQ(f.show.DiaTrack(0).Count(), 1);
  EXPECT_EQ(f.show.DiaTrack(0).Cue(0)->Start, 1000);
  EXPECT_EQ(f.show.DiaTrack(4).Count(), 0);
  EXPECT_EQ(f.show.AuxTrack(2).Count(), 0);
  EXPECT_EQ(f.show.DeleteSelected(), 0);
}

TEST(ShowSelection, SwitchesOfTheSelectedEventsOfOneKind) {
  TShowFixture f;
  TCue* on = f.Dia(0, 0, 0, true);
  TCue* other = f.Dia(1, 0, 0, false);
  TAuxCue* x = f.Aux(0, 0, true);
  TAuxCue* y = f.Aux(1, 0, false);
  f.show.SetSelectedDiaActive(false);
  EXPECT_FALSE(on->Active);
  EXPECT_TRUE(other->Active);
  EXPECT_TRUE(x->Active);
  f.show.SetSelectedAuxActive(false);
  EXPECT_FALSE(x->Active);
  EXPECT_TRUE(y->Active);
  f.show.SetSelectedAuxCommand(false);
  EXPECT_FALSE(x->IsOn());
  EXPECT_TRUE(y->IsOn());
}

TEST(ShowMarkers, DeletingAMarkerTakesItsPartnerAlong) {
  TShow show;
  auto add = [&](int32_t Id, int32_t Link, int32_t T) {
    TMarker m;
    m.ID = Id;
    m.LinkID = Link;
    m.Time = T;
    show.Markers().Add(m);
  };
  add(11, 12, 1000);
  add(12, 11, 5000);
  add(20, 0, 3000);
  add(30, 99, 7000);  // a partner that does not exist
  int changes = 0;
  show.Markers().OnChange = [&](TMarkerList*) { ++changes; };
  show.DeleteMarker(show.Markers().IndexOfID(12));
  ASSERT_EQ(show.Markers().Count(), 2);
  EXPECT_EQ(show.Markers()[0].ID, 20);
  EXPECT_EQ(changes, 1);
  show.DeleteMarker(show.Markers().IndexOfID(30));
  ASSERT_EQ(show.Markers().Count(), 1);
  show.DeleteMarker(5);
  EXPECT_EQ(show.Markers().Count(), 1);
}

TEST(ShowSlides, ANewEventsSlideGoesWhereTheTransportsFitBest) {
  TShow show;
  std::array<bool, kTrayCount> abc{};
  abc[0] = abc[1] = abc[2] = true;
  TCue c;
  c.Start = 20000;
  c.FadeInEnd = 23000;
  c.FadeOutStart = 29000;
  c.FadeOutEnd = 32000;
  // Empty lists: the first position of the first projector.
  TDia* first = show.AllocateSlide(c, abc);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(c.Dia, first);
  EXPECT_EQ(show.Dias().GetDia(0, 1), first);
  // Taken: the next free one, never position 0 of a magazine.
  TCue d = c;
  ASSERT_NE(show.AllocateSlide(d, abc), nullptr);
  EXPECT_NE(d.Dia, first);
  EXPECT_NE(d.Dia->Position() % kMagazineSlots, 0);
  EXPECT_GE(d.Dia->Tray(), 0);
  // No room before the event on the only projector enabled: the pool.
  ASSERT_GE(show.DiaTrack(0).InsertCopy(c), 0);
  show.BuildAllCueLists();
  std::array<bool, kTrayCount> onlyA{};
  onlyA[0] = true;
  TCue tight;
  tight.Start = 32005;
  tight.FadeInEnd = 33000;
  tight.FadeOutStart = 34000;
  tight.FadeOutEnd = 35000;
  ASSERT_NE(show.AllocateSlide(tight, onlyA), nullptr);
  EXPECT_EQ(tight.Dia->Tray(), -1);
  EXPECT_EQ(show.Dias().GetDia(-1, 0), tight.Dia);
  // Nothing enabled at all: the pool too, the next free slot.
  TCue none = c;
  ASSERT_NE(show.AllocateSlide(none, std::array<bool, kTrayCount>{}), nullptr);
  EXPECT_EQ(show.Dias().GetDia(-1, 1), none.Dia);
}

}  // namespace
}  // namespace kadrin
