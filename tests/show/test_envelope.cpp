/*
 * Tests for TEnvelopeData, a sorted point list with X and Y ranges, covering insert and delete
 * rules, interpolation, scaling, range remapping, drag limits and fixed ends that cannot be
 * selected. Its binary stored form is written with Write and checked byte by byte, read back into
 * equal or wider ranges and fed damaged or cut streams. The last group checks the dissolve curve
 * helpers. These convert between a TDissolveCurve's flagged slots and an envelope, find the single
 * cue a preview needs, map curve slots to cue times and write the curve table as one undo step.
 */
#include "show/envelope.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <vector>

#include "show/curveedit.h"
#include "show/show.h"
#include "show/showedit.h"

namespace kadrin {
namespace {

using TPoints = std::vector<envpanel::TEnvelopePoint>;

// An envelope over 0..1000 both ways holding exactly these points.
TEnvelopeData EnvelopeOf(const TPoints& Points) {
  TEnvelopeData e;
  // Assign replaces the whole point list, so fixtures can hold points an editor would never allow.
  e.Points().Assign(Points);
  return e;
}

std::vector<int32_t> Ys(const TEnvelopeData& E) {
  std::vector<int32_t> y;
  for (const envpanel::TEnvelopePoint& p : E.Points().Points()) y.push_back(p.Y);
  return y;
}

std::vector<int32_t> Xs(const TEnvelopeData& E) {
  std::vector<int32_t> x;
  for (const envpanel::TEnvelopePoint& p : E.Points().Points()) x.push_back(p.X);
  return x;
}

// The curve editor's envelope holding a curve whose inner points are these.
TEnvelopeData CurveEnvelope(const std::vector<std::pair<int, int>>& Inner) {
  TEnvelopeData e;
  // The curve envelope spans X 0..11, one X per curve slot, and Y 0..250, with fixed ends at (0,0)
  // and (11,250). Only the flagged inner slots become points.
  SetupCurveEnvelope(e);
  TDissolveCurve c;
  c.Reset(1);
  for (auto [k, v] : Inner) {
    c.Flags[static_cast<size_t>(k)] = true;
    c.Values[static_cast<size_t>(k)] = static_cast<uint16_t>(v);
  }
  LoadCurve(c, e);
  return e;
}

TEST(Envelope, NewHoldsTwoPointsAtTheBaseLine) {
  const TEnvelopeData e;
  EXPECT_EQ(e.Points().Points(), (TPoints{{0, 500, false}, {1000, 500, false}}));
}

TEST(Envelope, PointSizeIsStoredEvenWithinFourToTwenty) {
  const struct {
    int set, stored;
  } cases[] = {{7, 6}, {2, 4}, {30, 20}, {4, 4}, {20, 20}, {21, 20}, {13, 12}, {-3, 4}};
  for (const auto& c : cases) {
    TEnvelopeData e;
    e.SetPointSize(c.set);
    EXPECT_EQ(e.PointSize(), c.stored) << c.set;
  }
}

TEST(Envelope, InsertsOnlyBetweenTheEndsAtAFreeX) {
  const struct {
    int32_t x, y;
    bool interpolate;
    int index;  // -1 = refused
    int32_t storedY;
  } cases[] = {
      {0, 7, false, -1, 0},         // on the first point
      {-5, 7, false, -1, 0},        // before it
      {1000, 7, false, -1, 0},      // on the last point
      {400, 7, false, -1, 0},       // on an inner point
      {200, 7, false, 1, 7},        // free: Y as given
      {200, 7, true, 1, 200},       // free: Y from the polyline
      {700, 7, true, 2, 700},       // between the inner and the last point
      {700, 5000, false, 2, 1000},  // Y held inside the range
  };
  // Insert refuses any X at or beyond the end points and any X already taken. With interpolation,
  // Y is read off the polyline, here y = x, and in all cases Y is held within 0..1000.
  for (const auto& c : cases) {
    TEnvelopeData e = EnvelopeOf({{0, 0}, {400, 400}, {1000, 1000}});
    const int i = e.Insert({c.x, c.y, false}, c.interpolate);
    EXPECT_EQ(i, c.index) << c.x;
    if (i < 0) {
      EXPECT_EQ(e.Count(), 3) << c.x;
      continue;
    }
    EXPECT_EQ(e.Points()[i].X, c.x);
    EXPECT_EQ(e.Points()[i].Y, c.storedY) << c.x;
    const std::vector<int32_t> x = Xs(e);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end())) << c.x;
  }
  // With at most one point anything goes.
  TEnvelopeData one = EnvelopeOf({{50, 10}});
  // With at most one point CanInsert accepts even an X that already exists or lies before the
  // point.
  EXPECT_TRUE(one.CanInsert({50, 0, false}));
  EXPECT_TRUE(one.CanInsert({-70, 0, false}));
}

TEST(Envelope, DeletesInnerPointsOnly) {
  TEnvelopeData e = EnvelopeOf({{0, 0}, {300, 10}, {600, 20}, {1000, 0}});
  // Both ends and out-of-range indexes are refused; Reset restores the two base points.
  EXPECT_FALSE(e.Delete(0));
  EXPECT_FALSE(e.Delete(3));
  EXPECT_FALSE(e.Delete(7));
  EXPECT_TRUE(e.Delete(1));
  EXPECT_EQ(Xs(e), (std::vector<int32_t>{0, 600, 1000}));
  e.Reset();
  EXPECT_EQ(e.Points().Points(), (TPoints{{0, 500}, {1000, 500}}));
}

TEST(Envelope, ValueAtRoundsBetweenTheNeighbours) {
  // Between neighbours Y is interpolated and rounded. At X 14 it is 1 + 99/7 = 15.14, giving 15,
  // and at X 19 it is 1 + 6 * 99/7 = 85.86, giving 86. Outside the points the nearest end's Y is
  // used.
  const TEnvelopeData e = EnvelopeOf({{10, 0}, {13, 1}, {20, 100}});
  const struct {
    int32_t x, y;
  } cases[] = {{0, 0},   {10, 0},  {11, 0},   {12, 1},  {13, 1},
               {14, 15}, {19, 86}, {20, 100}, {99, 100}};
  for (const auto& c : cases) EXPECT_EQ(e.ValueAt(c.x), c.y) << c.x;
  // The result is the first index whose X lies strictly after the given X: 13 gives 2, past the
  // last point it gives Count, and an empty list gives -1.
  EXPECT_EQ(e.IndexAtOrAfter(13), 2);
  EXPECT_EQ(e.IndexAtOrAfter(20), 3);
  EXPECT_EQ(EnvelopeOf({}).IndexAtOrAfter(5), -1);
}

TEST(Envelope, ScaleIsHeldInsideTheRange) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> inner;
    double factor;
    std::vector<int32_t> ys;
  } cases[] = {
      {"highest 240 up", {{3, 240}, {6, 100}}, 1.1, {0, 250, 104, 250}},
      {"plain up", {{3, 100}, {6, 200}}, 1.1, {0, 110, 220, 250}},
      {"down", {{3, 100}, {6, 205}}, 0.9, {0, 90, 185, 250}},
      {"at the top", {{3, 250}, {6, 100}}, 1.1, {0, 250, 100, 250}},
      {"zero does not hold it", {{3, 0}, {6, 200}}, 1.1, {0, 0, 220, 250}},
      {"no inner points", {}, 1.1, {0, 250}},
  };
  // Scale multiplies the inner Y values and leaves the ends alone. If the highest value would pass
  // 250, the factor shrinks to reach exactly 250: 240 gives 250, so 100 * 250/240 = 104.17 rounds
  // to 104. Down, 205 * 0.9 = 184.5 rounds to 185.
  for (const auto& c : cases) {
    TEnvelopeData e = CurveEnvelope(c.inner);
    e.Scale(c.factor);
    EXPECT_EQ(Ys(e), c.ys) << c.what;
  }
}

TEST(Envelope, SetRangesMapsEveryPoint) {
  TEnvelopeData e = EnvelopeOf({{100, 0}, {500, 250}, {502, 1000}, {900, 600}});
  int changes = 0;
  e.Points().OnChange = [&] { ++changes; };
  // Bounds in either order; the end points go to the ends of the range,
  // inner points that meet a neighbour go.
  e.SetRanges(100, 0, 70, 0, 100);
  EXPECT_EQ(e.Points().Points(), (TPoints{{0, 0}, {50, 25}, {100, 60}}));
  EXPECT_EQ(e.BaseY(), 70);
  EXPECT_EQ(e.DispMaxX(), 100);
  EXPECT_EQ(e.DispMaxY(), 100);
  EXPECT_EQ(changes, 1);
  e.SetRanges(0, 100, 70, 100, 0);
  EXPECT_EQ(changes, 1);
  // A base line outside the range is held inside it.
  e.SetRanges(0, 100, 500, 100, 0);
  EXPECT_EQ(e.BaseY(), 100);
}

TEST(Envelope, DragLimitsStopAtNeighboursThatStay) {
  const struct {
    const char* what;
    std::vector<int> selected;
    TEnvelopeDragLimits limits;
  } cases[] = {
      {"inner point", {2}, {-4, 3, -300, 700}},
      {"two together", {1, 2}, {-4, 3, -100, 700}},
      {"with the last", {2, 4}, {0, 0, -300, 200}},
      {"first point at the start", {0}, {0, 0, -500, 500}},
      {"nothing", {}, {0, 0, 0, 0}},
  };
  // The shared points lie at X 0, 5, 10, 14 and 20 with Y 500, 100, 300, 0 and 800 in 0..1000.
  // Point 2 may move from X 6 to X 13 (-4..3) and by -300..700 in Y. In each direction the most
  // limited selected point decides, and the last point cannot move in X.
  for (const auto& c : cases) {
    TEnvelopeData e = EnvelopeOf({{0, 500}, {5, 100}, {10, 300}, {14, 0}, {20, 800}});
    for (int i : c.selected) e.SetSelected(i, true);
    const TEnvelopeDragLimits l = e.DragLimits();
    EXPECT_EQ(l.MinDX, c.limits.MinDX) << c.what;
    EXPECT_EQ(l.MaxDX, c.limits.MaxDX) << c.what;
    EXPECT_EQ(l.MinDY, c.limits.MinDY) << c.what;
    EXPECT_EQ(l.MaxDY, c.limits.MaxDY) << c.what;
  }
  // A first point away from the start moves as far either way, and not
  // past its neighbour.
  TEnvelopeData e = EnvelopeOf({{4, 0}, {6, 0}, {1000, 0}});
  e.SetSelected(0, true);
  // From X 4 the point may reach the start, -4, and may go up to one short of its neighbour at 6,
  // +1.
  EXPECT_EQ(e.DragLimits().MinDX, -4);
  EXPECT_EQ(e.DragLimits().MaxDX, 1);
}

TEST(Envelope, FixedEndsAreNeverSelected) {
  TEnvelopeData e = CurveEnvelope({{4, 100}, {8, 200}});
  // Only the two inner points get selected; the fixed ends are skipped.
  e.SelectAll(true);
  EXPECT_EQ(e.SelectedCount(), 2);
  EXPECT_FALSE(e.GetSelected(0));
  EXPECT_FALSE(e.GetSelected(3));
  e.SelectAll(false);
  // The range may be given high to low, and its fixed ends are skipped as well.
  e.SelectRange(3, 0, true);
  EXPECT_EQ(e.SelectedCount(), 2);
  e.SetSelected(3, true);
  EXPECT_FALSE(e.GetSelected(3));
  // The move shifts (4,100) to (5,50) and (8,200) to (9,150), while the ends stay at (0,0) and
  // (11,250).
  e.MoveSelected(1, -50);
  EXPECT_EQ(e.Points().Points(), (TPoints{{0, 0}, {5, 50, true}, {9, 150, true}, {11, 250}}));
}

// ------------------------------------------------------------ stored form

QByteArray StoredForm(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY, const TPoints& P) {
  TEnvelopeData e;
  // The last argument repeats MinY into the base line's slot.
  e.SetRanges(MinX, MaxX, MinY, MaxY, MinY);
  e.Points().Assign(P);
  return e.Write();
}

TEST(EnvelopeStream, LayoutAndRoundTrip) {
  const TPoints points{{0, 10}, {4, 200, true}, {11, 250}};
  const QByteArray b = StoredForm(0, 11, 0, 250, points);
  // Magic, flags, four ranges, count, then 1 + 14 + 4 + 4 + 1 per point.
  ASSERT_EQ(b.size(), 4 + 1 + 16 + 2 + 3 * 24);
  EXPECT_EQ(b.left(4), QByteArray("OBJ\0", 4));
  // The four 32-bit ranges follow the four magic bytes and one flag byte, so offset 9 holds MaxX.
  // The point count sits at offset 21, and the first point's length-prefixed class name starts at
  // 23.
  EXPECT_EQ(qFromLittleEndian<int32_t>(b.constData() + 9), 11);
  EXPECT_EQ(qFromLittleEndian<int16_t>(b.constData() + 21), 3);
  EXPECT_EQ(b.mid(23, 15), QByteArray("\x0eTEnvelopePoint"));

  TEnvelopeData same;
  same.SetRanges(0, 11, 0, 250, 0);
  // A successful Read clears an error left from earlier.
  QString error = QStringLiteral("stale");
  ASSERT_TRUE(same.Read(b, error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(same.Points().Points(), points);

  // Read into other ranges, every point is mapped onto them.
  TEnvelopeData wide;
  wide.SetRanges(0, 1100, 0, 500, 0);
  ASSERT_TRUE(wide.Read(b, error));
  // Each point is scaled from the stored 0..11 by 0..250 ranges: X by 100 and Y by 2.
  EXPECT_EQ(wide.Points().Points(), (TPoints{{0, 20}, {400, 400, true}, {1100, 500}}));
}

TEST(EnvelopeStream, TakesNoMorePointsThanTheRangeHolds) {
  // Twenty-one points stored for an X range of 0..3.
  TPoints many;
  for (int x = 0; x <= 20; ++x) many.push_back({x, x});
  const QByteArray b = StoredForm(0, 3, 0, 20, many);
  TEnvelopeData e;
  e.SetRanges(0, 3, 0, 20, 0);
  QString error;
  ASSERT_TRUE(e.Read(b, error));
  // Four points are kept, one for each whole X in 0..3.
  EXPECT_EQ(e.Points().Points(), (TPoints{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

TEST(EnvelopeStream, DamagedStreamsChangeNothing) {
  const QByteArray good = StoredForm(0, 11, 0, 250, {{0, 0}, {5, 100}, {11, 250}});
  QByteArray wrongMagic = good;
  wrongMagic[1] = 'X';
  QByteArray longName = good;
  longName[23] = '\x7f';  // more name than there are bytes
  QByteArray otherClass = good;
  otherClass[24] = 'X';
  QByteArray negative = good;
  negative[21] = '\xff';
  negative[22] = '\xff';
  const struct {
    const char* what;
    QByteArray data;
    const char* error;
  } cases[] = {
      {"wrong magic", wrongMagic, "Invalid Object stream"},
      {"name longer than the stream", longName, "Stream read error"},
      {"other class", otherClass, "Invalid Object stream"},
      {"negative count", negative, "Invalid Object stream"},
      {"empty", QByteArray(), "Stream read error"},
  };
  for (const auto& c : cases) {
    // On failure Read reports the given message and keeps the points it held before.
    TEnvelopeData e = EnvelopeOf({{0, 1}, {1000, 2}});
    QString error;
    EXPECT_FALSE(e.Read(c.data, error)) << c.what;
    EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.what;
    EXPECT_EQ(e.Points().Points(), (TPoints{{0, 1}, {1000, 2}})) << c.what;
  }
  // Cut anywhere, the stream is refused.
  for (qsizetype n = 0; n < good.size(); ++n) {
    TEnvelopeData e;
    QString error;
    EXPECT_FALSE(e.Read(good.left(n), error)) << n;
    EXPECT_EQ(e.Count(), 2) << n;
  }
}

TEST(EnvelopeStream, UnsortedPointsAreReadInOrder) {
  const QByteArray b = StoredForm(0, 11, 0, 250, {{0, 0}, {9, 90}, {4, 40}, {4, 45}, {11, 250}});
  TEnvelopeData e;
  e.SetRanges(0, 11, 0, 250, 0);
  QString error;
  ASSERT_TRUE(e.Read(b, error));
  // The points are sorted by X, and of the two points at X 4 only the first, (4,40), is kept.
  EXPECT_EQ(e.Points().Points(), (TPoints{{0, 0}, {4, 40}, {9, 90}, {11, 250}}));
}

// -------------------------------------------------------- dissolve curves

TEST(CurveEdit, StraightLineStoresRoundedValues) {
  TEnvelopeData e = CurveEnvelope({{3, 10}, {7, 240}});
  // StraightCurve leaves only the line from (0,0) to (11,250). StoreCurve samples it at each slot
  // and rounds: slot 1 gives 22.7, so 23, and slot 2 gives 45.45, so 45.
  StraightCurve(e);
  TDissolveCurve c;
  StoreCurve(e, QString(), 4, c);
  EXPECT_EQ(std::vector<uint16_t>(c.Values.begin(), c.Values.end()),
            (std::vector<uint16_t>{0, 23, 45, 68, 91, 114, 136, 159, 182, 205, 227, 250}));
  // Only the end points are set; an empty name becomes the number's.
  for (int k = 0; k < kCurvePoints; ++k)
    EXPECT_EQ(c.Flags[static_cast<size_t>(k)], k == 0 || k == 11) << k;
  EXPECT_EQ(c.Name, QStringLiteral("ENV4"));
}

TEST(CurveEdit, LoadAndStoreKeepTheSetPoints) {
  TDissolveCurve c;
  c.Reset(2);
  c.Flags[2] = c.Flags[9] = true;
  c.Values[2] = 200;
  c.Values[9] = 30;
  c.Values[5] = 99;  // not set: taken from the line
  c.Name = QStringLiteral("Weich");
  TEnvelopeData e;
  SetupCurveEnvelope(e);
  // Only the flagged slots and the fixed ends become points; slot 5's 99 is ignored.
  LoadCurve(c, e);
  EXPECT_EQ(e.Points().Points(), (TPoints{{0, 0}, {2, 200}, {9, 30}, {11, 250}}));
  TDissolveCurve back;
  StoreCurve(e, c.Name, 2, back);
  EXPECT_EQ(back.Flags, c.Flags);
  EXPECT_EQ(back.Values[2], 200);
  // Slot 5 lies 3 of 7 steps from (2,200) toward (9,30).
  EXPECT_EQ(back.Values[5], 127);  // 200 - 3 * 170 / 7, rounded
  EXPECT_EQ(back.Name, QStringLiteral("Weich"));

  // Deleting all inner points leaves the flags of the ends only.
  while (e.Count() > 2) e.Delete(1);
  StoreCurve(e, c.Name, 2, back);
  for (int k = 0; k < kCurvePoints; ++k)
    EXPECT_EQ(back.Flags[static_cast<size_t>(k)], k == 0 || k == 11) << k;
}

TEST(CurveEdit, ThePreviewNeedsExactlyOneEventInView) {
  TShow show;
  // Each cue keeps the default times, shifted to Start, and names a curve for its fade-in and
  // fade-out.
  auto add = [&](int Track, int32_t Start, int In, int Out) {
    TCue c;
    c.Shift(Start);
    c.CurveIn = static_cast<int16_t>(In);
    c.CurveOut = static_cast<int16_t>(Out);
    ASSERT_GE(show.DiaTrack(Track).InsertCopy(c), 0);
  };
  add(0, 0, 3, 0);
  add(2, 20000, 0, 3);
  add(5, 5000, 4, 0);
  // Only the first one in view.
  auto p = FindCuePreview(show, 3, 0, 10000);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Track, 0);
  EXPECT_TRUE(p->FadeIn);
  // Only the fade-out of the second.
  p = FindCuePreview(show, 3, 19000, 30000);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Track, 2);
  EXPECT_FALSE(p->FadeIn);
  // Both in view: no preview; no user either.
  EXPECT_FALSE(FindCuePreview(show, 3, 0, 30000));
  EXPECT_FALSE(FindCuePreview(show, 9, 0, 30000));

  TCue c;  // fades in 0..1000, out 2000..3000
  // Fade-in slots spread over 0..1000, so slot 5 is 5 * 1000/11 = 454.5, rounded to 455. Fade-out
  // slots run backward from 3000 down to 2000.
  EXPECT_EQ(CuePreviewTime(c, true, 0), 0);
  EXPECT_EQ(CuePreviewTime(c, true, 5), 455);
  EXPECT_EQ(CuePreviewTime(c, true, 11), 1000);
  EXPECT_EQ(CuePreviewTime(c, false, 0), 3000);
  EXPECT_EQ(CuePreviewTime(c, false, 11), 2000);
}

TEST(CurveEdit, WritingTheTableIsOneUndoStep) {
  TShow show;
  const TCurveTable before = show.Curves();
  TCurveTable edited = before;
  edited.Curve(1)->Values[3] = 7;
  edited.Curve(15)->Name = QStringLiteral("Hart");
  // An unchanged table is refused and leaves no undo step.
  EXPECT_FALSE(WriteCurves(show, before));
  EXPECT_EQ(show.Undo().Count(), 0);
  // Both edits, to curves 1 and 15, form a single undo step that Undo reverts and Redo restores.
  ASSERT_TRUE(WriteCurves(show, edited));
  EXPECT_EQ(show.Undo().Count(), 1);
  EXPECT_TRUE(show.Modified());
  show.Undo().Undo();
  EXPECT_EQ(show.Curves(), before);
  show.Undo().Redo();
  EXPECT_EQ(show.Curves(), edited);
}

}  // namespace
}  // namespace kadrin
