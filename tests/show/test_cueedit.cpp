/*
 * Checks TCueEdit, which edits a copy of one slide cue within the room its neighbours leave, and
 * ApplyCueEdit, which writes that copy, the slide's title and its Fixed flag into a TShow as a
 * single undo step. TCueEditShow builds a show whose track 0 holds four cues, two of them coupled.
 * Each case loads one cue, edits it, applies it, compares all four cues' times, then undoes and
 * expects the starting times again.
 */
#include "show/cueedit.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "show/dias.h"
#include "show/diatrack.h"
#include "show/show.h"

namespace kadrin {
namespace {

using TEditTimes = std::array<int32_t, 4>;  // Start, FadeInEnd, FadeOutStart, FadeOutEnd

// Returns the times in the order TEditTimes lists them.
TEditTimes EditTimesOf(const TCue* C) {
  return {C->Start, C->FadeInEnd, C->FadeOutStart, C->FadeOutEnd};
}

// Track 0: A dissolves into B (coupled), C and D stand alone; D fades in
// for 120 s, longer than the field shows.
struct TCueEditShow {
  TShow show;
  TDiaTrack& track = show.DiaTrack(0);
  TDia* slide = new TDia(4711);

  TCueEditShow() {
    show.Dias().SetDia(0, 0, slide);
    auto add = [this](int32_t S, int32_t I, int32_t O, int32_t E) {
      TCue c;
      c.Start = S;
      c.FadeInEnd = I;
      c.FadeOutStart = O;
      c.FadeOutEnd = E;
      c.Dia = slide;
      // A negative index from InsertCopy means the cue was not inserted.
      EXPECT_GE(track.InsertCopy(c), 0) << S;
    };
    add(1000, 2000, 4000, 5000);
    add(5200, 6000, 8000, 9000);
    add(12000, 13000, 14000, 15000);
    add(20000, 140000, 141000, 142000);
    // Coupling B to A moves B's start to A's fade-out start 4000 and A's fade-out end to B's
    // fade-in end 6000, giving kEditBefore.
    track.SetConnect(1, true);
    // Clearing the history makes each test count only the steps it adds itself.
    show.Undo().Clear();
  }
  std::vector<TEditTimes> Times() const {
    std::vector<TEditTimes> t;
    for (int i = 0; i < track.Count(); ++i) t.push_back(EditTimesOf(track.Cue(i)));
    return t;
  }
};

// Inserted times after the coupling done in TCueEditShow.
const std::vector<TEditTimes> kEditBefore = {{1000, 2000, 4000, 6000},
                                             {4000, 6000, 8000, 9000},
                                             {12000, 13000, 14000, 15000},
                                             {20000, 140000, 141000, 142000}};
// D as the editor hands it back untouched: the fade-in cut to 99 s.
constexpr TEditTimes kD99 = {20000, 119000, 120000, 121000};

// A label, the cue index to load, the edit to run and the expected times of all four cues
// afterwards.
struct TEditCase {
  const char* what;
  int index;
  std::function<void(TCueEdit&)> edit;
  std::vector<TEditTimes> after;
};

// C keeps its 3000 ms length when clamped: a start of 7000 is raised to B's end 9000, and 19000 is
// lowered to 17000 so that C ends at D's start 20000.
TEST(CueEdit, EditsKeepRoomAndCouplingsAndApplyAsOneStep) {
  const TEditTimes a = kEditBefore[0], b = kEditBefore[1], c = kEditBefore[2], d = kEditBefore[3];
  const std::vector<TEditCase> cases = {
      {"start 01:23.45 moves the lone event",
       3,
       [](TCueEdit& e) { e.EditStart(83450); },
       {a, b, c, {83450, 182450, 183450, 184450}}},
      {"start before the previous end stops there",
       2,
       [](TCueEdit& e) { e.EditStart(7000); },
       {a, b, {9000, 10000, 11000, 12000}, d}},
      {"start past the next start stops before it",
       2,
       [](TCueEdit& e) { e.EditStart(19000); },
       {a, b, {17000, 18000, 19000, 20000}, d}},
      {"coupled start shortens the fade-in, previous follows",
       1,
       [](TCueEdit& e) { e.EditStart(3000); },
       {{1000, 2000, 3000, 6000}, {3000, 6000, 8000, 9000}, c, d}},
      {"coupled start stops at the previous fade-in end",
       1,
       [](TCueEdit& e) { e.EditStart(0); },
       {{1000, 2000, 2000, 6000}, {2000, 6000, 8000, 9000}, c, d}},
      {"start of an event the next is coupled to moves only it",
       0,
       [](TCueEdit& e) { e.EditStart(500); },
       {{500, 2000, 4000, 6000}, b, c, d}},
      {"untouched, a 120 s fade-in leaves as 99 s", 3, [](TCueEdit&) {}, {a, b, c, kD99}},
      {"hold stops at the next start",
       1,
       [](TCueEdit& e) { e.EditHold(10000); },
       {a, {4000, 6000, 11000, 12000}, c, d}},
      {"hold into a coupled dissolve moves the next start",
       0,
       [](TCueEdit& e) { e.EditHold(500); },
       {{1000, 2000, 2500, 6000}, {2500, 6000, 8000, 9000}, c, d}},
      {"coupled fade-out stops at the next fade-out start",
       0,
       [](TCueEdit& e) { e.EditFadeOut(5000); },
       {{1000, 2000, 4000, 8000}, {4000, 8000, 8000, 9000}, c, d}},
      {"fade-in of a lone event keeps hold and fade-out",
       2,
       [](TCueEdit& e) { e.EditFadeIn(3000); },
       {a, b, {12000, 15000, 16000, 17000}, d}},
      {"last event grows up to the field limits",
       3,
       [](TCueEdit& e) {
         // The hold is capped at 6000000 ms and the fade-out at 99000 ms, the same 99 s the
         // fade-in gets.
         e.EditHold(99999999);
         e.EditFadeOut(99999999);
       },
       {a, b, c, {20000, 119000, 6119000, 6218000}}},
      {"connect on: start at the previous fade-out start",
       2,
       [](TCueEdit& e) { e.SetConnect(true); },
       {a, {4000, 6000, 8000, 13000}, {8000, 13000, 14000, 15000}, d}},
      {"connect off: start at the previous fade-out end",
       1,
       [](TCueEdit& e) { e.SetConnect(false); },
       {a, {6000, 6000, 8000, 9000}, c, d}},
      {"snap in: no fade-in, none can be typed",
       2,
       [](TCueEdit& e) {
         e.SetSnapIn(true);
         // With SnapIn on, FadeInEnd stays at Start, so typing a fade-in length changes nothing.
         e.EditFadeIn(500);
       },
       {a, b, {12000, 12000, 14000, 15000}, d}},
  };
  for (const TEditCase& k : cases) {
    SCOPED_TRACE(k.what);
    TCueEditShow f;
    TCueEdit e;
    ASSERT_TRUE(e.Load(f.track, k.index, 1800000));
    k.edit(e);
    ASSERT_TRUE(ApplyCueEdit(f.show, 0, e, QStringLiteral("Titel"), true));
    EXPECT_EQ(f.Times(), k.after);
    // One step even when a coupled neighbour changes along with the loaded cue.
    ASSERT_EQ(f.show.Undo().Count(), 1);
    f.show.Undo().Undo();
    EXPECT_EQ(f.Times(), kEditBefore);
  }
}

// Edits stay in the editor's copy, which clamps them: CurveIn 20 becomes 15 and Level 5000 becomes
// 1000.
TEST(CueEdit, NothingReachesTheTrackBeforeApply) {
  TCueEditShow f;
  TCueEdit e;
  ASSERT_TRUE(e.Load(f.track, 1, 1800000));
  e.EditStart(3000);
  e.EditHold(100);
  e.SetPulse(true);
  e.SetPulseOn(7);
  e.SetCurveIn(20);
  e.SetLevel(5000);
  EXPECT_EQ(f.Times(), kEditBefore);
  EXPECT_FALSE(f.track.Cue(1)->Pulse);
  EXPECT_EQ(e.Copy().PulseOn, 7);
  EXPECT_EQ(e.Copy().CurveIn, 15);
  EXPECT_EQ(e.Copy().Level, 1000);
  EXPECT_EQ(f.show.Undo().Count(), 0);
}

// A switch that a neighbour forbids is refused, so a.SetConnect(true) leaves Connect off; after
// SnapIn, C may no longer connect.
TEST(CueEdit, SwitchesFollowTheNeighbours) {
  TCueEditShow f;
  TCueEdit a, b, c;
  ASSERT_TRUE(a.Load(f.track, 0, 1800000));
  ASSERT_TRUE(b.Load(f.track, 1, 1800000));
  ASSERT_TRUE(c.Load(f.track, 2, 1800000));
  EXPECT_FALSE(a.CanConnect());  // the first event
  EXPECT_FALSE(a.CanSnapOut());  // B is coupled to it
  EXPECT_FALSE(b.CanSnapIn());   // coupled to A
  EXPECT_TRUE(c.CanConnect());
  a.SetConnect(true);
  EXPECT_FALSE(a.Copy().Connect);
  c.SetSnapIn(true);
  EXPECT_FALSE(c.CanConnect());
  // The reason names the bound.
  EXPECT_TRUE(c.StartReason(7000).contains(QStringLiteral("0:09.00")));
  EXPECT_TRUE(c.StartReason(12000).isEmpty());
}

// Index 9 lies past the four cues; once the loaded cue is deleted, ApplyCueEdit returns false and
// leaves the times and the undo history as they were.
TEST(CueEdit, AnEventThatWentIsNotWritten) {
  TCueEditShow f;
  TCueEdit e;
  ASSERT_TRUE(e.Load(f.track, 2, 1800000));
  EXPECT_FALSE(e.Load(f.track, 9, 1800000));
  e.EditStart(17000);
  f.track.Delete(2);
  const std::vector<TEditTimes> now = f.Times();
  EXPECT_FALSE(ApplyCueEdit(f.show, 0, e, QStringLiteral("x"), true));
  EXPECT_EQ(f.Times(), now);
  EXPECT_EQ(f.show.Undo().Count(), 0);
}

TEST(CueEdit, TitleAndFixedAreOneStepWithTheTimes) {
  TCueEditShow f;
  TCueEdit e;
  ASSERT_TRUE(e.Load(f.track, 2, 1800000));
  e.EditStart(16000);
  ASSERT_TRUE(ApplyCueEdit(f.show, 0, e, QString(60, QLatin1Char('x')), true));
  // A 60-character title is cut to 50, and applying sets Fixed; one undo takes back title, Fixed
  // and start together.
  EXPECT_EQ(f.slide->Title.size(), 50);
  EXPECT_TRUE(f.slide->Fixed);
  EXPECT_EQ(f.track.Cue(2)->Start, 16000);
  EXPECT_EQ(f.show.Undo().Count(), 1);
  f.show.Undo().Undo();
  const TDia* slide = f.show.Dias().GetDia(0, 0);
  ASSERT_NE(slide, nullptr);
  EXPECT_FALSE(slide->Fixed);
  EXPECT_TRUE(slide->Title != QString(50, QLatin1Char('x')));
  EXPECT_EQ(f.track.Cue(2)->Start, 12000);
}

}  // namespace
}  // namespace kadrin
