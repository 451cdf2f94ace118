// The ruler, scroll bar, track buttons, track headers and time label, driven
// with real mouse and key events; drawing is checked at known pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

#include "platform/markerlist.h"
#include "show/formattime.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/cursors.h"

namespace kadrin {
namespace {

QImage Shot(QWidget& w) {
  return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A double click as the platform delivers it: press, release, double click, release.
void DoubleClick(QWidget* w, QPoint P) {
  QTest::mouseClick(w, Qt::LeftButton, {}, P);
  QTest::mouseDClick(w, Qt::LeftButton, {}, P);
  QTest::mouseRelease(w, Qt::LeftButton, {}, P);
}

bool IsBlack(const QImage& img, int x, int y) {
  return img.pixelColor(x, y) == QColor(Qt::black);
}

// ---------------------------------------------------------------- ruler

struct TRulerFixture {
  TTimePanel ruler;
  int e = 0;
  int w = 0;  // widest label plus a fifth
  explicit TRulerFixture(int Avail, int32_t Min = 0, int32_t Max = 60000) {
    ruler.SetBevelOuter(TBevel::Lowered);
    ruler.SetRange(Min, Max);
    e = ruler.BevelExtent();
    w = ruler.fontMetrics().horizontalAdvance(FormatTime(Max, false, false)) * 6 / 5;
    ruler.resize(Avail + 2 * e, 30);
    ruler.show();
  }
};

TEST(Ruler, LabelStepIsTheSmallestThatFits) {
  // 0..60000: 10000 ms needs 6 labels, 5000 ms needs 12.
  struct {
    int labels;  // avail in units of w
    int extra;
    int32_t step;
  } cases[] = {{6, 0, 30000}, {6, 1, 10000}, {12, 0, 10000}, {12, 1, 5000}};
  for (const auto& c : cases) {
    TRulerFixture f(0);
    f.ruler.resize(c.labels * f.w + c.extra + 2 * f.e, 30);
    EXPECT_EQ(f.ruler.LabelStep(), c.step) << c.labels << "w+" << c.extra;
    EXPECT_FLOAT_EQ(f.ruler.GridWidth(), c.step / 2.0f);
  }
}

TEST(Ruler, LabelsStandOnMultiplesStrictlyInsideTheSlice) {
  for (int32_t start : {0, 15000}) {
    TRulerFixture f(0, start, start + 60000);
    f.ruler.resize(12 * f.w + 2 * f.e, 40);
    ASSERT_EQ(f.ruler.LabelStep(), 10000);
    const QImage img = Shot(f.ruler);
    const int y = img.height() - f.e - 3;  // inside the tick lines, below the text
    std::vector<int32_t> ticks;
    for (int x = f.e; x < img.width() - f.e; ++x)
      if (IsBlack(img, x, y)) ticks.push_back(f.ruler.PixelToTime(x));
    std::vector<int32_t> want;
    for (int32_t t = (start / 10000 + 1) * 10000; t < start + 60000; t += 10000) want.push_back(t);
    ASSERT_EQ(ticks.size(), want.size()) << "slice from " << start;
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_NEAR(ticks[i], want[i], f.ruler.MsPerPixel()) << "slice from " << start;
  }
}

TEST(Ruler, GridWidthFollowsTheZoomOnly) {
  TRulerFixture f(454);
  QSignalSpy grid(&f.ruler, &TTimePanel::OnGridChanged);
  const float before = f.ruler.GridWidth();
  f.ruler.SetGridWidth(1234.0f);
  EXPECT_EQ(f.ruler.GridWidth(), before);
  f.ruler.SetRange(0, 600000);  // ten times longer: a larger step
  EXPECT_GT(f.ruler.GridWidth(), before);
  EXPECT_EQ(grid.count(), 1);
  // GridSteps is kept within 1..10 and divides the label step.
  for (auto [in, out] : {std::pair{0, 1}, {11, 10}, {-5, 1}, {4, 4}}) {
    f.ruler.SetGridSteps(in);
    EXPECT_EQ(f.ruler.GridSteps(), out);
    EXPECT_FLOAT_EQ(f.ruler.GridWidth(), f.ruler.LabelStep() / static_cast<float>(out));
  }
}

TEST(Ruler, ZoomDragReportsBothEndsAndInvertsTheBand) {
  TRulerFixture f(454);
  QSignalSpy zooming(&f.ruler, &TTimePanel::OnZooming);
  QSignalSpy end(&f.ruler, &TTimePanel::OnZoomEnd);
  QSignalSpy begin(&f.ruler, &TBasePanel::OnTrackBegin);
  const QImage before = Shot(f.ruler);
  const int y = f.ruler.height() - f.e - 2;
  QTest::mousePress(&f.ruler, Qt::RightButton, {}, QPoint(300, 10));
  QTest::mouseMove(&f.ruler, QPoint(100, 10));
  ASSERT_TRUE(f.ruler.Zooming());
  const QImage during = Shot(f.ruler);
  EXPECT_NE(during.pixelColor(200, y), before.pixelColor(200, y));  // inside the band
  EXPECT_EQ(during.pixelColor(50, y), before.pixelColor(50, y));    // outside it
  QTest::mouseRelease(&f.ruler, Qt::RightButton, {}, QPoint(100, 10));
  EXPECT_FALSE(f.ruler.Zooming());
  ASSERT_EQ(end.count(), 1);
  EXPECT_EQ(end[0][1].toInt(), f.ruler.PixelToTime(300));
  EXPECT_EQ(end[0][2].toInt(), f.ruler.PixelToTime(100));  // before the start: dragged left
  EXPECT_GE(zooming.count(), 1);
  EXPECT_EQ(begin.count(), 1);
  EXPECT_EQ(Shot(f.ruler).pixelColor(200, y), before.pixelColor(200, y));  // band gone
}

TEST(Ruler, RightPressOnTheLocatorStartsNoZoom) {
  TRulerFixture f(454);
  f.ruler.SetLocator(30000);
  const int x = f.ruler.TimeToPixelClamped(30000);
  QSignalSpy end(&f.ruler, &TTimePanel::OnZoomEnd);
  QTest::mousePress(&f.ruler, Qt::RightButton, {}, QPoint(x + 3, 10));
  EXPECT_FALSE(f.ruler.Zooming());
  QTest::mouseRelease(&f.ruler, Qt::RightButton, {}, QPoint(x + 3, 10));
  EXPECT_EQ(end.count(), 0);
  // The locator line is drawn in its colour across the ruler.
  EXPECT_EQ(Shot(f.ruler).pixelColor(x, 15), f.ruler.LocatorColor);
}

TEST(Ruler, PixelsAreClampedAndTinyPanelsDoNotDivideByZero) {
  TRulerFixture f(454, 0, 1000);
  EXPECT_EQ(f.ruler.TimeToPixelClamped(INT32_MAX), kPixelClamp);
  EXPECT_EQ(f.ruler.TimeToPixelClamped(INT32_MIN), -kPixelClamp);
  for (int width : {0, 1, 2}) {
    f.ruler.resize(width, 30);
    f.ruler.SetRange(0, 5000 + width);
    EXPECT_GE(f.ruler.LabelStep(), 1);
    f.ruler.grab();  // paints without faulting
    EXPECT_EQ(f.ruler.PixelToTime(0), 0);
  }
  // A slice across the whole 32-bit range labels no more than the width holds.
  f.ruler.resize(454 + 2 * f.e, 30);
  f.ruler.SetRange(-2000000000, 2000000000);
  EXPECT_LE(4000000000LL / f.ruler.LabelStep(), f.ruler.width());
  EXPECT_FALSE(Shot(f.ruler).isNull());
}

TEST(Ruler, DrawsSharpAtTwiceThePixelRatio) {
  TRulerFixture f(454);
  const QImage one = Shot(f.ruler);
  QImage two(f.ruler.size() * 2, QImage::Format_RGB32);
  two.setDevicePixelRatio(2.0);
  f.ruler.render(&two);
  const int y = one.height() - f.e - 3;
  int ticks = 0;
  for (int x = f.e; x < one.width() - f.e; ++x) {
    if (!IsBlack(one, x, y)) continue;
    ++ticks;
    // The same tick two physical pixels wide, with clean neighbours: no blur.
    EXPECT_TRUE(IsBlack(two, 2 * x, 2 * y) && IsBlack(two, 2 * x + 1, 2 * y)) << x;
    EXPECT_EQ(two.pixelColor(2 * x - 1, 2 * y), one.pixelColor(x - 1, y)) << x;
    EXPECT_EQ(two.pixelColor(2 * x + 2, 2 * y), one.pixelColor(x + 1, y)) << x;
  }
  EXPECT_EQ(ticks, 5);
}

// Collects the regions a widget is asked to paint.
struct TPaintSpy : QObject {
  QRegion painted;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

TEST(Ruler, MovingTheLocatorRepaintsTwoStripsOnly) {
  TRulerFixture f(454);
  f.ruler.SetLocator(10000);
  QApplication::processEvents();
  TPaintSpy spy;
  f.ruler.installEventFilter(&spy);
  f.ruler.SetLocator(30000);
  QApplication::processEvents();
  int area = 0;
  for (const QRect& r : spy.painted) area += r.width() * r.height();
  EXPECT_TRUE(spy.painted.contains(QPoint(f.ruler.TimeToPixelClamped(10000), 5)));
  EXPECT_TRUE(spy.painted.contains(QPoint(f.ruler.TimeToPixelClamped(30000), 5)));
  EXPECT_LE(area, 2 * f.ruler.height());
  const QImage img = Shot(f.ruler);
  EXPECT_EQ(img.pixelColor(f.ruler.TimeToPixelClamped(30000), 5), f.ruler.LocatorColor);
  EXPECT_NE(img.pixelColor(f.ruler.TimeToPixelClamped(10000), 5), f.ruler.LocatorColor);
}

// A mouse move without a button, which QTest cannot send offscreen.
void Hover(QWidget* W, QPoint P) {
  QMouseEvent e(QEvent::MouseMove, P, W->mapToGlobal(P), Qt::NoButton, Qt::NoButton, {});
  QApplication::sendEvent(W, &e);
}

TEST(Ruler, CursorsAndListMarkerDrag) {
  TRulerFixture f(454);
  TMarkerList markers;
  TMarker m;
  m.Time = 20000;
  markers.Add(m);
  m.Time = 40000;
  m.Frozen = true;
  markers.Add(m);
  f.ruler.SetMarkerList(&markers);
  const int x20 = f.ruler.TimeToPixelClamped(20000);
  const int x40 = f.ruler.TimeToPixelClamped(40000);
  Hover(&f.ruler, QPoint(100, 10));
  EXPECT_EQ(KadrinCursorNumber(f.ruler.cursor()), kCurZoom);
  Hover(&f.ruler, QPoint(x20 + 4, 10));
  EXPECT_EQ(KadrinCursorNumber(f.ruler.cursor()), kCurMarker);
  Hover(&f.ruler, QPoint(x40, 10));  // a frozen marker cannot be grabbed
  EXPECT_EQ(KadrinCursorNumber(f.ruler.cursor()), kCurZoom);
  // Dragging the free marker shows the help locator and moves it on release.
  QSignalSpy help(&f.ruler, &TBasePanel::OnHelpLocatorChanged);
  QTest::mousePress(&f.ruler, Qt::LeftButton, {}, QPoint(x20, 10));
  QTest::mouseMove(&f.ruler, QPoint(x20 + 60, 10));
  QTest::mouseRelease(&f.ruler, Qt::LeftButton, {}, QPoint(x20 + 60, 10));
  ASSERT_GE(help.count(), 2);
  EXPECT_EQ(help.last()[1].toInt(), -1);
  EXPECT_EQ(markers[0].Time, f.ruler.PixelToTime(x20 + 60));
  EXPECT_EQ(f.ruler.HelpLocator(), -1);
  // A right press on a list marker starts no zoom either.
  QTest::mousePress(&f.ruler, Qt::RightButton, {},
                    QPoint(f.ruler.TimeToPixelClamped(markers[0].Time), 10));
  EXPECT_FALSE(f.ruler.Zooming());
}

// ---------------------------------------------------------------- scroll bar

struct TBarFixture {
  TScrollPanel bar;
  TBarFixture() {
    bar.SetBorderWidth(1);  // inset 2
    bar.resize(456, 16);
    bar.SetRange(0, 900000);
    bar.SetSlider(0, 10000);
    bar.show();
  }
};

TEST(ScrollBar, ShortSliderIsDrawnFifteenPixelsWideInsideTheBar) {
  TBarFixture f;
  EXPECT_EQ(f.bar.ValueToPos(0), 2);
  EXPECT_EQ(f.bar.ValueToPos(10000), 7);
  int a, b;
  f.bar.SliderPixels(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 17);
  const QImage img = Shot(f.bar);
  EXPECT_EQ(img.pixelColor(10, 8), f.bar.SliderColor());
  EXPECT_EQ(img.pixelColor(16, 8), f.bar.SliderColor());
  EXPECT_NE(img.pixelColor(19, 8), f.bar.SliderColor());
  // At the far end the slider is kept inside as well.
  f.bar.SetSlider(895000, 900000);
  f.bar.SliderPixels(a, b);
  EXPECT_EQ(b, 453);
  EXPECT_EQ(a, 438);
}

TEST(ScrollBar, SliderSettingRules) {
  struct {
    int32_t min, max, wantMin, wantMax;
    int events;
  } cases[] = {
      {0, 10000, 0, 10000, 0},  // unchanged: no event
      {500, 500, 500, 501, 1},         {900000, 900000, 899999, 900000, 1},
      {20000, 10000, 10000, 20000, 1},  // put in order
      {-5000, 950000, 0, 900000, 1},    // limited to the range
  };
  for (const auto& c : cases) {
    TBarFixture f;
    QSignalSpy end(&f.bar, &TScrollPanel::OnTrackEnd);
    f.bar.SetSlider(c.min, c.max);
    EXPECT_EQ(f.bar.SliderMin(), c.wantMin) << c.min << ".." << c.max;
    EXPECT_EQ(f.bar.SliderMax(), c.wantMax) << c.min << ".." << c.max;
    EXPECT_EQ(end.count(), c.events) << c.min << ".." << c.max;
  }
}

TEST(ScrollBar, ClickBesideCentresTheSliderAndReleaseFiresAgain) {
  TBarFixture f;
  f.bar.SetSlider(0, 100000);
  QSignalSpy end(&f.bar, &TScrollPanel::OnTrackEnd);
  QTest::mousePress(&f.bar, Qt::LeftButton, {}, QPoint(300, 8));
  ASSERT_EQ(end.count(), 1);
  const int32_t v = f.bar.PosToValue(300, 8);
  EXPECT_EQ(f.bar.SliderMin(), v - 50000);
  EXPECT_EQ(f.bar.SliderMax(), v + 50000);
  QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, QPoint(300, 8));
  EXPECT_EQ(end.count(), 2);
  // Near the end the centred slider stops at the range.
  QTest::mouseClick(&f.bar, Qt::LeftButton, {}, QPoint(452, 8));
  EXPECT_EQ(f.bar.SliderMax(), 900000);
  EXPECT_EQ(f.bar.SliderMin(), 800000);
}

TEST(ScrollBar, DraggingBodyAndEnds) {
  TBarFixture f;
  f.bar.SetSlider(100000, 300000);
  int a, b;
  f.bar.SliderPixels(a, b);
  QSignalSpy track(&f.bar, &TScrollPanel::OnTrack);
  QSignalSpy size(&f.bar, &TScrollPanel::OnTrackSize);
  // Body: the length stays, the slider stops at the range end.
  QTest::mousePress(&f.bar, Qt::LeftButton, {}, QPoint((a + b) / 2, 8));
  QTest::mouseMove(&f.bar, QPoint((a + b) / 2 + 50, 8));
  EXPECT_EQ(f.bar.SliderMax() - f.bar.SliderMin(), 200000);
  EXPECT_NEAR(f.bar.SliderMin(), 100000 + 50 * 900000 / 451, 2000);
  QTest::mouseMove(&f.bar, QPoint(455, 8));
  EXPECT_EQ(f.bar.SliderMax(), 900000);
  QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, QPoint(455, 8));
  EXPECT_GE(track.count(), 2);
  // Finish end: cannot come closer than 15 pixels' worth to the start.
  f.bar.SetSlider(100000, 300000);
  f.bar.SliderPixels(a, b);
  QTest::mousePress(&f.bar, Qt::LeftButton, {}, QPoint(b - 1, 8));
  QTest::mouseMove(&f.bar, QPoint(0, 8));
  QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, QPoint(0, 8));
  const int32_t m = f.bar.PosToValue(15, 15) - f.bar.PosToValue(0, 0);
  EXPECT_EQ(f.bar.SliderMin(), 100000);
  EXPECT_EQ(f.bar.SliderMax(), 100000 + m);
  EXPECT_GE(size.count(), 1);
  // A bar that is not sizeable drags its ends as the body.
  f.bar.SetSizeable(false);
  f.bar.SliderPixels(a, b);
  EXPECT_EQ(f.bar.ZoneAt(a + 1, 8), TScrollPanel::zBody);
}

TEST(ScrollBar, DoubleClickShowsAllThenRestores) {
  TBarFixture f;
  f.bar.SetSlider(100000, 300000);
  int a, b;
  f.bar.SliderPixels(a, b);
  DoubleClick(&f.bar, QPoint((a + b) / 2, 8));
  EXPECT_EQ(f.bar.SliderMin(), 0);
  EXPECT_EQ(f.bar.SliderMax(), 900000);
  DoubleClick(&f.bar, QPoint(228, 8));
  EXPECT_EQ(f.bar.SliderMin(), 100000);
  EXPECT_EQ(f.bar.SliderMax(), 300000);
}

TEST(ScrollBar, LocatorMovesOnlyWhenItsPixelChanges) {
  TBarFixture f;
  f.bar.SetLocator(450000);
  const int x = f.bar.ValueToPos(450000);
  EXPECT_NE(Shot(f.bar).pixelColor(x, 8), f.bar.palette().color(QPalette::Button));
  f.bar.SetLocator(450100);  // same pixel: not even stored
  EXPECT_EQ(f.bar.Locator(), 450000);
  f.bar.SetLocator(2000000);  // outside the range: stored, not drawn
  EXPECT_EQ(f.bar.Locator(), 2000000);
  EXPECT_EQ(Shot(f.bar).pixelColor(x, 8), Shot(f.bar).pixelColor(x + 20, 8));
}

TEST(ScrollBar, DegenerateBarsDoNotFault) {
  TScrollPanel bar;
  bar.SetRange(5, 5);
  for (int w : {0, 3, 6}) {
    bar.resize(w, 10);
    EXPECT_EQ(bar.PosToValue(1, 1), 5);
    int a, b;
    bar.SliderPixels(a, b);
    EXPECT_LE(std::abs(a), kPixelClamp);
    bar.grab();
  }
  bar.SetRange(0, 100);
  bar.resize(400, 10);
  EXPECT_EQ(bar.ValueToPos(INT32_MAX), kPixelClamp);
}

// ---------------------------------------------------------------- locator strip

// 0..40000 ms over pixels 0..400, a one-pixel lowered bevel.
struct TStripFixture {
  TLocatorPanel strip;
  TStripFixture() {
    strip.SetBevelOuter(TBevel::Lowered);
    strip.resize(401, 20);
    strip.SetRange(0, 40000);
    strip.SetDrawGriff(true);
    strip.SetLocator(20000);
    strip.show();
  }
};

TEST(LocatorStrip, GriffWidthIsOddAndAtLeastThree) {
  TLocatorPanel p;
  EXPECT_EQ(p.GriffWidth(), 11);
  for (auto [in, out] : {std::pair{10, 11}, {11, 11}, {4, 5}, {3, 3}, {2, 3}, {0, 3}, {-7, 3}}) {
    p.SetGriffWidth(in);
    EXPECT_EQ(p.GriffWidth(), out) << in;
  }
}

TEST(LocatorStrip, HandleIsRaisedAndSunkenWhileDragged) {
  TStripFixture f;
  const int x = 200, half = f.strip.GriffWidth() / 2;
  QImage img = Shot(f.strip);
  EXPECT_EQ(img.pixelColor(x - half, 10), QColor(Qt::white));  // lit left edge
  EXPECT_EQ(img.pixelColor(x + half, 10), QColor(128, 128, 128));
  EXPECT_EQ(img.pixelColor(x, 10), f.strip.LocatorColor);
  EXPECT_EQ(img.pixelColor(x, 19), f.strip.LocatorColor);  // the line through the bevel
  // No marker cursor over a handle: the handle itself shows where to grab.
  Hover(&f.strip, QPoint(x + 3, 10));
  EXPECT_NE(KadrinCursorNumber(f.strip.cursor()), kCurMarker);

  QSignalSpy begin(&f.strip, &TBasePanel::OnTrackBegin);
  QSignalSpy moved(&f.strip, &TBasePanel::OnLocatorChanged);
  QSignalSpy end(&f.strip, &TBasePanel::OnTrackEnd);
  QTest::mousePress(&f.strip, Qt::LeftButton, {}, QPoint(x + 4, 10));
  img = Shot(f.strip);
  EXPECT_EQ(img.pixelColor(x - half, 10), QColor(128, 128, 128));  // pressed
  QTest::mouseMove(&f.strip, QPoint(250, 10));
  QTest::mouseMove(&f.strip, QPoint(900, 10));  // far right: held inside the slice
  QTest::mouseRelease(&f.strip, Qt::LeftButton, {}, QPoint(900, 10));
  EXPECT_EQ(begin.count(), 1);
  EXPECT_EQ(end.count(), 1);
  ASSERT_EQ(moved.count(), 2);
  EXPECT_EQ(moved[0][1].toInt(), 25000);
  EXPECT_EQ(moved[1][1].toInt(), 40000);
  EXPECT_EQ(f.strip.Locator(), 20000);  // the owner moves it, not the panel
  img = Shot(f.strip);
  EXPECT_EQ(img.pixelColor(x - half, 10), QColor(Qt::white));

  // Without the handle the locator is a plain line and shows the marker cursor.
  f.strip.SetDrawGriff(false);
  img = Shot(f.strip);
  EXPECT_EQ(img.pixelColor(x - half, 10), f.strip.Color());
  Hover(&f.strip, QPoint(x + 3, 10));
  EXPECT_EQ(KadrinCursorNumber(f.strip.cursor()), kCurMarker);
}

TEST(LocatorStrip, MovingTheHandleRepaintsTwoHandleWideStrips) {
  TStripFixture f;
  QApplication::processEvents();
  TPaintSpy spy;
  f.strip.installEventFilter(&spy);
  f.strip.SetLocator(30000);
  QApplication::processEvents();
  int area = 0;
  for (const QRect& r : spy.painted) area += r.width() * r.height();
  EXPECT_LE(area, 2 * f.strip.GriffWidth() * f.strip.height());
  const QImage img = Shot(f.strip);
  EXPECT_EQ(img.pixelColor(300 - f.strip.GriffWidth() / 2, 10), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(200 - f.strip.GriffWidth() / 2, 10), f.strip.Color());
}

// The range markers: boxes on the strip, dragged alone with the left button
// and together with the right one, always kept on their side of the locator.
TEST(LocatorStrip, RangeMarkerDrags) {
  struct TCase {
    const char* name;
    int32_t from;  // the marker pressed
    Qt::MouseButton button;
    int toX;
    int mode;
    int32_t a, b;  // reported
  };
  // Locator at 20000 (x 200), A at 10000 (x 100), B at 30000 (x 300).
  const TCase cases[] = {
      {"A alone", 10000, Qt::LeftButton, 50, 2, 5000, 30000},
      {"A held before the locator", 10000, Qt::LeftButton, 260, 2, 19900, 30000},
      {"B alone", 30000, Qt::LeftButton, 380, 3, 10000, 38000},
      {"B held after the locator", 30000, Qt::LeftButton, 20, 3, 10000, 20100},
      {"both by A", 10000, Qt::RightButton, 40, 4, 4000, 24000},
      {"both by A, A stays before the locator", 10000, Qt::RightButton, 250, 4, 19900, 39900},
      {"both by B", 30000, Qt::RightButton, 350, 5, 15000, 35000},
      {"both by B, A stays before the locator", 30000, Qt::RightButton, 420, 5, 19900, 39900},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStripFixture f;
    f.strip.SetUseMarkers(true);
    f.strip.SetMarkerA(10000);
    f.strip.SetMarkerB(30000);
    const QImage img = Shot(f.strip);
    // The box: 7 x 6 with its lower edge 4 pixels above the bottom bevel.
    const int low = 20 - 1 - 4;
    EXPECT_EQ(img.pixelColor(100 - 3, low - 1), f.strip.MarkerAColor);
    EXPECT_EQ(img.pixelColor(100 + 3, low - 6), f.strip.MarkerAColor);
    EXPECT_NE(img.pixelColor(100 + 4, low - 1), f.strip.MarkerAColor);
    EXPECT_NE(img.pixelColor(100 + 1, low - 7), f.strip.MarkerAColor);
    EXPECT_EQ(img.pixelColor(100, 19), f.strip.MarkerAColor);
    QSignalSpy a(&f.strip, &TBasePanel::OnMarkerAChanged);
    QSignalSpy b(&f.strip, &TBasePanel::OnMarkerBChanged);
    QSignalSpy both(&f.strip, &TBasePanel::OnMarkersChanged);
    const QPoint from(f.strip.TimeToPixelClamped(c.from), 10);
    QTest::mousePress(&f.strip, c.button, {}, from);
    EXPECT_EQ(f.strip.TrackMode(), c.mode);
    QTest::mouseMove(&f.strip, QPoint(c.toX, 10));
    QTest::mouseRelease(&f.strip, c.button, {}, QPoint(c.toX, 10));
    EXPECT_EQ(f.strip.TrackMode(), 0);
    if (c.mode == 2) {
      ASSERT_EQ(a.count(), 1);
      EXPECT_EQ(a[0][1].toInt(), c.a);
    } else if (c.mode == 3) {
      ASSERT_EQ(b.count(), 1);
      EXPECT_EQ(b[0][1].toInt(), c.b);
    } else {
      ASSERT_EQ(both.count(), 1);
      EXPECT_EQ(both[0][1].toInt(), c.mode);
      EXPECT_EQ(both[0][2].toInt(), c.a);
      EXPECT_EQ(both[0][3].toInt(), c.b);
    }
    EXPECT_EQ(f.strip.MarkerA(), 10000);
  }
}

}  // namespace
}  // namespace kadrin
