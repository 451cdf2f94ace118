// The transport as the main window offers it: start and stop by button and
// space bar, the locks while playing, the time display, "| <---" and the
// marker on Enter. The internal clock plays without a sound card.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "controller/hardware.h"
#include "platform/markerlist.h"
#include "playback/projectdocument.h"
#include "playback/showplayer.h"
#include "show/audiotrack.h"
#include "show/cue.h"
#include "show/diatrack.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/statuspanel.h"
#include "ui/timeline/timelabel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/speedbutton.h"

namespace kadrin {
namespace {

struct TFormFixture {
  TMainForm form;
  TFormFixture() {
    form.StartUp();
    form.Settings().General.GlobalMode = 2;  // the internal clock
    form.ApplySettings();
    TCue c;
    c.Start = 1000;
    c.FadeInEnd = 2000;
    c.FadeOutStart = 30000;
    c.FadeOutEnd = 31000;
    form.Show().DiaTrack(0).InsertCopy(c);
    form.Show().BuildAllCueLists();
    form.show();
  }
  ~TFormFixture() {
    form.Show().SetModified(false);
    form.close();
  }
  QToolButton* Button(const char* Name) {
    return form.findChild<QToolButton*>(QString::fromLatin1(Name));
  }
  QString Time() { return form.findChild<TTimeLabel*>("TimeDisplay")->Text().trimmed(); }
  bool Playing() { return form.Player().Transport().Playing(); }
  bool MenusEnabled() {
    for (QAction* a : form.menuBar()->actions())
      if (!a->isEnabled()) return false;
    return true;
  }
};

TEST(MainFormTransport, StartAndStopLockAndUnlock) {
  struct {
    const char* how;
    std::function<void(TFormFixture&)> start, stop;
  } const cases[] = {
      {"space bar", [](TFormFixture& f) { QTest::keyClick(&f.form, Qt::Key_Space); },
       [](TFormFixture& f) { QTest::keyClick(&f.form, Qt::Key_Space); }},
      {"buttons", [](TFormFixture& f) { QTest::mouseClick(f.Button("BtnStart"), Qt::LeftButton); },
       [](TFormFixture& f) { QTest::mouseClick(f.Button("BtnStop"), Qt::LeftButton); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TFormFixture f;
    EXPECT_EQ(f.Time(), QStringLiteral("0:00.000"));
    c.start(f);
    ASSERT_TRUE(f.Playing());
    EXPECT_TRUE(f.Button("BtnStart")->isChecked());
    EXPECT_FALSE(f.MenusEnabled());
    EXPECT_FALSE(f.Button("BtnGoToZero")->isEnabled());
    EXPECT_FALSE(f.Button("BtnSync")->isEnabled());
    // The clock runs and the time display follows it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Time() != QStringLiteral("0:00.000"); }, 3000));
    // Start again while playing only keeps the button down.
    QTest::mouseClick(f.Button("BtnStart"), Qt::LeftButton);
    EXPECT_TRUE(f.Playing());
    EXPECT_TRUE(f.Button("BtnStart")->isChecked());
    c.stop(f);
    EXPECT_FALSE(f.Playing());
    EXPECT_FALSE(f.Button("BtnStart")->isChecked());
    EXPECT_TRUE(f.MenusEnabled());
    EXPECT_TRUE(f.Button("BtnGoToZero")->isEnabled());
    // "| <---" brings the locator back to the start.
    EXPECT_NE(f.form.Player().Transport().Locator(), 0);
    QTest::mouseClick(f.Button("BtnGoToZero"), Qt::LeftButton);
    EXPECT_EQ(f.form.Player().Transport().Locator(), 0);
    EXPECT_EQ(f.Time(), QStringLiteral("0:00.000"));
  }
}

// A clock report of the controller moves the arranger's locator, on the
// controller's timecode only.
TEST(MainFormTransport, TheControllersClockMovesTheArrangersLocator) {
  const struct {
    int mode;
    int32_t locator;
  } cases[] = {{1, 7000}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TFormFixture f;
    f.form.Settings().General.GlobalMode = c.mode;
    f.form.ApplySettings();
    THardware& h = f.form.Player().Hardware();
    h.SetTime(7000);
    ASSERT_TRUE(h.OnTimecodeChange);
    h.OnTimecodeChange(&h);
    EXPECT_EQ(f.form.Arranger().TimePanel()->Locator(), c.locator);
    EXPECT_EQ(f.form.Arranger().HorScrollPanel()->Locator(), c.locator);
    EXPECT_EQ(f.form.Player().Transport().Locator(), c.locator);
    EXPECT_EQ(f.Time(), c.locator ? QStringLiteral("0:07.000") : QStringLiteral("0:00.000"));
  }
}

// Undo and redo of a header's switch: the header shows the track as the step
// left it, so that its next change does not bring the undone state back.
TEST(MainFormTransport, UndoOfAHeaderChangeShowsInTheHeader) {
  TFormFixture f;
  auto* header = static_cast<TAudioStatusPanel*>(f.form.Arranger().Header(0));
  QTest::mouseClick(header->MuteButton(), Qt::LeftButton);
  ASSERT_TRUE(f.form.Show().AudioTrack(0).Muted());
  ASSERT_TRUE(header->Muted());
  f.form.MenuAction("Rueckgaengig1")->trigger();
  EXPECT_FALSE(f.form.Show().AudioTrack(0).Muted());
  EXPECT_FALSE(header->Muted());
  f.form.MenuAction("Wiederherstellen1")->trigger();
  EXPECT_TRUE(f.form.Show().AudioTrack(0).Muted());
  EXPECT_TRUE(header->Muted());
}

// Enter puts a marker at the locator, once.
TEST(MainFormTransport, EnterAddsOneMarkerAtTheLocator) {
  TFormFixture f;
  f.form.UserMoveLocator(5000);
  f.form.Show().SetModified(false);  // the locator is saved with the view
  QTest::keyClick(&f.form, Qt::Key_Return);
  QTest::keyClick(&f.form, Qt::Key_Return);
  ASSERT_EQ(f.form.Show().Markers().Count(), 1);
  EXPECT_EQ(f.form.Show().Markers()[0].Time, 5000);
  EXPECT_EQ(f.form.Show().Markers()[0].Name, GetText(108));
  EXPECT_TRUE(f.form.Document().Modified());
  // Undone and redone from the keyboard, one step each.
  f.form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
  QTest::keyClick(&f.form, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(f.form.Show().Markers().Count(), 0);
  EXPECT_FALSE(f.form.Document().Modified());
  QTest::keyClick(&f.form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(f.form.Show().Markers().Count(), 1);
  EXPECT_EQ(f.form.MenuAction("Rueckgaengig1")->text(),
            QStringLiteral("&Rückgängig: Marker hinzufügen"));
}

// Every window passes its keys to the main window's handler: space plays and
// stops, Enter adds a marker, other keys do neither; Alt+F4 on the arranger
// closes the program rather than the working area.
TEST(MainFormTransport, KeysFromEveryWindow) {
  struct {
    const char* window;
    std::function<QWidget*(TMainForm&)> target;
  } const windows[] = {
      {"main window", [](TMainForm& F) -> QWidget* { return &F; }},
      {"arranger", [](TMainForm& F) -> QWidget* { return &F.Arranger(); }},
      {"status window", [](TMainForm& F) -> QWidget* { return &F.StatusWindow(); }},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window);
    TFormFixture f;
    QWidget* target = w.target(f.form);
    target->show();
    QTest::keyClick(target, Qt::Key_F5);
    EXPECT_FALSE(f.Playing());
    EXPECT_EQ(f.form.Show().Markers().Count(), 0);
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_TRUE(f.Playing());
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_FALSE(f.Playing());
    f.form.UserMoveLocator(7000);
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
    ASSERT_EQ(f.form.Show().Markers().Count(), 1);
    EXPECT_EQ(f.form.Show().Markers()[0].Time, 7000);
  }
}

// The comments panel shows the comment of the last marker at or before the
// locator.
TEST(MainFormTransport, CommentOfTheMarkerAtTheLocator) {
  TFormFixture f;
  for (auto [time, comment] : {std::pair{2000, "Einlass"}, std::pair{9000, "Pause"}}) {
    TMarker m;
    m.Time = time;
    m.Comment = QString::fromUtf8(comment);
    f.form.Show().Markers().Add(m);
  }
  auto* label = f.form.findChild<QLabel*>("CommentLabel");
  const struct {
    int32_t locator;
    const char* comment;
  } cases[] = {{1999, ""},      {2000, "Einlass"}, {8999, "Einlass"},
               {9000, "Pause"}, {60000, "Pause"},  {0, ""}};
  for (const auto& c : cases) {
    f.form.UserMoveLocator(c.locator);
    EXPECT_EQ(label->text(), QString::fromUtf8(c.comment)) << c.locator;
  }
}

TEST(MainFormTransport, ClosingTheArrangerClosesTheProgram) {
  struct {
    const char* how;
    std::function<void(TArrangerForm&)> close;
  } const cases[] = {
      {"Alt+F4", [](TArrangerForm& A) { QTest::keyClick(&A, Qt::Key_F4, Qt::AltModifier); }},
      {"window manager", [](TArrangerForm& A) { A.close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TFormFixture f;
    f.form.Show().SetModified(false);
    bool closed = false;
    QObject::connect(&f.form, &TMainForm::Closed, [&] { closed = true; });
    c.close(f.form.Arranger());
    EXPECT_TRUE(f.form.Arranger().isVisible()) << "the working area stays";
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 2000));
  }
}

}  // namespace
}  // namespace kadrin
