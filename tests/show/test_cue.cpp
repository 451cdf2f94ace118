/*
 * Checks TCue, a slide event bounded by Start, FadeInEnd, FadeOutStart and FadeOutEnd, and the
 * integer helpers it depends on. The cue tests cover Reset, the snap setters, Assign, Shift and
 * Brightness along linear, curved and pulsed fades read from a TCurveTable. Further tests cover
 * the default curve table, the PulseTime table, and MulDiv, MulDivRound and Map.
 */
#include "show/cue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "show/curves.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "show/muldiv.h"

namespace kadrin {
namespace {

// Sets only the four times; every other field keeps its new-event value.
TCue Times(int32_t Start, int32_t FadeInEnd, int32_t FadeOutStart, int32_t FadeOutEnd) {
  TCue c;
  c.Start = Start;
  c.FadeInEnd = FadeInEnd;
  c.FadeOutStart = FadeOutStart;
  c.FadeOutEnd = FadeOutEnd;
  return c;
}

// Compares field by field, so a field that Reset or Assign misses is reported by name.
void ExpectSameFields(const TCue& a, const TCue& b) {
  EXPECT_EQ(a.Start, b.Start);
  EXPECT_EQ(a.RampStart, b.RampStart);
  EXPECT_EQ(a.FadeInEnd, b.FadeInEnd);
  EXPECT_EQ(a.FadeOutStart, b.FadeOutStart);
  EXPECT_EQ(a.FadeOutEnd, b.FadeOutEnd);
  EXPECT_EQ(a.TransportEnd, b.TransportEnd);
  EXPECT_EQ(a.Level, b.Level);
  EXPECT_EQ(a.CurveIn, b.CurveIn);
  EXPECT_EQ(a.CurveOut, b.CurveOut);
  EXPECT_EQ(a.Pulse, b.Pulse);
  EXPECT_EQ(a.PulseOn, b.PulseOn);
  EXPECT_EQ(a.PulseOff, b.PulseOff);
  EXPECT_EQ(a.Active, b.Active);
  EXPECT_EQ(a.Selected, b.Selected);
  EXPECT_EQ(a.Freezed, b.Freezed);
  EXPECT_EQ(a.Group, b.Group);
  EXPECT_EQ(a.Connect, b.Connect);
  EXPECT_EQ(a.SnapIn, b.SnapIn);
  EXPECT_EQ(a.SnapOut, b.SnapOut);
  EXPECT_EQ(a.TransportStart, b.TransportStart);
  EXPECT_EQ(a.Owner, b.Owner);
  EXPECT_EQ(a.WaitIn, b.WaitIn);
  EXPECT_EQ(a.WaitOut, b.WaitOut);
  EXPECT_EQ(a.StartLevel, b.StartLevel);
  EXPECT_EQ(a.EndLevel, b.EndLevel);
  EXPECT_EQ(a.Dia, b.Dia);
  EXPECT_EQ(a.RampLength, b.RampLength);
  EXPECT_EQ(a.Changed, b.Changed);
}

// Every field away from its new-event value.
void Scramble(TCue& c, TDiaTrack* Owner, TDia* Dia) {
  c.Start = 111;
  c.RampStart = 99;
  c.FadeInEnd = 222;
  c.FadeOutStart = 333;
  c.FadeOutEnd = 444;
  c.TransportEnd = 55;
  c.Level = 700;
  c.CurveIn = 4;
  c.CurveOut = 9;
  c.Pulse = true;
  c.PulseOn = 3;
  c.PulseOff = 7;
  c.Active = false;
  c.Selected = true;
  c.Freezed = true;
  c.Group = 12;
  c.Connect = true;
  c.SnapIn = true;
  c.SnapOut = true;
  c.TransportStart = 44;
  c.Owner = Owner;
  c.WaitIn = true;
  c.WaitOut = true;
  c.StartLevel = 150;
  c.EndLevel = 250;
  c.Dia = Dia;
  c.RampLength = 600;
  c.Changed = false;
}

// Reset must also clear Owner, Dia and Changed back to a fresh cue's values.
TEST(CueTest, ResetMakesANewEventOfAnyEvent) {
  const TCue fresh;
  TDiaTrack track;
  TDia dia(5);
  TCue c;
  Scramble(c, &track, &dia);
  c.Reset();
  ExpectSameFields(c, fresh);
}

// SetSnapIn pulls FadeInEnd back to Start (1800 to 1000); SetSnapOut pulls FadeOutStart up to
// FadeOutEnd (5000 to 6500); neither touches the other fade.
TEST(CueTest, SnapSettersCollapseOnlyTheirFade) {
  TCue c = Times(1000, 1800, 5000, 6500);
  c.SetSnapIn(true);
  EXPECT_TRUE(c.SnapIn);
  EXPECT_EQ(c.FadeInEnd, 1000);
  EXPECT_EQ(c.FadeOutStart, 5000);

  c.SetSnapOut(true);
  EXPECT_TRUE(c.SnapOut);
  EXPECT_EQ(c.FadeOutStart, 6500);
  EXPECT_EQ(c.FadeOutEnd, 6500);
  EXPECT_EQ(c.Start, 1000);

  // Switching off restores nothing.
  c.SetSnapIn(false);
  c.SetSnapOut(false);
  EXPECT_FALSE(c.SnapIn);
  EXPECT_FALSE(c.SnapOut);
  EXPECT_EQ(c.FadeInEnd, 1000);
  EXPECT_EQ(c.FadeOutStart, 6500);
}

// Assign copies the editable fields, Dia included as the same pointer, but keeps the destination's
// Owner, RampStart, TransportStart, TransportEnd and RampLength, as the checks at the end show.
TEST(CueTest, AssignCopiesEditableFieldsButNotOwnerOrDerivedTimes) {
  TDiaTrack track;
  TDia dia(7);
  TCue src;
  Scramble(src, &track, &dia);
  // Snaps go through the setters, so the copy comes out consistent even
  // when the source is not.
  src.Start = 1000;
  src.FadeInEnd = 1400;
  src.FadeOutStart = 3000;
  src.FadeOutEnd = 3600;
  src.Owner = &track;

  TDiaTrack otherTrack;
  TCue dst;
  dst.Owner = &otherTrack;
  dst.RampStart = -1;
  dst.TransportStart = 17;
  dst.TransportEnd = 18;
  dst.RampLength = 19;
  dst.Assign(src);

  EXPECT_EQ(dst.Start, 1000);
  EXPECT_EQ(dst.FadeInEnd, 1000);     // SnapIn
  EXPECT_EQ(dst.FadeOutStart, 3600);  // SnapOut
  EXPECT_EQ(dst.FadeOutEnd, 3600);
  EXPECT_TRUE(dst.SnapIn);
  EXPECT_TRUE(dst.SnapOut);
  EXPECT_EQ(dst.Group, src.Group);
  EXPECT_EQ(dst.Selected, src.Selected);
  EXPECT_EQ(dst.Freezed, src.Freezed);
  EXPECT_EQ(dst.Level, src.Level);
  EXPECT_EQ(dst.StartLevel, src.StartLevel);
  EXPECT_EQ(dst.EndLevel, src.EndLevel);
  EXPECT_EQ(dst.WaitIn, src.WaitIn);
  EXPECT_EQ(dst.WaitOut, src.WaitOut);
  EXPECT_EQ(dst.CurveIn, src.CurveIn);
  EXPECT_EQ(dst.CurveOut, src.CurveOut);
  EXPECT_EQ(dst.Pulse, src.Pulse);
  EXPECT_EQ(dst.PulseOn, src.PulseOn);
  EXPECT_EQ(dst.PulseOff, src.PulseOff);
  EXPECT_EQ(dst.Active, src.Active);
  EXPECT_EQ(dst.Connect, src.Connect);
  EXPECT_EQ(dst.Dia, &dia);

  EXPECT_EQ(dst.Owner, &otherTrack);
  EXPECT_EQ(dst.RampStart, -1);
  EXPECT_EQ(dst.TransportStart, 17);
  EXPECT_EQ(dst.TransportEnd, 18);
  EXPECT_EQ(dst.RampLength, 19);
}

// Shift adds the same delta to each of the four times, so every phase keeps its length.
TEST(CueTest, ShiftMovesAllFourTimes) {
  TCue c = Times(1000, 2000, 3000, 4000);
  c.Shift(-250);
  EXPECT_EQ(c.Start, 750);
  EXPECT_EQ(c.FadeInEnd, 1750);
  EXPECT_EQ(c.FadeOutStart, 2750);
  EXPECT_EQ(c.FadeOutEnd, 3750);
}

// Values run 0..250 and map linearly onto StartLevel..Level, with 250 meaning the full Level.
class BrightnessTest : public ::testing::Test {
 protected:
  // Curve 5: clearly not linear, every point set.
  void SetUp() override {
    TDissolveCurve* c = curves.Curve(5);
    ASSERT_NE(c, nullptr);
    const uint16_t values[kCurvePoints] = {0, 10, 20, 30, 40, 50, 100, 150, 200, 225, 240, 250};
    for (int k = 0; k < kCurvePoints; ++k) {
      c->Values[k] = values[k];
      c->Flags[k] = true;
    }
  }
  TCurveTable curves;
};

TEST_F(BrightnessTest, LinearFadesHoldAndTruncation) {
  // Fade-in at 1250 is 100 + 800 * 250 / 1000 = 300; past the end, 6250 gives 200 - 700 * 250 /
  // 1000 = 25.
  TCue c = Times(1000, 2000, 5000, 6000);
  c.StartLevel = 100;
  c.Level = 900;
  c.EndLevel = 200;
  struct {
    int32_t t;
    int32_t expected;
  } const cases[] = {
      {1000, 100},               // StartLevel at Start
      {1250, 300}, {1333, 366},  // (667 * 100 + 333 * 900) div 1000 = 366.4
      {1999, 899}, {2000, 900},  // hold
      {4999, 900}, {5000, 900},  // fade-out starts at Level
      {5500, 550}, {5999, 200},  // (1 * 900 + 999 * 200) div 1000 = 200.7
      {6000, 200}, {6250, 25},   // the fade-out line goes on past its end
  };
  for (const auto& tc : cases) EXPECT_EQ(c.Brightness(tc.t, curves), tc.expected) << "T=" << tc.t;
}

// Curve 3 of a freshly reset table holds the linear points truncated to integers, so on every
// millisecond of each fade it may differ from the plain line by at most 5.
TEST_F(BrightnessTest, DefaultCurveMatchesLinearWithinRounding) {
  const TCurveTable linear;
  struct {
    int32_t s, e, low, high;
  } const fades[] = {{1000, 4300, 0, 1000}, {1000, 2000, 100, 800}, {500, 1500, 1000, 0}};
  for (const auto& f : fades) {
    TCue in = Times(f.s, f.e, f.e + 1000, f.e + 2000);
    in.StartLevel = static_cast<int16_t>(f.low);
    in.Level = static_cast<int16_t>(f.high);
    TCue curved = in;
    curved.CurveIn = 3;
    for (int32_t t = f.s; t < f.e; ++t) {
      ASSERT_LE(std::abs(curved.Brightness(t, linear) - in.Brightness(t, linear)), 5)
          << "fade-in " << f.s << ".." << f.e << " T=" << t;
    }

    // Start and FadeInEnd at 0 leave only the fade-out in play.
    TCue out = Times(0, 0, f.s, f.e);
    out.Level = static_cast<int16_t>(f.high);
    out.EndLevel = static_cast<int16_t>(f.low);
    TCue curvedOut = out;
    curvedOut.CurveOut = 3;
    for (int32_t t = f.s; t < f.e; ++t) {
      ASSERT_LE(std::abs(curvedOut.Brightness(t, linear) - out.Brightness(t, linear)), 5)
          << "fade-out " << f.s << ".." << f.e << " T=" << t;
    }
  }
}

TEST_F(BrightnessTest, CurvedFadeInFollowsThePolyline) {
  // 1100 ms so that point k sits at exactly 100 k ms; levels map v to 200 + 2v.
  TCue c = Times(0, 1100, 3000, 4000);
  c.StartLevel = 200;
  c.Level = 700;
  c.CurveIn = 5;
  EXPECT_EQ(c.Brightness(0, curves), 200);
  // Halfway between values 0 and 10 is 5, so 200 + 2 * 5 = 210; at 650, halfway between 100 and
  // 150, it is 200 + 2 * 125 = 450.
  EXPECT_EQ(c.Brightness(50, curves), 210);    // between values 0 and 10
  EXPECT_EQ(c.Brightness(650, curves), 450);   // between values 100 and 150
  EXPECT_EQ(c.Brightness(1099, curves), 699);  // 680 + 99 * 20 div 100
  EXPECT_EQ(c.Brightness(1100, curves), 700);

  // A fade whose points fall between milliseconds: segment 5 runs from
  // 1000 + 5000 div 11 = 1454 to 1000 + 6000 div 11 = 1545.
  TCue d = Times(1000, 2000, 3000, 4000);
  d.StartLevel = 200;
  d.Level = 700;
  d.CurveIn = 5;
  EXPECT_EQ(d.Brightness(1500, curves), 350);  // 300 + 46 * 100 div 91
}

TEST_F(BrightnessTest, CurvedFadeOutReadsTheCurveBackwards) {
  TCue c = Times(0, 0, 2000, 3100);
  c.Level = 700;
  c.EndLevel = 200;
  c.CurveOut = 5;
  // The fade-out starts at point 11 (value 250, level 700) and walks down toward point 0.
  EXPECT_EQ(c.Brightness(2000, curves), 700);
  EXPECT_EQ(c.Brightness(2050, curves), 690);  // values 250 -> 240
  EXPECT_EQ(c.Brightness(2633, curves), 294);  // 300 + (33 * -20) div 100, truncated toward zero
  EXPECT_EQ(c.Brightness(2650, curves), 290);
  // Segment 3000..3100 runs from point 1 (level 220) to point 0 (level 200): 220 + (99 * -20) div
  // 100 = 220 - 19 = 201.
  EXPECT_EQ(c.Brightness(3099, curves), 201);
  // The polyline ends in point 0, which maps to EndLevel.
  EXPECT_EQ(c.Brightness(3100, curves), 200);
}

// The default Level is 1000, which the hold still shows even when the curve number finds no curve.
TEST_F(BrightnessTest, CurveNumbersOutsideTheTableGiveDarkFades) {
  for (int16_t curve : {int16_t{-1}, int16_t{16}, int16_t{100}}) {
    TCue c = Times(1000, 2000, 3000, 4000);
    c.CurveIn = curve;
    c.CurveOut = curve;
    EXPECT_EQ(c.Brightness(1500, curves), 0) << curve;
    EXPECT_EQ(c.Brightness(2500, curves), 1000) << curve;  // the hold is not a fade
    EXPECT_EQ(c.Brightness(3500, curves), 0) << curve;
  }
}

// The phase is (T - Start) mod (400 + 100); up to and including 400 the cue is lit, so 1900 (phase
// 400) is lit and 1901 is dark.
TEST_F(BrightnessTest, PulsePhaseCountsFromStart) {
  TCue c = Times(1000, 1000, 9000, 9000);
  c.Pulse = true;
  c.PulseOn = 4;   // 400 ms lit
  c.PulseOff = 1;  // 100 ms dark
  struct {
    int32_t t;
    int32_t expected;
  } const cases[] = {
      {1000, 1000}, {1399, 1000}, {1400, 1000},  // remainder 400 is still lit
      {1401, 0},    {1499, 0},    {1500, 1000}, {1900, 1000}, {1901, 0}, {2000, 1000},
  };
  for (const auto& tc : cases) EXPECT_EQ(c.Brightness(tc.t, curves), tc.expected) << "T=" << tc.t;

  // Without Pulse the dark phase at 1450 is lit.
  c.Pulse = false;
  EXPECT_EQ(c.Brightness(1450, curves), 1000);
}

// Curves are numbered from 1 to kCurveCount; 0, -1 and 16 give nullptr for the const and non-const
// lookups alike.
TEST(CurveTableTest, ResetGivesLinearNamedCurves) {
  // 250 * k / 11 truncated: k = 1 gives 22.7, so 22, and k = 4 gives 90.9, so 90.
  const uint16_t linear[kCurvePoints] = {0, 22, 45, 68, 90, 113, 136, 159, 181, 204, 227, 250};
  TCurveTable table;
  for (int n = 1; n <= kCurveCount; ++n) {
    const TDissolveCurve* c = std::as_const(table).Curve(n);
    ASSERT_NE(c, nullptr) << n;
    EXPECT_EQ(c->Name, QString("ENV%1").arg(n));
    for (int k = 0; k < kCurvePoints; ++k) {
      EXPECT_EQ(c->Values[k], linear[k]) << "curve " << n << " point " << k;
      EXPECT_EQ(c->Flags[k], k == 0 || k == kCurvePoints - 1) << "curve " << n << " point " << k;
    }
  }
  EXPECT_EQ(table.Curve(0), nullptr);
  EXPECT_EQ(table.Curve(16), nullptr);
  EXPECT_EQ(std::as_const(table).Curve(-1), nullptr);

  const TCurveTable fresh;
  table.Curve(9)->Values[4] = 7;
  table.Curve(9)->Flags[4] = true;
  table.Curve(15)->Name = "Weich";
  EXPECT_NE(table, fresh);
  table.Reset();
  EXPECT_EQ(table, fresh);

  TDissolveCurve single;
  single.Values[3] = 1;
  // Reset(7) gives a single curve the same name and points as curve 7 of a reset table.
  single.Reset(7);
  EXPECT_EQ(single, *fresh.Curve(7));
}

TEST(CurveTableTest, PulseTable) {
  const int32_t expected[10] = {50, 100, 200, 300, 400, 500, 600, 700, 800, 900};
  // Index 0 gives 50 ms and indexes 1..9 give 100 ms steps; any index outside 0..9 gives 0.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(PulseTime(i), expected[i]) << i;
  EXPECT_EQ(PulseTime(-1), 0);
  EXPECT_EQ(PulseTime(10), 0);
}

TEST(MulDivTest, SixtyFourBitProductsAndTruncation) {
  // 2000000000 * 1000 overflows 32 bits, so the product must be taken in 64 bits before dividing
  // by 3000.
  EXPECT_EQ(MulDiv(2000000000, 1000, 3000), 666666666);
  EXPECT_EQ(MulDiv(36000000, 44100, 1000), 1587600000);
  EXPECT_EQ(MulDiv(7, 1, 2), 3);
  EXPECT_EQ(MulDiv(-7, 1, 2), -3);  // toward zero, not down
  EXPECT_EQ(MulDiv(7, -1, 2), -3);
  // A zero divisor gives 0 instead of a fault.
  EXPECT_EQ(MulDiv(5, 5, 0), 0);
}

// 2.5 rounds to 3 and -2.5 to -3 whatever the signs of the operands; 7 / 3 = 2.33 gives 2 and 8 /
// 3 = 2.67 gives 3.
TEST(MulDivTest, RoundHalvesAwayFromZero) {
  struct {
    int64_t a, b, c;
    int32_t expected;
  } const cases[] = {
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {5, 1, -2, -3},
      {-5, -1, 2, 3},
      {7, 1, 3, 2},
      {8, 1, 3, 3},
      {-8, 1, 3, -3},
      {1999999999, 1, 2, 1000000000},
      {2000000000, 3, 4, 1500000000},
      {-2000000000, 999, 1000, -1998000000},
      {3, 3, 0, 0},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(MulDivRound(tc.a, tc.b, tc.c), tc.expected) << tc.a << "*" << tc.b << "/" << tc.c;
  }
}

// Map sends x from range a..b to c..d, so 2 of 0..10 onto 100..0 is 80; an empty source range like
// 7..7 gives the target start.
TEST(MulDivTest, MapBetweenRanges) {
  EXPECT_EQ(Map(5, 0, 10, 0, 100), 50);
  EXPECT_EQ(Map(2, 0, 10, 100, 0), 80);
  EXPECT_EQ(Map(1, 0, 3, 0, -10), -3);  // toward zero
  EXPECT_EQ(Map(3600000, 0, 7200000, 0, 1000), 500);
  EXPECT_EQ(Map(1999999999, 0, 2000000000, 0, 2000000000), 1999999999);
  EXPECT_EQ(Map(42, 7, 7, 11, 99), 11);
}

}  // namespace
}  // namespace kadrin
