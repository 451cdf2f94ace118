/*
 * Checks that MakeStandardProject fills slide track 0 with events, each coupled to the next. It
 * deals their slides round the projectors' trays, rebuilds the projector lists and reuses slides
 * already in place, all as one undo step. StandardSlideCount turns the count field's text into a
 * slide count.
 */
#include "show/standardproject.h"

#include <gtest/gtest.h>

#include <QString>

#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"

namespace kadrin {
namespace {

TEST(StandardProject, SlideCountOfTheField) {
  const struct {
    const char* text;
    int count;
  } cases[] = {{"36", 36}, {" 12 ", 12}, {"1000", 800}, {"800", 800}, {"2", 3},
               {"-5", 3},  {"abc", 10},  {"", 10},      {"3.5", 10}};
  for (const auto& c : cases)
    EXPECT_EQ(StandardSlideCount(QString::fromLatin1(c.text)), c.count) << c.text;
}

TEST(StandardProject, DefaultsCoupleEveryEventToTheNext) {
  TShow show;
  ASSERT_EQ(MakeStandardProject(show, TStandardProject{}), 36);
  const TDiaTrack& track = show.DiaTrack(0);
  ASSERT_EQ(track.Count(), 36);
  // The first fades in over the dissolve time and joins the second.
  const TCue* first = track.Cue(0);
  // Each event holds 7000 ms after the previous one: the second starts at 17000, where the first
  // starts fading out, and its fade-in ends at 19001 with the first's fade-out, over the 2000 ms
  // dissolve.
  EXPECT_EQ(first->Start, 10001);
  EXPECT_EQ(first->FadeInEnd, 12001);
  EXPECT_EQ(first->FadeOutStart, 17000);
  EXPECT_EQ(first->FadeOutEnd, 19001);
  const TCue* second = track.Cue(1);
  EXPECT_EQ(second->Start, 17000);
  EXPECT_EQ(second->FadeInEnd, 19001);
  EXPECT_EQ(second->FadeOutStart, 24000);
  EXPECT_TRUE(second->Connect);
  EXPECT_FALSE(first->Connect);
  // The last fades out over the dissolve time.
  const TCue* last = track.Cue(35);
  EXPECT_EQ(last->FadeOutStart, 17000 + 35 * 7000);
  EXPECT_EQ(last->FadeOutEnd, last->FadeOutStart + 2000);
  for (int i = 1; i < 36; ++i) {
    EXPECT_TRUE(track.Cue(i)->Connect) << i;
    EXPECT_EQ(track.Cue(i)->Start, track.Cue(i - 1)->FadeOutStart) << i;
    EXPECT_EQ(track.Cue(i - 1)->FadeOutEnd, track.Cue(i)->FadeInEnd) << i;
  }
  // 18 slides in each of A and B at positions 1..18, with standard titles.
  EXPECT_EQ(show.Dias().Count(), 36);
  for (int p = 1; p <= 18; ++p)
    for (int t = 0; t < 2; ++t) {
      const TDia* d = show.Dias().GetDia(t, p);
      ASSERT_NE(d, nullptr) << t << " " << p;
      // arg(p, 2) pads the position to two places with a space, so A 1 is titled "A- 1".
      EXPECT_EQ(d->Title, QStringLiteral("%1-%2").arg(TrayLetter(t)).arg(p, 2));
      // Slides alternate between A and B, so tray t, position p is event 2(p-1)+t; B 3 is index 5.
      EXPECT_EQ(track.Cue(2 * (p - 1) + t)->Dia, d);
    }
  // The projector lists follow: A shows its slides one after another.
  EXPECT_EQ(show.CueList(0).Count(), 18);
  EXPECT_EQ(show.CueList(1).Count(), 18);
}

TEST(StandardProject, SlidesGoRoundTheProjectors) {
  const struct {
    int count, projectors;
    int events;
    int lastTray, lastPosition;
  } cases[] = {
      {3, 4, 3, 2, 1},                               // A1, B1, C1 only
      {10, 3, 10, 0, 4},                             // slide 9 goes to A4
      {7, 4, 7, 2, 2},                               // slide 6 goes to C2
      {800, 4, 800, 3, 200}, {800, 2, 500, 1, 250},  // the trays hold 250 slides each
      {5, 9, 5, 0, 2},                               // more than four projectors count as four
  };
  // Slide k goes to tray k modulo the projector count (at most four), at position k divided by
  // that count plus 1: with three projectors, slide 9 lands at A 4, and position 0 stays empty.
  for (const auto& c : cases) {
    TShow show;
    TStandardProject v;
    v.Count = c.count;
    v.Projectors = c.projectors;
    v.StartMs = 2000;
    v.HoldMs = 1000;
    v.DissolveMs = 0;
    EXPECT_EQ(MakeStandardProject(show, v), c.events) << c.count << "/" << c.projectors;
    EXPECT_EQ(show.Dias().Count(), c.events);
    const TDiaTrack& track = show.DiaTrack(0);
    ASSERT_EQ(track.Count(), c.events);
    const TDia* last = track.Cue(c.events - 1)->Dia;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Tray(), c.lastTray) << c.count << "/" << c.projectors;
    EXPECT_EQ(last->Position(), c.lastPosition) << c.count << "/" << c.projectors;
    for (int t = 0; t < kTrayCount; ++t) EXPECT_TRUE(show.Dias().IsEmpty(t, 0));
  }
}

TEST(StandardProject, ReusesSlidesAndIsOneUndoStep) {
  TShow show;
  auto* kept = new TDia(0);
  kept->Title = QStringLiteral("Eigenes");
  show.Dias().SetDia(1, 1, kept);
  show.SetModified(false);
  TStandardProject v;
  v.Count = 4;
  ASSERT_EQ(MakeStandardProject(show, v), 4);
  EXPECT_EQ(show.DiaTrack(0).Cue(1)->Dia, kept);
  EXPECT_EQ(kept->Title, QStringLiteral("Eigenes"));
  EXPECT_EQ(show.Dias().Count(), 4);
  EXPECT_TRUE(show.Modified());
  // The slide at B 1 serves event 1 with its own title, so only three slides are made; one undo
  // removes them and the events, keeps B 1 and restores the unmodified state.
  ASSERT_EQ(show.Undo().Count(), 1);
  show.Undo().Undo();
  EXPECT_EQ(show.DiaTrack(0).Count(), 0);
  EXPECT_EQ(show.Dias().Count(), 1);
  EXPECT_EQ(show.Dias().GetDia(1, 1)->Title, QStringLiteral("Eigenes"));
  EXPECT_FALSE(show.Modified());
  show.Undo().Redo();
  EXPECT_EQ(show.DiaTrack(0).Count(), 4);
}

}  // namespace
}  // namespace kadrin
