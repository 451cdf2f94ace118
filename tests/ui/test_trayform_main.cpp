// The tray editor as the main window's tool window: opened from "Fenster",
// its rows and their number kept in the project's layout file.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "settings/inifile.h"
#include "settings/settings.h"
#include "show/show.h"
#include "ui/pictures/trayform.h"
#include "ui/scripted_form.h"

namespace kadrin {
namespace {

using test::TScriptedForm;
using TW = TMainForm::TToolWindow;

TTrayForm* TrayOf(const TMainForm& Form) {
  return qobject_cast<TTrayForm*>(Form.ToolWindow(TW::TrayEditor));
}

TEST(TrayEditorWindow, OpensFromTheMenuAndKeepsItsRowsWithTheProject) {
  QTemporaryDir dir;
  const QString project = dir.filePath(QStringLiteral("show.kd5"));
  {
    TScriptedForm form;
    QAction* entry = form.MenuAction(QStringLiteral("VirtuellesMagazin1"));
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    TTrayForm* tray = TrayOf(form);
    ASSERT_TRUE(tray);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tray));
    EXPECT_EQ(tray->windowTitle(), QStringLiteral(" KADRIN  Virtuelles Magazin"));
    tray->SetRowCount(4);
    QTRY_COMPARE(tray->Rows(), 4);
    // The user steps row 1 to tray D and scrolls row 2 by a page.
    const auto button = [tray](const QString& Name) {
      for (QAbstractButton* b : tray->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->accessibleName() == Name) return b;
      return static_cast<QAbstractButton*>(nullptr);
    };
    for (int i = 0; i < 2; ++i)
      QTest::mouseClick(button(QStringLiteral("Nächstes Magazin (Zeile 2)")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("Eine Seite weiter (Zeile 3)")), Qt::LeftButton);
    EXPECT_EQ(tray->RowTray(1), 3);
    EXPECT_EQ(tray->RowOffset(2), tray->Columns() - 1);
    ASSERT_TRUE(form.SaveProject(project));
    TIniFile layout;
    ASSERT_TRUE(TIniFile::Read(TSettings::LayoutFileName(project), layout));
    EXPECT_EQ(layout.Value(QStringLiteral("TrayEditor"), QStringLiteral("RowTrayNr01")),
              QStringLiteral("3"));
    EXPECT_EQ(layout.Value(QStringLiteral("TrayEditor"), QStringLiteral("Rows")),
              QStringLiteral("4"));
    form.Show().SetModified(false);
  }
  // The next opening shows the rows as they were saved.
  TScriptedForm form;
  ASSERT_TRUE(form.LoadProject(project));
  form.MenuAction(QStringLiteral("VirtuellesMagazin1"))->trigger();
  TTrayForm* tray = TrayOf(form);
  ASSERT_TRUE(tray);
  QTRY_COMPARE(tray->Rows(), 4);
  EXPECT_EQ(tray->RowTray(1), 3);
  EXPECT_EQ(tray->RowTray(2), 2);
  EXPECT_GT(tray->RowOffset(2), 0);
  // Closed, it is gone.
  tray->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !TrayOf(form); }, 1000));
  form.Show().SetModified(false);
}

}  // namespace
}  // namespace kadrin
