// The arranger's edits: the context menus and their commands, the track
// headers, and drag-and-drop between tracks, from the sources and onto the
// recycler.

#include "ui/arranger_fixture.h"

#include <sndfile.h>

#include "platform/markerlist.h"
#include "projectfile/showjson.h"
#include "show/audiotrack.h"
#include "show/dia.h"
#include "show/sample.h"
#include "show/undo.h"

namespace kadrin {
namespace {

using test::TArrangerFixture;

// Right press on an element: its track's menu opens for it.
QMenu* OpenPopup(TArrangerFixture& f, int Track, int32_t T,
                 Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  // A right press at the element's time on the row's middle height (y 25) selects the element and
  // opens its row's menu, and modifiers travel with the press.
  QTest::mousePress(f.Panel(Track), Qt::RightButton, Mods, QPoint(f.X(Track, T), 25));
  // The panel index picks the menu: 0 to 7 get the sample menu, 8 to 23 the cue menu and 24 and up
  // the aux menu.
  QMenu* m = Track < 8 ? f.form.SamplePopup() : Track < 24 ? f.form.CuePopup() : f.form.AuxPopup();
  // The menu must have opened. It is hidden again at once, and callers then trigger its actions
  // directly through PopupItem.
  EXPECT_TRUE(m->isVisible());
  m->hide();
  return m;
}

TEST(ArrangerPopups, TheSlideMenuShowsTheStateOfTheElement) {
  TArrangerFixture f;
  TCue* first = f.AddCue(0, 1000, 5000);
  TCue* second = f.AddCue(0, 10000, 15000);
  TCue* third = f.AddCue(0, 20000, 25000);
  first->Freezed = true;
  third->Group = 2;
  second->SetSnapOut(true);
  // Each case is a time inside one of the three events on slide track 0 (panel 8), with the menu
  // state expected for that element.
  const struct {
    int32_t at;
    int element;
    bool connect, freeze, dissolve, snapOut;
  } cases[] = {
      {3000, 0, false, true, false, true},    // the first has no predecessor
      {12000, 1, false, false, false, true},  // its predecessor is frozen
      {22000, 2, false, false, true, true},   // its predecessor snaps out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    // Panel 8 shows DiaTrack(0), so the times 3000, 12000 and 22000 fall inside the first, second
    // and third event.
    OpenPopup(f, 8, c.at);
    // CurrentTrack reports the panel index, not the slide track index.
    EXPECT_EQ(f.form.CurrentTrack(), 8);
    EXPECT_EQ(f.form.CurrentElement(), c.element);
    EXPECT_EQ(f.form.PopupItem("Connect1")->isEnabled(), c.connect);
    EXPECT_EQ(f.form.PopupItem("Freeze1")->isChecked(), c.freeze);
    EXPECT_EQ(f.form.PopupItem("Gruppelsen1")->isEnabled(), c.dissolve);
    EXPECT_EQ(f.form.PopupItem("SnapOut1")->isEnabled(), c.snapOut);
    // One element selected on all tracks: no group to form.
    EXPECT_FALSE(f.form.PopupItem("Gruppebilden1")->isEnabled());
  }
  // With the predecessor neither frozen nor snapping out, Connect is offered
  // and couples the two.
  first->Freezed = false;
  // Reopening on the second event makes it the menu's element again before Connect is checked.
  OpenPopup(f, 8, 12000);
  ASSERT_TRUE(f.form.PopupItem("Connect1")->isEnabled());
  f.form.PopupItem("Connect1")->trigger();
  EXPECT_TRUE(second->Connect);
  // The command marks the show as modified, not just the cue.
  EXPECT_TRUE(f.show.Modified());
}

TEST(ArrangerPopups, FreezeActsOnTheElementAloneOrOnTheWholeSelection) {
  TArrangerFixture f;
  TCue* a = f.AddCue(0, 1000, 5000);
  TCue* b = f.AddCue(3, 1000, 5000);
  // A plain right press leaves only a selected, so Freeze reaches a but not b on track 3.
  OpenPopup(f, 8, 3000);
  f.form.PopupItem("Freeze1")->trigger();
  EXPECT_TRUE(a->Freezed);
  EXPECT_FALSE(b->Freezed);
  // b added with Ctrl: both selected, on two tracks; freeze follows the
  // element the menu was opened on.
  a->Freezed = false;
  // Panel 11 is DiaTrack(3). The Ctrl click adds b to the selection instead of replacing it.
  QTest::mouseClick(f.Panel(11), Qt::LeftButton, Qt::ControlModifier, QPoint(f.X(11, 3000), 25));
  // With Shift the right press keeps the existing selection of both events.
  OpenPopup(f, 11, 3000, Qt::ShiftModifier);
  EXPECT_TRUE(a->Selected);
  EXPECT_TRUE(b->Selected);
  // Two selected events on two tracks make forming a group possible.
  EXPECT_TRUE(f.form.PopupItem("Gruppebilden1")->isEnabled());
  f.form.PopupItem("Freeze1")->trigger();
  EXPECT_TRUE(a->Freezed);
  EXPECT_TRUE(b->Freezed);
}

TEST(ArrangerPopups, FormingAGroupTakesTheFirstFreeNumber) {
  TArrangerFixture f;
  // Groups 1, 2 and 4 are taken, so the first free number is 3.
  f.AddCue(0, 1000, 2000)->Group = 1;
  f.AddCue(1, 1000, 2000)->Group = 2;
  f.AddCue(2, 1000, 2000)->Group = 4;
  TCue* a = f.AddCue(3, 10000, 12000);
  TCue* b = f.AddCue(5, 10000, 12000);
  // Selection is set on the show directly, without going through the mouse.
  f.show.DiaTrack(3).SetSelected(0, true);
  f.show.DiaTrack(5).SetSelected(0, true);
  // Panel 11 at 11000 lies inside a, which is already selected, so Shift keeps both.
  OpenPopup(f, 11, 11000, Qt::ShiftModifier);
  // Each command should record exactly one gesture.
  const size_t before = f.form.gestures.size();
  f.form.PopupItem("Gruppebilden1")->trigger();
  EXPECT_EQ(a->Group, 3);
  EXPECT_EQ(b->Group, 3);
  EXPECT_EQ(f.form.gestures.size(), before + 1);
  // `open` counts gestures that were begun and not closed, and 0 means every one was ended.
  EXPECT_EQ(f.form.open, 0);
  // Dissolving it frees both and deselects them.
  OpenPopup(f, 13, 11000, Qt::ShiftModifier);
  f.form.PopupItem("Gruppelsen1")->trigger();
  EXPECT_EQ(a->Group, 0);
  EXPECT_EQ(b->Group, 0);
  EXPECT_FALSE(a->Selected);
  EXPECT_FALSE(b->Selected);
}

TEST(ArrangerPopups, DeleteAsksAndNoLeavesEverything) {
  TArrangerFixture f;
  f.AddCue(0, 1000, 5000);
  f.AddCue(2, 1000, 5000);
  f.AddCue(2, 8000, 9000);
  f.show.DiaTrack(2).SetSelected(0, true);
  TAuxCue aux;
  aux.SetTime(3000);
  ASSERT_TRUE(f.show.AuxTrack(1).Add(aux));
  f.show.AuxTrack(1).SetSelected(0, true);
  // Three elements are now selected: the first on slide track 2, the aux on track 1 and the first
  // on slide track 0. That is where the " 3 " in the question comes from.
  f.show.DiaTrack(0).SetSelected(0, true);
  // Clearing the flag lets each case check that only Yes marks the show.
  f.show.SetModified(false);
  const struct {
    int answer;
    int diaLeft;
    int auxLeft;
  } cases[] = {{QMessageBox::No, 3, 1}, {QMessageBox::Cancel, 3, 1}, {QMessageBox::Yes, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    f.form.answer = c.answer;
    f.form.asked.clear();
    const size_t before = f.form.gestures.size();
    OpenPopup(f, 8, 3000, Qt::ShiftModifier);
    f.form.PopupItem("Lschen1")->trigger();
    ASSERT_EQ(f.form.asked.size(), 1u);
    // The question is the selected count between spaces followed by text 137.
    EXPECT_EQ(f.form.asked[0].toStdString(), (QStringLiteral(" 3 ") + GetText(137)).toStdString());
    EXPECT_EQ(f.form.CountOf(TArrangerForm::tkDia), c.diaLeft);
    EXPECT_EQ(f.form.CountOf(TArrangerForm::tkAux), c.auxLeft);
    EXPECT_EQ(f.show.Modified(), c.answer == QMessageBox::Yes);
    EXPECT_EQ(f.form.gestures.size(), before + (c.answer == QMessageBox::Yes ? 1 : 0));
  }
  // The unselected event at 8000 survives and is now the first on slide track 2.
  EXPECT_EQ(f.show.DiaTrack(2).Cue(0)->Start, 8000);
  // Status panel 2 shows the total of slide events over all tracks, four digits wide.
  EXPECT_EQ(f.form.StatusPanel(2)->text(), QStringLiteral("Events :  0001"));
}

TEST(ArrangerPopups, AuxMenuSwitchesRelaysAndTheCommand) {
  TArrangerFixture f;
  TAuxCue aux;
  aux.SetTime(20000);
  ASSERT_TRUE(f.show.AuxTrack(2).Add(aux));
  TAuxCue* c = f.show.AuxTrack(2).Element(0);
  // Panel 26 is AuxTrack(2). The press lands 100 ms after the element's time and still picks it.
  OpenPopup(f, 26, 20000 + 100);
  EXPECT_FALSE(f.form.PopupItem("Rel16")->isChecked());
  f.form.PopupItem("Rel16")->trigger();
  // Rel16 sets bit value 16 in the relay mask.
  EXPECT_EQ(c->RelayMask, 16);
  OpenPopup(f, 26, 20000 + 100);
  // After reopening, the item's check mark reflects the mask, and its caption is compared as
  // shown.
  EXPECT_TRUE(f.form.PopupItem("Rel16")->isChecked());
  EXPECT_EQ(f.form.PopupItem("Rel16")->text(), QStringLiteral("E"));
  // These triggers follow without reopening the menu, so they still act on the same element.
  f.form.PopupItem("RelOff")->trigger();
  EXPECT_FALSE(c->IsOn());
  f.form.PopupItem("InActive3")->trigger();
  EXPECT_FALSE(c->Active);
  EXPECT_EQ(f.form.open, 0);
}

TEST(ArrangerPopups, DoubleClicksAskForTheEditorOfTheirKind) {
  TArrangerFixture f;
  f.AddCue(4, 10000, 15000);
  TAuxCue aux;
  aux.SetTime(30000);
  ASSERT_TRUE(f.show.AuxTrack(0).Add(aux));
  std::vector<std::array<int, 3>> asked;
  QObject::connect(&f.form, &TArrangerForm::OnEditorRequested,
                   [&](TArrangerForm::TEditorKind K, int T, int I) {
                     // The signal carries the editor kind, the panel index and the element index,
                     // which are collected here in order.
                     asked.push_back({static_cast<int>(K), T, I});
                   });
  QTest::mouseDClick(f.Panel(12), Qt::LeftButton, {}, QPoint(f.X(12, 12000), 25));
  // Two pixels past the aux element's time, the double click still hits it.
  QTest::mouseDClick(f.Panel(24), Qt::LeftButton, {}, QPoint(f.X(24, 30000) + 2, 25));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (std::array<int, 3>{TArrangerForm::ekDiaEvent, 12, 0}));
  EXPECT_EQ(asked[1], (std::array<int, 3>{TArrangerForm::ekAuxEvent, 24, 0}));
}

TEST(ArrangerHeaders, HeadersWriteToTheirTrackAsOneGesture) {
  TArrangerFixture f;
  // Header(2) belongs to audio panel 2, which is AudioTrack(2).
  auto* audio = static_cast<TAudioStatusPanel*>(f.form.Header(2));
  const size_t before = f.form.gestures.size();
  QTest::mouseClick(audio->MuteButton(), Qt::LeftButton);
  EXPECT_TRUE(f.show.AudioTrack(2).Muted());
  // A header click records one gesture, closes it and marks the show.
  EXPECT_EQ(f.form.gestures.size(), before + 1);
  EXPECT_EQ(f.form.open, 0);
  EXPECT_TRUE(f.show.Modified());
  // Header(9) is the header of panel 9, which is DiaTrack(1).
  auto* dia = static_cast<TSelectStatusPanel*>(f.form.Header(9));
  QTest::mouseClick(dia->InActiveButton(), Qt::LeftButton);
  EXPECT_TRUE(f.show.DiaTrack(1).InActive());
}

TEST(ArrangerHeaders, SelectFromTheLocatorOrAll) {
  TArrangerFixture f;
  // Four events on DiaTrack(6) (panel 14): 0–5000, 10000–15000, 20000–25000 and 30000–35000.
  for (int32_t s : {0, 10000, 20000, 30000}) f.AddCue(6, s, s + 5000);
  const struct {
    int32_t locator;
    bool fromLocator;
    std::array<bool, 4> want;
  } cases[] = {
      {12000, true, {false, true, true, true}},   // inside the second event
      {17000, true, {false, false, true, true}},  // between events
      {40000, true, {false, false, false, false}},
      {40000, false, {true, true, true, true}},
  };
  // The loop uses this header's two selection buttons.
  auto* header = static_cast<TSelectStatusPanel*>(f.form.Header(14));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locator);
    // Each case starts from an empty selection, so only the button's effect is checked.
    f.show.DiaTrack(6).SelectAll(false, -1);
    f.form.MoveLocator(c.locator);
    TSpeedButton* b = c.fromLocator ? header->FromLocatorButton() : header->AllButton();
    QTest::mouseClick(b, Qt::LeftButton);
    // For example, a locator at 12000 selects the event it is inside plus every later one. At
    // 40000, past all ends, From Locator selects none, while All selects all four.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.show.DiaTrack(6).Cue(i)->Selected, c.want[i]) << i;
  }
}

// Drags the slide event under T on Track off its track (real mouse) and lets
// the test arranger drop it on Target at time At.
void DragOff(TArrangerFixture& f, int Track, int32_t T, int Target, int32_t At,
             Qt::KeyboardModifiers Mods = {}) {
  // The test form performs its drag by dropping on dropOn at dropAt with dropMods. These must be
  // set before the press starts the drag.
  f.form.dropOn = f.Panel(Target);
  f.form.dropAt = QPoint(f.X(Target, At), 25);
  f.form.dropMods = Mods;
  const QPoint from(f.X(Track, T), 25);
  // The press at y 25 grabs the element under T.
  QTest::mousePress(f.Panel(Track), Qt::LeftButton, {}, from);
  // The two moves take the pointer 40 and then 100 pixels below the row, so the drag leaves the
  // track.
  QTest::mouseMove(f.Panel(Track), from + QPoint(0, 40));
  QTest::mouseMove(f.Panel(Track), from + QPoint(0, 100));
  QTest::mouseRelease(f.Panel(Track), Qt::LeftButton, {}, from + QPoint(0, 100));
}

TEST(ArrangerDrag, SlideEventsMoveOrCopyToAnotherTrack) {
  const struct {
    const char* what;
    Qt::KeyboardModifiers mods;
    int leftOnSource;
    int32_t newStart;
  } cases[] = {
      {"moved to the drop time", Qt::NoModifier, 0, 30000},
      {"Ctrl copies", Qt::ControlModifier, 1, 30000},
      {"Shift keeps the time", Qt::ShiftModifier, 0, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TArrangerFixture f;
    // The dragged event on DiaTrack(0) runs 10000–15000 and is grabbed at 12000.
    f.AddCue(0, 10000, 15000);
    // The selected event on track 1 shows whether the drop deselects the rest.
    TCue* other = f.AddCue(1, 40000, 45000);
    f.show.DiaTrack(1).SetSelected(0, true);
    const size_t before = f.form.gestures.size();
    // From panel 8 to panel 10 (DiaTrack(2)) at 30000. The event starts at the drop time, not 2000
    // ms before it, while Shift keeps the old start of 10000.
    DragOff(f, 8, 12000, 10, 30000, c.mods);
    // Exactly one drag is started, however many moves follow.
    EXPECT_EQ(f.form.drags, 1);
    EXPECT_TRUE(f.form.accepted);
    EXPECT_EQ(f.show.DiaTrack(0).Count(), c.leftOnSource);
    ASSERT_EQ(f.show.DiaTrack(2).Count(), 1);
    const TCue* moved = f.show.DiaTrack(2).Cue(0);
    EXPECT_EQ(moved->Start, c.newStart);
    // The length 15000 − 10000 = 5000 is kept in every case.
    EXPECT_EQ(moved->FadeOutEnd - moved->Start, 5000);
    EXPECT_TRUE(moved->Selected);
    EXPECT_EQ(f.show.DiaTrack(2).GetSelCount(), 1);
    if (c.mods & Qt::ControlModifier) {
      // The dragged one stays where it was, and everything else is deselected.
      EXPECT_FALSE(f.show.DiaTrack(0).Cue(0)->Selected);
      EXPECT_FALSE(other->Selected);
    }
    // The press and the drop: two gestures, all closed, lists rebuilt.
    EXPECT_EQ(f.form.gestures.size(), before + 2);
    EXPECT_EQ(f.form.open, 0);
    EXPECT_TRUE(f.show.Modified());
    // The count is the other event, plus the dropped one, plus the original when Ctrl copied: 2 or
    // 3.
    EXPECT_EQ(f.form.StatusPanel(2)->text(),
              QStringLiteral("Events :  000%1").arg(2 + c.leftOnSource));
  }
}

TEST(ArrangerDrag, ADropThatDoesNotFitIsRefused) {
  TArrangerFixture f;
  f.AddCue(0, 10000, 15000);
  // The target already holds 29000–36000, and a 5000 ms event at 30000 would overlap it.
  f.AddCue(2, 29000, 36000);
  DragOff(f, 8, 12000, 10, 30000);
  // The refused drop leaves both tracks unchanged and no gesture open.
  EXPECT_FALSE(f.form.accepted);
  EXPECT_EQ(f.show.DiaTrack(0).Count(), 1);
  EXPECT_EQ(f.show.DiaTrack(2).Count(), 1);
  EXPECT_EQ(f.form.open, 0);
}

// A source drag whose drop the test performs while it runs.
struct TSourceDrop {
  TArrangerFixture& f;
  // The drop target is set before the source is pressed. The press then runs the whole drag, and
  // the test form drops where this points.
  void To(int Track, int32_t At) {
    f.form.dropOn = f.Panel(Track);
    f.form.dropAt = QPoint(f.X(Track, At), 25);
  }
};

TEST(ArrangerDrag, NewEventsFromTheSources) {
  TArrangerFixture f;
  f.ShowOnly({8, 9, 24, 25});
  TArrangerForm::TEventDefaults d;
  d.fadeUp = 1000;
  d.top = 4000;
  d.fadeDown = 2000;
  // New events get a fade-up of 1000, a hold of 4000 and a fade-down of 2000.
  f.form.SetEventDefaults(d);
  TSourceDrop{f}.To(9, 20000);
  // Pressing the slide source starts the drag that lands on panel 9 (DiaTrack(1)) at 20000.
  QTest::mousePress(f.form.DiaQuelle(), Qt::LeftButton);
  ASSERT_EQ(f.show.DiaTrack(1).Count(), 1);
  const TCue* c = f.show.DiaTrack(1).Cue(0);
  EXPECT_EQ(c->Start, 20000);
  // Worked through: 20000 + 1000 = 21000, then 21000 + 4000 = 25000 and 25000 + 2000 = 27000.
  EXPECT_EQ(c->FadeInEnd, 21000);
  EXPECT_EQ(c->FadeOutStart, 25000);
  EXPECT_EQ(c->FadeOutEnd, 27000);
  EXPECT_FALSE(c->Connect);
  // It has a slide of its own, in the first projector's tray, and is in its list.
  ASSERT_NE(c->Dia, nullptr);
  EXPECT_EQ(c->Dia->Tray(), 0);
  EXPECT_EQ(f.show.CueList(0).Count(), 1);
  // Joined to its left neighbour with DefConnect: no fade-up, a dissolve.
  d.connect = true;
  f.form.SetEventDefaults(d);
  // The drop at 28000 follows the first event, which fades out from 25000 to 27000.
  TSourceDrop{f}.To(9, 28000);
  QTest::mousePress(f.form.DiaQuelle(), Qt::LeftButton);
  ASSERT_EQ(f.show.DiaTrack(1).Count(), 2);
  const TCue* joined = f.show.DiaTrack(1).Cue(1);
  // The fade-up went off the hold; the coupling dissolves from the
  // neighbour's fade-out.
  EXPECT_EQ(joined->FadeInEnd, 28000);
  EXPECT_EQ(joined->FadeOutStart, 32000);
  EXPECT_EQ(joined->FadeOutEnd, 34000);
  EXPECT_EQ(joined->Start, c->FadeOutStart);
  EXPECT_TRUE(joined->Connect);
  // An aux event onto an aux track, but not where one already stands.
  TSourceDrop{f}.To(24, 10000);
  QTest::mousePress(f.form.AuxQuelle(), Qt::LeftButton);
  ASSERT_EQ(f.show.AuxTrack(0).Count(), 1);
  EXPECT_EQ(f.show.AuxTrack(0).Element(0)->Time(), 10000);
  EXPECT_EQ(f.show.AuxTrack(0).Element(0)->Title, QStringLiteral("Aux"));
  // 100 ms after the existing element counts as the same place, so the drop is refused.
  TSourceDrop{f}.To(24, 10000 + 100);
  QTest::mousePress(f.form.AuxQuelle(), Qt::LeftButton);
  EXPECT_FALSE(f.form.accepted);
  EXPECT_EQ(f.show.AuxTrack(0).Count(), 1);
  // A slide track never takes an aux event.
  TSourceDrop{f}.To(8, 50000);
  QTest::mousePress(f.form.AuxQuelle(), Qt::LeftButton);
  EXPECT_FALSE(f.form.accepted);
  EXPECT_EQ(f.show.DiaTrack(0).Count(), 0);
  EXPECT_EQ(f.form.open, 0);
}

TEST(ArrangerDrag, TheRecyclerDeletesElementsAndClearsTracksAfterAsking) {
  TArrangerFixture f;
  f.AddCue(0, 10000, 15000);
  f.AddCue(0, 20000, 25000);
  // An element dragged off its track onto the recycler.
  f.form.dropOn = f.form.Recycler();
  f.form.dropAt = QPoint(5, 5);
  // The event at 10000–15000 is grabbed and pulled 45 and then 95 pixels below the row.
  QTest::mousePress(f.Panel(8), Qt::LeftButton, {}, QPoint(f.X(8, 12000), 25));
  QTest::mouseMove(f.Panel(8), QPoint(f.X(8, 12000), 70));
  QTest::mouseMove(f.Panel(8), QPoint(f.X(8, 12000), 120));
  QTest::mouseRelease(f.Panel(8), Qt::LeftButton, {}, QPoint(f.X(8, 12000), 120));
  EXPECT_TRUE(f.form.accepted);
  ASSERT_EQ(f.show.DiaTrack(0).Count(), 1);
  // Only the grabbed event goes, and the one at 20000 stays.
  EXPECT_EQ(f.show.DiaTrack(0).Cue(0)->Start, 20000);
  // A track button: No leaves the track, Yes clears it.
  QMimeData button;
  // A track button's drag carries the panel index as text, and "8" names DiaTrack(0).
  button.setData(kTrackButtonMime, "8");
  EXPECT_TRUE(f.form.RecyclerDragOver(&button));
  // No must come first: after Yes the track is empty.
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    f.form.answer = answer;
    f.form.asked.clear();
    f.form.RecyclerDragDrop(&button);
    ASSERT_EQ(f.form.asked.size(), 1u);
    // The question is text 134 alone, without a count.
    EXPECT_EQ(f.form.asked[0], GetText(134));
    EXPECT_EQ(f.show.DiaTrack(0).Count(), answer == QMessageBox::Yes ? 0 : 1);
  }
  // An empty track is not asked about.
  f.form.asked.clear();
  // The same drop on the now empty track clears nothing and asks nothing.
  f.form.RecyclerDragDrop(&button);
  EXPECT_TRUE(f.form.asked.empty());
  EXPECT_EQ(f.form.open, 0);
}

TEST(ArrangerDrag, DuplicateFromTheMenuCopies) {
  TArrangerFixture f;
  f.AddCue(0, 10000, 15000);
  QMenu* m = OpenPopup(f, 8, 12000);
  // Panel 8 is a slide row, so the cue menu opened.
  ASSERT_EQ(m, f.form.CuePopup());
  // Duplicate runs a drag of its own, which the test form drops here at 30000 on the same track.
  f.form.dropOn = f.Panel(8);
  f.form.dropAt = QPoint(f.X(8, 30000), 25);
  f.form.PopupItem("Duplicate")->trigger();
  ASSERT_EQ(f.show.DiaTrack(0).Count(), 2);
  EXPECT_EQ(f.show.DiaTrack(0).Cue(0)->Start, 10000);
  EXPECT_FALSE(f.show.DiaTrack(0).Cue(0)->Selected);
  EXPECT_EQ(f.show.DiaTrack(0).Cue(1)->Start, 30000);
  // The copy becomes the only selected event, and the original is deselected.
  EXPECT_TRUE(f.show.DiaTrack(0).Cue(1)->Selected);
  // The panel's duplicate flag is reset once the copy has been dropped.
  EXPECT_FALSE(f.Panel(8)->DragDuplicate());
}

TEST(Arranger, MarkerChangesAndPeaks) {
  TArrangerFixture f;
  TMarker m;
  m.Time = 5000;
  // Adding a marker marks the show and leaves no gesture open.
  f.show.Markers().Add(m);
  EXPECT_TRUE(f.show.Modified());
  EXPECT_EQ(f.form.open, 0);
  f.ShowOnly({0, 1, 8});
  // One peak per audio track, in track order.
  f.form.ShowTrackPeaks({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000});
  EXPECT_EQ(static_cast<TAudioStatusPanel*>(f.form.Header(1))->Peak(), 2000);
  // Only panels 0, 1 and 8 are shown. Header 1 takes the second value, while header 2, whose row
  // is hidden, keeps 0.
  EXPECT_EQ(static_cast<TAudioStatusPanel*>(f.form.Header(2))->Peak(), 0);
  f.form.ResetTrackPeaks();
  EXPECT_EQ(static_cast<TAudioStatusPanel*>(f.form.Header(1))->Peak(), 0);
}

TEST(ArrangerPopups, TheMarkerMenuAndDeletingAPair) {
  TArrangerFixture f;
  // Markers 11 and 12 point at each other through LinkID, and 13 is linked to none.
  for (auto [id, link, t] : {std::array{11, 12, 10000}, {12, 11, 20000}, {13, 0, 30000}}) {
    TMarker m;
    m.ID = id;
    m.LinkID = link;
    m.Time = t;
    m.Name = QStringLiteral("M%1").arg(id);
    f.show.Markers().Add(m);
  }
  TLocatorPanel* strip = f.form.LocatorPanel1();
  // Beside every marker: only adding, at the time under the pointer.
  const QPoint empty(f.X(8, 40000), 8);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, empty, strip->mapToGlobal(empty));
  QApplication::sendEvent(strip, &menu);
  EXPECT_TRUE(f.form.MarkerPopup()->isVisible());
  f.form.MarkerPopup()->hide();
  // No marker under the pointer gives −1, and the time under the pointer becomes MarkerTime.
  EXPECT_EQ(f.form.CurrentMarker(), -1);
  EXPECT_EQ(f.form.MarkerTime(), 40000);
  EXPECT_TRUE(f.form.PopupItem("AddMarker1")->isVisible());
  EXPECT_FALSE(f.form.PopupItem("Delete1")->isVisible());
  EXPECT_TRUE(f.form.PopupItem("FindMarker1")->isVisible());
  // On the second marker: editing and deleting; No keeps it.
  const QPoint on(f.X(8, 20000), 8);
  QContextMenuEvent menu2(QContextMenuEvent::Mouse, on, strip->mapToGlobal(on));
  QApplication::sendEvent(strip, &menu2);
  f.form.MarkerPopup()->hide();
  // The marker at 20000 is the second in the list, with ID 12.
  ASSERT_EQ(f.form.CurrentMarker(), 1);
  EXPECT_FALSE(f.form.PopupItem("AddMarker1")->isVisible());
  EXPECT_TRUE(f.form.PopupItem("Delete1")->isVisible());
  f.form.answer = QMessageBox::No;
  f.form.PopupItem("Delete1")->trigger();
  ASSERT_EQ(f.form.asked.size(), 1u);
  // The question is text 135, the marker's name and text 136.
  EXPECT_EQ(f.form.asked[0], GetText(135) + QStringLiteral(" M12 ") + GetText(136));
  EXPECT_EQ(f.show.Markers().Count(), 3);
  f.form.answer = QMessageBox::Yes;
  f.form.PopupItem("Delete1")->trigger();
  // Yes removes the marker together with its linked partner 11, and only 13 remains.
  ASSERT_EQ(f.show.Markers().Count(), 1);
  EXPECT_EQ(f.show.Markers()[0].ID, 13);
  EXPECT_EQ(f.form.open, 0);
  // From the finder window there is no "Find Marker".
  f.form.OpenMarkerPopup(0, 5000, true, QPoint(0, 0));
  f.form.MarkerPopup()->hide();
  EXPECT_FALSE(f.form.PopupItem("FindMarker1")->isVisible());
}

TEST(ArrangerDrag, AudioEventsCopyWithCtrlAndKeepTheirTimeWithShift) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // 4 s of a quiet square wave.
  const QString wave = dir.filePath("klang.wav");
  // The file is mono, 44100 Hz, 16-bit PCM WAV.
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(wave.toLocal8Bit().constData(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  std::vector<int16_t> data(4 * 44100);
  // The sign flips every 50 samples at ±4000, so one period is 100 samples, about 441 Hz.
  for (size_t i = 0; i < data.size(); ++i) data[i] = (i / 50) % 2 ? 4000 : -4000;
  sf_writef_short(file, data.data(), static_cast<sf_count_t>(data.size()));
  sf_close(file);
  const struct {
    const char* what;
    Qt::KeyboardModifiers mods;
    int leftOnSource;
    int32_t newStart;
  } cases[] = {
      {"Ctrl copies", Qt::ControlModifier, 1, 20000},
      {"Shift keeps the time", Qt::ShiftModifier, 0, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TArrangerFixture f;
    TSample s;
    s.SetFileName(wave);
    s.SetInPoint(0);
    // From 0 to 3000 gives a 3000 ms sample, placed at 5000–8000.
    s.SetOutPoint(3000);
    s.SetStartTime(5000);
    ASSERT_TRUE(f.show.AudioTrack(0).AddSample(s));
    // A selected slide event shows whether a Ctrl copy deselects the rest.
    TCue* other = f.AddCue(0, 40000, 45000);
    f.show.DiaTrack(0).SetSelected(0, true);
    // Panel 0 is AudioTrack(0), and 6500 lies inside the sample. The drop goes to panel 1
    // (AudioTrack(1)) at 20000.
    DragOff(f, 0, 6500, 1, 20000, c.mods);
    EXPECT_TRUE(f.form.accepted);
    EXPECT_EQ(f.show.AudioTrack(0).GetCount(), c.leftOnSource);
    ASSERT_EQ(f.show.AudioTrack(1).GetCount(), 1);
    const TSample* copy = f.show.AudioTrack(1).Sample(0);
    EXPECT_EQ(copy->StartTime(), c.newStart);
    EXPECT_EQ(copy->EndTime() - copy->StartTime(), 3000);
    EXPECT_TRUE(f.show.AudioTrack(1).GetSelected(0));
    if (c.leftOnSource) {
      EXPECT_FALSE(f.show.AudioTrack(0).GetSelected(0));
      EXPECT_FALSE(other->Selected);
    }
    // Status panel 3 counts samples over all audio tracks: the copy plus the original when it
    // stays.
    EXPECT_EQ(f.form.StatusPanel(3)->text(),
              QStringLiteral("Samples :  000%1").arg(1 + c.leftOnSource));
  }
}

// Every kind of arranger edit is one undo step: undo brings back the show as
// it was, redo as the edit left it (compared in the show's JSON form).
// The show's JSON form without the selection, which is no edit of its own.
std::string Content(const TShow& Show) {
  // The JSON is filtered line by line, so each "selected" key has to be on its own line.
  QByteArrayList lines = ShowToJson(Show).split('\n');
  // Selection flags are removed, so a snapshot changes only when content does.
  lines.removeIf([](const QByteArray& l) { return l.contains("\"selected\""); });
  return lines.join('\n').toStdString();
}

TEST(ArrangerUndo, EveryEditIsOneStepThatUndoesAndRedoes) {
  // Events a (slide track 0) and b (slide track 3) from 1000 to 5000 ms.
  auto selectBoth = [](TArrangerFixture& f) {
    f.show.DiaTrack(0).SetSelected(0, true);
    f.show.DiaTrack(3).SetSelected(0, true);
  };
  const struct {
    const char* what;
    std::function<void(TArrangerFixture&)> prepare, edit;
    // Ending a cursor drag also commits the locator, which marks the project
    // (the view is saved with it) outside the undo history.
    bool viewToo = false;
  } cases[] = {
      {"a selection moved across two tracks", selectBoth,
       [](TArrangerFixture& f) {
         // Dragging a along panel 8 from 3000 to 5000 moves every selected event by 2000, so b on
         // track 3 starts at 3000 afterwards.
         QTest::mousePress(f.Panel(8), Qt::LeftButton, {}, QPoint(f.X(8, 3000), 25));
         QTest::mouseMove(f.Panel(8), QPoint(f.X(8, 4000), 25));
         QTest::mouseMove(f.Panel(8), QPoint(f.X(8, 5000), 25));
         QTest::mouseRelease(f.Panel(8), Qt::LeftButton, {}, QPoint(f.X(8, 5000), 25));
         EXPECT_EQ(f.show.DiaTrack(3).Cue(0)->Start, 3000);
       }},
      {"freeze from the menu", [](TArrangerFixture& f) { OpenPopup(f, 8, 3000); },
       [](TArrangerFixture& f) { f.form.PopupItem("Freeze1")->trigger(); }},
      {"a group formed", selectBoth,
       [](TArrangerFixture& f) {
         OpenPopup(f, 8, 3000, Qt::ShiftModifier);
         f.form.PopupItem("Gruppebilden1")->trigger();
       }},
      {"the selection deleted", selectBoth,
       [](TArrangerFixture& f) {
         f.form.answer = QMessageBox::Yes;
         OpenPopup(f, 8, 3000, Qt::ShiftModifier);
         f.form.PopupItem("Lschen1")->trigger();
       }},
      {"dragged to another track", [](TArrangerFixture&) {},
       [](TArrangerFixture& f) { DragOff(f, 8, 3000, 10, 30000, Qt::NoModifier); }},
      {"a list marker dragged on the ruler", [](TArrangerFixture&) {},
       [](TArrangerFixture& f) {
         // The marker "Mitte" stands at 20000. Pressing there and moving 50 pixels drags it along
         // the ruler.
         TTimePanel* ruler = f.form.findChild<TTimePanel*>();
         const int x = static_cast<int>(ruler->TimeToPixel(20000));
         QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(x, 10));
         QTest::mouseMove(ruler, QPoint(x + 50, 10));
         QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(x + 50, 10));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TArrangerFixture f;
    f.AddCue(0, 1000, 5000);
    f.AddCue(3, 1000, 5000);
    TMarker m;
    m.Time = 20000;
    m.Name = QStringLiteral("Mitte");
    f.show.Markers().Add(m);
    // The cue lists are rebuilt after the direct additions, before the snapshot is taken.
    f.show.BuildAllCueLists();
    // Whatever the preparation records is wiped next, so only the edit's own steps are counted.
    c.prepare(f);
    f.show.Undo().Clear();
    f.show.SetModified(false);
    const std::string before = Content(f.show);
    c.edit(f);
    EXPECT_EQ(f.form.open, 0);
    const std::string after = Content(f.show);
    // The edit has to change content, otherwise the undo and redo comparisons would prove nothing.
    ASSERT_NE(after, before);
    ASSERT_EQ(f.show.Undo().Count(), 1);
    EXPECT_TRUE(f.show.Modified());
    f.show.Undo().Undo();
    EXPECT_EQ(Content(f.show), before);
    // Only the ruler case stays modified after undo, because committing the locator marks the
    // project outside the undo history.
    EXPECT_EQ(f.show.Modified(), c.viewToo);
    f.show.Undo().Redo();
    EXPECT_EQ(Content(f.show), after);
  }
}

}  // namespace
}  // namespace kadrin
