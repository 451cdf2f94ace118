#include "ui/shell/mainform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolButton>

#include "strings/gettext.h"
#include "ui/shell/apptitle.h"

namespace kadrin {
namespace {

// Text of a menu entry as the window shows it.
QString ShownCaption(const TMainForm& form, const TMainMenuEntry& e) {
  if (e.kind == TMenuKind::Menu) return form.Menu(e.name)->title();
  return form.MenuAction(e.name)->text();
}

// The action by which an entry hangs in its parent menu or in the menu bar.
QAction* EntryAction(const TMainForm& form, const TMainMenuEntry& e) {
  if (e.kind == TMenuKind::Menu) return form.Menu(e.name)->menuAction();
  return form.MenuAction(e.name);
}

TEST(MainFormMenu, EveryEntryHangsInItsParentWithLibraryOrFormCaption) {
  TMainForm form;
  for (const TMainMenuEntry& e : MainMenuEntries()) {
    if (e.kind == TMenuKind::Separator) continue;
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(e.kind == TMenuKind::Menu ? form.Menu(e.name) != nullptr
                                          : form.MenuAction(e.name) != nullptr);
    const QString shown = ShownCaption(form, e);
    EXPECT_EQ(shown, e.textNo ? GetText(e.textNo) : QString::fromUtf8(e.caption));
    if (TextLibraryAvailable()) {
      EXPECT_FALSE(shown.isEmpty());
    }

    const QList<QAction*> siblings =
        e.parent ? form.Menu(e.parent)->actions() : form.menuBar()->actions();
    EXPECT_TRUE(siblings.contains(EntryAction(form, e)));
  }
}

TEST(MainFormMenu, KnownCaptionsComeFromTheTextLibrary) {
  // The library is built beside the test program, so it must be found.
  ASSERT_TRUE(TextLibraryAvailable());
  TMainForm form;
  const struct {
    const char* name;
    int textNo;
  } items[] = {{"NeuesProjekt1", 42}, {"Oeffnen1", 44},     {"Exit1", 51},
               {"LayoutV1", 336},     {"MergeToAvi1", 277}, {"Info1", 80}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.name);
    EXPECT_FALSE(GetText(item.textNo).isEmpty());
    EXPECT_EQ(form.MenuAction(item.name)->text(), GetText(item.textNo));
  }
  EXPECT_EQ(form.Menu("Datei1")->title(), GetText(36));
  EXPECT_EQ(form.Menu("Hilfe1")->title(), GetText(41));
  // Entries without a number keep the form's caption.
  EXPECT_EQ(form.Menu("Bearbeiten1")->title(), QStringLiteral("&Bearbeiten"));
  EXPECT_EQ(form.MenuAction("KaroVano1")->text(), QStringLiteral("KARO/VANO"));
  EXPECT_EQ(form.MenuAction("Leuchtpult1")->text(), QStringLiteral("Leuchtpult"));
}

TEST(MainFormMenu, MenuBarOrder) {
  TMainForm form;
  QStringList names;
  for (QAction* a : form.menuBar()->actions()) names << a->menu()->objectName();
  EXPECT_EQ(names, (QStringList{"Datei1", "Bearbeiten1", "Optionen1", "Marker1", "Layout1",
                                "Fenster1", "Hilfe1"}));
}

TEST(MainFormWindow, TitleAndWidthOnlyResizing) {
  TMainForm form;
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral(" KADRIN  5.06"));
  EXPECT_EQ(form.windowTitle(), QString::fromLatin1(kAppTitle));
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form.width(), TMainForm::kFormWidth);

  const int fixedHeight =
      form.menuBar()->height() + TMainForm::kBevelHeight + TMainForm::kToolBarHeight;
  EXPECT_EQ(form.height(), fixedHeight);
  EXPECT_EQ(form.minimumHeight(), fixedHeight);
  EXPECT_EQ(form.maximumHeight(), fixedHeight);

  form.resize(1000, 400);
  EXPECT_EQ(form.size(), QSize(1000, fixedHeight));
  form.resize(500, 50);
  EXPECT_EQ(form.size(), QSize(500, fixedHeight));

  auto* bevel = form.findChild<QFrame*>("Bevel");
  auto* toolPanel = form.findChild<QFrame*>("ToolPanel");
  ASSERT_TRUE(bevel && toolPanel);
  EXPECT_EQ(bevel->geometry(), QRect(0, 0, 500, TMainForm::kBevelHeight));
  EXPECT_EQ(toolPanel->geometry(),
            QRect(0, TMainForm::kBevelHeight, 500, TMainForm::kToolBarHeight));
}

TEST(MainFormWindow, ToolPanelsStandLeftToRightInTheToolBar) {
  TMainForm form;
  form.show();
  auto* toolPanel = form.findChild<QFrame*>("ToolPanel");
  ASSERT_TRUE(toolPanel);
  const QFrame* left = nullptr;
  for (const char* name :
       {"SpeedPanel", "AudioControlPanel", "DisplayPanel", "SpectrumPanel", "CommentsPanel"}) {
    SCOPED_TRACE(name);
    auto* panel = toolPanel->findChild<QFrame*>(name, Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->y(), 0);
    EXPECT_EQ(panel->height(), TMainForm::kToolBarHeight);
    // Each panel overlaps its left neighbour's right border by one pixel.
    EXPECT_EQ(panel->x(), left ? left->geometry().right() : 0);
    left = panel;
  }
}

TEST(MainFormWindow, FensterMenuShowsWhichPanelsAreShown) {
  TMainForm form;
  form.show();
  form.findChild<QFrame*>("SpectrumPanel")->hide();
  emit form.Menu("Fenster1")->aboutToShow();
  EXPECT_TRUE(form.MenuAction("SpeedButtons1")->isChecked());
  EXPECT_TRUE(form.MenuAction("Comments1")->isChecked());
  EXPECT_FALSE(form.MenuAction("SpektrumAnalyzer1")->isChecked());
}

TEST(MainFormWindow, ExitMenuAndQuitButtonCloseTheWindow) {
  const std::function<void(TMainForm&)> commands[] = {
      [](TMainForm& f) { f.MenuAction("Exit1")->trigger(); },
      [](TMainForm& f) { f.findChild<QToolButton*>("BtnBeenden")->click(); },
  };
  for (const auto& command : commands) {
    TMainForm form;
    form.show();
    QSignalSpy closed(&form, &TMainForm::Closed);
    command(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed.count(), 1);
  }
}

}  // namespace
}  // namespace kadrin
