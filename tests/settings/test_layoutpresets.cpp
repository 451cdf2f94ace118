/*
 * Tests ApplyPresetLayout, which places the main window, tray editor, virtual screen, slide
 * sorter, title editor, arranger, status and cutter windows for presets 1 to 5 within a usable
 * area and returns a flag. It also tests ResetTrackRows, which renumbers the track rows, and
 * PullOntoScreen, which moves a rectangle onto the nearest of several screens. Expected places are
 * given as tables of rectangles and checked field by field.
 */
#include <gtest/gtest.h>

#include "settings/layoutpresets.h"

namespace kadrin {
namespace {

// Turns a window place into a QRect so that a mismatch prints all four values.
QRect Rect(const TWindowPlace& P) {
  return QRect(P.Left, P.Top, P.Width, P.Height);
}

// As the tables show, windows below the main window start at kM, the tray editor adds kT to that,
// and in preset 5 the title editor is kA high.
constexpr int kM = 100, kT = 150, kA = 500;

// One row per preset and screen: where each window goes, and which are shown.
struct TPresetCase {
  int preset, w, h;
  bool tray, screen, sorter, title;
  int trayWidth;
  QPoint screenAt;
  QRect sorter_;   // only checked when shown
  QRect arranger;  // height unused
  QRect status;
  bool scale;
};

// In the 640 row the tray editor gets 640 minus two 208-wide windows, which is 224, with the
// screen at 224 and the sorter at 432; in preset 4 the sorter stops 50 short of the right edge
// while in preset 5 it reaches it, and from 700 wide the status window ends 10 short in presets 1
// to 4 and 6 short in preset 5.
TEST(LayoutPresets, EveryPresetOnASmallAndALargeScreen) {
  // 1024 wide: k = 7, C = 452, the light table from 660; 1920 wide: k = 16, C = 880.
  const TPresetCase cases[] = {
      {1,
       1024,
       768,
       false,
       false,
       false,
       false,
       0,
       {},
       {},
       {0, kM, 1024, 0},
       {690, 22, 324, 88},
       false},
      {2,
       1024,
       768,
       true,
       false,
       false,
       false,
       1024,
       {},
       {},
       {0, kM + kT, 1024, 0},
       {690, 22, 324, 88},
       false},
      {3,
       1024,
       768,
       true,
       true,
       false,
       false,
       816,
       {816, kM},
       {},
       {0, kM + kT, 1024, 0},
       {690, 22, 324, 88},
       true},
      {4,
       1024,
       768,
       true,
       true,
       true,
       false,
       452,
       {452, kM},
       {660, kM, 314, 160},
       {0, kM + kT, 1024, 0},
       {690, 22, 324, 88},
       true},
      {5,
       1024,
       768,
       true,
       true,
       true,
       true,
       452,
       {452, kM},
       {660, kM, 364, 160},
       {166, kM + kT, 858, 0},
       {743, 46, 275, 64},
       true},
      {4,
       1920,
       1080,
       true,
       true,
       true,
       false,
       880,
       {880, kM},
       {1088, kM, 782, 160},
       {0, kM + kT, 1920, 0},
       {690, 22, 1220, 88},
       true},
      {5,
       1920,
       1080,
       true,
       true,
       true,
       true,
       880,
       {880, kM},
       {1088, kM, 832, 160},
       {166, kM + kT, 1754, 0},
       {743, 46, 1171, 64},
       true},
      // Narrower than 700: the status window's small place, also in preset V.
      {5,
       640,
       480,
       true,
       true,
       true,
       true,
       640 - 4 * 52 - 208,
       {224, kM},
       {432, kM, 208, 160},
       {166, kM + kT, 474, 0},
       {500, 22, 140, 88},
       true},
  };
  for (const TPresetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "preset " << c.preset << " on " << c.w);
    TWindowLayout l = TWindowLayout::Defaults(c.w, kM, false);
    // A known place, so presets 1 to 4 can be seen to keep it and preset 5 to hide and move it.
    l.FindMarker = {10, 20, 30, 40, true};
    const TWindowPlace title = l.TitleEditor;
    // The returned flag is true for presets 3 to 5, the same ones that show the virtual screen.
    EXPECT_EQ(ApplyPresetLayout(l, c.preset, {0, 0, c.w, c.h, kM, kT, kA}), c.scale);
    EXPECT_EQ(QRect(l.MainLeft, l.MainTop, l.MainWidth, 0), QRect(0, 0, c.w, 0));
    EXPECT_EQ(l.TrayEditor.Visible, c.tray);
    if (c.tray) {
      EXPECT_EQ(QPoint(l.TrayEditor.Left, l.TrayEditor.Top), QPoint(0, kM));
      EXPECT_EQ(l.TrayEditor.Width, c.trayWidth);
      EXPECT_EQ(l.TrayEditorRows, 3);
    }
    EXPECT_EQ(l.VirtualScreen.Visible, c.screen);
    if (c.screen) {
      EXPECT_EQ(QPoint(l.VirtualScreen.Left, l.VirtualScreen.Top), c.screenAt);
    }
    EXPECT_EQ(l.SlideSorter.Visible, c.sorter);
    if (c.sorter) {
      EXPECT_EQ(Rect(l.SlideSorter), c.sorter_);
    }
    EXPECT_EQ(l.TitleEditor.Visible, c.title);
    if (c.preset == 5) {
      EXPECT_EQ(Rect(l.TitleEditor), QRect(0, kM + kT, 166, kA));
      EXPECT_FALSE(l.FindMarker.Visible);
      EXPECT_EQ(Rect(l.FindMarker), QRect(100, 100, 300, 150));
    } else {
      EXPECT_EQ(Rect(l.TitleEditor), Rect(title));
      EXPECT_TRUE(l.FindMarker.Visible);
      EXPECT_EQ(Rect(l.FindMarker), QRect(10, 20, 30, 40));
    }
    EXPECT_EQ(QRect(l.ArrangerLeft, l.ArrangerTop, l.ArrangerWidth, 0), c.arranger);
    EXPECT_EQ(l.ArrangerVisibleTracks, 0);
    EXPECT_TRUE(l.StatusValid && l.Status.Visible);
    EXPECT_EQ(Rect(l.Status), c.status);
    if (c.preset >= 2) {
      // The cutter takes the lower half as h - h/2, so 768 gives top 384 and height 384, and an
      // odd height gives the extra row to the cutter.
      EXPECT_EQ(Rect(l.Cutter), QRect(0, c.h / 2, c.w, c.h - c.h / 2));
    }
  }
}

// Unknown numbers return false and leave the layout as it was; a usable area starting at x 40
// shifts every window right by 40, moving the sorter from 660 to 700 and the status from 690 to
// 730.
TEST(LayoutPresets, OffsetByTheUsableAreaAndUnknownNumbers) {
  TWindowLayout l = TWindowLayout::Defaults(1024, kM, false);
  const TWindowLayout before = l;
  for (const int bad : {0, 6, -1}) EXPECT_FALSE(ApplyPresetLayout(l, bad, {0, 0, 1024, 768, kM}));
  EXPECT_EQ(l.MainWidth, before.MainWidth);
  EXPECT_FALSE(l.StatusValid);
  // A desktop panel on the left: everything moves right by its width.
  ApplyPresetLayout(l, 4, {40, 0, 1024, 768, kM, kT, kA});
  EXPECT_EQ(l.MainLeft, 40);
  EXPECT_EQ(l.SlideSorter.Left, 700);
  EXPECT_EQ(l.ArrangerLeft, 40);
  EXPECT_EQ(l.Status.Left, 730);
}

TEST(LayoutPresets, TrackRowsOfAFreshStandard) {
  TWindowLayout l;
  // Every row starts inactive and numbered 27, so the checks show that each field is rewritten.
  for (auto& row : l.Tracks) row = {false, 27};
  ResetTrackRows(l);
  for (int i = 0; i < TWindowLayout::kTrackRows; ++i) {
    EXPECT_EQ(l.Tracks[i].Number, i);
    EXPECT_EQ(l.Tracks[i].Active, i < 3 || i > 7) << i;
  }
}

// With two screens side by side, 1024 and 1920 wide, a rectangle overhanging the bottom is lifted
// (1100 against 1080 gives y 880), one far right is set against the right edge at 1024 + 1920 -
// 300 = 2644, one with 124 on the left and 176 on the right goes right, and one larger than any
// screen becomes the screen it covers most.
TEST(LayoutPresets, RectanglesArePulledOntoTheNearestScreen) {
  const std::vector<QRect> two = {{0, 0, 1024, 768}, {1024, 0, 1920, 1080}};
  struct {
    QRect in, out;
  } const cases[] = {
      {{100, 100, 300, 200}, {100, 100, 300, 200}},     // on a screen: unchanged
      {{1500, 900, 300, 200}, {1500, 880, 300, 200}},   // half below the larger one
      {{5000, 200, 300, 200}, {2644, 200, 300, 200}},   // far right: the right screen
      {{-900, -50, 300, 200}, {0, 0, 300, 200}},        // above left: the left one
      {{100, 1000, 300, 200}, {100, 568, 300, 200}},    // below the left screen only
      {{900, 100, 300, 200}, {1024, 100, 300, 200}},    // mostly on the right one
      {{-10, -10, 4000, 3000}, {1024, 0, 1920, 1080}},  // too large: the screen it covers most
      {{1100, 50, 0, 0}, {1100, 50, 0, 0}},             // a place without a size
  };
  for (const auto& c : cases)
    EXPECT_EQ(PullOntoScreen(c.in, two), c.out) << c.in.x() << ',' << c.in.y();
  // With no screens the rectangle comes back unchanged.
  EXPECT_EQ(PullOntoScreen({-5, -5, 10, 10}, {}), QRect(-5, -5, 10, 10));
}

}  // namespace
}  // namespace kadrin
