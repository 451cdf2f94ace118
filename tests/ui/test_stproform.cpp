// "Neues Standard Projekt" as the user works it: the save question, the
// dialog with its limits, and the show it builds as one undo step.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"
#include "ui/scripted_form.h"
#include "ui/shell/stproform.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

struct TStProFixture {
  QTemporaryDir dir;
  TScriptedForm form;

  TStProFixture() {
    form.SetTakeFolder(dir.filePath(QStringLiteral("takes")));
    form.show();
    form.StartUp();
  }
  ~TStProFixture() {
    form.Show().SetModified(false);
    form.close();
  }
  // "Datei", then "Neues Standard Projekt", with the mouse.
  void ClickMenu() {
    QMenuBar* bar = form.menuBar();
    QMenu* menu = form.Menu(QStringLiteral("Datei1"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    QAction* item = form.MenuAction(QStringLiteral("NeuesStandardProjekt1"));
    ASSERT_TRUE(item->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }
};

void TypeCount(TStProForm& F, const QString& Text) {
  QTest::mouseClick(F.CountEdit(), Qt::LeftButton);
  QTest::keyClick(F.CountEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(F.CountEdit(), Qt::Key_Backspace);
  QTest::keyClicks(F.CountEdit(), Text);
  // Leaving the field reads it.
  QTest::keyClick(F.CountEdit(), Qt::Key_Tab);
}

TEST(StProForm, DefaultsAndLimitsOfTheControls) {
  TStProForm f;
  f.show();
  // Leaving the count field needs the focus to go somewhere.
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  EXPECT_EQ(f.windowTitle(), QStringLiteral(" KADRIN Standard Projekt erzeugen"));
  EXPECT_EQ(f.ValueLabel(0)->text(), QStringLiteral("10.0 s"));
  EXPECT_EQ(f.ValueLabel(1)->text(), QStringLiteral("5.0 s"));
  EXPECT_EQ(f.ValueLabel(2)->text(), QStringLiteral("2.0 s"));
  EXPECT_EQ(f.CountEdit()->text(), QStringLiteral("36"));
  EXPECT_TRUE(f.ProjectorButton(2)->isChecked());
  EXPECT_TRUE(f.StartButton()->isDefault());
  // The sliders' ends: start 2..20 s, hold 1..20 s, dissolve 0..20 s.
  const struct {
    QSlider* slider;
    Qt::Key key;
    int label;
    const char* text;
    int32_t TStandardProject::*value;
    int32_t ms;
  } sliders[] = {
      {f.StartSlider(), Qt::Key_Home, 0, "2.0 s", &TStandardProject::StartMs, 2000},
      {f.HoldSlider(), Qt::Key_Home, 1, "1.0 s", &TStandardProject::HoldMs, 1000},
      {f.DissolveSlider(), Qt::Key_Home, 2, "0.0 s", &TStandardProject::DissolveMs, 0},
      {f.DissolveSlider(), Qt::Key_End, 2, "20.0 s", &TStandardProject::DissolveMs, 20000},
      {f.StartSlider(), Qt::Key_Right, 0, "2.1 s", &TStandardProject::StartMs, 2100},
  };
  for (const auto& s : sliders) {
    QTest::keyClick(s.slider, s.key);
    EXPECT_EQ(f.ValueLabel(s.label)->text(), QLatin1String(s.text));
    EXPECT_EQ(f.Values().*s.value, s.ms) << s.text;
  }
  // The count field: no number is 10, others are limited to 3..800, and to
  // the 250 positions of each projector's tray.
  const struct {
    int projectors;
    const char* text;
    int count;
  } counts[] = {{2, "abc", 10},  {2, "1", 3},     {4, "1000", 800}, {2, "1000", 500},
                {3, "799", 750}, {4, "799", 799}, {2, "", 10}};
  for (const auto& c : counts) {
    QTest::mouseClick(f.ProjectorButton(c.projectors), Qt::LeftButton);
    TypeCount(f, QLatin1String(c.text));
    EXPECT_EQ(f.Values().Count, c.count) << c.text;
    EXPECT_EQ(f.CountEdit()->text(), QString::number(c.count)) << c.text;
    EXPECT_EQ(f.Values().Projectors, c.projectors);
  }
  for (QWidget* w : f.findChildren<QWidget*>())
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
        qobject_cast<QSlider*>(w)) {
      EXPECT_FALSE(w->toolTip().isEmpty()) << qPrintable(w->objectName());
      EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(w->objectName());
    }
}

TEST(StProForm, BuildsTheShowAsOneUndoStep) {
  TStProFixture f;
  f.form.stProForm = [](TStProForm& F) {
    QTest::mouseClick(F.ProjectorButton(3), Qt::LeftButton);
    TypeCount(F, QStringLiteral("7"));
    QTest::keyClick(F.DissolveSlider(), Qt::Key_Home);
    QTest::mouseClick(F.StartButton(), Qt::LeftButton);
  };
  f.ClickMenu();
  ASSERT_EQ(f.form.stProFormShown, 1);
  TShow& show = f.form.Show();
  const TDiaTrack& track = show.DiaTrack(0);
  ASSERT_EQ(track.Count(), 7);
  // A1, B1, C1, A2, B2, C2, A3; every slide held 5 s from 10 s on.
  for (int i = 0; i < 7; ++i) {
    const TCue* c = track.Cue(i);
    ASSERT_NE(c->Dia, nullptr);
    EXPECT_EQ(c->Dia->Tray(), i % 3) << i;
    EXPECT_EQ(c->Dia->Position(), i / 3 + 1) << i;
    EXPECT_EQ(c->FadeOutStart, 15000 + 5000 * i) << i;
  }
  EXPECT_EQ(show.Dias().Count(), 7);
  EXPECT_EQ(show.CueList(2).Count(), 2);
  EXPECT_TRUE(show.Modified());
  EXPECT_EQ(show.Undo().Count(), 1);
  f.form.MenuAction(QStringLiteral("Rueckgaengig1"))->trigger();
  EXPECT_EQ(track.Count(), 0);
  EXPECT_EQ(show.Dias().Count(), 0);
  EXPECT_FALSE(show.Modified());
}

TEST(StProForm, AsksToSaveAndCancellingLeavesAnEmptyProject) {
  TStProFixture f;
  auto* old = new TDia(0);
  f.form.Show().Dias().SetDia(0, 5, old);
  f.form.Show().SetModified(true);
  // Cancelled at the save question: nothing happens.
  f.form.answers.push_back(QMessageBox::Cancel);
  f.ClickMenu();
  EXPECT_EQ(f.form.questions.size(), 1);
  EXPECT_EQ(f.form.stProFormShown, 0);
  EXPECT_EQ(f.form.Show().Dias().GetDia(0, 5), old);
  // "Nein", then "Esc" in the dialog: the empty project stays, unmodified.
  f.form.answers.push_back(QMessageBox::No);
  f.form.stProForm = [](TStProForm& F) { QTest::mouseClick(F.EscButton(), Qt::LeftButton); };
  f.ClickMenu();
  EXPECT_EQ(f.form.stProFormShown, 1);
  EXPECT_EQ(f.form.Show().Dias().Count(), 0);
  EXPECT_EQ(f.form.Show().DiaTrack(0).Count(), 0);
  EXPECT_FALSE(f.form.Show().Modified());
}

}  // namespace
}  // namespace kadrin
