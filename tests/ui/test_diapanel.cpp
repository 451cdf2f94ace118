// The slide track panel driven with real mouse events on a 10 ms per pixel
// slice: what it draws at known pixels and how drags change the events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "pictures/avpicture.h"
#include "pictures/diacache.h"
#include "platform/markerlist.h"
#include "show/audiotrack.h"
#include "show/auxcue.h"
#include "show/auxtrack.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/auxpanel.h"
#include "ui/timeline/diapanel.h"
#include "ui/widgets/fastfill.h"

namespace kadrin {
namespace {

QImage Shot(QWidget& w) {
  return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TCue MakeCue(int32_t S, int32_t I, int32_t O, int32_t E) {
  TCue c;
  c.Start = S;
  c.FadeInEnd = I;
  c.FadeOutStart = O;
  c.FadeOutEnd = E;
  return c;
}

// 0..10000 ms over pixels 0..1000.
struct TPanelFixture {
  TDiaTrack track{3};
  TDiaPanel panel;
  TPanelFixture() {
    panel.resize(1001, 60);
    panel.SetRange(0, 10000);
    panel.SetTrack(&track);
    // What the owner does for a single track.
    QObject::connect(&panel, &TMediaPanel::OnGlobalSelect,
                     [](TMediaPanel* P, bool V, int I) { P->SelectAll(V, I); });
    panel.show();
  }
  TCue& Add(int32_t S, int32_t I, int32_t O, int32_t E) {
    const int i = track.InsertCopy(MakeCue(S, I, O, E));
    EXPECT_GE(i, 0);
    return *track.Cue(i);
  }
  void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Mods = {}) {
    QTest::mousePress(&panel, Qt::LeftButton, Mods, From);
    QTest::mouseMove(&panel, QPoint((From.x() + To.x()) / 2, (From.y() + To.y()) / 2));
    QTest::mouseMove(&panel, To);
    QTest::mouseRelease(&panel, Qt::LeftButton, Mods, To);
  }
};

int BlackIn(const QImage& img, QRect R) {
  int n = 0;
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) n += img.pixelColor(x, y) == QColor(Qt::black);
  return n;
}

TEST(DiaPanel, DrawsTheLocatorAndTheFadesByTheAlpinSetting) {
  TPanelFixture f;
  f.Add(1000, 2000, 4000, 5000);
  f.panel.SetLocator(7000);
  // Inside the fade-in, clear of handles, lines and duration text.
  const QRect fadeIn(115, 12, 70, 14);
  const QRect hold(260, 25, 80, 10);
  QImage img = Shot(f.panel);
  EXPECT_EQ(img.pixelColor(700, 30), f.panel.LocatorColor);
  EXPECT_EQ(img.pixelColor(150, 20), ColorFromRgb(12632256));
  EXPECT_EQ(img.pixelColor(600, 20), ColorFromRgb(8421504)) << "background after the event";
  EXPECT_EQ(BlackIn(img, fadeIn), 0);

  f.panel.SetAlpin(true);
  img = Shot(f.panel);
  EXPECT_GT(BlackIn(img, fadeIn), 20) << "hatched fade-in";
  EXPECT_GT(BlackIn(img, QRect(415, 12, 70, 14)), 20) << "hatched fade-out";
  EXPECT_EQ(BlackIn(img, hold), 0);

  // A fade-in from a raised level is a line, not hatching.
  f.track.Cue(0)->StartLevel = 500;
  f.panel.RepaintCue(0);
  img = Shot(f.panel);
  const int n = BlackIn(img, fadeIn);
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 70 * 3);

  // The locator moves on its own over the buffered picture.
  f.panel.SetLocator(8000);
  img = Shot(f.panel);
  EXPECT_EQ(img.pixelColor(800, 30), f.panel.LocatorColor);
  EXPECT_EQ(img.pixelColor(700, 30), ColorFromRgb(8421504));
}

TEST(DiaPanel, InactiveEventsAreGrey) {
  TPanelFixture f;
  f.Add(1000, 2000, 4000, 5000);
  f.track.SetActive(0, false);
  EXPECT_EQ(Shot(f.panel).pixelColor(300, 30), ColorFromRgb(8421504));
  f.track.SetActive(0, true);
  EXPECT_EQ(Shot(f.panel).pixelColor(300, 30), ColorFromRgb(12632256));
}

TEST(DiaPanel, DraggingTheHoldMovesTheEventAndReportsIt) {
  TPanelFixture f;
  TCue& c = f.Add(1000, 2000, 4000, 5000);
  std::vector<int32_t> infos;
  int finals = 0;
  QObject::connect(&f.panel, &TMediaPanel::OnTimeInfo,
                   [&](TMediaPanel*, int32_t T) { infos.push_back(T); });
  QObject::connect(&f.panel, &TMediaPanel::OnFinalChange, [&](TMediaPanel*) { ++finals; });
  f.Drag(QPoint(300, 30), QPoint(350, 30));
  EXPECT_EQ(c.Start, 1500);
  EXPECT_EQ(c.FadeInEnd, 2500);
  EXPECT_EQ(c.FadeOutStart, 4500);
  EXPECT_EQ(c.FadeOutEnd, 5500);
  EXPECT_TRUE(c.Selected);
  EXPECT_TRUE(c.Changed);
  EXPECT_EQ(finals, 1);
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos.front(), 1000);
  EXPECT_EQ(infos.back(), -1);
  EXPECT_EQ(f.panel.HelpLocator(), -1);
  EXPECT_EQ(f.panel.DragMode(), 0);
  // The picture follows the model.
  EXPECT_EQ(Shot(f.panel).pixelColor(530, 30), ColorFromRgb(12632256));
}

TEST(DiaPanel, DragsSnapToTheGrid) {
  TPanelFixture f;
  TCue& c = f.Add(1000, 2000, 4000, 5000);
  f.panel.SetGridWidth(1000.0f);
  f.panel.SetSnapToGrid(true);
  // Start would land on 1970, three pixels before the line at 2000.
  f.Drag(QPoint(300, 30), QPoint(397, 30));
  EXPECT_EQ(c.Start, 2000);
  EXPECT_EQ(c.FadeOutEnd, 6000);
  // Out of snap reach nothing is rounded.
  f.Drag(QPoint(400, 30), QPoint(447, 30));
  EXPECT_EQ(c.Start, 2470);
}

TEST(DiaPanel, EdgeAndFadeDragsKeepTheEventWhole) {
  struct {
    const char* what;
    QPoint from, to;
    TCue want;
  } cases[] = {
      // Start edge pulled far right stops at the fade-in end.
      {"start edge", {102, 30}, {900, 30}, MakeCue(2000, 2000, 4000, 5000)},
      // Fade-in end: inside the event only.
      {"fade-in end", {197, 30}, {50, 30}, MakeCue(1000, 1000, 4000, 5000)},
      // Hold (top band) moves both inner times, limited by the outer ones.
      {"hold", {300, 5}, {330, 5}, MakeCue(1000, 2300, 4300, 5000)},
      // End edge pulled left keeps 22 pixels and the fade-out.
      {"end edge", {498, 30}, {110, 30}, MakeCue(1000, 2000, 4000, 4000)},
      // Fade-out as a whole moves end and fade-out start.
      {"fade-out", {450, 30}, {480, 30}, MakeCue(1000, 2000, 4300, 5300)},
  };
  for (const auto& k : cases) {
    TPanelFixture f;
    TCue& c = f.Add(1000, 2000, 4000, 5000);
    f.Drag(k.from, k.to);
    EXPECT_EQ(c.Start, k.want.Start) << k.what;
    EXPECT_EQ(c.FadeInEnd, k.want.FadeInEnd) << k.what;
    EXPECT_EQ(c.FadeOutStart, k.want.FadeOutStart) << k.what;
    EXPECT_EQ(c.FadeOutEnd, k.want.FadeOutEnd) << k.what;
  }
}

TEST(DiaPanel, FrozenAndNarrowEvents) {
  TPanelFixture f;
  TCue& frozen = f.Add(1000, 2000, 4000, 5000);
  TCue& narrow = f.Add(6000, 6050, 6100, 6150);
  frozen.Freezed = true;
  f.Drag(QPoint(300, 30), QPoint(350, 30));
  EXPECT_EQ(frozen.Start, 1000);
  // 15 pixels wide: a press on its fade-in moves it as a whole.
  f.Drag(QPoint(602, 30), QPoint(622, 30));
  EXPECT_EQ(narrow.Start, 6200);
  EXPECT_EQ(narrow.FadeOutEnd, 6350);
  // The neighbour stops a whole move.
  f.Drag(QPoint(625, 30), QPoint(100, 30));
  EXPECT_EQ(frozen.FadeOutEnd, 5000);
  EXPECT_EQ(narrow.Start, 5000);
}

TEST(DiaPanel, HoldOfAnEventCoupledOnBothSidesDragsItsNeighbours) {
  TPanelFixture f;
  f.Add(0, 1000, 3000, 3500);
  f.Add(3600, 4000, 6000, 6500);
  f.Add(6600, 7000, 9000, 9500);
  f.track.SetConnect(1, true);
  f.track.SetConnect(2, true);
  TCue& a = *f.track.Cue(0);
  TCue& b = *f.track.Cue(1);
  TCue& c = *f.track.Cue(2);
  ASSERT_EQ(a.FadeOutEnd, 4000);
  ASSERT_EQ(c.Start, 6000);
  f.Drag(QPoint(500, 5), QPoint(520, 5));
  EXPECT_EQ(b.FadeInEnd, 4200);
  EXPECT_EQ(b.FadeOutStart, 6200);
  EXPECT_EQ(a.FadeOutEnd, 4200);
  EXPECT_EQ(c.Start, 6200);
  EXPECT_TRUE(f.track.IsConnected(1));
  EXPECT_TRUE(f.track.IsConnected(2));
}

TEST(DiaPanel, ASelectionMovesTogether) {
  TPanelFixture f;
  TCue& a = f.Add(1000, 2000, 3000, 4000);
  TCue& b = f.Add(5000, 6000, 7000, 8000);
  QTest::mouseClick(&f.panel, Qt::LeftButton, {}, QPoint(250, 30));
  QTest::mouseClick(&f.panel, Qt::LeftButton, Qt::ControlModifier, QPoint(650, 30));
  ASSERT_EQ(f.panel.GetSelCount(), 2);
  f.Drag(QPoint(250, 30), QPoint(280, 30));
  EXPECT_EQ(a.Start, 1300);
  EXPECT_EQ(b.Start, 5300);
  EXPECT_FALSE(f.track.Moving());
  // A click without moving leaves the pressed event as the only selection.
  QTest::mouseClick(&f.panel, Qt::LeftButton, {}, QPoint(280, 30));
  EXPECT_TRUE(a.Selected);
  EXPECT_FALSE(b.Selected);
}

TEST(DiaPanel, SelectionGoesThroughTheOwnerWhenItListens) {
  TPanelFixture f;
  f.Add(1000, 2000, 3000, 4000);
  f.track.Cue(0)->Group = 4;
  std::vector<int> globals, groups;
  QObject::connect(&f.panel, &TMediaPanel::OnGlobalSelect,
                   [&](TMediaPanel*, bool, int I) { globals.push_back(I); });
  QObject::connect(&f.panel, &TMediaPanel::OnGroupElementSelected,
                   [&](TMediaPanel* P, int G, bool V) {
                     groups.push_back(G);
                     P->SelectGroup(G, V);
                   });
  QTest::mouseClick(&f.panel, Qt::LeftButton, {}, QPoint(250, 30));
  EXPECT_EQ(globals, std::vector<int>{0});
  EXPECT_EQ(groups, std::vector<int>{4});
  EXPECT_TRUE(f.track.Cue(0)->Selected);
}

TEST(DiaPanel, TinyPanelsAndFarTimesDoNotCrash) {
  for (int w : {0, 1, 2}) {
    TPanelFixture f;
    f.Add(1000, 2000, 4000, 5000);
    f.Add(1000000000, 1000001000, 1500000000, 2000000000);
    f.panel.resize(w, 40);
    f.panel.SetAlpin(true);
    f.panel.SetLocator(2000000000);
    Shot(f.panel);
    f.Drag(QPoint(0, 10), QPoint(1, 10));
    f.panel.SetRange(-2000000000, 2000000000);
    Shot(f.panel);
    f.panel.resize(400, 40);
    f.Drag(QPoint(200, 10), QPoint(399, 10));
    Shot(f.panel);
    EXPECT_LE(f.track.Cue(0)->FadeOutEnd, f.track.Cue(1)->Start) << w;
  }
}

// Three events coupled by two dissolves, 10 ms per pixel (a press inside a
// dissolve finds the later event, at its exact start the earlier one):
//   a 0..4000 (fade-out 3000..4000), b 3000..7000, c 6000..9500.
struct TChainFixture : TPanelFixture {
  TCue *a, *b, *c;
  TChainFixture() {
    Add(0, 1000, 3000, 3500);
    Add(3600, 4000, 6000, 6500);
    Add(6600, 7000, 9000, 9500);
    track.SetConnect(1, true);
    track.SetConnect(2, true);
    a = track.Cue(0);
    b = track.Cue(1);
    c = track.Cue(2);
  }
};

// Each coupled drag mode: where it is pressed, what it changes on the event
// and on the neighbours that share its dissolves.
TEST(DiaPanel, CoupledDragsKeepTheDissolvesShared) {
  struct TCase {
    const char* what;
    QPoint from;
    int dx;
    int mode;
    TCue a, b, c;  // afterwards
  };
  const TCase cases[] = {
      {"end of the shared dissolve",
       {397, 30},
       20,
       10,  //
       MakeCue(0, 1000, 3000, 4200),
       MakeCue(3000, 4200, 6000, 7000),
       MakeCue(6000, 7000, 9000, 9500)},
      {"start of the shared dissolve",
       {600, 30},
       20,
       11,  //
       MakeCue(0, 1000, 3000, 4000),
       MakeCue(3000, 4000, 6200, 7000),
       MakeCue(6200, 7000, 9000, 9500)},
      {"shared dissolve moved",
       {350, 30},
       20,
       13,  //
       MakeCue(0, 1000, 3200, 4200),
       MakeCue(3200, 4200, 6000, 7000),
       MakeCue(6000, 7000, 9000, 9500)},
      {"shared dissolve moved from the bottom edge",
       {305, 55},
       -10,
       13,  //
       MakeCue(0, 1000, 2900, 3900),
       MakeCue(2900, 3900, 6000, 7000),
       MakeCue(6000, 7000, 9000, 9500)},
      {"hold after a dissolve",
       {800, 5},
       -20,
       14,  //
       MakeCue(0, 1000, 3000, 4000),
       MakeCue(3000, 4000, 6000, 6800),
       MakeCue(6000, 6800, 8800, 9500)},
      {"hold before a dissolve",
       {200, 5},
       20,
       15,  //
       MakeCue(0, 1200, 3200, 4000),
       MakeCue(3200, 4000, 6000, 7000),
       MakeCue(6000, 7000, 9000, 9500)},
      {"event after a dissolve",
       {800, 30},
       -20,
       16,  //
       MakeCue(0, 1000, 3000, 4000),
       MakeCue(3000, 4000, 6000, 6800),
       MakeCue(6000, 6800, 8800, 9300)},
      {"event before a dissolve",
       {200, 30},
       20,
       17,  //
       MakeCue(200, 1200, 3200, 4000),
       MakeCue(3200, 4000, 6000, 7000),
       MakeCue(6000, 7000, 9000, 9500)},
      {"hold between two dissolves",
       {500, 30},
       20,
       12,  //
       MakeCue(0, 1000, 3000, 4200),
       MakeCue(3000, 4200, 6200, 7000),
       MakeCue(6200, 7000, 9000, 9500)},
  };
  auto same = [](const TCue& x, const TCue& y) {
    return x.Start == y.Start && x.FadeInEnd == y.FadeInEnd && x.FadeOutStart == y.FadeOutStart &&
           x.FadeOutEnd == y.FadeOutEnd;
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.what);
    TChainFixture f;
    ASSERT_TRUE(same(*f.a, MakeCue(0, 1000, 3000, 4000)));
    ASSERT_TRUE(same(*f.b, MakeCue(3000, 4000, 6000, 7000)));
    ASSERT_TRUE(same(*f.c, MakeCue(6000, 7000, 9000, 9500)));
    QTest::mousePress(&f.panel, Qt::LeftButton, {}, k.from);
    EXPECT_EQ(f.panel.DragMode(), k.mode);
    QTest::mouseMove(&f.panel, k.from + QPoint(k.dx / 2, 0));
    QTest::mouseMove(&f.panel, k.from + QPoint(k.dx, 0));
    QTest::mouseRelease(&f.panel, Qt::LeftButton, {}, k.from + QPoint(k.dx, 0));
    EXPECT_TRUE(same(*f.a, k.a)) << f.a->Start << " " << f.a->FadeInEnd << " " << f.a->FadeOutStart
                                 << " " << f.a->FadeOutEnd;
    EXPECT_TRUE(same(*f.b, k.b)) << f.b->Start << " " << f.b->FadeInEnd << " " << f.b->FadeOutStart
                                 << " " << f.b->FadeOutEnd;
    EXPECT_TRUE(same(*f.c, k.c)) << f.c->Start << " " << f.c->FadeInEnd << " " << f.c->FadeOutStart
                                 << " " << f.c->FadeOutEnd;
    EXPECT_TRUE(f.track.IsConnected(1));
    EXPECT_TRUE(f.track.IsConnected(2));
  }
}

// What the panel hands to its owner: playback from both buttons on the held
// locator, the editor on a double click, the menu on a right press, and an
// event dragged off the track.
TEST(DiaPanel, GesturesTheOwnerAnswers) {
  TPanelFixture f;
  TCue& a = f.Add(1000, 2000, 3000, 4000);
  TCue& b = f.Add(5000, 6000, 7000, 8000);
  f.panel.SetLocator(9000);
  QSignalSpy play(&f.panel, &TMediaPanel::OnSolantPlay);
  QSignalSpy trackEnd(&f.panel, &TBasePanel::OnTrackEnd);
  QTest::mousePress(&f.panel, Qt::LeftButton, {}, QPoint(900, 30));
  ASSERT_EQ(f.panel.TrackMode(), TBasePanel::tmLocator);
  QTest::mousePress(&f.panel, Qt::RightButton, {}, QPoint(900, 30));
  EXPECT_EQ(play.count(), 1);
  EXPECT_EQ(trackEnd.count(), 1);
  EXPECT_EQ(f.panel.TrackMode(), TBasePanel::tmNone);
  QTest::mouseRelease(&f.panel, Qt::RightButton, {}, QPoint(900, 30));
  QTest::mouseRelease(&f.panel, Qt::LeftButton, {}, QPoint(900, 30));

  QSignalSpy edit(&f.panel, &TMediaPanel::OnElementDblClick);
  QTest::mouseClick(&f.panel, Qt::LeftButton, {}, QPoint(650, 30));
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, QPoint(650, 30));
  QTest::mouseRelease(&f.panel, Qt::LeftButton, {}, QPoint(650, 30));
  ASSERT_EQ(edit.count(), 1);
  EXPECT_EQ(edit[0][1].toInt(), 1);

  QSignalSpy popup(&f.panel, &TMediaPanel::OnElementPopup);
  QTest::mousePress(&f.panel, Qt::RightButton, {}, QPoint(250, 30));
  QTest::mouseRelease(&f.panel, Qt::RightButton, {}, QPoint(250, 30));
  ASSERT_EQ(popup.count(), 1);
  EXPECT_EQ(popup[0][1].toInt(), 0);
  EXPECT_EQ(popup[0][2].toPoint(), f.panel.mapToGlobal(QPoint(250, 30)));
  EXPECT_TRUE(a.Selected);
  EXPECT_FALSE(b.Selected);
  EXPECT_EQ(f.panel.GetActiveIndex(), 0);

  // Leaving the band of a third of the height above or below hands the event
  // to drag and drop; the drag ends there without a final change.
  QSignalSpy out(&f.panel, &TMediaPanel::OnElementDragOut);
  QSignalSpy final(&f.panel, &TMediaPanel::OnFinalChange);
  f.panel.SetDragDuplicate(true);
  QTest::mousePress(&f.panel, Qt::LeftButton, {}, QPoint(250, 30));
  QTest::mouseMove(&f.panel, QPoint(260, 30));
  QTest::mouseMove(&f.panel, QPoint(260, 80));  // still inside 60 + 20
  EXPECT_TRUE(out.isEmpty());
  QTest::mouseMove(&f.panel, QPoint(270, 81));
  QTest::mouseRelease(&f.panel, Qt::LeftButton, {}, QPoint(270, 81));
  ASSERT_EQ(out.count(), 1);
  EXPECT_EQ(out[0][1].toInt(), 0);
  EXPECT_FALSE(f.panel.DragDuplicate());
  EXPECT_EQ(f.panel.DragMode(), 0);
  EXPECT_TRUE(final.isEmpty());
  EXPECT_EQ(a.Start, 1100);  // the steps inside the band stay

  // A selection of two never leaves its track that way.
  QTest::mouseClick(&f.panel, Qt::LeftButton, Qt::ControlModifier, QPoint(650, 30));
  ASSERT_EQ(f.panel.GetSelCount(), 2);
  f.Drag(QPoint(650, 30), QPoint(660, 200));
  EXPECT_EQ(out.count(), 1);
  EXPECT_EQ(a.Start, 1200);
  EXPECT_EQ(b.Start, 5100);
}

// Snapping beyond the grid: a dragged event to the cursors and list markers,
// the locator dragged in the panel to the edges of events.
TEST(DiaPanel, SnapsToCursorsMarkersAndEventEdges) {
  struct TCase {
    const char* what;
    bool toMarker, toEvent;
    int32_t locator, markerA, listMarker;  // -1 = none
    bool frozen;
    QPoint from, to;
    int32_t want;  // event start, or the locator reported
  };
  const TCase cases[] = {
      // The hold pressed at 300 and dropped at 397: start 1970, end 4970.
      {"start to the locator", true, false, 2000, -1, -1, false, {300, 30}, {397, 30}, 2000},
      {"no marker snapping when off", false, true, 2000, -1, -1, false, {300, 30}, {397, 30}, 1970},
      {"start to marker A", true, false, 9900, 2000, -1, false, {300, 30}, {397, 30}, 2000},
      {"start to a list marker", true, false, 9900, -1, 2020, false, {300, 30}, {397, 30}, 2020},
      {"a frozen list marker holds nothing",
       true,
       false,
       9900,
       -1,
       2020,
       true,
       {300, 30},
       {397, 30},
       1970},
      {"end to a list marker", true, false, 9900, -1, 6020, false, {300, 30}, {397, 30}, 2020},
      // The locator pressed at 900 and dragged.
      {"locator to an end", false, true, 9000, -1, -1, false, {900, 5}, {503, 5}, 5000},
      {"locator to a start", false, true, 9000, -1, -1, false, {900, 5}, {97, 5}, 1000},
      {"no event snapping when off", true, false, 9000, -1, -1, false, {900, 5}, {503, 5}, 5030},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.what);
    TPanelFixture f;
    TCue& c = f.Add(1000, 2000, 4000, 5000);
    f.Add(7000, 7500, 8000, 8500);
    TMarkerList markers;
    if (k.listMarker >= 0) {
      TMarker m;
      m.Time = k.listMarker;
      m.Frozen = k.frozen;
      markers.Add(m);
    }
    f.panel.SetMarkerList(&markers);
    f.panel.SetSnapToMarker(k.toMarker);
    f.panel.SetSnapToEvent(k.toEvent);
    f.panel.SetLocator(k.locator);
    f.panel.SetMarkerA(k.markerA);
    QSignalSpy locator(&f.panel, &TBasePanel::OnLocatorChanged);
    f.Drag(k.from, k.to);
    if (k.from.x() == 900) {
      ASSERT_FALSE(locator.isEmpty());
      EXPECT_EQ(locator.last()[1].toInt(), k.want);
      EXPECT_EQ(c.Start, 1000);
    } else {
      EXPECT_EQ(c.Start, k.want);
    }
  }
}

// The slide's thumbnail between the fades, its title beside it when there is
// room; without a thumbnail the title is centred in the hold.
TEST(DiaPanel, ThumbnailAndTitle) {
  QTemporaryDir program, pictures;
  TDia::SetPictureDir(pictures.path());
  TAVPicture red;
  for (size_t i = 0; i < red.ByteCount(); i += 3) {
    red.Pixels()[i] = 0;
    red.Pixels()[i + 1] = 0;
    red.Pixels()[i + 2] = 255;
  }
  TDia dia(0x42);
  dia.Title = QStringLiteral("Brandenburger Tor");
  ASSERT_TRUE(red.SaveToPictureFile(dia.NewPictureFileName()));
  TDiaCache cache(true, program.path());
  TPanelFixture f;
  f.panel.resize(1001, 60);
  f.panel.SetDiaCache(&cache);
  f.Add(1000, 2000, 8000, 9000).Dia = &dia;
  f.panel.RepaintRange(0, 10000);
  // Dark pixels of the text (smoothed edges included).
  auto blackBetween = [](const QImage& img, int x1, int x2) {
    int n = 0;
    for (int y = 20; y < 34; ++y)
      for (int x = x1; x < x2; ++x) n += img.pixelColor(x, y).lightness() < 96;
    return n;
  };
  QImage img = Shot(f.panel);
  // 48 x 32 centred between 200 and 800 from y 13.
  EXPECT_EQ(img.pixelColor(500, 30), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(477, 14), QColor(255, 0, 0));
  EXPECT_NE(img.pixelColor(500, 50), QColor(255, 0, 0));
  EXPECT_GT(blackBetween(img, 528, 700), 20);  // the title right of it

  f.panel.SetShowPicture(false);
  img = Shot(f.panel);
  EXPECT_NE(img.pixelColor(500, 30), QColor(255, 0, 0));
  EXPECT_GT(blackBetween(img, 450, 550), 20);  // centred instead
  EXPECT_EQ(blackBetween(img, 650, 780), 0);
  TDia::SetPictureDir({});
}

// The arranger may replace a show while its panels stay: every kind of
// track panel forgets a track destroyed before it.
template <class TPanel, class TTrack>
void DestroyTrackFirst(const std::function<void(TTrack&)>& Fill) {
  TPanel panel;
  panel.resize(400, 60);
  panel.show();
  {
    TTrack track;
    panel.SetTrack(&track);
    Fill(track);
    Shot(panel);
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(12, 30));
  }
  EXPECT_EQ(panel.Track(), nullptr);
  QTest::mouseMove(&panel, QPoint(30, 30));
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(30, 30));
  EXPECT_EQ(Shot(panel).pixelColor(12, 30), panel.Color());
}

TEST(TrackPanels, ATrackDestroyedFirstLeavesAnEmptyPanel) {
  DestroyTrackFirst<TDiaPanel, TDiaTrack>(
      [](TDiaTrack& T) { T.InsertCopy(MakeCue(1000, 2000, 4000, 5000)); });
  DestroyTrackFirst<TAuxPanel, TAuxTrack>([](TAuxTrack& T) {
    TAuxCue c;
    c.SetTime(1000);
    T.Add(c);
  });
  DestroyTrackFirst<TAudioPanel, TAudioTrack>([](TAudioTrack&) {});
}

// A panel scrolled out of view skips drawing, and shows the change when it
// comes back.
TEST(DiaPanel, ChangesWhileScrolledOutShowOnReturn) {
  TDiaTrack track(0);
  QScrollArea area;
  area.resize(420, 80);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* spacer = new QWidget;
  spacer->setFixedHeight(400);
  auto* panel = new TDiaPanel;
  panel->setFixedSize(401, 60);
  panel->SetRange(0, 4000);
  panel->SetTrack(&track);
  layout->addWidget(panel);
  layout->addWidget(spacer);
  area.setWidget(column);
  area.show();
  QApplication::processEvents();
  area.verticalScrollBar()->setValue(300);
  QApplication::processEvents();
  ASSERT_TRUE(panel->visibleRegion().isEmpty());
  track.InsertCopy(MakeCue(1000, 1500, 2500, 3000));
  area.verticalScrollBar()->setValue(0);
  QApplication::processEvents();
  EXPECT_EQ(Shot(*panel).pixelColor(200, 30), ColorFromRgb(12632256));
}

// The panel's plain fills bypass the painter; at whole pixel ratios they must
// give the painter's pixels, at fractional ones tile without gaps.
TEST(FastFill, MatchesThePainterAndTiles) {
  const QRect clip(3, 2, 30, 15);
  const QRect rects[] = {
      {0, 0, 40, 20}, {5, 4, 1, 10}, {10, 1, 7, 3}, {31, 10, 9, 9}, {-5, -5, 2, 2}};
  for (qreal dpr : {1.0, 2.0}) {
    QImage a(static_cast<int>(40 * dpr), static_cast<int>(20 * dpr), QImage::Format_RGB32);
    a.setDevicePixelRatio(dpr);
    a.fill(Qt::white);
    QImage b = a.copy();
    const TFastFill f(a, clip);
    QPainter p(&b);
    p.setClipRect(clip);
    QRgb c = 0xFF102030;
    for (const QRect& r : rects) {
      f.Fill(r, c);
      p.fillRect(r, QColor(c));
      c += 0x00203040;
    }
    f.Frame(QRect(12, 6, 8, 6), 0xFFFFFFFF, 0xFF000000);
    DrawFrame3D(p, QRect(12, 6, 8, 6), Qt::white, Qt::black);
    p.end();
    EXPECT_EQ(a, b) << dpr;
  }
  QImage img(60, 30, QImage::Format_RGB32);
  img.setDevicePixelRatio(1.5);
  img.fill(Qt::white);
  const TFastFill f(img, QRect(0, 0, 40, 20));
  for (int x = 0; x < 40; ++x) f.Fill(QRect(x, 0, 1, 20), x % 2 ? 0xFF000000 : 0xFF0000FF);
  for (int x = 0; x < 60; ++x) EXPECT_NE(img.pixel(x, 15), 0xFFFFFFFF) << x;
}

}  // namespace
}  // namespace kadrin
