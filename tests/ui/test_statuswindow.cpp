// The controller status window and its tiles, driven with real mouse and key
// events on the offscreen platform: what the tiles show at known pixels, when
// they repaint, how they are dragged, the popup, the layout and the link to
// the controller unit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "controller/hardware.h"
#include "settings/inifile.h"
#include "settings/windowlayout.h"
#include "strings/gettext.h"
#include "ui/playback/statustiles.h"
#include "ui/playback/statuswindow.h"

namespace kadrin {
namespace {

// The tile as the screen shows it at pixel ratio Dpr.
QImage Shot(QWidget& W, qreal Dpr = 1.0) {
  // The image has Dpr times the widget's pixels, so at Dpr 2 a 72 × 36 tile gives 144 × 72, and
  // the device pixel ratio makes render draw in widget coordinates scaled up; a widget point (x,
  // y) is then read at (x · Dpr, y · Dpr).
  QImage img(W.size() * Dpr, QImage::Format_RGB32);
  img.setDevicePixelRatio(Dpr);
  // Pixels the widget does not paint read as white instead of undefined contents, so the colour
  // checks below stay deterministic.
  img.fill(Qt::white);
  W.render(&img);
  return img;
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  // The counter lives on the caller's stack, and Qt drops an event filter when its object is
  // destroyed, so no removal is needed.
  explicit TPaintCounter(QWidget* W) { W->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Paint) ++count;
    // Returning false lets every paint event reach the widget, so counting never changes what is
    // drawn.
    return false;
  }
};

// Settles a shown widget, then counts what a change repaints.
template <typename Change>
int PaintsOf(QWidget& W, Change&& DoIt) {
  // Paints already queued by show() or earlier changes are delivered before the counter exists;
  // the second processEvents then delivers only the updates the change itself scheduled.
  QApplication::processEvents();
  TPaintCounter counter(&W);
  DoIt();
  QApplication::processEvents();
  return counter.count;
}

const QColor kBar(255, 208, 0);

// Lit pixels in the column X of the lamp window.
int BarPixels(const QImage& Img, qreal Dpr, int X = 15) {
  // Counts pixels of exactly the bar colour in one column; at Dpr 2 the widget column 15 is the
  // device column 30.
  int n = 0;
  const int x = static_cast<int>(X * Dpr);
  for (int y = 0; y < Img.height(); ++y) n += Img.pixelColor(x, y) == kBar;
  return n;
}

TEST(StatusTiles, ProjectorBarGrowsWithTheBrightnessAndIsSharpAtTwice) {
  TProjektor p;
  // Each bar covers rows 16 + offset through 28, which is 13 − offset pixels: hell 500 gives
  // offset 6, rows 22 to 28, seven pixels, fourteen at Dpr 2; 999 still has offset 0 while 916 has
  // 1.
  struct {
    int hell, offset, bar;
  } const cases[] = {{1000, 0, 13}, {0, 12, 1}, {500, 6, 7}, {999, 0, 13}, {916, 1, 12}};
  for (const auto& c : cases) {
    p.SetHell(c.hell);
    EXPECT_EQ(TProjektor::BarOffset(c.hell), c.offset) << c.hell;
    for (qreal dpr : {1.0, 2.0}) {
      const QImage img = Shot(p, dpr);
      EXPECT_EQ(BarPixels(img, dpr), static_cast<int>(c.bar * dpr)) << c.hell << " @" << dpr;
      // The bar stands on y = 28, its top at 16 + offset.
      EXPECT_EQ(img.pixelColor(static_cast<int>(15 * dpr), static_cast<int>(28 * dpr)), kBar);
      // The row just above the bar's top must not be lit, so the bar is no taller than its offset
      // allows.
      EXPECT_NE(img.pixelColor(static_cast<int>(15 * dpr), static_cast<int>((15 + c.offset) * dpr)),
                kBar);
    }
  }
  // The snap marks cover the bar area.
  p.SetHell(1000);
  p.SetSnap(true);
  const QImage snap = Shot(p);
  // Columns 11 and 19 lie inside the bar's area, yet with snap on no pixel there has the bar
  // colour.
  EXPECT_EQ(BarPixels(snap, 1.0, 11), 0);
  EXPECT_EQ(BarPixels(snap, 1.0, 19), 0);
  EXPECT_EQ(snap.pixelColor(11, 22).red(), 200);
  EXPECT_EQ(snap.pixelColor(19, 22).green(), 0);
}

TEST(StatusTiles, ProjectorShowsLetterAndPositionInTheirFields) {
  TProjektor a, b;
  b.SetNr(1);
  // SetNr changes only the letter field; the number field stays the same until SetPos changes it.
  const QRect letter(28, 14, 12, 14), number(45, 14, 20, 14);
  EXPECT_NE(Shot(a).copy(letter), Shot(b).copy(letter));
  EXPECT_EQ(Shot(a).copy(number), Shot(b).copy(number));
  b.SetPos(7);
  EXPECT_NE(Shot(a).copy(number), Shot(b).copy(number));
  // Two digits always: 7 is drawn as "07", whose first digit is 0 as in "00".
  const QRect firstDigit(45, 14, 7, 14);
  EXPECT_EQ(Shot(a).copy(firstDigit), Shot(b).copy(firstDigit));
}

TEST(StatusTiles, RelayLettersSkipEveryFourth) {
  // Twelve relays; index 3 is E and 7 is J, because D, H, L and P are left out.
  const QString all = QStringLiteral("ABCEFGIJKMNO");
  for (int i = 0; i < 12; ++i) EXPECT_EQ(TRelais::Letter(i), all[i]) << i;

  TRelais r3, r4;
  r3.SetNr(3);
  r4.SetNr(4);
  // Switching the relay on changes its picture but not its letter.
  const QRect letter(10, 1, 10, 9), picture(1, 10, 24, 20);
  EXPECT_NE(Shot(r3).copy(letter), Shot(r4).copy(letter));
  const QImage off = Shot(r3);
  r3.SetState(true);
  EXPECT_NE(Shot(r3).copy(picture), off.copy(picture));
  EXPECT_EQ(Shot(r3).copy(letter), off.copy(letter));
}

TEST(StatusTiles, DimmerShowsVoltsWithOneDecimalAndRepaintsOnlyWhenItShows) {
  struct {
    int volt;
    const char* text;
  } const cases[] = {{523, "5.2"}, {529, "5.2"}, {530, "5.3"}, {1000, "10.0"}, {9, "0.0"}};
  // The value is divided by 100 and cut, not rounded, to one decimal: 529 gives 5.2 and 9 gives
  // 0.0.
  for (const auto& c : cases) EXPECT_EQ(TDimmer::VoltText(c.volt), QLatin1String(c.text));

  TDimmer d;
  d.show();
  d.SetVolt(523);
  const QImage at523 = Shot(d);
  // 529 shows the same text as 523, so the value is stored without a repaint; 530 changes the text
  // and repaints.
  EXPECT_EQ(PaintsOf(d, [&] { d.SetVolt(529); }), 0);
  EXPECT_EQ(d.Volt(), 529);
  EXPECT_EQ(Shot(d), at523);
  EXPECT_GT(PaintsOf(d, [&] { d.SetVolt(530); }), 0);
  EXPECT_NE(Shot(d), at523);
}

TEST(StatusTiles, ProjectorRepaintsOnlyWhenTheBarChanges) {
  TProjektor p;
  p.show();
  // 995 keeps offset 0 as 1000 does, so nothing is painted; 900 moves the bar. SetPos(0) repeats
  // the start position and paints nothing.
  p.SetHell(1000);
  EXPECT_EQ(PaintsOf(p, [&] { p.SetHell(995); }), 0);
  EXPECT_GT(PaintsOf(p, [&] { p.SetHell(900); }), 0);
  EXPECT_EQ(PaintsOf(p, [&] { p.SetPos(0); }), 0);
  EXPECT_GT(PaintsOf(p, [&] { p.SetPos(12); }), 0);
  EXPECT_GT(PaintsOf(p, [&] { p.SetSnap(true); }), 0);
}

// A shown window with a panel 400 × 120.
struct TWindowFixture {
  // Without a controller unit the window only shows its own default tiles.
  TStatusWindow w{nullptr};
  TWindowFixture() {
    w.resize(400, 120);
    w.show();
    QApplication::processEvents();
  }
  // Drags Tile from its point Grab to the panel point To.
  void Drag(TStatusTile* Tile, QPoint Grab, QPoint To) {
    QTest::mousePress(Tile, Qt::LeftButton, {}, Grab);
    // Tile->pos() + Grab is the grab point in panel coordinates, and the first move goes halfway
    // from it to To; each target is mapped into the tile's current coordinates, because the tile
    // moves under the pointer.
    QTest::mouseMove(Tile, Tile->mapFrom(w.Panel(), (Tile->pos() + Grab + To) / 2));
    QTest::mouseMove(Tile, Tile->mapFrom(w.Panel(), To));
  }
};

TEST(StatusWindow, StartsWithThreeProjectorsSideBySide) {
  TStatusWindow w(nullptr);
  EXPECT_EQ(w.windowTitle(), QStringLiteral(" KADRIN  ") + GetText(145));
  EXPECT_TRUE(w.windowFlags() & Qt::Tool);
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(w.Projector(i) != nullptr, i < 3) << i;
    if (i < 3) {
      // Projector tiles are 72 wide, so the first three stand at x 0, 72 and 144.
      EXPECT_EQ(w.Projector(i)->pos(), QPoint(72 * i, 0));
    }
  }
}

TEST(StatusWindow, DraggedTilesSnapToTheirGridAndStayOnThePanel) {
  TWindowFixture f;
  ASSERT_EQ(f.w.Panel()->size(), QSize(400, 120));
  TProjektor* a = f.w.Projector(0);
  // The pointer moves by (45, 7), so the tile's raw corner (45, 7) comes down to (40, 4).
  f.Drag(a, QPoint(10, 10), QPoint(10 + 45, 10 + 7));
  EXPECT_EQ(a->pos(), QPoint(40, 4));
  EXPECT_TRUE(a->Dragging());
  // The frame while dragged: dark top and left, white bottom and right.
  const QImage dragged = Shot(*a);
  EXPECT_EQ(dragged.pixelColor(0, 20), QColor(Qt::black));
  EXPECT_EQ(dragged.pixelColor(30, 0), QColor(Qt::black));
  EXPECT_EQ(dragged.pixelColor(71, 20), QColor(Qt::white));
  EXPECT_EQ(dragged.pixelColor(30, 35), QColor(Qt::white));
  // Past the right and bottom edge: the tile's edges stop at the panel's.
  QTest::mouseMove(a, a->mapFrom(f.w.Panel(), QPoint(900, 500)));
  // A tile is 72 × 36, so its corner stops at (328, 84) in the 400 × 120 panel.
  EXPECT_EQ(a->pos(), QPoint(400 - 72, 120 - 36));
  QTest::mouseMove(a, a->mapFrom(f.w.Panel(), QPoint(-50, 23)));
  // The pointer minus the grab gives (-60, 13): x is held at 0 and y comes down to 12.
  EXPECT_EQ(a->pos(), QPoint(0, 12));
  QTest::mouseRelease(a, Qt::LeftButton, {}, a->mapFrom(f.w.Panel(), QPoint(-50, 23)));
  EXPECT_FALSE(a->Dragging());
  // After release the dark drag frame at the left edge is gone.
  EXPECT_NE(Shot(*a).pixelColor(0, 20), QColor(Qt::black));

  // Relays on 4 × 4; the right button moves nothing.
  f.w.SetRelayShown(0, true, QPoint(200, 40));
  TRelais* r = f.w.Relay(0);
  // Press, move and release with the right button leave the relay where it stood.
  QTest::mousePress(r, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseMove(r, QPoint(40, 30));
  QTest::mouseRelease(r, Qt::RightButton, {}, QPoint(40, 30));
  EXPECT_EQ(r->pos(), QPoint(200, 40));
  f.Drag(r, QPoint(5, 5), QPoint(5 + 23, 5 + 42));
  // Grab (205, 45) in panel terms moved to (28, 47) gives the raw corner (23, 42), which comes
  // down to (20, 40), not up to 24.
  EXPECT_EQ(r->pos(), QPoint(20, 40));
  QTest::mouseRelease(r, Qt::LeftButton, {}, r->mapFrom(f.w.Panel(), QPoint(28, 47)));
}

QAction* Item(QMenu* Popup, int Submenu, const QString& Text) {
  // Returns the submenu action whose text matches exactly, or null when there is none.
  QMenu* sub = Popup->actions().value(Submenu)->menu();
  if (!sub) return nullptr;
  for (QAction* a : sub->actions())
    if (a->text() == Text) return a;
  return nullptr;
}

TEST(StatusWindow, PopupListsTheChannelsAndTogglesTheirTiles) {
  TWindowFixture f;
  // The popup's point (203, 43) comes down to (200, 40), where the tiles it creates are placed.
  std::unique_ptr<QMenu> popup(f.w.MakePopup(QPoint(203, 43), &f.w));
  ASSERT_EQ(popup->actions().size(), 3);
  EXPECT_EQ(popup->actions()[0]->text(), GetText(394));
  EXPECT_EQ(popup->actions()[1]->text(), GetText(395));
  EXPECT_EQ(popup->actions()[2]->text(), GetText(396));
  // Sixteen projectors, twelve relays and sixteen dimmers; the relay letters come from Letter, so
  // O is listed and D is not.
  EXPECT_EQ(popup->actions()[0]->menu()->actions().size(), 16);
  EXPECT_EQ(popup->actions()[1]->menu()->actions().size(), 12);
  EXPECT_EQ(popup->actions()[2]->menu()->actions().size(), 16);
  ASSERT_TRUE(Item(popup.get(), 1, "O"));
  EXPECT_FALSE(Item(popup.get(), 1, "D"));
  // A check marks a shown tile: projector A is among the first three, D is not.
  EXPECT_TRUE(Item(popup.get(), 0, "A")->isChecked());
  EXPECT_FALSE(Item(popup.get(), 0, "D")->isChecked());
  EXPECT_FALSE(Item(popup.get(), 1, "E")->isChecked());

  // New tiles stand at the popup's place, on their grid and inside the panel.
  Item(popup.get(), 1, "E")->trigger();
  ASSERT_TRUE(f.w.Relay(3));
  EXPECT_TRUE(f.w.Relay(3)->isVisible());
  EXPECT_EQ(f.w.Relay(3)->pos(), QPoint(200, 40));
  EXPECT_EQ(f.w.Relay(3)->Nr(), 3);
  Item(popup.get(), 0, "P")->trigger();
  ASSERT_TRUE(f.w.Projector(15));
  EXPECT_EQ(f.w.Projector(15)->pos(), QPoint(200, 40));
  // Triggering a checked item removes the tile, after which Projector(0) is null.
  Item(popup.get(), 0, "A")->trigger();
  EXPECT_FALSE(f.w.Projector(0));

  std::unique_ptr<QMenu> again(f.w.MakePopup(QPoint(390, 118), &f.w));
  EXPECT_TRUE(Item(again.get(), 1, "E")->isChecked());
  EXPECT_FALSE(Item(again.get(), 0, "A")->isChecked());
  Item(again.get(), 2, "C")->trigger();
  ASSERT_TRUE(f.w.Dimmer(2));
  // At (390, 118) a 28 × 36 dimmer would stick out, so it is pulled in to (372, 84).
  EXPECT_EQ(f.w.Dimmer(2)->pos(), QPoint(400 - 28, 120 - 36));
  // E is now checked, so triggering it again removes relay 3.
  Item(again.get(), 1, "E")->trigger();
  EXPECT_FALSE(f.w.Relay(3));
}

TEST(StatusWindow, LayoutRoundTripThroughALayoutFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("show.cfg"));
  {
    TStatusWindow w(nullptr);
    w.move(50, 60);
    w.resize(300, 100);
    w.SetProjectorShown(1, false);
    w.SetProjectorShown(15, true, QPoint(8, 44));
    w.SetRelayShown(11, true, QPoint(100, 60));
    w.SetDimmerShown(0, true, QPoint(180, 60));
    TWindowLayout l = TWindowLayout::Defaults(1280, 200, true);
    w.StoreLayout(l);
    TIniFile ini;
    l.Store(ini);
    QString error;
    ASSERT_TRUE(ini.Write(file, error)) << error.toStdString();
  }
  TIniFile ini;
  ASSERT_TRUE(TIniFile::Read(file, ini));
  // A hidden tile is stored as -1, and the key ends in the index as two hex digits; relay 11 at
  // (100, 60) is stored as 100 + 65536 · 60 = 3932260.
  EXPECT_EQ(ini.Value(QStringLiteral("Hardware"), QStringLiteral("ProDisp01")), "-1");
  EXPECT_EQ(ini.Value(QStringLiteral("Hardware"), QStringLiteral("RelDisp0B")),
            QString::number(100 + 65536 * 60));
  TWindowLayout l;
  ASSERT_TRUE(l.Load(ini, 1280, 200));
  TStatusWindow w(nullptr);
  w.ApplyLayout(l);
  // Position and size come back, but ApplyLayout does not show the window.
  EXPECT_EQ(w.pos(), QPoint(50, 60));
  EXPECT_EQ(w.size(), QSize(300, 100));
  EXPECT_FALSE(w.isVisible());
  const std::pair<TStatusTile*, QPoint> shown[] = {{w.Projector(0), QPoint(0, 0)},
                                                   {w.Projector(2), QPoint(144, 0)},
                                                   {w.Projector(15), QPoint(8, 44)},
                                                   {w.Relay(11), QPoint(100, 60)},
                                                   {w.Dimmer(0), QPoint(180, 60)}};
  for (const auto& [tile, at] : shown) {
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->pos(), at);
  }
  // Only the stored tiles exist: projector 1 stays hidden, and relays 0 to 10 and dimmers 1 to 15
  // are absent.
  EXPECT_FALSE(w.Projector(1));
  for (int i = 0; i < 11; ++i) EXPECT_FALSE(w.Relay(i)) << i;
  for (int i = 1; i < 16; ++i) EXPECT_FALSE(w.Dimmer(i)) << i;
}

TEST(StatusWindow, FollowsTheControllerUnit) {
  THardware hw;
  // The relay is switched before the window exists, so the later tile must read the unit's current
  // state.
  hw.SetRelay(3, true);
  {
    TStatusWindow w(&hw);
    w.SetDimmerShown(2, true);
    hw.SetDimmer(2, 530);
    // Dimmer 3 has no tile; the change must simply go nowhere.
    hw.SetDimmer(3, 700);  // no tile
    hw.SetProjectorBrightness(1, 500);
    hw.SetProjectorPos(1, 17);
    hw.SetProjectorSnap(2, true);
    EXPECT_EQ(w.Dimmer(2)->Volt(), 530);
    EXPECT_EQ(w.Projector(1)->Hell(), 500);
    EXPECT_EQ(w.Projector(1)->Pos(), 17);
    EXPECT_FALSE(w.Projector(0)->Snap());
    EXPECT_TRUE(w.Projector(2)->Snap());
    // A new tile starts with the unit's value.
    w.SetRelayShown(3, true);
    EXPECT_TRUE(w.Relay(3)->State());
    hw.SetRelay(3, false);
    EXPECT_FALSE(w.Relay(3)->State());
  }
  // The window is gone: the unit no longer calls it.
  EXPECT_FALSE(hw.OnDisplayChange);
  hw.SetDimmer(2, 100);
}

TEST(StatusWindow, PassesKeysOn) {
  TWindowFixture f;
  QList<int> keys;
  // Keys pressed on the window and on one of its tiles both arrive through OnKeyPress, in order.
  QObject::connect(&f.w, &TStatusWindow::OnKeyPress, [&](QKeyEvent* E) { keys << E->key(); });
  QTest::keyClick(&f.w, Qt::Key_Space);
  QTest::keyClick(f.w.Projector(0), Qt::Key_F5);
  EXPECT_EQ(keys, QList<int>({Qt::Key_Space, Qt::Key_F5}));
}

}  // namespace
}  // namespace kadrin
