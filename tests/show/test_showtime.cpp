// The largest show time: moving a selection stops there on every track kind.

#include <gtest/gtest.h>

#include "show/audiotrack.h"
#include "show/auxtrack.h"
#include "show/diatrack.h"
#include "show/showtime.h"

namespace kadrin {
namespace {

// Min and Max start at the widest bounds, so the values the test checks are the ones QueryPolyMove
// writes into them.
struct TQuery {
  int Count = 0;
  int32_t Min = -kNoLimit;
  int32_t Max = kNoLimit;
};

TQuery Query(const TMediaTrack& track) {
  TQuery q;
  track.QueryPolyMove(q.Count, q.Min, q.Max);
  return q;
}

TEST(ShowTime, SelectionsMoveNoFurtherThanTheLargestShowTime) {
  TDiaTrack slides;
  TCue cue;
  cue.Start = kMaxShowTime - 10000;
  cue.FadeInEnd = kMaxShowTime - 9000;
  cue.FadeOutStart = kMaxShowTime - 8000;
  cue.FadeOutEnd = kMaxShowTime - 7000;
  cue.Selected = true;
  ASSERT_GE(slides.InsertCopy(cue), 0);
  slides.SelectAll(true, -1);

  TAuxTrack aux;
  aux.SetMsPerPixel(10);
  TAuxCue event;
  event.SetTime(kMaxShowTime - 1000);
  ASSERT_TRUE(aux.Add(event));
  aux.SelectAll(true, -1);

  const struct {
    const char* what;
    const TMediaTrack& track;
    // How far the selection may still move, in ms: the slide event ends at kMaxShowTime - 7000,
    // leaving 7000; the aux event at kMaxShowTime - 1000 is drawn 500 ms long, leaving 500.
    int32_t max;
  } cases[] = {
      {"slide event ending 7 s before the limit", slides, 7000},
      // 50 pixels at 10 ms each: the event is drawn 500 ms long.
      {"aux event 1 s before the limit", aux, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TQuery q = Query(c.track);
    EXPECT_EQ(q.Count, 1);
    EXPECT_EQ(q.Max, c.max);
    // Both events start far after zero, so a move to the left stays allowed.
    EXPECT_LT(q.Min, 0);
  }
}

TEST(ShowTime, ValidShowTimes) {
  EXPECT_TRUE(ValidShowTime(0));
  EXPECT_TRUE(ValidShowTime(kMaxShowTime));
  // The sum is made in 64 bits, so one past the limit reaches ValidShowTime without wrapping.
  EXPECT_FALSE(ValidShowTime(int64_t{kMaxShowTime} + 1));
  EXPECT_FALSE(ValidShowTime(-1));
  EXPECT_TRUE(ShowTimeTooLateText(90000000).contains(QStringLiteral("90000000")));
}

}  // namespace
}  // namespace kadrin
