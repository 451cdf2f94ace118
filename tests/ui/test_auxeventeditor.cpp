// The aux event editor as the user works it: opened from the arranger,
// worked with real clicks and keys, closed with OK (one undo step) or
// cancel (nothing changes).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/auxcue.h"
#include "show/auxtrack.h"
#include "show/show.h"
#include "show/showedit.h"
#include "show/undo.h"
#include "ui/scripted_form.h"
#include "ui/shell/auxeventeditor.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/mediapanel.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

// Aux track 1: relays A and F off, dimmers A and P to 7.35 V in 12 s.
struct TAuxEditorFixture {
  QTemporaryDir dir;
  TScriptedForm form;

  TAuxEditorFixture() {
    form.SetTakeFolder(dir.filePath(QStringLiteral("takes")));
    form.resize(1400, 1000);
    form.show();
    form.StartUp();
    // Level 735 is 7.35 V, in hundredths of a volt. The editor's slider works in tenths, so it
    // shows 7.3 V and an OK writes back 730.
    TAuxCue c;
    c.SetTime(4000);
    c.Title = QStringLiteral("Licht");
    c.Command = 0;
    c.RelayMask = 0x0021;
    c.DimmerMask = 0x8001;
    c.Level = 735;
    c.Rate = 12;
    Track().Add(c);
    // Both lists are rebuilt so the added cue appears in the arranger's aux panel and can be
    // clicked.
    form.Show().BuildAuxList();
    form.Arranger().BuildAllCueLists();
    // The setup is kept out of the undo history, so counts seen by later checks come from the
    // editor alone.
    form.Show().Undo().Clear();
    form.Show().SetModified(false);
  }
  ~TAuxEditorFixture() {
    form.Show().SetModified(false);
    form.close();
  }
  TAuxTrack& Track() { return form.Show().AuxTrack(1); }
  const TAuxCue& Cue() { return *Track().Element(0); }
  // The arranger indexes aux panels after kFirstAuxTrackIndex, so +1 gives the panel of aux track
  // 1.
  TMediaPanel* Panel() { return form.Arranger().TrackPanel(kFirstAuxTrackIndex + 1); }
  // A point on the cue: the pixel of the middle of its time span, at half the panel's height.
  QPoint At() {
    return {static_cast<int>(Panel()->TimeToPixel((Cue().Time() + Cue().EndTime()) / 2)),
            Panel()->height() / 2};
  }
};

template <typename W>
W* AuxChild(TAuxEventEditor& E, const char* Name) {
  W* w = E.findChild<W*>(QLatin1String(Name));
  EXPECT_NE(w, nullptr) << Name;
  return w;
}

void AuxClick(TAuxEventEditor& E, const char* Name) {
  QAbstractButton* b = AuxChild<QAbstractButton>(E, Name);
  // x 6 lands on the box or text of a check or radio button; x 6 is also used for push buttons.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Moves a slider with the keyboard to V.
void AuxSlide(TAuxEventEditor& E, const char* Name, int V) {
  QSlider* s = AuxChild<QSlider>(E, Name);
  s->setFocus();
  QTest::keyClick(s, Qt::Key_Home);  // vertical: Home goes to the minimum
  // Each Up press is taken as one step from the minimum. Five steps on Slider10V read 0.5 V (Level
  // 50), and three on SliderRate read 3 s.
  for (int i = 0; i < V; ++i) QTest::keyClick(s, Qt::Key_Up);
}

TEST(AuxEventEditor, OpensFromDoubleClickAndFromTheMenu) {
  TAuxEditorFixture f;
  ASSERT_TRUE(f.Panel()->isVisible());
  int shown = 0;
  f.form.auxEditor = [&](TAuxEventEditor& E) {
    ++shown;
    EXPECT_EQ(AuxChild<QLineEdit>(E, "Edit1")->text(), QStringLiteral("Licht"));
    // Command off: the second item.
    EXPECT_TRUE(AuxChild<QRadioButton>(E, "RBOff")->isChecked());
    // The label shows one decimal, so 7.35 V reads 7.3 V.
    EXPECT_EQ(AuxChild<QLabel>(E, "Lbl10V")->text(), QStringLiteral("7.3 V"));
    EXPECT_EQ(AuxChild<QLabel>(E, "LblRate")->text(), QStringLiteral("12 s"));
    // Mask 0x0021 checks relay buttons 0 and 4.
    for (int i = 0; i < kRelayCount; ++i)
      EXPECT_EQ(E.RelayButton(i)->isChecked(), i == 0 || i == 4) << i;
    // Dimmer mask 0x8001 has bits 0 and 15 set, checking dimmer buttons 0 and 15.
    for (int j = 0; j < kDimmerCount; ++j)
      EXPECT_EQ(E.DimmerButton(j)->isChecked(), j == 0 || j == 15) << j;
    // Only buttons, line edits and sliders must carry a tooltip and an accessible name.
    for (const QWidget* w : E.findChildren<QWidget*>()) {
      if (!qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QLineEdit*>(w) &&
          !qobject_cast<const QSlider*>(w))
        continue;
      EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    AuxClick(E, "BtnCancel");
  };
  QTest::mouseDClick(f.Panel(), Qt::LeftButton, {}, f.At());
  ASSERT_EQ(f.form.auxEditorShown, 1);

  // The right click opens the aux popup; its "Eigenschaften3" item opens the editor a second time.
  QTest::mouseClick(f.Panel(), Qt::RightButton, {}, f.At());
  QMenu* menu = f.form.Arranger().AuxPopup();
  ASSERT_TRUE(menu->isVisible());
  QAction* properties = f.form.Arranger().PopupItem(QStringLiteral("Eigenschaften3"));
  ASSERT_TRUE(properties->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(properties).center());
  EXPECT_EQ(f.form.auxEditorShown, 2);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
  EXPECT_FALSE(f.form.Show().Modified());
}

TEST(AuxEventEditor, NothingOpensWhileTheShowPlays) {
  TAuxEditorFixture f;
  f.form.auxEditor = [](TAuxEventEditor& E) { AuxClick(E, "BtnCancel"); };
  ASSERT_TRUE(f.form.StartPlay());
  ASSERT_TRUE(f.form.Player().Transport().Playing());
  // Neither the double click nor a request that reaches the main window.
  QTest::mouseDClick(f.Panel(), Qt::LeftButton, {}, f.At());
  // The request names the panel index and element 0. It is emitted once during play, where it must
  // be ignored, and again after stop, where it opens the editor.
  emit f.form.Arranger().OnEditorRequested(TArrangerForm::ekAuxEvent, kFirstAuxTrackIndex + 1, 0);
  EXPECT_EQ(f.form.auxEditorShown, 0);
  f.form.StopPlay();
  emit f.form.Arranger().OnEditorRequested(TArrangerForm::ekAuxEvent, kFirstAuxTrackIndex + 1, 0);
  EXPECT_EQ(f.form.auxEditorShown, 1);
}

// One OK scenario. signalMode goes into the settings before the editor opens, level is preset on
// the cue, work runs while the editor is open, and check inspects the cue after OK.
struct TAuxEditorCase {
  const char* what;
  int signalMode;
  uint16_t level;
  std::function<void(TAuxEventEditor&)> work;
  std::function<void(const TAuxCue&)> check;
};

TEST(AuxEventEditor, OkWritesTheWorkingCopyAsOneStep) {
  const std::vector<TAuxEditorCase> cases = {
      {"no change: command off stays 0, 7.35 V becomes 7.3 V", 2, 735, [](TAuxEventEditor&) {},
       [](const TAuxCue& c) {
         EXPECT_EQ(c.Command, 0);
         EXPECT_EQ(c.Level, 730);
         EXPECT_EQ(c.RelayMask, 0x0021);
       }},
      {"relays, command, title, frozen", 2, 735,
       [](TAuxEventEditor& E) {
         AuxClick(E, "RelayA");  // off
         AuxClick(E, "RelayO");  // relay 11, bit 14
         AuxClick(E, "RBOn");
         QLineEdit* t = AuxChild<QLineEdit>(E, "Edit1");
         t->selectAll();
         QTest::keyClicks(t, QStringLiteral("Vorhang"));
         AuxClick(E, "CBFreezed");
       },
       [](const TAuxCue& c) {
         // RelayA clears bit 0 and RelayO sets bit 14, so 0x0021 becomes 0x4020.
         EXPECT_EQ(c.RelayMask, 0x4020);
         EXPECT_EQ(c.Command, 1);
         EXPECT_EQ(c.Title, QStringLiteral("Vorhang"));
         EXPECT_TRUE(c.Freezed);
       }},
      {"dimmers and both sliders", 2, 735,
       [](TAuxEventEditor& E) {
         AuxClick(E, "DimmerP");
         AuxClick(E, "DimmerC");
         AuxSlide(E, "Slider10V", 5);
         AuxSlide(E, "SliderRate", 3);
         EXPECT_EQ(AuxChild<QLabel>(E, "Lbl10V")->text(), QStringLiteral("0.5 V"));
       },
       [](const TAuxCue& c) {
         // DimmerP clears bit 15 and DimmerC sets bit 2, so 0x8001 becomes 0x0005.
         EXPECT_EQ(c.DimmerMask, 0x0005);
         EXPECT_EQ(c.Level, 50);
         EXPECT_EQ(c.Rate, 3);
       }},
      {"above 10 V: limited with the reason shown, written as 1000", 2, 1200,
       [](TAuxEventEditor& E) {
         EXPECT_EQ(AuxChild<QLabel>(E, "Lbl10V")->text(), QStringLiteral("10.0 V"));
         EXPECT_FALSE(AuxChild<QLabel>(E, "LevelReason")->text().isEmpty());
       },
       [](const TAuxCue& c) { EXPECT_EQ(c.Level, 1000); }},
      {"without dimmers the dimmer part is locked but written back", 0, 735,
       [](TAuxEventEditor& E) {
         EXPECT_FALSE(E.DimmerButton(0)->isEnabled());
         EXPECT_FALSE(AuxChild<QSlider>(E, "Slider10V")->isEnabled());
         EXPECT_FALSE(AuxChild<QSlider>(E, "SliderRate")->isEnabled());
         AuxClick(E, "DimmerB");  // refused
         AuxClick(E, "RelayB");
       },
       [](const TAuxCue& c) {
         EXPECT_EQ(c.DimmerMask, 0x8001);
         EXPECT_EQ(c.Level, 730);
         EXPECT_EQ(c.Rate, 12);
         EXPECT_EQ(c.RelayMask, 0x0023);
       }},
  };
  for (const TAuxEditorCase& k : cases) {
    SCOPED_TRACE(k.what);
    TAuxEditorFixture f;
    // Applied before the double click, so the mode decides which editor controls are enabled.
    f.form.Settings().General.CueSignalMode = k.signalMode;
    f.form.ApplySettings();
    // Set on the cue directly and outside the undo history, so Undo must return Level to this
    // value rather than to 735.
    f.Track().Element(0)->Level = k.level;
    f.form.auxEditor = [&](TAuxEventEditor& E) {
      k.work(E);
      AuxClick(E, "BtnOk");
    };
    QTest::mouseDClick(f.Panel(), Qt::LeftButton, {}, f.At());
    ASSERT_EQ(f.form.auxEditorShown, 1);
    k.check(f.Cue());
    // The editor never moves the cue in time.
    EXPECT_EQ(f.Cue().Time(), 4000);
    EXPECT_TRUE(f.form.Show().Modified());
    // One step, which undo takes back whole.
    ASSERT_EQ(f.form.Show().Undo().Count(), 1);
    f.form.Show().Undo().Undo();
    EXPECT_EQ(f.Cue().Level, k.level);
    EXPECT_EQ(f.Cue().RelayMask, 0x0021);
    EXPECT_EQ(f.Cue().DimmerMask, 0x8001);
    EXPECT_EQ(f.Cue().Command, 0);
    EXPECT_EQ(f.Cue().Title, QStringLiteral("Licht"));
  }
}

TEST(AuxEventEditor, CancelAndAGoneEventChangeNothing) {
  TAuxEditorFixture f;
  f.form.auxEditor = [&](TAuxEventEditor& E) {
    AuxClick(E, "RelayB");
    AuxSlide(E, "Slider10V", 2);
    AuxClick(E, "BtnCancel");
  };
  QTest::mouseDClick(f.Panel(), Qt::LeftButton, {}, f.At());
  ASSERT_EQ(f.form.auxEditorShown, 1);
  EXPECT_EQ(f.Cue().RelayMask, 0x0021);
  EXPECT_EQ(f.Cue().Level, 735);
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
  EXPECT_FALSE(f.form.Show().Modified());

  // The event deleted while the dialog was open: OK closes without writing.
  bool gone = false;
  f.form.auxEditor = [&](TAuxEventEditor& E) {
    AuxClick(E, "RelayB");
    // Deleting the cue while the editor is open makes EventGone true. OK then closes without
    // writing and without adding an undo step.
    f.Track().Delete(0);
    AuxClick(E, "BtnOk");
    gone = E.EventGone();
  };
  QTest::mouseDClick(f.Panel(), Qt::LeftButton, {}, f.At());
  EXPECT_TRUE(gone);
  EXPECT_EQ(f.Track().Count(), 0);
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
}

}  // namespace
}  // namespace kadrin
