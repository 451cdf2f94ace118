/*
 * Checks how a window layout is built from defaults, written to and read back from the standard
 * settings store, and stored to and loaded from an INI layout file. Defaults decide which track
 * rows start inactive and where the status widgets sit. ReadStandard reports whether its saved
 * mark was found. Load refuses a file whose Environment section lacks a set LayoutValid mark. The
 * TSettingsTest fixture provides Store(), which the standard round trip inspects by key path.
 */
#include <gtest/gtest.h>

#include "settings/inifile.h"
#include "settings/windowlayout.h"
#include "settings_fixture.h"

namespace kadrin::test {
namespace {

using TWindowLayoutTest = TSettingsTest;

// Screen width and main-window height passed to Defaults and the readers; the width becomes
// MainWidth and ArrangerWidth, and the height becomes the tray editor's Top.
constexpr int kWidth = 1024, kMainHeight = 120;

TEST_F(TWindowLayoutTest, DefaultsOfStandardAndLayoutFile) {
  for (const bool layoutFile : {false, true}) {
    const TWindowLayout l = TWindowLayout::Defaults(kWidth, kMainHeight, layoutFile);
    EXPECT_EQ(l.MainWidth, kWidth);
    EXPECT_EQ(l.ArrangerWidth, kWidth);
    EXPECT_EQ(l.ArrangerVisibleTracks, 0);
    EXPECT_EQ(l.TrayEditor.Top, kMainHeight);
    EXPECT_EQ(l.TrayEditorRows, 3);
    EXPECT_TRUE(l.Status.Visible);
    EXPECT_FALSE(l.FindMarker.Visible);
    for (int i = 0; i < TWindowLayout::kTrackRows; ++i) {
      // The standard layout has rows 3..7 inactive and a layout file has rows 4..7, so row 3 is
      // the only one that differs; i=3 is inactive when layoutFile is false and active when it is
      // true.
      const bool inactive = i >= (layoutFile ? 4 : 3) && i <= 7;
      EXPECT_EQ(l.Tracks[i].Active, !inactive) << i << (layoutFile ? " file" : " standard");
      EXPECT_EQ(l.Tracks[i].Number, i);
    }
    EXPECT_EQ(l.ProDisp[1], 72);
    EXPECT_EQ(l.ProDisp[2], 144);
    // Index 3 of ProDisp is expected to hold kAbsent.
    EXPECT_EQ(l.ProDisp[3], TWidgetPos::kAbsent);
  }
}

// The first start finds no mark (the caller applies a preset and saves it);
// afterwards the saved layout reads back.
TEST_F(TWindowLayoutTest, StandardFirstStartAndRoundTrip) {
  TWindowLayout first;
  // With nothing saved the read fails but still fills in the standard defaults, as MainWidth and
  // track row 3 show.
  EXPECT_FALSE(first.ReadStandard(kWidth, kMainHeight));
  EXPECT_EQ(first.MainWidth, kWidth);
  EXPECT_FALSE(first.Tracks[3].Active);

  first.Status = {690, 22, 324, 88, true};
  first.SlideSorter = {660, 120, 314, 160, true};
  first.Tracks[5] = {true, 20};
  first.VirtualScreen = {816, 120, 0, 0, true};
  first.WriteStandard();
  // Keys follow 5.0/Layout/<section>/<field>; the Magic section carries kMagic, the mark a later
  // ReadStandard looks for.
  EXPECT_EQ(Store().value("5.0/Layout/Magic/Magic").toInt(), TWindowLayout::kMagic);
  EXPECT_EQ(Store().value("5.0/Layout/Track05/Number").toInt(), 20);
  EXPECT_EQ(Store().value("5.0/Layout/SlideSorter/Height").toInt(), 160);

  TWindowLayout read;
  // A different screen size is passed to show that stored values win over the sizes given at read
  // time.
  EXPECT_TRUE(read.ReadStandard(800, 100));
  EXPECT_EQ(read.Status.Width, 324);
  EXPECT_TRUE(read.SlideSorter.Visible);
  EXPECT_EQ(read.SlideSorter.Left, 660);
  EXPECT_EQ(read.Tracks[5].Number, 20);
  EXPECT_TRUE(read.Tracks[5].Active);
  EXPECT_EQ(read.VirtualScreen.Left, 816);
  EXPECT_EQ(read.MainWidth, kWidth);  // stored, not the new screen's
}

TEST_F(TWindowLayoutTest, LayoutFileRoundTripWithStatusWidgets) {
  TWindowLayout l = TWindowLayout::Defaults(kWidth, kMainHeight, true);
  l.ArrangerLeft = 166;
  l.ArrangerVisibleTracks = 9;
  l.StatusValid = true;
  l.TrayEditorRows = 2;
  l.Cutter = {0, 384, 1024, 384, false};
  // Pack puts Left in the low 16 bits and Top above them, so 300 and 40 give 300 + 65536*40, the
  // value written under 10VDisp0F, whose suffix 0F is index 15 in hex.
  l.DimmerDisp[15] = TWidgetPos::Pack(300, 40);
  // 65535 is the largest Left that fits in 16 bits; the round trip shows it does not spill into
  // Top.
  l.RelDisp[11] = TWidgetPos::Pack(65535, 2);
  TIniFile file;
  l.Store(file);
  EXPECT_EQ(file.Value("Environment", "LayoutValid"), QStringLiteral("1"));
  EXPECT_EQ(file.Value("Hardware", "10VDisp0F"), QString::number(300 + 65536 * 40));
  EXPECT_EQ(file.Value("Hardware", "ProDisp03"), QStringLiteral("-1"));

  TWindowLayout read;
  // The file goes through bytes and back, so the load reads what ToBytes serialised.
  ASSERT_TRUE(read.Load(TIniFile::FromBytes(file.ToBytes()), 640, 90));
  EXPECT_EQ(read.ArrangerLeft, 166);
  EXPECT_EQ(read.ArrangerVisibleTracks, 9);
  EXPECT_TRUE(read.StatusValid);
  EXPECT_EQ(read.TrayEditorRows, 2);
  EXPECT_EQ(read.Cutter.Top, 384);
  EXPECT_EQ(TWidgetPos::Left(read.DimmerDisp[15]), 300);
  EXPECT_EQ(TWidgetPos::Top(read.DimmerDisp[15]), 40);
  EXPECT_EQ(TWidgetPos::Left(read.RelDisp[11]), 65535);
  EXPECT_EQ(TWidgetPos::Top(read.RelDisp[11]), 2);
  EXPECT_EQ(read.ProDisp[3], TWidgetPos::kAbsent);
}

TEST_F(TWindowLayoutTest, LayoutFileWithoutMarkIsNotRead) {
  // Empty input, a mark of 0 and no mark at all are each refused, and MainLeft stays 0 even though
  // the file sets Left=5.
  for (const char* bytes :
       {"", "[Environment]\nLayoutValid=0\n[MainWindow]\nLeft=5\n", "[MainWindow]\nLeft=5\n"}) {
    TWindowLayout read;
    EXPECT_FALSE(read.Load(TIniFile::FromBytes(bytes), kWidth, kMainHeight)) << bytes;
    EXPECT_EQ(read.MainLeft, 0);
  }
  // A missing value takes its layout-file default; an unreadable one too.
  TWindowLayout read;
  // Section and key names match regardless of case, and the mark 0x1 is accepted; Left=zz cannot
  // be read and falls back to its default of 0.
  ASSERT_TRUE(read.Load(TIniFile::FromBytes("[environment]\nlayoutvalid=0x1\n"
                                            "[StatusWindow]\nLeft=zz\nVisible=0\n"
                                            "[Track04]\nActive=1\n"),
                        kWidth, kMainHeight));
  EXPECT_EQ(read.Status.Left, 0);
  EXPECT_FALSE(read.Status.Visible);
  EXPECT_TRUE(read.Tracks[4].Active);
  // Track05 is absent, so row 5 keeps its layout-file default of inactive; ProDisp keeps its
  // defaults too.
  EXPECT_FALSE(read.Tracks[5].Active);
  EXPECT_EQ(read.ProDisp[2], 144);
}

}  // namespace
}  // namespace kadrin::test
