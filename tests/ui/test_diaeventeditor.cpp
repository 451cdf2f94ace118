// The slide event editor as the user works it: opened from the arranger,
// typed into with real keys, closed with OK (one undo step) or cancel
// (nothing changes).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>
#include <vector>

#include "pictures/picturefiles.h"
#include "projectfile/showjson.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "show/show.h"
#include "show/showedit.h"
#include "show/undo.h"
#include "ui/scripted_form.h"
#include "ui/shell/diaeventeditor.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/mediapanel.h"

namespace kadrin {
namespace {

using test::TScriptedForm;
using TEditorTimes = std::array<int32_t, 4>;

// Track A: the first event dissolves into the second (coupled), the third
// stands alone at the end.
constexpr const char* kThreeSlides = R"({"format": "kadrin-show", "version": 1,
  "slides": [{"tray": 0, "position": 1, "title": "Leuchtturm"}],
  "tracks": [{"events": [
    {"tray": 0, "position": 0, "start": 1000, "fadeInEnd": 2000, "fadeOutStart": 4000,
     "fadeOutEnd": 6000},
    {"tray": 0, "position": 1, "start": 4000, "fadeInEnd": 6000, "fadeOutStart": 8000,
     "fadeOutEnd": 9000, "connect": true},
    {"tray": 0, "position": 2, "start": 12000, "fadeInEnd": 13000, "fadeOutStart": 14000,
     "fadeOutEnd": 15000}]}]})";

// The four times of each loaded event, in milliseconds: start, fade-in end, fade-out start,
// fade-out end. The second event starts at 4000, where the first one's fade-out starts, which is
// the coupled dissolve. Tests compare Times() with this to show that nothing was written.
const std::vector<TEditorTimes> kEditorBefore = {
    {1000, 2000, 4000, 6000}, {4000, 6000, 8000, 9000}, {12000, 13000, 14000, 15000}};

// Each test builds its own form with the three events loaded. Undo history and the modified flag
// are cleared afterwards, so any later undo step or modified flag can only come from the editor.
struct TEditorFixture {
  QTemporaryDir dir;
  TScriptedForm form;

  TEditorFixture() {
    // Takes go into the temporary directory, which is removed together with the fixture.
    form.SetTakeFolder(dir.filePath(QStringLiteral("takes")));
    form.show();
    form.StartUp();
    QString error;
    // A load failure fails the test and prints the reader's error text.
    EXPECT_TRUE(ShowFromJson(QByteArray(kThreeSlides), form.Show(), error, QString()))
        << error.toStdString();
    form.Arranger().BuildAllCueLists();
    // Clearing only after the cue lists are built keeps the loading and building out of
    // Undo().Count() and Modified().
    form.Show().Undo().Clear();
    form.Show().SetModified(false);
  }
  ~TEditorFixture() {
    form.Show().SetModified(false);
    form.close();
  }
  TDiaTrack& Track() { return form.Show().DiaTrack(0); }
  // Collects the four times of every cue in track order. After an event is deleted the vector is
  // one entry shorter.
  std::vector<TEditorTimes> Times() {
    std::vector<TEditorTimes> t;
    for (int i = 0; i < Track().Count(); ++i) {
      const TCue* c = Track().Cue(i);
      t.push_back({c->Start, c->FadeInEnd, c->FadeOutStart, c->FadeOutEnd});
    }
    return t;
  }
  // The arranger's panel for the first slide track, which shows Track().
  TMediaPanel* Panel() { return form.Arranger().TrackPanel(kFirstSlideTrackIndex); }
  // A double click on the middle of event Index.
  void DoubleClick(int Index) {
    TMediaPanel* p = Panel();
    const TCue* c = Track().Cue(Index);
    // The midpoint between start and fade-out end, at half height. For event 1 that is (4000 +
    // 9000) / 2 = 6500 ms, well inside the event.
    const QPoint at(static_cast<int>(p->TimeToPixel((c->Start + c->FadeOutEnd) / 2)),
                    p->height() / 2);
    QTest::mouseDClick(p, Qt::LeftButton, {}, at);
  }
};

template <typename W>
W* Child(TDiaEventEditor& E, const char* Name) {
  // Looks the widget up by object name. A missing one fails the test with its name but does not
  // stop it.
  W* w = E.findChild<W*>(QLatin1String(Name));
  EXPECT_NE(w, nullptr) << Name;
  return w;
}

// Types Text from the start of a time field, as the user overwrites it.
void TypeTime(TDiaEventEditor& E, const char* Field, const char* Text) {
  QLineEdit* e = Child<QLineEdit>(E, Field);
  // The click focuses the field and Home puts the cursor first, so each typed digit overwrites
  // from the left. For example, "012345" in minutes mode reads as 01:23.45, which is 83450 ms.
  QTest::mouseClick(e, Qt::LeftButton);
  QTest::keyClick(e, Qt::Key_Home);
  QTest::keyClicks(e, QLatin1String(Text));
}

void Click(TDiaEventEditor& E, const char* Name) {
  QAbstractButton* b = Child<QAbstractButton>(E, Name);
  // Pressed near the left edge at half height, where a check box draws its box, rather than at the
  // widget's centre.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

TEST(DiaEventEditor, OpensFromDoubleClickAndFromTheMenu) {
  TEditorFixture f;
  ASSERT_TRUE(f.Panel()->isVisible());
  std::vector<QString> starts;
  // The form calls this hook with the opened editor, and eventEditorShown counts the openings. The
  // hook inspects the editor and leaves with cancel.
  f.form.eventEditor = [&](TDiaEventEditor& E) {
    starts.push_back(Child<QLineEdit>(E, "MEStart")->text());
    EXPECT_EQ(Child<QLineEdit>(E, "EditTitle")->text(), QStringLiteral("Leuchtturm"));
    // Event 1 is tray 0, position 1 on track A, and it is the only event whose slide carries a
    // title.
    EXPECT_EQ(Child<QLabel>(E, "LblAdr")->text(), QStringLiteral("A"));
    EXPECT_EQ(Child<QLabel>(E, "LblPos")->text(), QStringLiteral("01"));
    // Every control says what it is.
    for (const QWidget* w : E.findChildren<QWidget*>()) {
      // Only these control kinds are checked. Children named "qt_" are Qt's own internal widgets.
      if (!qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QLineEdit*>(w) &&
          !qobject_cast<const QComboBox*>(w) && !qobject_cast<const QSlider*>(w))
        continue;
      if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
      EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    Click(E, "BtnESC");
  };
  f.DoubleClick(1);
  ASSERT_EQ(f.form.eventEditorShown, 1);

  // "Eigenschaften" of the event's menu, clicked in the menu.
  TArrangerForm& arranger = f.form.Arranger();
  const TCue* c = f.Track().Cue(1);
  // Start + 3000 is 7000 ms. That is inside event 1 (4000..9000) and past event 0's end at 6000,
  // so only event 1 is hit.
  QTest::mouseClick(
      f.Panel(), Qt::RightButton, {},
      QPoint(static_cast<int>(f.Panel()->TimeToPixel(c->Start + 3000)), f.Panel()->height() / 2));
  QMenu* menu = arranger.CuePopup();
  ASSERT_TRUE(menu->isVisible());
  // The menu entry must be enabled for this event before it is clicked at its centre.
  QAction* properties = arranger.PopupItem(QStringLiteral("Eigenschaften1"));
  ASSERT_TRUE(properties->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(properties).center());
  EXPECT_EQ(f.form.eventEditorShown, 2);
  // Both ways open the same event: 4000 ms is shown as 00:04.00.
  EXPECT_EQ(starts, (std::vector<QString>{QStringLiteral("00:04.00"), QStringLiteral("00:04.00")}));
  EXPECT_EQ(f.Times(), kEditorBefore);
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
}

// One scripted edit: which event to open, what to do in the editor, the expected times of all
// three events after OK, and any further check on the edited cue.
struct TEditorCase {
  const char* what;
  int index;
  std::function<void(TDiaEventEditor&)> work;
  std::vector<TEditorTimes> after;
  // What else the edited event carries after OK.
  std::function<void(const TCue&)> check = [](const TCue&) {};
};

TEST(DiaEventEditor, OkWritesTheWorkingCopyAsOneStep) {
  // The unchanged times of each event, used wherever a case leaves that event alone.
  const TEditorTimes a = kEditorBefore[0], b = kEditorBefore[1], c = kEditorBefore[2];
  const std::vector<TEditorCase> cases = {
      {"start 012345 moves the last event to 1:23.45",
       2,
       [](TDiaEventEditor& E) { TypeTime(E, "MEStart", "012345"); },
       {a, b, {83450, 84450, 85450, 86450}}},
      {"start before the previous end stops there",
       2,
       [](TDiaEventEditor& E) {
         // Seven seconds lies before event 1's end at 9000. Accepting it would overlap the two
         // events.
         TypeTime(E, "MEStart", "000700");
         // Refused with the reason; OK waits until the field shows what holds.
         EXPECT_TRUE(E.Reason(TDiaEventEditor::tfStart).contains(QStringLiteral("0:09.00")));
         EXPECT_FALSE(Child<QPushButton>(E, "BtnOK")->isEnabled());
         // Tab replaces the refused text with the nearest allowed start. The event then moves to
         // 9000 and keeps its 1000 ms lengths: 9000, 10000, 11000, 12000.
         QTest::keyClick(E.TimeEdit(TDiaEventEditor::tfStart), Qt::Key_Tab);
         EXPECT_EQ(E.TimeEdit(TDiaEventEditor::tfStart)->text(), QStringLiteral("00:09.00"));
       },
       {a, b, {9000, 10000, 11000, 12000}}},
      {"connect on: the previous event dissolves into this one",
       2,
       [](TDiaEventEditor& E) { Click(E, "CBConnect"); },
       {a, {4000, 6000, 8000, 13000}, {8000, 13000, 14000, 15000}}},
      {"connect off: the start goes to the previous end",
       1,
       [](TDiaEventEditor& E) { Click(E, "CBConnect"); },
       {a, {6000, 6000, 8000, 9000}, c}},
      {"hold into a coupled dissolve moves the next start",
       0,
       [](TDiaEventEditor& E) { TypeTime(E, "MEStand", "00:00.50"); },
       {{1000, 2000, 2500, 6000}, {2500, 6000, 8000, 9000}, c}},
      {"fade-out of the last event",
       2,
       [](TDiaEventEditor& E) { TypeTime(E, "MEDown", "0250"); },
       {a, b, {12000, 13000, 14000, 16500}}},
      {"pulse: digit 7 chooses 0.7 s",
       2,
       [](TDiaEventEditor& E) {
         // The pulse fields can only be used once the pulse box is checked.
         Click(E, "CBPulse");
         QLineEdit* on = Child<QLineEdit>(E, "EditPulsOn");
         QTest::mouseClick(on, Qt::LeftButton);
         QTest::keyClick(on, Qt::Key_7);
         // One digit fills the field as " 0.7", which is stored as PulseOn 7, counted in tenths of
         // a second.
         EXPECT_EQ(on->text(), QStringLiteral(" 0.7"));
       },
       {a, b, c},
       [](const TCue& C) {
         EXPECT_TRUE(C.Pulse);
         EXPECT_EQ(C.PulseOn, 7);
       }},
      {"levels and curves",
       2,
       [](TDiaEventEditor& E) {
         QSlider* level = Child<QSlider>(E, "SliderMaxHell");
         level->setFocus();
         // From the default level of 1000 (see the undo check below), three Down steps give 700,
         // so each key step is 100.
         for (int i = 0; i < 3; ++i) QTest::keyClick(level, Qt::Key_Down);
         QSlider* start = Child<QSlider>(E, "SliderStartHell");
         start->setFocus();
         QTest::keyClick(start, Qt::Key_Up);
         QComboBox* curve = Child<QComboBox>(E, "ComboKurveAuf");
         curve->setFocus();
         // Two Down steps choose curve 2 for the fade-in. The fade-out curve stays 0.
         QTest::keyClick(curve, Qt::Key_Down);
         QTest::keyClick(curve, Qt::Key_Down);
       },
       {a, b, c},
       [](const TCue& C) {
         EXPECT_EQ(C.Level, 700);
         EXPECT_EQ(C.StartLevel, 100);
         EXPECT_EQ(C.CurveIn, 2);
         EXPECT_EQ(C.CurveOut, 0);
       }},
  };
  // Every case gets a fresh fixture, so no case sees another's edits.
  for (const TEditorCase& k : cases) {
    SCOPED_TRACE(k.what);
    TEditorFixture f;
    f.form.eventEditor = [&](TDiaEventEditor& E) {
      E.activateWindow();
      // The editor must be the active window before key clicks reach its focused widget.
      EXPECT_TRUE(QTest::qWaitForWindowActive(&E));
      k.work(E);
      // Nothing reaches the show before OK.
      EXPECT_EQ(f.Times(), kEditorBefore);
      // Tab out of the focused line edit commits its text before OK is clicked, as in the
      // refused-start case.
      QLineEdit* focus = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      if (focus) QTest::keyClick(focus, Qt::Key_Tab);
      Click(E, "BtnOK");
    };
    f.DoubleClick(k.index);
    ASSERT_EQ(f.form.eventEditorShown, 1);
    // Worked results: connecting event 2 makes b fade out until c's fade-in end at 13000, and c's
    // start moves to b's fade-out start at 8000. A hold of 0.50 s on event 0 puts its fade-out
    // start at 2000 + 500 = 2500, and the coupled event 1 then starts there. A fade-out of 2.50 s
    // ends at 14000 + 2500 = 16500.
    EXPECT_EQ(f.Times(), k.after);
    k.check(*f.Track().Cue(k.index));
    // One step, taken back whole; the projector lists follow both ways.
    EXPECT_TRUE(f.form.Show().Modified());
    ASSERT_EQ(f.form.Show().Undo().Count(), 1);
    // A single Undo restores the times of all events and the pulse and level of event 2.
    f.form.Show().Undo().Undo();
    EXPECT_EQ(f.Times(), kEditorBefore);
    EXPECT_FALSE(f.Track().Cue(2)->Pulse);
    EXPECT_EQ(f.Track().Cue(2)->Level, 1000);
  }
}

TEST(DiaEventEditor, SecondsModeShowsAndReadsSecondsAndHundredths) {
  TEditorFixture f;
  // Seconds mode is a display setting. ApplySettings passes it to the open form before the editor
  // opens.
  f.form.Settings().Display.SecMode = true;
  f.form.ApplySettings();
  f.form.eventEditor = [&](TDiaEventEditor& E) {
    E.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&E));
    // Seven digits of hundredths: 12.00 s and a hold of 1.00 s.
    EXPECT_EQ(E.TimeEdit(TDiaEventEditor::tfStart)->text().trimmed(), QStringLiteral("00012.00"));
    EXPECT_EQ(E.TimeEdit(TDiaEventEditor::tfHold)->text().trimmed(), QStringLiteral("00001.00"));
    // 123.45 s, read without the minutes rule.
    TypeTime(E, "MEStart", "0012345");
    QTest::keyClick(E.TimeEdit(TDiaEventEditor::tfStart), Qt::Key_Tab);
    Click(E, "BtnOK");
  };
  f.DoubleClick(2);
  ASSERT_EQ(f.form.eventEditorShown, 1);
  EXPECT_EQ(f.Track().Cue(2)->Start, 123450);
  // The whole event moves: 123450 + 3000 = 126450, so its lengths are kept.
  EXPECT_EQ(f.Track().Cue(2)->FadeOutEnd, 126450);
}

TEST(DiaEventEditor, RefusedValuesAreToldAndNeverWritten) {
  TEditorFixture f;
  f.form.eventEditor = [&](TDiaEventEditor& E) {
    QPushButton* ok = Child<QPushButton>(E, "BtnOK");
    // 99.99 s of fade-in: the field shows 99 s at most.
    TypeTime(E, "MEUp", "9999");
    EXPECT_FALSE(E.Reason(TDiaEventEditor::tfFadeIn).isEmpty());
    EXPECT_FALSE(ok->isEnabled());
    // Enter shows what is in force instead of closing with the typed value.
    QTest::keyClick(E.TimeEdit(TDiaEventEditor::tfFadeIn), Qt::Key_Return);
    EXPECT_TRUE(E.isVisible());
    EXPECT_EQ(E.TimeEdit(TDiaEventEditor::tfFadeIn)->text(), QStringLiteral("99.00"));
    EXPECT_TRUE(ok->isEnabled());
    // The pulse fields take digits only.
    Click(E, "CBPulse");
    QLineEdit* off = Child<QLineEdit>(E, "EditPulsOff");
    QTest::mouseClick(off, Qt::LeftButton);
    // The letter is refused: the field keeps its " .05" and a reason appears.
    QTest::keyClicks(off, QStringLiteral("x"));
    EXPECT_EQ(off->text(), QStringLiteral(" .05"));
    EXPECT_FALSE(Child<QLabel>(E, "LblPulseReason")->text().isEmpty());
    // The title stops at 50 characters and says so.
    QLineEdit* title = Child<QLineEdit>(E, "EditTitle");
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClick(title, Qt::Key_End);
    // 60 characters are typed after the existing title, but the title stops at 50.
    QTest::keyClicks(title, QString(60, QLatin1Char('y')));
    EXPECT_EQ(title->text().size(), 50);
    EXPECT_FALSE(Child<QLabel>(E, "LblTitleReason")->text().isEmpty());
    Click(E, "BtnOK");
  };
  f.DoubleClick(2);
  // The fade-in end is 12000 + 99000 = 111000. The hold and the fade-out keep their 1000 ms each,
  // giving 112000 and 113000.
  EXPECT_EQ(f.Times()[2], (TEditorTimes{12000, 111000, 112000, 113000}));
  EXPECT_EQ(f.Track().Cue(2)->Dia->Title.size(), 50);
}

TEST(DiaEventEditor, CancelChangesNothing) {
  TEditorFixture f;
  f.form.eventEditor = [&](TDiaEventEditor& E) {
    // Start, connect, active and title are all changed before cancel, so the checks below cover
    // every kind of field.
    TypeTime(E, "MEStart", "000500");
    Click(E, "CBConnect");
    Click(E, "CBActive");
    Child<QLineEdit>(E, "EditTitle")->setText(QStringLiteral("anders"));
    Click(E, "BtnESC");
  };
  f.DoubleClick(1);
  EXPECT_EQ(f.Times(), kEditorBefore);
  EXPECT_TRUE(f.Track().Cue(1)->Connect);
  EXPECT_TRUE(f.Track().Cue(1)->Active);
  EXPECT_EQ(f.Track().Cue(1)->Dia->Title, QStringLiteral("Leuchtturm"));
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
  EXPECT_FALSE(f.form.Show().Modified());
}

TEST(DiaEventEditor, AnEventDeletedMeanwhileIsNotWritten) {
  TEditorFixture f;
  bool gone = false;
  f.form.eventEditor = [&](TDiaEventEditor& E) {
    TypeTime(E, "MEStart", "001000");
    // Deleting event 2 while the editor is open leaves it editing an event that is no longer in
    // the track.
    f.Track().Delete(2);  // another window deletes it
    Click(E, "BtnOK");
    // With the event gone, OK writes nothing and adds no undo step; EventGone reports this.
    gone = E.EventGone();
  };
  f.DoubleClick(2);
  EXPECT_TRUE(gone);
  EXPECT_EQ(f.Times(), (std::vector<TEditorTimes>{kEditorBefore[0], kEditorBefore[1]}));
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
}

// The picture buttons act on the slide at once: cancel keeps the event, but
// the picture imported and then deleted is gone.
TEST(DiaEventEditor, PicturesActAtOnceAndCancelKeepsTheEvent) {
  InstallPictureConverter();
  TEditorFixture f;
  const QString bmp = f.dir.filePath(QStringLiteral("rot.bmp"));
  QImage red(96, 64, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(bmp));
  // The file dialogs answer in this order: first an older picture file, which is refused, then the
  // red bitmap.
  f.form.fileNames = {f.dir.filePath(QStringLiteral("alt.kdb")), bmp};
  // The single Yes must be used up by the time the editor closes, as the check on answers shows.
  f.form.answers = {QMessageBox::Yes};
  const TDia* dia = f.Track().Cue(2)->Dia;
  QString file;
  f.form.eventEditor = [&](TDiaEventEditor& E) {
    QLabel* image = Child<QLabel>(E, "Image");
    // Reads the middle pixel of the shown picture. Red above 200 with green below 60 means the red
    // bitmap is shown, and red below 250 after the delete means it is gone.
    auto centre = [image] {
      return image->pixmap().toImage().pixelColor(image->width() / 2, image->height() / 2);
    };
    // An older picture is refused with the reason.
    Click(E, "BtnMapNeu");
    EXPECT_FALSE(Child<QLabel>(E, "LblPictureReason")->text().isEmpty());
    EXPECT_TRUE(dia->PictureFileName().isEmpty());
    Click(E, "BtnMapNeu");
    // The import has already written the picture file and given the slide its file name, before OK
    // or cancel.
    file = dia->PictureFileName();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_GT(centre().red(), 200);
    EXPECT_LT(centre().green(), 60);
    Click(E, "BtnMapDel");
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_LT(centre().red(), 250);
    Click(E, "BtnESC");
  };
  f.DoubleClick(2);
  EXPECT_FALSE(file.isEmpty());
  // Cancel keeps the event's times but does not bring back the picture deleted in the editor.
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(f.Times(), kEditorBefore);
  EXPECT_TRUE(f.form.answers.empty());
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
}

}  // namespace
}  // namespace kadrin
