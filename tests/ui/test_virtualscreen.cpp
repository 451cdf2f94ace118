// The virtual screen window on the offscreen platform: its picture against
// the picture mixer's at known times, the single-slide mode, the resize that
// keeps the proportions, the popup and the full-screen view, an unreadable
// picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "pictures/picturefixture.h"
#include "pictures/picturemixer.h"
#include "pictures/pictureusers.h"
#include "settings/settingsmodel.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/pictures/fullscreenpreview.h"
#include "ui/pictures/virtualscreen.h"

namespace kadrin {
namespace {

using testing::Pattern;
using testing::PictureDirsTest;

QColor MixedAt(const QImage& Image, int X, int Y) {
  return Image.pixelColor(X, Y);
}

class VirtualScreenTest : public PictureDirsTest {
 protected:
  void SetUp() override {
    PictureDirsTest::SetUp();
    // Two areas side by side: 384 x 128.
    settings.VirtualScreen.RealSizeX = 384;
    settings.VirtualScreen.RealSizeY = 128;
    settings.VirtualScreen.ScreenScale = 1000;
    settings.VirtualScreen.ScreenOnTop = false;
    settings.Screens[1].OffsetX = 192;
    model.Set(settings);
  }

  // A slide at tray Tray position 0 on Area with a pattern picture, or one
  // grey Value.
  TDia* Slide(int Tray, uint32_t ID, int Area, int Value = 0) {
    auto* dia = new TDia(ID);
    show.Dias().SetDia(Tray, 0, dia);
    dia->Screen = Area;
    TAVPicture p = Pattern(192, 128, static_cast<int>(ID));
    if (Value > 0) std::fill(p.Pixels(), p.Pixels() + p.ByteCount(), uint8_t(Value));
    EXPECT_TRUE(p.SaveToPictureFile(dia->NewPictureFileName()));
    return dia;
  }

  void Event(int Track, TDia* Dia, int32_t Start, int32_t FadeInEnd, int32_t FadeOutStart,
             int32_t FadeOutEnd) {
    TCue c;
    c.Start = Start;
    c.FadeInEnd = FadeInEnd;
    c.FadeOutStart = FadeOutStart;
    c.FadeOutEnd = FadeOutEnd;
    c.Dia = Dia;
    ASSERT_GE(show.DiaTrack(Track).InsertCopy(c), 0);
  }

  // Two projectors on two areas: A fades in 1000..2000, then crossfades
  // into its connected successor 4000..6000; B on area 1 from 0.
  void Dissolves() {
    Event(0, Slide(0, 0x11, 0), 1000, 2000, 4500, 5000);
    Event(0, Slide(1, 0x12, 0), 5000, 6000, 9000, 10000);
    show.DiaTrack(0).SetConnect(1, true);  // fades in 4000..6000 as A fades out
    Event(1, Slide(2, 0x13, 1), 0, 500, 9000, 9500);
  }

  std::unique_ptr<TVirtualScreen> Open() {
    auto w = std::make_unique<TVirtualScreen>(show, model);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

  // The window's picture as the screen shows it, inside the bevel.
  static QImage Shown(TVirtualScreen& W) {
    W.WaitForFrame();
    return W.grab(W.PictureRect()).toImage();
  }

  QImage Reference(int32_t T) {
    TPictureMixer::TAreas areas;
    std::copy(settings.Screens.begin(), settings.Screens.end(), areas.begin());
    TPictureMixer mixer(settings.VirtualScreen, areas);
    mixer.SetShow(&show);
    mixer.Update(T);
    mixer.Render();
    return mixer.OutputBitmap().convertToFormat(QImage::Format_RGB32);
  }

  TShow show;
  TSettings settings;
  TSettingsModel model;
};

TEST_F(VirtualScreenTest, ShowsTheMixersPictureAtTheLocatorAtZoomOneAndTwo) {
  Dissolves();
  auto w = Open();
  ASSERT_EQ(w->PictureRect().size(), QSize(384, 128));
  const QPoint places[] = {{0, 0}, {17, 33}, {191, 127}, {192, 0}, {250, 90}, {383, 127}};
  for (int32_t t : {-500, 700, 1500, 3000, 5500, 9200}) {
    SCOPED_TRACE(t);
    w->SetLocator(t);
    w->Tick();
    const QImage shown = Shown(*w);
    const QImage want = Reference(t);
    EXPECT_EQ(w->FrameTime(), t);
    for (const QPoint& p : places)
      EXPECT_EQ(shown.pixelColor(p), MixedAt(want, p.x(), p.y())) << p.x();
  }
  // Twice the size: every picture pixel becomes a 2 x 2 block; inside the
  // one-grey slides of a second show it is the mixer's value exactly.
  show.DiaTrack(0).Clear();
  show.DiaTrack(1).Clear();
  Event(0, Slide(3, 0x21, 0, 120), 0, 1000, 5000, 6000);
  Event(1, Slide(4, 0x22, 1, 200), 0, 2000, 5000, 6000);
  settings.VirtualScreen.ScreenScale = 2000;
  model.Set(settings);
  ASSERT_EQ(w->PictureRect().size(), QSize(768, 256));
  for (int32_t t : {500, 1500, 3000}) {
    SCOPED_TRACE(t);
    w->SetLocator(t);
    w->Tick();
    const QImage shown = Shown(*w);
    const QImage want = Reference(t);
    for (const QPoint& p : {QPoint(96, 64), QPoint(288, 64), QPoint(20, 100), QPoint(370, 10)})
      EXPECT_EQ(shown.pixelColor(p * 2), MixedAt(want, p.x(), p.y()));
    EXPECT_NE(MixedAt(want, 288, 64), QColor(Qt::black));
  }
}

TEST_F(VirtualScreenTest, SingleSlideModeShowsTheSlideAloneAtFullBrightness) {
  Dissolves();
  Slide(5, 0x51, 1, 90);  // in no event at all
  auto w = Open();
  w->SetLocator(1500);  // A half up, B full
  w->Tick();
  const QImage mixed = Shown(*w);
  w->SetSingleSlide(5, 0);
  EXPECT_TRUE(w->SingleSlide());
  QImage shown = Shown(*w);
  EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::black));    // area 0: nothing
  EXPECT_EQ(shown.pixelColor(300, 60), QColor(90, 90, 90));  // area 1: the slide alone
  // An empty position shows nothing; back in show mode, the show again.
  w->SetSingleSlide(5, 7);
  shown = Shown(*w);
  EXPECT_EQ(shown.pixelColor(300, 60), QColor(Qt::black));
  w->SetShowMode();
  shown = Shown(*w);
  EXPECT_EQ(shown.pixelColor(10, 10), mixed.pixelColor(10, 10));
  EXPECT_EQ(shown.pixelColor(300, 60), mixed.pixelColor(300, 60));
}

TEST_F(VirtualScreenTest, ResizingKeepsTheProportionsAndStoresTheZoom) {
  // Picture 384 x 128 plus the bevel; the edge opposite to the dragged one stays.
  const QSize pic(384, 128);
  const QRect before(100, 100, 386, 130);
  struct {
    const char* drag;
    QRect requested;
    bool keepRight, keepBottom;
  } const cases[] = {
      {"right", QRect(100, 100, 482, 130), false, false},
      {"bottom", QRect(100, 100, 386, 200), false, false},
      {"left", QRect(4, 100, 482, 130), true, false},
      {"top", QRect(100, 40, 386, 190), false, true},
      {"top-left", QRect(50, 60, 436, 170), true, true},
      {"top-right", QRect(100, 60, 450, 170), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drag);
    const QRect r = TVirtualScreen::KeepAspect(before, c.requested, pic);
    // Grown in both directions, 3 : 1 inside the bevel to the pixel.
    EXPECT_GT(r.width(), before.width());
    EXPECT_GT(r.height(), before.height());
    EXPECT_NEAR((r.width() - 2) / 3.0, r.height() - 2, 0.5);
    EXPECT_EQ(r.right() == before.right(), c.keepRight);
    EXPECT_EQ(r.left() == c.requested.left(), !c.keepRight);
    EXPECT_EQ(r.bottom() == before.bottom(), c.keepBottom);
    EXPECT_EQ(r.top() == c.requested.top(), !c.keepBottom);
  }
  // The window itself: wider makes it taller, and the new zoom is told.
  auto w = Open();
  QSignalSpy scale(w.get(), &TVirtualScreen::OnScreenScaleChanged);
  w->resize(578, 130);
  QApplication::processEvents();
  EXPECT_EQ(w->PictureRect().size(), QSize(470, 157));  // k = sqrt(1.5)
  ASSERT_GE(scale.count(), 1);
  EXPECT_EQ(scale.last().at(0).toInt(), 1224);  // 470 / 384
  // Never below the picture at 1 : 1.
  w->resize(100, 40);
  QApplication::processEvents();
  EXPECT_EQ(w->PictureRect().size(), QSize(384, 128));
}

TEST_F(VirtualScreenTest, PopupOpensTheDesignerAndTheFullScreenViewWhichEscLeaves) {
  Dissolves();
  auto w = Open();
  w->SetLocator(3000);
  w->Tick();
  w->WaitForFrame();
  QAction designer;
  QSignalSpy opened(&designer, &QAction::triggered);
  w->SetDesignerAction(&designer);
  // A right click on the picture brings the popup.
  QWidget* panel = w->childAt(w->PictureRect().center());
  ASSERT_NE(panel, nullptr);
  const QPoint pos(40, 40);
  QContextMenuEvent click(QContextMenuEvent::Mouse, pos, panel->mapToGlobal(pos));
  QApplication::sendEvent(panel, &click);
  QMenu* popup = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    popup = w->findChild<QMenu*>(QStringLiteral("VirtualScreenPopup"));
    return popup && popup->isVisible();
  }));
  const QList<QAction*> items = popup->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), GetText(TVirtualScreen::kTextDesigner));
  EXPECT_TRUE(items[0]->isEnabled());
  QMenu* screens = items[1]->menu();
  ASSERT_NE(screens, nullptr);
  EXPECT_EQ(screens->actions().size(), QGuiApplication::screens().size());
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(items[0]).center());
  EXPECT_EQ(opened.count(), 1);
  // With the designer's command off, its item is off too.
  designer.setEnabled(false);
  std::unique_ptr<QMenu> again(w->MakePopup(w.get()));
  EXPECT_FALSE(again->actions()[0]->isEnabled());

  // Full screen on the (only) screen, by the keyboard in the submenu.
  again->popup(w->mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return again->isVisible(); }));
  QTest::keyClick(again.get(), Qt::Key_Down);
  QTest::keyClick(again.get(), Qt::Key_Right);
  QMenu* sub = again->actions()[1]->menu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }));
  QTest::keyClick(sub, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->FullScreen() && w->FullScreen()->isVisible(); }));
  TFullScreenPreview* full = w->FullScreen();
  const QRect area = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(full->geometry(), area);
  w->Tick();
  w->WaitForFrame();
  const QRect at = full->PictureRect();
  EXPECT_EQ(at.size(), QSize(384, 128).scaled(area.size(), Qt::KeepAspectRatio));
  // Centred: as much black above as below, left as right.
  EXPECT_NEAR(at.top(), area.height() - 1 - at.bottom(), 1);
  EXPECT_NEAR(at.left(), area.width() - 1 - at.right(), 1);
  const QImage shot = full->grab().toImage();
  EXPECT_EQ(shot.pixelColor(area.width() / 2, 0), QColor(Qt::black));  // the bar above
  // Inside: the picture of the virtual screen, scaled.
  const QImage mixed = w->Mixed();
  const QPoint mid(288, 64);  // area 1, projector B at full brightness
  const QPoint onScreen(at.left() + mid.x() * at.width() / 384,
                        at.top() + mid.y() * at.height() / 128);
  const QColor want = mixed.pixelColor(mid);
  const QColor got = shot.pixelColor(onScreen);
  EXPECT_NEAR(got.red(), want.red(), 24);
  EXPECT_NEAR(got.green(), want.green(), 24);
  QTest::keyClick(full, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->FullScreen(); }));
}

TEST_F(VirtualScreenTest, AnUnreadablePictureIsBlackWithOneWarning) {
  TDia* bad = Slide(0, 0x61, 0);
  ASSERT_TRUE(testing::WriteBytes(bad->NewPictureFileName(), QByteArray(300, 'x')));
  Event(0, bad, 0, 1000, 8000, 9000);
  Event(1, Slide(1, 0x62, 1, 150), 0, 1000, 8000, 9000);
  auto w = Open();
  QSignalSpy warned(w.get(), &TVirtualScreen::OnWarning);
  for (int32_t t : {500, 1500, 600, 2500}) {
    w->SetLocator(t);
    w->Tick();
    w->WaitForFrame();
  }
  QApplication::processEvents();
  ASSERT_EQ(warned.count(), 1);
  EXPECT_TRUE(warned.at(0).at(0).toString().contains(QStringLiteral("00000061")));
  const QImage shown = Shown(*w);
  EXPECT_EQ(shown.pixelColor(50, 50), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(300, 50), QColor(150, 150, 150));
}

TEST_F(VirtualScreenTest, AReplacedPictureShowsAtOnceWithoutALocatorMove) {
  TDia* dia = Slide(0, 0x71, 1, 60);
  Event(0, dia, 0, 1000, 8000, 9000);
  auto w = Open();
  w->SetLocator(3000);
  w->Tick();
  EXPECT_EQ(Shown(*w).pixelColor(300, 60), QColor(60, 60, 60));
  TAVPicture brighter(kPictureWidth, kPictureHeight);
  std::fill(brighter.Pixels(), brighter.Pixels() + brighter.ByteCount(), uint8_t(170));
  ASSERT_TRUE(brighter.SaveToPictureFile(dia->NewPictureFileName()));
  ForgetPicture(0x71);
  EXPECT_EQ(Shown(*w).pixelColor(300, 60), QColor(170, 170, 170));
}

}  // namespace
}  // namespace kadrin
