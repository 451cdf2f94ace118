// The main menu's keys from every window of the program, + and - for the
// zoom, and Qt's own buttons in German.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include "show/show.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/appsetup.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/timepanel.h"

namespace kadrin {
namespace {

QStringList warnings;
void CollectWarnings(QtMsgType Type, const QMessageLogContext&, const QString& Text) {
  if (Type != QtDebugMsg && Type != QtInfoMsg) warnings << Text;
}

struct TKeyFixture {
  TMainForm form;
  TKeyFixture() {
    form.StartUp();
    form.show();
    form.StatusWindow().show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form.Arranger()));
  }
  ~TKeyFixture() {
    form.Show().SetModified(false);
    form.close();
  }
  bool Activate(QWidget* W) {
    W->activateWindow();
    return QTest::qWaitForWindowActive(W);
  }
};

// Every key of the main menu, written down here apart from the window's own
// table, reaches its entry wherever the focus is, and only that entry.
TEST(MainFormKeys, MenuShortcutsWorkFromEveryWindow) {
  const struct {
    const char* action;
    QKeyCombination key;
  } keys[] = {
      {"NeuesProjekt1", Qt::CTRL | Qt::Key_N},
      {"Oeffnen1", Qt::CTRL | Qt::Key_O},
      {"Speichern1", Qt::CTRL | Qt::Key_S},
      {"SpeichernUnter1", Qt::CTRL | Qt::SHIFT | Qt::Key_S},
      {"Exit1", Qt::CTRL | Qt::Key_Q},
      {"Rueckgaengig1", Qt::CTRL | Qt::Key_Z},
      {"Wiederherstellen1", Qt::CTRL | Qt::Key_Y},
      {"Wiederherstellen1", Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
  };
  TKeyFixture f;
  // The entries only count here: their commands would open dialogs or end
  // the program.
  QHash<QString, int> triggered;
  for (const auto& k : keys) {
    QAction* a = f.form.MenuAction(QString::fromLatin1(k.action));
    ASSERT_TRUE(a) << k.action;
    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    a->setEnabled(true);
    QObject::connect(a, &QAction::triggered, [&triggered, a] { ++triggered[a->objectName()]; });
  }
  const struct {
    const char* name;
    QWidget* window;
  } windows[] = {
      {"main window", &f.form},
      {"arranger", &f.form.Arranger()},
      {"status window", &f.form.StatusWindow()},
  };
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(f.Activate(w.window));
    for (const auto& k : keys) {
      SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
      triggered.clear();
      // The key goes where the focus is, as the user's key would.
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus && focus->window() == w.window ? focus : w.window, k.key.key(),
                      k.key.keyboardModifiers());
      EXPECT_EQ(triggered.value(QString::fromLatin1(k.action)), 1) << k.action;
      EXPECT_EQ(triggered.size(), 1);
    }
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Alt and a menu's underlined letter open that menu of the main window from
// the other windows too.
TEST(MainFormKeys, AltLetterOpensTheMenuFromEveryWindow) {
  TKeyFixture f;
  for (QWidget* w :
       {static_cast<QWidget*>(&f.form.Arranger()), static_cast<QWidget*>(&f.form.StatusWindow())}) {
    ASSERT_TRUE(f.Activate(w));
    QTest::keyClick(w, Qt::Key_F, Qt::AltModifier);
    QMenu* open = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return open && open->isVisible();
    }));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->title(), QStringLiteral("&Fenster"));
    open->close();
  }
}

// While the show plays the keys are locked with the menus.
TEST(MainFormKeys, MenuShortcutsRestWhilePlaying) {
  TKeyFixture f;
  f.form.Settings().General.GlobalMode = 2;  // the internal clock
  f.form.ApplySettings();
  QAction* save = f.form.MenuAction(QStringLiteral("Speichern1"));
  QObject::disconnect(save, &QAction::triggered, nullptr, nullptr);
  int saves = 0;
  QObject::connect(save, &QAction::triggered, [&saves] { ++saves; });
  ASSERT_TRUE(f.Activate(&f.form.Arranger()));
  ASSERT_TRUE(f.form.StartPlay());
  QTest::keyClick(&f.form.Arranger(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 0);
  f.form.StopPlay();
  QTest::keyClick(&f.form.Arranger(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 1);
}

// + and - zoom the arranger around the locator from every window, as the
// zoom buttons do.
TEST(MainFormKeys, PlusAndMinusZoomAroundTheLocator) {
  TKeyFixture f;
  TScrollPanel* bar = f.form.Arranger().HorScrollPanel();
  bar->SetSlider(0, 60000);
  f.form.UserMoveLocator(30000);
  for (QWidget* w : {static_cast<QWidget*>(&f.form), static_cast<QWidget*>(&f.form.Arranger()),
                     static_cast<QWidget*>(&f.form.StatusWindow())}) {
    SCOPED_TRACE(w->objectName().toStdString());
    QTest::keyClick(w, Qt::Key_Plus);
    EXPECT_EQ(bar->SliderMin(), 10000);
    EXPECT_EQ(bar->SliderMax(), 50000);
    QTest::keyClick(w, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(bar->SliderMin(), 0);
    EXPECT_EQ(bar->SliderMax(), 60000);
  }
}

// Qt's standard buttons speak German once the program's start-up has
// loaded Qt's own translations.
TEST(MainFormKeys, StandardQuestionsHaveGermanButtons) {
  QTranslator* t = InstallQtTranslations(DialogLocale());
  ASSERT_TRUE(t) << "Qt's German translations (qt6-translations-l10n) are missing";
  QMessageBox box(QMessageBox::Question, QStringLiteral("KADRIN"), QStringLiteral("Löschen?"),
                  QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
  QCoreApplication::removeTranslator(t);
  delete t;
}

// The captions say each thing once; the arranger's names the show.
TEST(MainFormKeys, CaptionsNameTheProjectOnce) {
  TKeyFixture f;
  EXPECT_EQ(f.form.windowTitle(), QStringLiteral(" KADRIN  5.06"));
  EXPECT_EQ(f.form.Arranger().windowTitle(), QStringLiteral(" KADRIN :     < neues Projekt >"));
  f.form.Settings().General.ProjectTitle = QStringLiteral("Island");
  f.form.ApplySettings();
  EXPECT_EQ(f.form.Arranger().windowTitle(),
            QStringLiteral(" KADRIN :  Island   < neues Projekt >"));
}

}  // namespace
}  // namespace kadrin
