// Slots of the tray editor and the light table dropped on the slide tracks
// and on the recycler.

#include "ui/arranger_fixture.h"
#include "ui/timeline/diagrid.h"

namespace kadrin::test {
namespace {

// A slot dragged from a slide grid over Target at Pos and, when it is taken
// there, dropped; true when the drop was accepted.
bool DropSlot(QWidget* Target, QPoint Pos, TSlotRef Slot) {
  std::unique_ptr<QMimeData> data(NewSlotMimeData(Slot, false));
  QDragEnterEvent enter(Pos, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(Target, &enter);
  QDragMoveEvent over(Pos, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(Target, &over);
  if (!over.isAccepted()) return false;
  QDropEvent drop(QPointF(Pos), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(Target, &drop);
  return drop.isAccepted();
}

TDia* PutSlide(TShow& Show, int t, int p) {
  auto* d = new TDia(0);
  Show.Dias().SetDia(t, p, d);
  return d;
}

// Onto an event the slot gives it its slide; into free room it becomes a new
// event timed by the defaults of new events; one undo step each.
TEST(ArrangerSlotDrop, ASlotOnAnEventGivesItsSlideElseMakesANewEvent) {
  TArrangerFixture f;
  f.ShowOnly({8, 9});
  TArrangerForm::TEventDefaults d;
  d.fadeUp = 1000;
  d.top = 4000;
  d.fadeDown = 2000;
  f.form.SetEventDefaults(d);
  TDia* own = PutSlide(f.show, 0, 1);
  TCue* e = f.AddCue(1, 10000, 18000);
  e->Dia = own;
  TDia* traySlide = PutSlide(f.show, 4, 20);
  TDia* poolSlide = PutSlide(f.show, -1, 7);
  f.show.BuildAllCueLists();

  // Onto the event: it shows the tray slide, projector E's list has it.
  ASSERT_TRUE(DropSlot(f.Panel(9), QPoint(f.X(9, 14000), 25), {4, 20}));
  ASSERT_EQ(f.show.DiaTrack(1).Count(), 1);
  EXPECT_EQ(e->Dia, traySlide);
  EXPECT_EQ(f.show.CueList(4).Count(), 1);
  EXPECT_EQ(f.show.Undo().Count(), 1);

  // Into free room on track A: a new event at the drop time with the defaults.
  ASSERT_TRUE(DropSlot(f.Panel(8), QPoint(f.X(8, 30000), 25), {-1, 7}));
  ASSERT_EQ(f.show.DiaTrack(0).Count(), 1);
  const TCue* n = f.show.DiaTrack(0).Cue(0);
  EXPECT_EQ(n->Start, 30000);
  EXPECT_EQ(n->FadeInEnd, 31000);
  EXPECT_EQ(n->FadeOutStart, 35000);
  EXPECT_EQ(n->FadeOutEnd, 37000);
  EXPECT_EQ(n->Dia, poolSlide);
  EXPECT_FALSE(n->Selected);
  EXPECT_EQ(f.show.Undo().Count(), 2);
  EXPECT_TRUE(f.show.Modified());

  // An empty slot onto an event has nothing to give: refused while dragging.
  EXPECT_FALSE(DropSlot(f.Panel(9), QPoint(f.X(9, 14000), 25), {5, 5}));
  EXPECT_EQ(e->Dia, traySlide);
  // An empty slot into free room gets a new slide for its new event.
  ASSERT_TRUE(DropSlot(f.Panel(9), QPoint(f.X(9, 40000), 25), {5, 5}));
  ASSERT_EQ(f.show.DiaTrack(1).Count(), 2);
  ASSERT_NE(f.show.Dias().GetDia(5, 5), nullptr);
  EXPECT_EQ(f.show.DiaTrack(1).Cue(1)->Dia, f.show.Dias().GetDia(5, 5));

  // While the show plays nothing is dropped.
  f.form.SetEditLocked(true);
  EXPECT_FALSE(DropSlot(f.Panel(8), QPoint(f.X(8, 50000), 25), {4, 20}));
  EXPECT_EQ(f.show.DiaTrack(0).Count(), 1);
  EXPECT_EQ(f.form.open, 0);
}

// A slot on the recycler: a slide no event uses goes at once; one that
// events use only after OK to text 291, and its events with it.
TEST(ArrangerSlotDrop, TheRecyclerDeletesASlideAndItsEventsAfterOk) {
  TArrangerFixture f;
  TDia* used = PutSlide(f.show, 2, 9);
  f.AddCue(0, 10000, 15000)->Dia = used;
  f.AddCue(3, 20000, 25000)->Dia = used;
  TDia* other = PutSlide(f.show, 2, 10);
  f.AddCue(0, 30000, 35000)->Dia = other;
  PutSlide(f.show, -1, 4);
  f.show.BuildAllCueLists();
  QWidget* bin = f.form.Recycler();
  const QPoint at(5, 5);

  // An empty slot is refused while dragging.
  EXPECT_FALSE(DropSlot(bin, at, {2, 11}));

  f.form.answer = QMessageBox::Cancel;
  ASSERT_TRUE(DropSlot(bin, at, {2, 9}));
  ASSERT_EQ(f.form.asked.size(), 1u);
  EXPECT_EQ(f.form.asked[0], GetText(291));
  EXPECT_EQ(f.form.offered[0], QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(f.show.Dias().GetDia(2, 9), used);
  EXPECT_EQ(f.show.DiaTrack(0).Count(), 2);
  EXPECT_EQ(f.show.DiaTrack(3).Count(), 1);
  EXPECT_EQ(f.show.Undo().Count(), 0);

  f.form.answer = QMessageBox::Ok;
  ASSERT_TRUE(DropSlot(bin, at, {2, 9}));
  EXPECT_EQ(f.form.asked.size(), 2u);
  EXPECT_TRUE(f.show.Dias().IsEmpty(2, 9));
  ASSERT_EQ(f.show.DiaTrack(0).Count(), 1);
  EXPECT_EQ(f.show.DiaTrack(0).Cue(0)->Dia, other);
  EXPECT_EQ(f.show.DiaTrack(3).Count(), 0);
  EXPECT_EQ(f.show.CueList(2).Count(), 1);
  EXPECT_EQ(f.show.Undo().Count(), 1);

  // A pool slide no event uses: no question.
  ASSERT_TRUE(DropSlot(bin, at, {-1, 4}));
  EXPECT_EQ(f.form.asked.size(), 2u);
  EXPECT_TRUE(f.show.Dias().IsEmpty(-1, 4));

  // One undo brings the slide and both its events back.
  f.show.Undo().Undo();
  f.show.Undo().Undo();
  EXPECT_FALSE(f.show.Dias().IsEmpty(2, 9));
  EXPECT_EQ(f.show.DiaTrack(0).Count(), 2);
  EXPECT_EQ(f.show.DiaTrack(3).Count(), 1);
  EXPECT_EQ(f.form.open, 0);
}

}  // namespace
}  // namespace kadrin::test
