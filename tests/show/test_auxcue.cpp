/*
 * Tests the helpers that map relay and dimmer indexes to mask bits and letters, and the time, end
 * and copy rules of a single aux event. The twelve relays use bits 0..2 of each nibble and skip
 * bits 3, 7, 11 and 15, while the 16 dimmers take one bit each. An event's end comes from its
 * owner's ms-per-pixel, which SetMsPerPixel keeps at 1 or more.
 */
#include "show/auxcue.h"

#include <gtest/gtest.h>

#include "show/auxtrack.h"

namespace kadrin {
namespace {

TEST(AuxCueTest, RelaysUseThreeBitsOfEveryNibble) {
  // The letters skip D, H, L and P, one for each skipped bit, so relay 3 is bit 4 and letter E.
  const char letters[kRelayCount + 1] = "ABCEFGIJKMNO";
  const int bits[kRelayCount] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
  int32_t all = 0;
  for (int i = 0; i < kRelayCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RelayBit(i), bits[i]);
    EXPECT_EQ(RelayLetter(i), QChar(letters[i]));
    EXPECT_TRUE(RelayInMask(1 << bits[i], i));
    // The inverted mask sets every bit except this relay's, so membership looks at the relay's own
    // bit only.
    EXPECT_FALSE(RelayInMask(~(1 << bits[i]), i));
    all |= 1 << bits[i];
  }
  EXPECT_EQ(all, 0x7777);
  // Indexes outside 0..kRelayCount-1 give bit -1 and a null letter, and they match no mask, not
  // even -1 with every bit set.
  for (int outside : {-1, kRelayCount}) {
    EXPECT_EQ(RelayBit(outside), -1);
    EXPECT_TRUE(RelayLetter(outside).isNull());
    EXPECT_FALSE(RelayInMask(-1, outside));
  }
}

TEST(AuxCueTest, LettersOfMasks) {
  struct TCase {
    int32_t mask;
    const char* relays;
  };
  // Bits 3, 7, 11 and 15 name no relay and are passed over.
  const TCase cases[] = {{0, ""},
                         {0x1000 | 0x10 | 0x4 | 0x1, "ACEM"},
                         {0x8888, ""},
                         {0x7777, "ABCEFGIJKMNO"},
                         {0x4008, "O"}};
  for (const TCase& c : cases) EXPECT_EQ(RelayLetters(c.mask), QString(c.relays)) << c.mask;

  EXPECT_EQ(DimmerLetter(0), QChar('A'));
  EXPECT_EQ(DimmerLetter(15), QChar('P'));
  EXPECT_TRUE(DimmerLetter(16).isNull());
  // 0x8009 sets bits 0, 3 and 15, giving A, D and P; bit 16 lies past the last dimmer and names
  // none.
  EXPECT_EQ(DimmerLetters(0x8009), QString("ADP"));
  EXPECT_EQ(DimmerLetters(0x10000), QString());
}

TEST(AuxCueTest, TimeNeverGoesNegative) {
  TAuxCue cue;
  cue.SetTime(1000);
  // A negative time is refused and the old one kept, while MoveBy clamps at 0 instead.
  cue.SetTime(-1);
  EXPECT_EQ(cue.Time(), 1000);
  cue.MoveBy(-1000);
  EXPECT_EQ(cue.Time(), 0);
  cue.MoveBy(-1);
  EXPECT_EQ(cue.Time(), 0);
  cue.MoveBy(250);
  EXPECT_EQ(cue.Time(), 250);
}

TEST(AuxCueTest, EndFollowsTheOwnersZoom) {
  TAuxCue cue;
  cue.SetTime(1000);
  // Without an owner the end lies 50 ms after the time; with one it is the time plus 50 pixels at
  // the owner's ms-per-pixel, so 10 gives 1500 and 40 gives 3000.
  EXPECT_EQ(cue.EndTime(), 1050);

  TAuxTrack track;
  EXPECT_EQ(track.MsPerPixel(), 1);
  track.SetMsPerPixel(10);
  cue.Owner = &track;
  EXPECT_EQ(cue.EndTime(), 1500);
  track.SetMsPerPixel(40);
  EXPECT_EQ(cue.EndTime(), 3000);

  // Zooming further in than one ms per pixel would give events no length.
  track.SetMsPerPixel(0);
  // SetMsPerPixel raises 0 to 1, which brings the end back to 1050.
  EXPECT_EQ(track.MsPerPixel(), 1);
  EXPECT_EQ(cue.EndTime(), 1050);

  // Far out on the axis the end saturates instead of wrapping.
  track.SetMsPerPixel(1000000000);
  // 1000 + 50 * 1e9 exceeds int32, so EndTime clamps to INT32_MAX.
  EXPECT_EQ(cue.EndTime(), INT32_MAX);
}

TEST(AuxCueTest, AssignCopiesTheEditedFieldsOnly) {
  TAuxTrack ownerA, ownerB;
  TAuxCue src;
  src.Owner = &ownerA;
  src.SetTime(4000);
  src.Title = "Licht";
  src.Active = false;
  src.Selected = true;
  src.Freezed = true;
  src.Group = 7;
  src.Command = 0;
  src.RelayMask = 0x11;
  src.DimmerMask = 0x3;
  src.Level = 735;
  src.Rate = 12;
  src.RampStart[2] = 5;
  src.RampEnd[2] = 6;
  src.RampRate[2] = 7;

  TAuxCue dst;
  dst.Owner = &ownerB;
  dst.Assign(src);
  EXPECT_EQ(dst.Owner, &ownerB);
  EXPECT_EQ(dst.Time(), 4000);
  EXPECT_EQ(dst.Title, QString("Licht"));
  EXPECT_FALSE(dst.Active);
  EXPECT_TRUE(dst.Selected);
  EXPECT_TRUE(dst.Freezed);
  EXPECT_EQ(dst.Group, 7);
  EXPECT_EQ(dst.Command, 0);
  EXPECT_EQ(dst.RelayMask, 0x11);
  EXPECT_EQ(dst.DimmerMask, 0x3);
  EXPECT_EQ(dst.Level, 735);
  EXPECT_EQ(dst.Rate, 12);
  // The ramp arrays are not copied, and Owner stays the destination's; the listed fields are.
  EXPECT_EQ(dst.RampStart[2], 0);
  EXPECT_EQ(dst.RampEnd[2], 0);
  EXPECT_EQ(dst.RampRate[2], 0);

  // Reset gives a new event again but leaves it on its track.
  dst.Reset();
  EXPECT_EQ(dst.Owner, &ownerB);
  EXPECT_EQ(dst.Time(), 0);
  EXPECT_TRUE(dst.Title.isEmpty());
  EXPECT_TRUE(dst.Active);
  EXPECT_FALSE(dst.Selected);
  EXPECT_FALSE(dst.Freezed);
  EXPECT_EQ(dst.Group, 0);
  EXPECT_TRUE(dst.IsOn());
  EXPECT_EQ(dst.RelayMask, 0);
  EXPECT_EQ(dst.DimmerMask, 0);
  EXPECT_EQ(dst.Level, 0);
  EXPECT_EQ(dst.Rate, 0);
}

}  // namespace
}  // namespace kadrin
