// The window layout on a screen of 1280 × 800: the presets from the menu,
// the standard saved and loaded, a project's layout file from elsewhere,
// and the tool panels dragged sideways. This file brings its own main(): the
// offscreen screen gets that size before the application starts.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QRubberBand>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <memory>

#include "platform/processend.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "show/show.h"
#include "ui/pictures/virtualscreen.h"
#include "ui/playback/statuswindow.h"
#include "ui/scripted_form.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"

namespace kadrin {
namespace {

using test::TScriptedForm;
using TW = TMainForm::TToolWindow;

constexpr int kScreenW = 1280, kScreenH = 800;
constexpr int kTrayHeight = 170;  // what the stand-in tray editor says it needs

// Each test starts with an empty standard.
class MainFormLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
  }
  QString Path(const char* Name) const { return dir_.filePath(QString::fromLatin1(Name)); }
  QTemporaryDir dir_;
};

// A form whose tray editor and title editor are plain windows standing in
// for the real ones.
struct TLayoutForm : TScriptedForm {
  TLayoutForm() {
    RegisterToolWindow(
        TW::TrayEditor, [] { return MakeWindow("TrayStandIn"); }, [] { return kTrayHeight; });
    RegisterToolWindow(TW::TitleEditor, [] { return MakeWindow("TitleStandIn"); });
    RegisterToolWindow(TW::MarkerList, [] { return MakeWindow("MarkerStandIn"); });
  }
  static QWidget* MakeWindow(const char* Name) {
    auto* w = new QWidget(nullptr, Qt::Tool);
    w->setObjectName(QString::fromLatin1(Name));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(200, 100);
    return w;
  }
  ~TLayoutForm() override {
    for (int i = 0; i < kToolWindows; ++i) delete ToolWindow(static_cast<TW>(i));
  }
  void Menu(const char* Action) { MenuAction(QString::fromLatin1(Action))->trigger(); }
  // The right edge of the last tool panel, in the main window.
  int ToolsRight() const {
    int right = 0;
    for (const QFrame* p : findChild<QFrame*>("ToolPanel")
                               ->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
      if (!p->isHidden()) right = std::max(right, p->x() + p->width());
    return right;
  }
};

TEST_F(MainFormLayout, PresetsFromTheMenuPlaceTheWindowsAsTheirTableSays) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, kScreenW, kScreenH));
  TLayoutForm form;
  form.show();
  form.StartUp();
  const int M = form.frameGeometry().height();
  const int T = kTrayHeight;
  const int W = kScreenW;
  // The status window stands in the tool bar's band, right of the tools,
  // with the right edge of the table (W − 10, or W − 6 in preset V).
  const QPoint toolsEnd =
      form.findChild<QFrame*>("ToolPanel")->mapToGlobal(QPoint(form.ToolsRight(), 0));
  const QRect statusBand(toolsEnd, QSize(0, TMainForm::kToolBarHeight));
  const int k = ((W - 208) / 2) / 52, C = W - 52 * k - 208;

  form.Menu("LayoutIV1");
  EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(form.frameGeometry().width(), W);
  QWidget* tray = form.ToolWindow(TW::TrayEditor);
  ASSERT_TRUE(tray);
  EXPECT_TRUE(tray->isVisible());
  EXPECT_EQ(tray->frameGeometry().topLeft(), QPoint(0, M));
  EXPECT_EQ(tray->frameGeometry().width(), C);
  const QRect arranger = form.Arranger().frameGeometry();
  EXPECT_EQ(arranger.topLeft(), QPoint(0, M + T));
  EXPECT_EQ(arranger.width(), W);
  EXPECT_LT(kScreenH - 1 - arranger.bottom(), 50) << "as many whole rows as fit";
  EXPECT_TRUE(form.StatusWindow().isVisible());
  EXPECT_EQ(form.StatusWindow().frameGeometry(),
            statusBand.adjusted(0, 0, W - 10 - statusBand.left(), 0));
  // The light table stands beside the tray editor.
  ASSERT_TRUE(form.ToolWindow(TW::LightTable));
  EXPECT_TRUE(form.ToolWindow(TW::LightTable)->isVisible());
  EXPECT_EQ(form.Layout().SlideSorter.Left, W - 52 * k);
  EXPECT_TRUE(form.Layout().SlideSorter.Visible);
  EXPECT_EQ(form.Settings().VirtualScreen.ScreenScale, 1020);
  EXPECT_TRUE(form.Show().Modified());

  // The marker list stays open where the user put it, until preset V.
  form.ShowToolWindow(TW::MarkerList, true, QRect(500, 300, 200, 120));
  form.Menu("LayoutIV1");
  ASSERT_TRUE(form.ToolWindow(TW::MarkerList));
  EXPECT_EQ(form.ToolWindow(TW::MarkerList)->frameGeometry(), QRect(500, 300, 200, 120));

  form.Show().SetModified(false);
  form.Menu("LayoutV1");
  const QRect arrangerV = form.Arranger().frameGeometry();
  EXPECT_EQ(arrangerV.topLeft(), QPoint(166, M + T));
  EXPECT_EQ(arrangerV.width(), W - 166);
  QWidget* title = form.ToolWindow(TW::TitleEditor);
  ASSERT_TRUE(title && title->isVisible());
  EXPECT_EQ(title->frameGeometry(), QRect(0, M + T, 166, arrangerV.height()));
  EXPECT_EQ(form.StatusWindow().frameGeometry(),
            statusBand.adjusted(0, 0, W - 6 - statusBand.left(), 0));
  EXPECT_TRUE(form.Show().Modified());
  // Preset V closes the marker list; it opens again at the preset's place.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.ToolWindow(TW::MarkerList); }, 1000));
  form.Menu("MarkerList1");
  ASSERT_TRUE(form.ToolWindow(TW::MarkerList));
  EXPECT_EQ(form.ToolWindow(TW::MarkerList)->frameGeometry(), QRect(100, 100, 300, 150));

  form.Menu("LayoutI1");
  EXPECT_EQ(form.Arranger().frameGeometry().topLeft(), QPoint(0, M));
  // Closed: they free themselves.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.ToolWindow(TW::TrayEditor); }, 1000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.ToolWindow(TW::TitleEditor); }, 1000));
  // Nothing of ours covers the main window's tools.
  const QRect tools(form.findChild<QFrame*>("ToolPanel")->mapToGlobal(QPoint(0, 0)),
                    QSize(form.ToolsRight(), TMainForm::kToolBarHeight));
  EXPECT_FALSE(form.StatusWindow().frameGeometry().intersects(tools));
  form.Show().SetModified(false);
}

// The first start makes preset V the standard; "Sichern als Standard" keeps
// another arrangement, "Standard Layout" brings it back.
TEST_F(MainFormLayout, TheStandardIsSavedAndLoadedBack) {
  QRect status;
  {
    TLayoutForm form;
    form.show();
    form.StartUp();
    EXPECT_EQ(form.Arranger().frameGeometry().left(), 166) << "preset V on the first start";
    EXPECT_TRUE(form.ToolWindow(TW::TitleEditor));
    TWindowLayout stored;
    EXPECT_TRUE(stored.ReadStandard(kScreenW, 100));
    EXPECT_EQ(stored.ArrangerLeft, 166);
    for (int i = 0; i < TWindowLayout::kTrackRows; ++i)
      EXPECT_EQ(stored.Tracks[i].Active, i < 3 || i > 7) << i;
    form.Menu("LayoutII1");
    status = form.StatusWindow().frameGeometry();
    form.Menu("SichernAlsStandard1");
    form.Show().SetModified(false);
  }
  TLayoutForm form;
  form.show();
  form.StartUp();
  const int M = form.frameGeometry().height();
  EXPECT_EQ(form.Arranger().frameGeometry().topLeft(), QPoint(0, M + kTrayHeight));
  EXPECT_EQ(form.StatusWindow().frameGeometry(), status) << "its frame neither grows nor shrinks";
  form.Menu("LayoutI1");
  EXPECT_EQ(form.Arranger().frameGeometry().topLeft(), QPoint(0, M));
  form.Show().SetModified(false);
  form.Menu("StandardLayout1");
  EXPECT_EQ(form.Arranger().frameGeometry().topLeft(), QPoint(0, M + kTrayHeight));
  ASSERT_TRUE(form.ToolWindow(TW::TrayEditor));
  EXPECT_EQ(form.ToolWindow(TW::TrayEditor)->frameGeometry().width(), kScreenW);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.ToolWindow(TW::TitleEditor); }, 1000));
  EXPECT_TRUE(form.Show().Modified());
  form.Show().SetModified(false);
}

// A layout file written for a far larger screen, or damaged, opens with
// every window on this screen and without a word.
TEST_F(MainFormLayout, ALayoutFileFromElsewhereOpensOnTheScreen) {
  const QString project = Path("show.kd5");
  {
    TLayoutForm form;
    form.StartUp();
    ASSERT_TRUE(form.SaveProject(project));
  }
  const QString cfg = TSettings::LayoutFileName(project);
  TIniFile file;
  ASSERT_TRUE(TIniFile::Read(cfg, file));
  const struct {
    const char *section, *name, *value;
  } values[] = {
      {"MainWindow", "Left", "5000"},       {"MainWindow", "Top", "-3000"},
      {"MainWindow", "Width", "999999"},    {"ArrangerWindow", "Left", "-4000"},
      {"ArrangerWindow", "Top", "99999"},   {"ArrangerWindow", "Width", "x7"},
      {"StatusWindow", "Valid", "1"},       {"StatusWindow", "Left", "3000"},
      {"StatusWindow", "Top", "2000"},      {"StatusWindow", "Visible", "1"},
      {"StatusWindow", "Height", "0x7fff"}, {"TitleEditor", "Left", "-500"},
      {"TitleEditor", "Top", "10000"},      {"TitleEditor", "Width", "300"},
      {"TitleEditor", "Height", "200"},     {"TitleEditor", "Visible", "1"},
  };
  for (const auto& v : values)
    file.SetValue(QString::fromLatin1(v.section), QString::fromLatin1(v.name),
                  QString::fromLatin1(v.value));
  QString error;
  ASSERT_TRUE(file.Write(cfg, error)) << error.toStdString();

  TLayoutForm form;
  form.show();
  ASSERT_TRUE(form.LoadProject(project));
  EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();
  const QRect screen(0, 0, kScreenW, kScreenH);
  QWidget* title = form.ToolWindow(TW::TitleEditor);
  ASSERT_TRUE(title);
  for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&form.Arranger()),
                     static_cast<QWidget*>(&form.StatusWindow()), title}) {
    EXPECT_TRUE(w->isVisible()) << qPrintable(w->objectName());
    EXPECT_TRUE(screen.contains(w->frameGeometry()))
        << qPrintable(w->objectName()) << " at " << w->frameGeometry().x() << ','
        << w->frameGeometry().y() << ' ' << w->frameGeometry().width() << 'x'
        << w->frameGeometry().height();
  }
  EXPECT_EQ(title->frameGeometry().size(), QSize(300, 200));
  form.Show().SetModified(false);
}

TEST_F(MainFormLayout, AToolPanelIsDraggedSidewaysWithTheMouse) {
  TLayoutForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* bar = form.findChild<QFrame*>("ToolPanel");
  auto* display = form.findChild<QFrame*>("DisplayPanel");
  auto* outline = bar->findChild<QRubberBand*>("ToolPanelOutline");
  ASSERT_TRUE(bar && display && outline);
  EXPECT_FALSE(display->accessibleName().isEmpty());
  EXPECT_FALSE(display->toolTip().isEmpty());
  const QPoint start = display->pos();
  const QPoint grip(1, 30);  // on the panel's border, beside its controls

  QTest::mousePress(display, Qt::LeftButton, {}, grip);
  QTest::mouseMove(display, grip + QPoint(150, 7));
  EXPECT_TRUE(outline->isVisible());
  EXPECT_EQ(outline->geometry(), QRect(start + QPoint(150, 0), display->size()));
  EXPECT_EQ(display->pos(), start) << "the panel waits for the release";
  QTest::mouseRelease(display, Qt::LeftButton, {}, grip + QPoint(150, 7));
  EXPECT_FALSE(outline->isVisible());
  EXPECT_EQ(display->pos(), start + QPoint(150, 0));

  // Past either end of the tool bar it stops at the end.
  for (const int far : {-3000, 3000}) {
    QTest::mousePress(display, Qt::LeftButton, {}, grip);
    QTest::mouseMove(display, grip + QPoint(far, 0));
    // The mouse was kept inside the tool bar.
    EXPECT_TRUE(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()).contains(QCursor::pos()))
        << far << ": " << QCursor::pos().x();
    QTest::mouseRelease(display, Qt::LeftButton, {}, grip + QPoint(far, 0));
    EXPECT_EQ(display->x(), far < 0 ? 0 : bar->width() - display->width()) << far;
    EXPECT_EQ(display->y(), 0);
  }
  // The right button does not drag.
  const QPoint before = display->pos();
  QTest::mousePress(display, Qt::RightButton, {}, grip);
  QTest::mouseMove(display, grip + QPoint(-200, 0));
  QTest::mouseRelease(display, Qt::RightButton, {}, grip + QPoint(-200, 0));
  EXPECT_EQ(display->pos(), before);

  // Shown again from "Fenster", it stands right after its left neighbour.
  auto* audio = form.findChild<QFrame*>("AudioControlPanel");
  form.Menu("Display1");
  EXPECT_TRUE(display->isHidden());
  form.Menu("Display1");
  EXPECT_FALSE(display->isHidden());
  EXPECT_EQ(display->x(), audio->geometry().right());
}

// The virtual screen is the real window: "Fenster" opens and closes it, it
// follows the locator, and the settings size it and keep it on top.
TEST_F(MainFormLayout, TheVirtualScreenFollowsTheLocatorAndTheSettings) {
  TLayoutForm form;
  form.show();
  form.StartUp();
  QAction* entry = form.MenuAction(QStringLiteral("VirtuelleLeinwand1"));
  ASSERT_TRUE(entry->isEnabled());
  form.ShowToolWindow(TW::VirtualScreen, false, QRect(300, 300, 0, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.ToolWindow(TW::VirtualScreen); }, 1000));
  entry->setChecked(false);
  form.Menu("VirtuelleLeinwand1");
  auto* screen = qobject_cast<TVirtualScreen*>(form.ToolWindow(TW::VirtualScreen));
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->isVisible());
  EXPECT_EQ(screen->frameGeometry().topLeft(), QPoint(300, 300));
  form.UserMoveLocator(7000);
  EXPECT_EQ(screen->Locator(), 7000);

  TSettings& s = form.Settings();
  s.VirtualScreen.RealSizeX = 384;
  s.VirtualScreen.ScreenScale = 2000;
  s.VirtualScreen.ScreenOnTop = true;
  form.ApplySettings();
  EXPECT_EQ(screen->PictureRect().size(), QSize(768, 256));
  EXPECT_TRUE(screen->windowFlags() & Qt::WindowStaysOnTopHint);
  s.VirtualScreen.ScreenOnTop = false;
  s.VirtualScreen.ScreenScale = 1000;
  form.ApplySettings();
  EXPECT_FALSE(screen->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(screen->isVisible());
  // The user's size becomes the zoom.
  screen->resize(578, 194);
  QApplication::processEvents();
  EXPECT_EQ(s.VirtualScreen.ScreenScale, 1500);
  // The popup's designer entry does what the menu's does, when that can.
  std::unique_ptr<QMenu> popup(screen->MakePopup(screen));
  EXPECT_EQ(popup->actions()[0]->isEnabled(),
            form.MenuAction(QStringLiteral("ScreenDesigner1"))->isEnabled());
  popup.reset();

  form.Menu("VirtuelleLeinwand1");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.ToolWindow(TW::VirtualScreen); }, 1000));
  EXPECT_FALSE(form.Layout().VirtualScreen.Visible);
  form.Show().SetModified(false);
}

}  // namespace
}  // namespace kadrin

int main(int argc, char** argv) {
  // A screen of a common laptop's size for the offscreen platform.
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screens.json"));
  QFile f(config);
  if (!f.open(QIODevice::WriteOnly)) return 2;
  QTextStream(&f) << QStringLiteral(
                         R"({"screens": [{"name": "Bildschirm", "x": 0, "y": 0, "width": %1, )"
                         R"("height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                         .arg(kadrin::kScreenW)
                         .arg(kadrin::kScreenH);
  f.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
  int result = 0;
  {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  kadrin::EndProcess(result);
}
