// The arranger from the keyboard and the wheel: Delete removes the selection
// as the popup's "Löschen" does, the wheel scrolls the tracks, Shift+wheel the
// time and Ctrl+wheel zooms around the time under the pointer.

#include <QWheelEvent>

#include "ui/arranger_fixture.h"

namespace kadrin::test {
namespace {

// A wheel turn of Notches over Target at X (positive: away from the user).
void Wheel(QWidget* Target, int X, int Notches, Qt::KeyboardModifiers Mods, bool Sideways = false) {
  const QPointF pos(X, Target->height() / 2);
  const int delta = Notches * QWheelEvent::DefaultDeltasPerStep;
  const QPoint angle = Sideways ? QPoint(delta, 0) : QPoint(0, delta);
  QWheelEvent e(pos, Target->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(Target, &e);
}

TEST(ArrangerKeys, DeleteRemovesTheSelectionAsOneStepAfterAYesNoQuestion) {
  TArrangerFixture f;
  f.AddCue(0, 1000, 5000);
  f.AddCue(0, 8000, 9000);
  f.AddCue(3, 2000, 6000);
  f.show.DiaTrack(0).SetSelected(0, true);
  f.show.DiaTrack(3).SetSelected(0, true);
  const int stepsBefore = f.show.Undo().Count();
  const struct {
    int answer;
    int left;
  } cases[] = {{QMessageBox::No, 3}, {QMessageBox::Yes, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    f.form.answer = c.answer;
    f.form.offered.clear();
    QTest::keyClick(f.Panel(8), Qt::Key_Delete);
    ASSERT_EQ(f.form.offered.size(), 1u);
    EXPECT_EQ(f.form.offered[0], QMessageBox::Yes | QMessageBox::No) << "no Cancel on yes/no";
    EXPECT_EQ(f.form.CountOf(TArrangerForm::tkDia), c.left);
  }
  EXPECT_EQ(f.show.DiaTrack(0).Cue(0)->Start, 8000);
  ASSERT_EQ(f.show.Undo().Count(), stepsBefore + 1);
  f.show.Undo().Undo();
  EXPECT_EQ(f.form.CountOf(TArrangerForm::tkDia), 3);
  // Nothing selected: no question, no step.
  f.show.DiaTrack(0).SelectAll(false, -1);
  f.show.DiaTrack(3).SelectAll(false, -1);
  f.form.offered.clear();
  QTest::keyClick(&f.form, Qt::Key_Delete);
  EXPECT_TRUE(f.form.offered.empty());
  EXPECT_EQ(f.form.CountOf(TArrangerForm::tkDia), 3);
}

TEST(ArrangerKeys, WheelScrollsTheTracksShiftWheelTheTimeCtrlWheelZoomsAtThePointer) {
  TArrangerFixture f;  // six rows of 28, the slice 0..59900 ms at 100 ms per pixel
  TScrollPanel* hor = f.form.HorScrollPanel();
  TScrollPanel* vert = f.form.VertScrollPanel();
  QWidget* track = f.Panel(8);
  const int rows = vert->SliderMax() - vert->SliderMin();

  Wheel(track, 100, -2, Qt::NoModifier);  // towards the user: down
  EXPECT_EQ(vert->SliderMin(), 2);
  EXPECT_EQ(f.form.VerticalOffset(), 2 * TArrangerForm::kRowHeight);
  Wheel(track, 100, -100, Qt::NoModifier);
  EXPECT_EQ(vert->SliderMin(), f.form.VisibleTrackCount() - rows) << "stops at the last row";
  Wheel(track, 100, 100, Qt::NoModifier);
  EXPECT_EQ(vert->SliderMin(), 0);
  EXPECT_EQ(hor->SliderMin(), 0) << "the time stays";

  Wheel(track, 100, -1, Qt::ShiftModifier);
  EXPECT_EQ(hor->SliderMin(), 5990);
  EXPECT_EQ(hor->SliderMax(), 65890);
  Wheel(track, 100, 1, Qt::NoModifier, true);  // a sideways wheel alike
  EXPECT_EQ(hor->SliderMin(), 0);
  Wheel(track, 100, 3, Qt::ShiftModifier);
  EXPECT_EQ(hor->SliderMin(), 0) << "not before the start";
  EXPECT_EQ(hor->SliderMax(), 59900);
  EXPECT_EQ(f.Panel(8)->DispMax(), 59900) << "the tracks follow";

  // The time under the pointer keeps its pixel while the slice shrinks and grows.
  const int x = 450;
  const int32_t under = f.Panel(8)->PixelToTime(x);
  Wheel(track, x, 1, Qt::ControlModifier);
  EXPECT_NEAR(hor->SliderMax() - hor->SliderMin(), 59900 * 2 / 3, 2);
  EXPECT_NEAR(f.Panel(8)->PixelToTime(x), under, 100);
  EXPECT_EQ(f.Panel(8)->DispMin(), hor->SliderMin());
  Wheel(track, x, -1, Qt::ControlModifier);
  EXPECT_NEAR(hor->SliderMax() - hor->SliderMin(), 59900, 3);
  EXPECT_NEAR(f.Panel(8)->PixelToTime(x), under, 100);
  EXPECT_TRUE(f.show.Modified()) << "the view is saved with the project";
}

}  // namespace
}  // namespace kadrin::test
