// The screen designer: areas dragged with the mouse land on columns of four
// and stay on the screen; presses pick the right area; "Ok" hands the areas
// and the screen size to the settings, where the picture mixer puts the
// pictures; closing otherwise changes nothing; the popup menu moves the
// areas together or resets them; both menu entries of the main window open it.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "pictures/avpicture.h"
#include "pictures/picturemixer.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "show/show.h"
#include "ui/scripted_form.h"
#include "ui/shell/screendesigner.h"

namespace kadrin {
namespace {

// A screen of 768 x 256 with areas 0 (0, 0), 1 (192, 0), 2 (384, 128) and
// 5 (100, 50), lit by projectors A, B, C and D; area 6 (576, 0) is lit by
// none, the other areas lie unused at (0, 0).
TSettings DesignerSettings() {
  TSettings s;
  s.VirtualScreen.RealSizeX = 768;
  s.VirtualScreen.RealSizeY = 256;
  const struct {
    int area, x, y;
  } places[] = {{0, 0, 0}, {1, 192, 0}, {2, 384, 128}, {5, 100, 50}, {6, 576, 0}};
  for (const auto& p : places) {
    s.Screens[static_cast<size_t>(p.area)].OffsetX = p.x;
    s.Screens[static_cast<size_t>(p.area)].OffsetY = p.y;
  }
  s.Screens[1].ScrName = QStringLiteral("Mitte");
  const int lit[] = {0, 1, 2, 5};
  for (int k = 0; k < TSettings::kProjectors; ++k)
    s.Projectors[static_cast<size_t>(k)].ProScreen = lit[std::min(k, 3)];
  return s;
}

QString PositionText(const TScreenDesigner& D) {
  return D.findChild<QLabel*>(QStringLiteral("StatusPosition"))->text();
}

QPoint AreaPlace(const TScreenDesigner& D, int Area) {
  return QPoint(D.Layout().Area(Area).OffsetX, D.Layout().Area(Area).OffsetY);
}

// Clicks an item of the designer's popup menu, opened with the right button.
void ClickPopupItem(TScreenDesigner& D, const char* Name) {
  QTest::mouseClick(D.Panel(), Qt::RightButton, {}, QPoint(700, 200));
  QMenu* menu = D.Popup();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QAction* item = menu->findChild<QAction*>(QLatin1String(Name));
  ASSERT_TRUE(item) << Name;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  EXPECT_FALSE(menu->isVisible());
}

struct TDesignerFixture {
  TSettings settings = DesignerSettings();
  TScreenDesigner designer{settings};
  TDesignerFixture() {
    designer.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&designer));
  }
};

TEST(ScreenDesigner, OpensAtTheScreenSizeWithTheFirstUsedAreaSelected) {
  TDesignerFixture f;
  EXPECT_EQ(f.designer.Panel()->size(), QSize(768, 256));
  EXPECT_EQ(f.designer.Selected(), 0);
  auto* combo = f.designer.findChild<QComboBox*>(QStringLiteral("ComboSel"));
  ASSERT_EQ(combo->count(), 8);
  EXPECT_EQ(combo->itemText(1), QStringLiteral("Mitte"));
  EXPECT_EQ(combo->itemText(7), QStringLiteral("8"));  // unnamed: its number
  // A screen smaller than its areas grows to hold them all.
  TSettings small = DesignerSettings();
  small.VirtualScreen.RealSizeX = 192;
  small.VirtualScreen.RealSizeY = 128;
  TScreenDesigner grown(small);
  grown.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grown));
  EXPECT_EQ(grown.Panel()->size(), QSize(768, 256));
  // Every control tells what it is.
  for (QWidget* w : f.designer.findChildren<QWidget*>())
    if (!w->objectName().isEmpty() && w->isVisible() && !w->inherits("QMenu")) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
      EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    }
}

TEST(ScreenDesigner, DraggingMovesTheAreaOnColumnsOfFourAndKeepsItOnTheScreen) {
  TDesignerFixture f;
  QWidget* panel = f.designer.Panel();
  const QPoint grip(200, 10);  // inside area 1, 8 right of and 10 below its corner
  QTest::mousePress(panel, Qt::LeftButton, {}, grip);
  EXPECT_EQ(f.designer.Selected(), 1);
  EXPECT_EQ(f.designer.findChild<QComboBox*>(QStringLiteral("ComboSel"))->currentIndex(), 1);
  EXPECT_EQ(PositionText(f.designer), QStringLiteral(" X = 192  Y = 0 "));
  const struct {
    QPoint by;      // pointer moved from the grip
    QPoint corner;  // where the area lands
  } moves[] = {
      {{13, 7}, {204, 7}},       // 205 rounds to 204
      {{-11, 3}, {180, 3}},      // 181 rounds to 180
      {{2, 0}, {196, 0}},        // 194 rounds up
      {{900, 900}, {572, 127}},  // the right edge one pixel inside (575 at most)
      {{-900, -900}, {0, 0}},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.by.x());
    QTest::mouseMove(panel, grip + m.by);
    EXPECT_EQ(AreaPlace(f.designer, 1), m.corner);
    EXPECT_EQ(PositionText(f.designer),
              QString::asprintf(" X = %d  Y = %d ", m.corner.x(), m.corner.y()));
  }
  QTest::mouseMove(panel, grip + QPoint(900, 900));
  QTest::mouseRelease(panel, Qt::LeftButton, {}, grip + QPoint(900, 900));
  EXPECT_TRUE(PositionText(f.designer).isEmpty());
  const QRect area = f.designer.Layout().AreaRect(1);
  EXPECT_TRUE(QRect(QPoint(0, 0), panel->size()).contains(area));
  // The selected area is drawn in red where it now lies, its label framed white.
  const QImage picture = f.designer.Picture();
  EXPECT_EQ(picture.pixelColor(area.topLeft()), QColor(Qt::red));
  EXPECT_EQ(picture.pixelColor(area.topRight()), QColor(Qt::red));
  EXPECT_EQ(picture.pixelColor(area.bottomRight()), QColor(Qt::white));  // its label's frame
  // Moving without a pressed button moves nothing.
  QTest::mouseMove(panel, QPoint(10, 10));
  EXPECT_EQ(AreaPlace(f.designer, 1), QPoint(572, 127));
}

TEST(ScreenDesigner, APressPicksTheLowestUsedAreaUnderThePointerOrNone) {
  TDesignerFixture f;
  QWidget* panel = f.designer.Panel();
  auto* combo = f.designer.findChild<QComboBox*>(QStringLiteral("ComboSel"));
  const struct {
    QPoint at;
    int selected;
  } presses[] = {
      {{250, 100}, 1},  // areas 1 and 5 overlap here; 1 is not selected: 1 is lower
      {{150, 100}, 0},  // areas 0 and 5 overlap; 0 is the lower one
      {{280, 170}, 5},  // area 5 alone
      {{250, 100}, 5},  // area 5 is selected and under the pointer: it stays
      {{700, 30}, -1},  // area 6 is used by no projector
      {{500, 200}, 2}, {{20, 240}, -1},  // empty space
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(p.at.x());
    QTest::mouseClick(panel, Qt::LeftButton, {}, p.at);
    EXPECT_EQ(f.designer.Selected(), p.selected);
    EXPECT_EQ(combo->currentIndex(), p.selected);
  }
  // Unused areas are not drawn.
  EXPECT_EQ(f.designer.Picture().pixelColor(576, 0), QColor(Qt::black));
  EXPECT_NE(f.designer.Picture().pixelColor(384, 128), QColor(Qt::black));
  // Choosing area 6 in the list switches it on; its menu item follows.
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(6, 0)).center());
  EXPECT_EQ(f.designer.Selected(), 6);
  EXPECT_TRUE(f.designer.Layout().Used(6));
  EXPECT_TRUE(f.designer.Popup()->findChild<QAction*>(QStringLiteral("Area6"))->isChecked());
  EXPECT_EQ(f.designer.Picture().pixelColor(576, 0), QColor(Qt::red));
  // Switching the selected area off in the menu leaves none selected.
  ClickPopupItem(f.designer, "Area6");
  EXPECT_FALSE(f.designer.Layout().Used(6));
  EXPECT_EQ(f.designer.Selected(), -1);
  EXPECT_EQ(f.designer.Picture().pixelColor(576, 0), QColor(Qt::black));
}

TEST(ScreenDesigner, AdjustMovesAllAreasUsedOrNotAndResetPutsThemInTheCorner) {
  TSettings s = DesignerSettings();
  for (TScreenValues& a : s.Screens) {
    a.OffsetX += 24;
    a.OffsetY += 10;
  }
  s.Screens[7].OffsetX = 20;  // unused, but the leftmost
  s.VirtualScreen.RealSizeX = 1000;
  TScreenDesigner designer(s);
  designer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
  ClickPopupItem(designer, "ScreenAdjust");
  for (int i = 0; i < TScreenLayout::kAreas; ++i) {
    const TScreenValues& before = s.Screens[static_cast<size_t>(i)];
    EXPECT_EQ(AreaPlace(designer, i), QPoint(before.OffsetX - 20, before.OffsetY - 10)) << i;
  }
  // The screen shrinks around the areas: area 6 reaches furthest right, area 2
  // furthest down.
  EXPECT_EQ(designer.Panel()->size(), QSize(580 + 192, 128 + 128));
  TSettings adjusted;
  designer.WriteTo(adjusted);
  EXPECT_EQ(adjusted.VirtualScreen.RealSizeX, 772);
  EXPECT_EQ(adjusted.VirtualScreen.RealSizeY, 256);

  ClickPopupItem(designer, "ScreenReset");
  for (int i = 0; i < TScreenLayout::kAreas; ++i) EXPECT_EQ(AreaPlace(designer, i), QPoint()) << i;
  EXPECT_EQ(designer.Panel()->size(), QSize(192, 128));
  TSettings reset;
  designer.WriteTo(reset);
  EXPECT_EQ(reset.VirtualScreen.RealSizeX, 192);
  EXPECT_EQ(reset.VirtualScreen.RealSizeY, 128);
}

TEST(ScreenDesigner, TheScreenWidthStaysAMultipleOfFourWhileTheWindowIsSized) {
  TDesignerFixture f;
  auto* size = f.designer.findChild<QLabel*>(QStringLiteral("StatusSize"));
  for (const int by : {1, 2, 3, 5, -3}) {
    SCOPED_TRACE(by);
    f.designer.resize(f.designer.width() + by, f.designer.height() + by);
    QTest::qWait(20);
    const QSize panel = f.designer.Panel()->size();
    EXPECT_EQ(panel.width() % 4, 0);
    EXPECT_EQ(size->text(), QString::asprintf(" %d x %d", panel.width(), panel.height()));
  }
  // Never smaller than the areas.
  f.designer.resize(100, 100);
  QTest::qWait(20);
  EXPECT_GE(f.designer.Panel()->width(), 768);
  EXPECT_GE(f.designer.Panel()->height(), 256);
}

// The areas the designer writes are where the picture mixer puts the pictures.
TEST(ScreenDesigner, OkGivesTheSettingsTheAreasThatThePictureMixerUses) {
  QTemporaryDir pictures;
  ASSERT_TRUE(pictures.isValid());
  TDia::SetPictureDir(pictures.path());
  TDesignerFixture f;
  QTest::mousePress(f.designer.Panel(), Qt::LeftButton, {}, QPoint(200, 10));
  QTest::mouseMove(f.designer.Panel(), QPoint(213, 17));
  QTest::mouseRelease(f.designer.Panel(), Qt::LeftButton, {}, QPoint(213, 17));
  QTest::mouseClick(f.designer.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
  EXPECT_FALSE(f.designer.isVisible());
  EXPECT_EQ(f.designer.result(), QDialog::Accepted);
  TSettings s = f.settings;
  f.designer.WriteTo(s);
  EXPECT_EQ(s.Screens[1].OffsetX, 204);
  EXPECT_EQ(s.Screens[1].OffsetY, 7);
  EXPECT_EQ(s.Screens[1].ScrName, QStringLiteral("Mitte"));
  EXPECT_EQ(s.Screens[2].OffsetX, 384);
  EXPECT_EQ(s.VirtualScreen.RealSizeX, 768);

  // Projector B lights area 1: its slide at full level lies at (204, 7).
  TShow show;
  auto* dia = new TDia(0x51);
  show.Dias().SetDia(1, 0, dia);
  dia->Screen = s.Projectors[1].ProScreen;
  TAVPicture grey(kPictureWidth, kPictureHeight);
  std::fill(grey.Pixels(), grey.Pixels() + grey.ByteCount(), uint8_t(200));
  ASSERT_TRUE(grey.SaveToPictureFile(dia->NewPictureFileName()));
  TCue c;
  c.Start = 0;
  c.FadeInEnd = 0;
  c.FadeOutStart = 5000;
  c.FadeOutEnd = 6000;
  c.Dia = dia;
  ASSERT_GE(show.DiaTrack(1).InsertCopy(c), 0);
  TPictureMixer mixer(s.VirtualScreen, s.Screens);
  mixer.SetShow(&show);
  mixer.Update(1000);
  mixer.Render();
  const QImage& out = mixer.OutputBitmap();
  ASSERT_EQ(out.size(), QSize(768, 256));
  EXPECT_EQ(out.pixelColor(204, 7), QColor(200, 200, 200));
  EXPECT_EQ(out.pixelColor(204 + 191, 7 + 127), QColor(200, 200, 200));
  EXPECT_EQ(out.pixelColor(203, 7), QColor(Qt::black));
  EXPECT_EQ(out.pixelColor(193, 1), QColor(Qt::black));  // where the area was
  TDia::SetPictureDir({});
}

TEST(ScreenDesigner, BothMenuEntriesOpenItAndOnlyOkChangesTheSettings) {
  test::TScriptedForm form;
  form.show();
  form.Settings() = DesignerSettings();
  form.ApplySettings();
  form.Show().SetModified(false);
  const TSettings before = form.Settings();
  // Closed with Esc after a drag: nothing changes.
  form.designer = [](TScreenDesigner& D) {
    QTest::mousePress(D.Panel(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(D.Panel(), QPoint(50, 50));
    QTest::mouseRelease(D.Panel(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(AreaPlace(D, 0), QPoint(40, 40));
    QTest::keyClick(&D, Qt::Key_Escape);
  };
  for (const char* entry : {"ScreenDesigner1", "LeinwandDesigner1"}) {
    SCOPED_TRACE(entry);
    QAction* a = form.MenuAction(QLatin1String(entry));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
  }
  EXPECT_EQ(form.designerShown, 2);
  EXPECT_EQ(form.Settings().Screens[0].OffsetX, before.Screens[0].OffsetX);
  EXPECT_EQ(form.Settings().Screens[0].OffsetY, before.Screens[0].OffsetY);
  EXPECT_EQ(form.Settings().VirtualScreen.RealSizeX, before.VirtualScreen.RealSizeX);
  EXPECT_FALSE(form.Show().Modified());
  // "ScreenReset" and "Ok": the settings take the result, the project is modified.
  form.designer = [](TScreenDesigner& D) {
    D.ResetScreen();
    QTest::mouseClick(D.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
  };
  form.MenuAction(QStringLiteral("LeinwandDesigner1"))->trigger();
  for (const TScreenValues& a : form.Settings().Screens) {
    EXPECT_EQ(a.OffsetX, 0);
    EXPECT_EQ(a.OffsetY, 0);
  }
  EXPECT_EQ(form.Settings().VirtualScreen.RealSizeX, 192);
  EXPECT_EQ(form.Settings().VirtualScreen.RealSizeY, 128);
  EXPECT_EQ(form.Settings().Screens[1].ScrName, QStringLiteral("Mitte"));
  EXPECT_TRUE(form.Show().Modified());
  form.Show().SetModified(false);
}

}  // namespace
}  // namespace kadrin
