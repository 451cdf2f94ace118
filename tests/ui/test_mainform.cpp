#include "ui/shell/mainform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "strings/gettext.h"

namespace kadrin {
namespace {

// What a user sees in a menu: the captions in order, "-" for a separator.
QStringList Captions(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions())
    out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

QStringList MenuBarCaptions(const TMainForm& form) {
  QStringList out;
  for (const QAction* a : form.menuBar()->actions()) out << a->text();
  return out;
}

// The popup menu that opened last, once it is on screen; not `before`, which
// was open already.
QMenu* OpenPopup(const QMenu* before = nullptr) {
  QMenu* popup = nullptr;
  const bool open = QTest::qWaitFor([&] {
    popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return popup && popup != before && popup->isVisible();
  });
  return open ? popup : nullptr;
}

// Opens a menu of the menu bar with a mouse click on its title.
QMenu* ClickMenuBar(TMainForm& form, const QString& title) {
  QMenuBar* bar = form.menuBar();
  for (QAction* a : bar->actions()) {
    if (a->text() != title) continue;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
    return OpenPopup();
  }
  return nullptr;
}

// Opens the submenu or triggers the item of an open menu with a mouse click.
void ClickItem(QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions()) {
    if (a->text() != caption) continue;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    return;
  }
  ADD_FAILURE() << "no item " << caption.toStdString();
}

void CloseAllPopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// The menus as the German user sees them; written down here independently of
// the window's own table, so a lost, moved or misnamed entry shows up.
const QStringList kMenuBar = {"&Datei",  "&Bearbeiten", "&Optionen", "&Marker",
                              "&Layout", "&Fenster",    "&Hilfe"};

const struct TMenuCaptions {
  QStringList path;  // menu bar title, then submenu captions
  QStringList items;
} kMenus[] = {
    {{"&Datei"},
     {"&Neues Projekt", "Neues Standard &Projekt", "&Öffnen...", "&Speichern",
      "Speichern &Unter...", "-", "Import Kadrin Version 2...3", "Export Kadrin Version 2...3",
      "Speicherfunktionen", "Projekt Export Funktionen", "Kadrin 4 Projekt öffnen...",
      "Alte Bilder (kdb) nach kdc umwandeln", "-", "&Exit"}},
    {{"&Datei", "Projekt Export Funktionen"},
     {"Bitmaps des Projektes exportieren", "Wave-Dateien des Projektes exportieren",
      "Bitmaps des Projektes löschen", "Alles exportieren"}},
    {{"&Bearbeiten"},
     {"&Rückgängig", "&Wiederherstellen", "-", "&Ausschneiden", "&Kopieren", "&Einfügen"}},
    {{"&Optionen"},
     {"Einstellungen", "Merge - Funktionen", "Block-Funktionen", "Leinwand-Designer", "KARO/VANO"}},
    {{"&Optionen", "Merge - Funktionen"},
     {"ganzes Arrangement  mit Cue/TC", "selektierte Samples ohne Cue/TC",
      "ganzes Arrangement mit Markern", "Merge to AVI"}},
    {{"&Optionen", "Block-Funktionen"},
     {"Block laden", "Block am Locator laden", "Block speichern"}},
    {{"&Marker"}, {"Marker finden", "Marker hinzufügen"}},
    {{"&Layout"},
     {"Layout I", "Layout II", "Layout III", "Layout IV", "Layout V", "-", "Sichern als Standard",
      "Standard Layout", "-", "Leinwand/Flächen - Designer"}},
    {{"&Fenster"},
     {"Projektor Status", "Virtuelle Leinwand", "Virtuelles Magazin", "Leuchtpult", "Titel-Editor",
      "Marker Liste", "-", "SpeedButtons", "&AudioControl", "D&isplay", "&Spektrum-Analyzer",
      "&Comments"}},
    {{"&Hilfe"}, {"&Inhalt", "&Suchen...", "&Hilfe benutzen", "-", "Inf&o..."}},
};

TEST(MainFormMenu, MenusShowTheGermanCaptionsInOrder) {
  // The library is built beside the test program, so it must be found.
  ASSERT_TRUE(TextLibraryAvailable());
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(MenuBarCaptions(form), kMenuBar);

  for (const TMenuCaptions& m : kMenus) {
    SCOPED_TRACE(m.path.join(" > ").toStdString());
    // Opened as a user opens it: a click on the menu bar, then on each submenu.
    QMenu* menu = ClickMenuBar(form, m.path.front());
    for (qsizetype i = 1; menu && i < m.path.size(); ++i) {
      QMenu* parent = menu;
      ClickItem(parent, m.path[i]);
      menu = OpenPopup(parent);
    }
    ASSERT_TRUE(menu);
    EXPECT_EQ(Captions(menu), m.items);
    CloseAllPopups();
  }
}

TEST(MainFormWindow, TitleAndWidthOnlyResizing) {
  TMainForm form;
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral(" KADRIN  5.06"));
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
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.findChild<QFrame*>("SpectrumPanel")->hide();
  QMenu* menu = ClickMenuBar(form, QStringLiteral("&Fenster"));
  ASSERT_TRUE(menu);
  QStringList checked;
  for (const QAction* a : menu->actions())
    if (a->isChecked()) checked << a->text();
  EXPECT_EQ(checked, (QStringList{"SpeedButtons", "&AudioControl", "D&isplay", "&Comments"}));
  CloseAllPopups();
}

// Every entry of the main menu and every button works, except the clipboard
// commands and the CD copy, which stay disabled until they do.
TEST(MainFormWindow, WhatHasNoHandlerYetIsDisabled) {
  TMainForm form;
  QStringList disabled;
  for (QAction* menu : form.menuBar()->actions())
    for (QAction* a : menu->menu()->actions())
      if (!a->isSeparator() && !a->isEnabled()) disabled << a->objectName();
  for (QToolButton* b : form.findChildren<QToolButton*>())
    if (b->objectName().startsWith(QLatin1String("Btn")) && !b->isEnabled())
      disabled << b->objectName();
  disabled.sort();
  // Undo and redo wait for a first edit.
  EXPECT_EQ(disabled, QStringList({"Ausschneiden1", "BtnCdCopy", "Einfuegen1", "Kopieren1",
                                   "Rueckgaengig1", "Wiederherstellen1"}))
      << disabled.join(' ').toStdString();
  // A tool panel hidden from "Fenster" goes, and comes back in its place.
  auto* display = form.findChild<QFrame*>("DisplayPanel");
  const QPoint at = display->pos();
  form.MenuAction("Display1")->trigger();
  EXPECT_TRUE(display->isHidden());
  form.MenuAction("Display1")->trigger();
  EXPECT_FALSE(display->isHidden());
  EXPECT_EQ(display->pos(), at);
}

TEST(MainFormWindow, ExitMenuKeyboardAndQuitButtonCloseTheWindow) {
  const struct {
    const char* how;
    std::function<void(TMainForm&)> command;
  } cases[] = {
      {"mouse on Datei > Exit",
       [](TMainForm& f) {
         QMenu* menu = ClickMenuBar(f, QStringLiteral("&Datei"));
         ASSERT_TRUE(menu);
         ClickItem(menu, QStringLiteral("&Exit"));
       }},
      {"Alt+D, then E",
       [](TMainForm& f) {
         QTest::keyClick(&f, Qt::Key_D, Qt::AltModifier);
         QMenu* menu = OpenPopup();
         ASSERT_TRUE(menu);
         EXPECT_EQ(menu->title(), QStringLiteral("&Datei"));
         QTest::keyClick(menu, Qt::Key_E);
       }},
      {"quit button",
       [](TMainForm& f) {
         auto* button = f.findChild<QToolButton*>("BtnBeenden");
         ASSERT_TRUE(button);
         QTest::mouseClick(button, Qt::LeftButton);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TMainForm form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QSignalSpy closed(&form, &TMainForm::Closed);
    c.command(form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 2000));
    EXPECT_EQ(closed.count(), 1);
    CloseAllPopups();
  }
}

}  // namespace
}  // namespace kadrin
