// The aux track panel driven with real mouse events on a 10 ms per pixel
// slice, where every event is 50 pixels = 500 ms long: what it draws at
// known pixels and how drags move the events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <vector>

#include "show/auxcue.h"
#include "show/auxtrack.h"
#include "ui/timeline/auxpanel.h"

namespace kadrin {
namespace {

const QColor kSilver = ColorFromRgb(12632256);
const QColor kGrey = ColorFromRgb(8421504);
const QColor kWhite = ColorFromRgb(16777215);
const QColor kRed = ColorFromRgb(255);
const QColor kAmber = ColorFromRgb(0x0090FF);

QImage Shot(QWidget& w, qreal Dpr = 1.0) {
  if (w.size().isEmpty()) return QImage();
  QImage img(w.size() * Dpr, QImage::Format_RGB32);
  img.setDevicePixelRatio(Dpr);
  img.fill(Qt::magenta);
  w.render(&img);
  return img;
}

// Pixels of colour C in R.
int CountIn(const QImage& img, QRect R, const QColor& C) {
  int n = 0;
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) n += img.pixelColor(x, y) == C;
  return n;
}

// Text is anti-aliased: its dark pixels.
int DarkIn(const QImage& img, QRect R) {
  int n = 0;
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) n += qGray(img.pixel(x, y)) < 100;
  return n;
}

// Something yellowish: the lit lamp of a switch-on event.
int LitIn(const QImage& img, QRect R) {
  int n = 0;
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += c.red() > 200 && c.green() > 180 && c.blue() < 100;
    }
  return n;
}

// 0..10000 ms over pixels 0..1000, 50 pixels high as in the arranger.
struct TPanelFixture {
  TAuxTrack track{0};
  TAuxPanel panel;
  TPanelFixture() {
    panel.resize(1001, 50);
    panel.SetRange(0, 10000);
    panel.SetTrack(&track);
    // What the owner does for a single track.
    QObject::connect(&panel, &TMediaPanel::OnGlobalSelect,
                     [](TMediaPanel* P, bool V, int I) { P->SelectAll(V, I); });
    panel.show();
  }
  TAuxCue& Add(int32_t Time, int32_t Relays = 0) {
    TAuxCue c;
    c.SetTime(Time);
    c.RelayMask = Relays;
    track.Add(c);
    return *track.Element(track.FirstAtOrAfter(Time));
  }
  void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Mods = {}) {
    QTest::mousePress(&panel, Qt::LeftButton, Mods, From);
    QTest::mouseMove(&panel, QPoint((From.x() + To.x()) / 2, (From.y() + To.y()) / 2));
    QTest::mouseMove(&panel, To);
    QTest::mouseRelease(&panel, Qt::LeftButton, Mods, To);
  }
};

TEST(AuxPanel, DrawsTheBoxTheLampAndTheLocator) {
  TPanelFixture f;
  f.Add(1000);
  f.panel.SetLocator(7000);
  QImage img = Shot(f.panel);
  // The box covers pixels 100..149 whatever the zoom, raised by its frame.
  EXPECT_EQ(img.pixelColor(103, 38), kSilver);
  EXPECT_EQ(img.pixelColor(100, 20), kWhite);
  EXPECT_EQ(img.pixelColor(149, 20), kGrey);
  EXPECT_EQ(img.pixelColor(150, 20), kGrey) << "background right after the box";
  EXPECT_EQ(img.pixelColor(600, 30), kGrey);
  EXPECT_EQ(img.pixelColor(700, 30), f.panel.LocatorColor);
  const QRect lamp(117, 13, 16, 16);
  EXPECT_GT(LitIn(img, lamp), 10) << "switching on";
  f.track.SetCommand(0, false);
  img = Shot(f.panel);
  EXPECT_EQ(LitIn(img, lamp), 0) << "switching off";
  EXPECT_GT(DarkIn(img, lamp), 5);

  // Zooming out keeps the box 50 pixels wide and makes the event longer.
  f.panel.SetRange(0, 20000);
  EXPECT_EQ(f.track.MsPerPixel(), 20);
  EXPECT_EQ(f.track.EndOf(0), 2000);
  img = Shot(f.panel);
  EXPECT_EQ(img.pixelColor(53, 38), kSilver);
  EXPECT_EQ(img.pixelColor(50, 20), kWhite);
  EXPECT_EQ(img.pixelColor(100, 38), kGrey);
}

TEST(AuxPanel, SelectionGroupAndInactiveLooks) {
  TPanelFixture f;
  f.Add(1000);
  f.Add(3000);
  f.track.SetGroup(1, 7);
  f.track.SetSelected(0, true);
  QImage img = Shot(f.panel);
  for (QPoint p : {QPoint(100, 20), QPoint(149, 20), QPoint(120, 1), QPoint(120, 47)})
    EXPECT_EQ(img.pixelColor(p), kRed) << p.x() << "," << p.y();
  // The group line runs 4 pixels above the box bottom; the other has none.
  EXPECT_EQ(img.pixelColor(320, 44), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(120, 44), kSilver);

  f.track.SetActive(1, false);
  img = Shot(f.panel);
  EXPECT_EQ(img.pixelColor(303, 38), kGrey);
  EXPECT_EQ(img.pixelColor(300, 20), kSilver) << "greyed highlight";
  EXPECT_EQ(img.pixelColor(103, 38), kSilver);
  f.track.SetInActive(true);
  EXPECT_EQ(Shot(f.panel).pixelColor(103, 38), kGrey) << "the whole track is off";

  // While the selection moves it is an outline only, in white.
  f.track.SetInActive(false);
  f.track.PolyMove(0, true);
  img = Shot(f.panel);
  EXPECT_EQ(img.pixelColor(100, 20), kWhite);
  EXPECT_EQ(img.pixelColor(149, 20), kWhite);
  EXPECT_EQ(img.pixelColor(103, 38), kGrey) << "no body";
  f.track.PolyMove(0, false);
  EXPECT_EQ(Shot(f.panel).pixelColor(103, 38), kSilver);
}

TEST(AuxPanel, RelayLettersAndTheirOverflow) {
  TPanelFixture f;
  const QRect band(101, 3, 47, 9);
  f.Add(1000);
  EXPECT_EQ(DarkIn(Shot(f.panel), band), 0) << "no relays, no letters";
  // A, C, E, M.
  f.track.SetRelayMask(0, 1 | 4 | 16 | 4096);
  QImage img = Shot(f.panel);
  const int left = DarkIn(img, QRect(101, 3, 10, 9));
  const int mid = DarkIn(img, QRect(111, 3, 28, 9));
  EXPECT_GT(mid, 10) << "centred";
  EXPECT_EQ(left, 0);
  // All twelve do not fit: three dots at x + 10.
  f.track.SetRelayMask(0, 0x7777);
  img = Shot(f.panel);
  EXPECT_GT(DarkIn(img, QRect(110, 3, 12, 9)), 0);
  EXPECT_EQ(DarkIn(img, QRect(125, 3, 23, 9)), 0);
}

TEST(AuxPanel, DimmerMarkShowsLevelAndRamp) {
  struct {
    uint16_t level;
    int32_t rate;
    QPoint amber, notAmber;
  } const cases[] = {
      // Full level, jump: the bar is full height and square.
      {1000, 0, {137, 15}, {137, 30}},
      // Full level, slowest ramp: the left edge stays low.
      {1000, 60, {146, 25}, {137, 15}},
      // Half level: only the lower half.
      {500, 0, {140, 27}, {140, 16}},
  };
  for (const auto& c : cases) {
    TPanelFixture f;
    TAuxCue& cue = f.Add(1000);
    cue.DimmerMask = 1;
    cue.Level = c.level;
    cue.Rate = c.rate;
    f.track.RepaintRange(0, 2000);
    const QImage img = Shot(f.panel);
    EXPECT_EQ(img.pixelColor(c.amber), kAmber) << c.level << "/" << c.rate;
    EXPECT_NE(img.pixelColor(c.notAmber), kAmber) << c.level << "/" << c.rate;
  }
  // No dimmer addressed, no mark.
  TPanelFixture f;
  f.Add(1000);
  EXPECT_EQ(CountIn(Shot(f.panel), QRect(136, 13, 12, 16), kAmber), 0);
}

TEST(AuxPanel, HiDpiPictureIsSharp) {
  TPanelFixture f;
  f.Add(1000);
  f.track.SetSelected(0, true);
  f.panel.SetLocator(7000);
  const QImage img = Shot(f.panel, 2.0);
  ASSERT_EQ(img.width(), 2002);
  // One logical pixel = two device pixels, no blended edges.
  EXPECT_EQ(img.pixelColor(200, 40), kRed);
  EXPECT_EQ(img.pixelColor(201, 40), kRed);
  EXPECT_EQ(img.pixelColor(202, 40), kSilver);
  EXPECT_EQ(img.pixelColor(199, 40), kGrey);
  EXPECT_EQ(img.pixelColor(1400, 60), f.panel.LocatorColor);
}

TEST(AuxPanel, DraggingMovesTheEventAndReportsIt) {
  TPanelFixture f;
  TAuxCue& c = f.Add(1000);
  std::vector<int32_t> infos;
  std::vector<bool> helpShown;
  int finals = 0;
  QObject::connect(&f.panel, &TMediaPanel::OnTimeInfo,
                   [&](TMediaPanel*, int32_t T) { infos.push_back(T); });
  QObject::connect(&f.panel, &TMediaPanel::OnFinalChange, [&](TMediaPanel*) { ++finals; });
  QObject::connect(&f.panel, &TBasePanel::OnHelpLocatorChanged, [&](TBasePanel*, int32_t T) {
    if (T >= 0) helpShown.push_back(f.panel.UseHelpLocator());
  });
  f.Drag(QPoint(120, 30), QPoint(170, 30));
  EXPECT_EQ(c.Time(), 1500);
  EXPECT_TRUE(c.Selected);
  EXPECT_EQ(finals, 1);
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos.front(), 1000);
  EXPECT_EQ(infos.back(), -1);
  // The owner hears the guide line; the panel itself hides it while moving.
  EXPECT_EQ(helpShown, (std::vector<bool>{false, false}));
  EXPECT_TRUE(f.panel.UseHelpLocator());
  EXPECT_EQ(f.panel.HelpLocator(), -1);
  EXPECT_EQ(f.panel.DragMode(), 0);
  // The picture follows the model.
  const QImage img = Shot(f.panel);
  EXPECT_EQ(img.pixelColor(153, 38), kSilver);
  EXPECT_EQ(img.pixelColor(120, 38), kGrey);
}

TEST(AuxPanel, NeighboursTimeZeroAndFreezeLimitADrag) {
  TPanelFixture f;
  TAuxCue& a = f.Add(1000);
  TAuxCue& b = f.Add(2000);
  f.Drag(QPoint(120, 30), QPoint(400, 30));
  EXPECT_EQ(a.Time(), 1500) << "stops where the next event starts";
  f.Drag(QPoint(160, 30), QPoint(0, 30));
  EXPECT_EQ(a.Time(), 0);
  f.Drag(QPoint(210, 30), QPoint(10, 30));
  EXPECT_EQ(b.Time(), 500) << "stops at the end of the previous one";
  b.Freezed = true;
  f.Drag(QPoint(60, 30), QPoint(300, 30));
  EXPECT_EQ(b.Time(), 500);
  // Clicking without moving changes nothing.
  f.Drag(QPoint(20, 30), QPoint(20, 30));
  EXPECT_EQ(a.Time(), 0);
}

TEST(AuxPanel, DragsSnapToGridEdgesAndCursors) {
  TPanelFixture f;
  TAuxCue& c = f.Add(1000);
  f.panel.SetGridWidth(1000.0f);
  f.panel.SetSnapToGrid(true);
  // Start would land on 1970, three pixels before the line at 2000.
  f.Drag(QPoint(120, 30), QPoint(217, 30));
  EXPECT_EQ(c.Time(), 2000);
  // Start 2480 is out of reach, but the end (2980) snaps to 3000.
  f.Drag(QPoint(220, 30), QPoint(268, 30));
  EXPECT_EQ(c.Time(), 2500);
  // Out of reach of both nothing is rounded.
  f.Drag(QPoint(260, 30), QPoint(280, 30));
  EXPECT_EQ(c.Time(), 2700);

  // The locator catches a dragged event only with SnapToMarker.
  f.panel.SetSnapToGrid(false);
  f.panel.SetLocator(5000);
  f.Drag(QPoint(280, 30), QPoint(508, 30));
  EXPECT_EQ(c.Time(), 4980);
  f.panel.SetSnapToMarker(true);
  f.Drag(QPoint(510, 30), QPoint(508, 30));
  EXPECT_EQ(c.Time(), 5000);
}

TEST(AuxPanel, TheLocatorSnapsToEventStartsOnly) {
  TPanelFixture f;
  f.Add(3000);
  int32_t t = 0;
  EXPECT_FALSE(f.panel.SnapPixel(298, t)) << "SnapToEvent off";
  EXPECT_EQ(t, 2980);
  f.panel.SetSnapToEvent(true);
  struct {
    int x;
    bool snaps;
    int32_t time;
  } const cases[] = {
      {298, true, 3000},
      {296, true, 3000},
      {303, true, 3000},
      {305, true, 3000},
      // Looked up at X + 5: the event is not found at its own start time.
      {295, false, 2950},
      {306, false, 3060},
      {349, false, 3490},
      {352, false, 3520},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(f.panel.SnapPixel(k.x, t), k.snaps) << k.x;
    EXPECT_EQ(t, k.time) << k.x;
  }
  // Cursors do not snap the locator itself.
  f.panel.SetSnapToMarker(true);
  f.panel.SetMarkerA(6000);
  EXPECT_FALSE(f.panel.SnapPixel(601, t));
}

TEST(AuxPanel, TheDraggedLocatorCatchesAnEventStart) {
  TPanelFixture f;
  TAuxCue& c = f.Add(3000);
  f.panel.SetLocator(1000);
  f.panel.SetSnapToEvent(true);
  std::vector<int32_t> seen;
  QObject::connect(&f.panel, &TBasePanel::OnLocatorChanged,
                   [&](TBasePanel*, int32_t T) { seen.push_back(T); });
  QTest::mousePress(&f.panel, Qt::LeftButton, {}, QPoint(100, 30));
  QTest::mouseMove(&f.panel, QPoint(200, 30));
  QTest::mouseMove(&f.panel, QPoint(297, 30));
  QTest::mouseRelease(&f.panel, Qt::LeftButton, {}, QPoint(297, 30));
  EXPECT_EQ(seen, (std::vector<int32_t>{2000, 3000}));
  EXPECT_EQ(c.Time(), 3000) << "the event itself stays";
  EXPECT_EQ(f.panel.GetSelCount(), 0);
}

TEST(AuxPanel, TrackTitleOnlyWhenItFits) {
  TPanelFixture f;
  Shot(f.panel);
  f.panel.SetColor(Qt::black);
  EXPECT_EQ(Shot(f.panel).pixelColor(500, 25), QColor(Qt::black)) << "the arranger's colour";
  f.track.SetTitle(QStringLiteral("Aux 1"));
  const QRect middle(450, 10, 100, 30);
  EXPECT_EQ(CountIn(Shot(f.panel), middle, f.panel.GridColor), 0);
  f.track.SetDrawTitle(true);
  EXPECT_GT(CountIn(Shot(f.panel), middle, f.panel.GridColor), 5);
  // Too low a track leaves the title out.
  f.panel.resize(1001, 12);
  EXPECT_EQ(CountIn(Shot(f.panel), QRect(450, 0, 100, 11), f.panel.GridColor), 0);
}

TEST(AuxPanel, ASelectionMovesTogether) {
  TPanelFixture f;
  TAuxCue& a = f.Add(1000);
  TAuxCue& b = f.Add(5000);
  QTest::mouseClick(&f.panel, Qt::LeftButton, {}, QPoint(120, 30));
  QTest::mouseClick(&f.panel, Qt::LeftButton, Qt::ControlModifier, QPoint(520, 30));
  ASSERT_EQ(f.panel.GetSelCount(), 2);
  std::vector<int32_t> infos;
  QObject::connect(&f.panel, &TMediaPanel::OnTimeInfo,
                   [&](TMediaPanel*, int32_t T) { infos.push_back(T); });
  // Far below the track: a selection never leaves for drag-and-drop.
  f.Drag(QPoint(120, 30), QPoint(150, 300));
  EXPECT_EQ(a.Time(), 1300);
  EXPECT_EQ(b.Time(), 5300);
  EXPECT_FALSE(f.track.Moving());
  EXPECT_EQ(infos, std::vector<int32_t>(infos.size(), -1)) << "no single time in a poly move";
  // Time 0 stops the whole selection.
  f.Drag(QPoint(140, 30), QPoint(0, 30));
  EXPECT_EQ(a.Time(), 0);
  EXPECT_EQ(b.Time(), 4000);
  // A click without moving leaves the pressed event as the only selection.
  QTest::mouseClick(&f.panel, Qt::LeftButton, {}, QPoint(20, 30));
  EXPECT_TRUE(a.Selected);
  EXPECT_FALSE(b.Selected);
}

TEST(AuxPanel, PopupDoubleClickAndDragOutGoToTheOwner) {
  TPanelFixture f;
  f.Add(1000);
  f.Add(3000);
  std::vector<int> popups, dbl, outs;
  QObject::connect(&f.panel, &TMediaPanel::OnElementPopup,
                   [&](TMediaPanel*, int I, QPoint) { popups.push_back(I); });
  QObject::connect(&f.panel, &TMediaPanel::OnElementDblClick,
                   [&](TMediaPanel*, int I) { dbl.push_back(I); });
  QObject::connect(&f.panel, &TMediaPanel::OnElementDragOut,
                   [&](TMediaPanel*, int I) { outs.push_back(I); });
  QTest::mousePress(&f.panel, Qt::RightButton, {}, QPoint(320, 30));
  QTest::mouseRelease(&f.panel, Qt::RightButton, {}, QPoint(320, 30));
  EXPECT_EQ(popups, std::vector<int>{1});
  EXPECT_EQ(f.panel.GetActiveIndex(), 1);
  EXPECT_TRUE(f.track.GetSelected(1));
  // Right-clicking on nothing opens no element menu.
  QTest::mousePress(&f.panel, Qt::RightButton, {}, QPoint(700, 30));
  QTest::mouseRelease(&f.panel, Qt::RightButton, {}, QPoint(700, 30));
  EXPECT_EQ(popups.size(), 1u);
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, QPoint(110, 30));
  EXPECT_EQ(dbl, std::vector<int>{0});
  // A single event pulled well above the track leaves for another one.
  f.Drag(QPoint(120, 30), QPoint(120, -30));
  EXPECT_EQ(outs, std::vector<int>{0});
  EXPECT_EQ(f.track.StartOf(0), 1000);
  EXPECT_EQ(f.panel.DragMode(), 0);
}

TEST(AuxPanel, TinyPanelsAndFarTimesDoNotCrash) {
  for (int w : {0, 1, 2}) {
    TPanelFixture f;
    f.Add(1000, 0x7777);
    f.Add(2000000000);
    f.panel.resize(w, 40);
    f.panel.SetLocator(2000000000);
    f.panel.SetDrawGrid(true);
    Shot(f.panel);
    f.Drag(QPoint(0, 10), QPoint(1, 10));
    f.panel.SetRange(-2000000000, 2000000000);
    Shot(f.panel);
    f.panel.resize(400, 40);
    f.Drag(QPoint(200, 10), QPoint(399, 10));
    Shot(f.panel, 2.0);
    EXPECT_LE(f.track.EndOf(0), f.track.StartOf(1)) << w;
  }
}

}  // namespace
}  // namespace kadrin
