// The tray editor on the offscreen platform: importing by double click,
// selecting with the mouse, dragging slides between trays, pictures dropped
// from the desktop, the popup's commands, the drawn cells, sizing and the
// rows kept in the layout file.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <set>

#include "pictures/picturefiles.h"
#include "pictures/picturefixture.h"
#include "settings/inifile.h"
#include "settings/windowlayout.h"
#include "show/show.h"
#include "show/trayedit.h"
#include "strings/gettext.h"
#include "ui/pictures/trayform.h"
#include "ui/timeline/diagrid.h"

namespace kadrin {
namespace {

using testing::PictureDirsTest;
using TSlotSet = std::set<std::pair<int, int>>;

// Replaces the form's dialogs and its platform drag loop, so the tests run without any modal
// window or real drag.
class TTestTrayForm : public TTrayForm {
 public:
  using TTrayForm::TTrayForm;
  // Ask hands out these answers front first. Once they run out, it answers Cancel.
  std::vector<int> answers;  // in turn; none left = Cancel
  // Ask and Inform record their texts here. AskFiles returns files, so an empty list acts as a
  // cancelled file dialog.
  QStringList asked, told, files;
  // Where the next drag is dropped, instead of the platform's drag loop.
  QPoint dropAt{-1, -1};
  // drags counts ExecDrag calls. accepted tells whether the last simulated drag was accepted on
  // moving over the grid.
  int drags = 0;
  bool accepted = false;

 protected:
  int Ask(const QString& Text, QMessageBox::StandardButtons) override {
    asked << Text;
    if (answers.empty()) return QMessageBox::Cancel;
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  void Inform(const QString& Text) override { told << Text; }
  QStringList AskFiles() override { return files; }
  void ExecDrag(QMimeData* Data) override {
    // ExecDrag owns the data, which is freed on return. The synthetic events only borrow the raw
    // pointer.
    std::unique_ptr<QMimeData> data(Data);
    ++drags;
    accepted = false;
    // A negative dropAt ends the drag with no drop, and accepted stays false.
    if (dropAt.x() < 0) return;
    QWidget* on = Grid()->viewport();
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(dropAt, actions, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDragMoveEvent over(dropAt, actions, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &over);
    // As with the platform, the drop is only sent after the move over the target has been
    // accepted.
    accepted = over.isAccepted();
    if (!accepted) return;
    QDropEvent drop(QPointF(dropAt), actions, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
  }
};

class TrayFormTest : public PictureDirsTest {
 protected:
  void SetUp() override {
    PictureDirsTest::SetUp();
    InstallPictureConverter();
    // Each change to the slot store is forwarded to the shared slide state, and the redraw test
    // near the end relies on that.
    show.Dias().OnChanged = [](int t, int p) { TSlideShare::Instance().SlotChanged(t, p); };
    form = std::make_unique<TTestTrayForm>(show, model);
    // 4 rows of 10 cells. The waits make sure the window has real geometry before any cell
    // coordinates are used.
    form->resize(TTrayForm::ClientSizeFor(4, 10));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_EQ(form->Rows(), 4);
    ASSERT_EQ(form->Columns(), 10);
    // Message boxes of the import are answered with OK, their texts kept.
    watch.setInterval(5);
    // Polls every 5 ms for a modal message box, keeps its text and closes it with OK, so the
    // import can go on without user input.
    QObject::connect(&watch, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages << box->text();
        box->accept();
      }
    });
    watch.start();
  }
  void TearDown() override {
    // The timer is stopped and the form destroyed before the store hook is cleared, so no later
    // store change goes to the shared state.
    watch.stop();
    form.reset();
    show.Dias().OnChanged = nullptr;
    PictureDirsTest::TearDown();
  }

  // Puts a new slide straight into the store at tray t, position p, bypassing the form, and
  // returns it so tests can compare identities.
  TDia* Put(int t, int p, bool Fixed = false) {
    auto* d = new TDia;
    d->Fixed = Fixed;
    show.Dias().SetDia(t, p, d);
    return d;
  }
  void AddCue(int Track, TDia* Dia, int32_t Start) {
    TCue c;
    // An event with fades at 1, 3 and 4 seconds after Start. InsertCopy gives a negative result on
    // failure.
    c.Start = Start;
    c.FadeInEnd = Start + 1000;
    c.FadeOutStart = Start + 3000;
    c.FadeOutEnd = Start + 4000;
    c.Dia = Dia;
    ASSERT_GE(show.DiaTrack(Track).InsertCopy(c), 0);
  }
  QWidget* Grid() { return form->Grid()->viewport(); }
  // Cells are addressed by grid row and column. Which tray and position they show depends on the
  // row settings.
  QPoint At(int R, int C) { return form->CellRect(R, C).center(); }
  QString Png(const QString& Name, QColor Color) {
    // A solid 96×64 picture written into the fixture's source folder.
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(Color);
    const QString path = QDir(src.path()).filePath(Name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  bool HasPicture(int t, int p) {
    const TDia* d = show.Dias().GetDia(t, p);
    // True only if the slot holds a slide and that slide's picture file exists on disk.
    return d && QFileInfo::exists(d->PictureFileName());
  }
  TSlotSet Selected() {
    // Scans every slot of every tray, not only those shown in the grid.
    TSlotSet s;
    for (int t = 0; t < kTrayCount; ++t)
      for (int p = 0; p < kTraySlots; ++p)
        if (show.Dias().GetSelected(t, p)) s.insert({t, p});
    return s;
  }
  // The grid's cell as drawn.
  QImage Drawn() {
    QImage image(Grid()->size(), QImage::Format_ARGB32);
    // The white fill gives defined pixels wherever the grid paints nothing.
    image.fill(Qt::white);
    Grid()->render(&image);
    return image;
  }

  TShow show;
  TSettingsModel model;
  std::unique_ptr<TTestTrayForm> form;
  QTimer watch;
  QStringList messages;
};

TEST_F(TrayFormTest, DoubleClickImportsThreeFilesFromTrayCPosition79) {
  // Row 2 with offset 75: column 4 gives position 75 + 4 = 79.
  form->SetRowOffset(2, 75);  // row 2 shows tray C, column 4 is position 79
  ASSERT_EQ(form->RowTray(2), 2);
  form->files = {Png("eins.png", Qt::red), Png("zwei.png", Qt::green), Png("drei.png", Qt::blue)};
  QSignalSpy moved(form.get(), &TTrayForm::OnSlidesMoved);
  QTest::mouseDClick(Grid(), Qt::LeftButton, Qt::NoModifier, At(2, 4));
  // The three files go to consecutive slots from the double-clicked one, and the slots on both
  // sides stay empty.
  for (int p : {79, 80, 81}) EXPECT_TRUE(HasPicture(2, p)) << p;
  EXPECT_EQ(show.Dias().GetDia(2, 78), nullptr);
  EXPECT_EQ(show.Dias().GetDia(2, 82), nullptr);
  EXPECT_EQ(show.Dias().GetDia(2, 80)->Title.isEmpty(), false);
  EXPECT_TRUE(show.Modified());
  // The whole import is reported as one move.
  EXPECT_EQ(moved.count(), 1);
  // Cancelled: nothing happens.
  form->files.clear();
  QTest::mouseDClick(Grid(), Qt::LeftButton, Qt::NoModifier, At(2, 8));
  EXPECT_EQ(show.Dias().GetDia(2, 83), nullptr);
}

TEST_F(TrayFormTest, MouseSelectsSlotsPlainCtrlAndShiftRectangles) {
  // Rows 0..2 show A, B, C from 0, 10 and 20; row 3 shows A again from 30.
  for (int t = 0; t < 3; ++t)
    for (int p = 0; p < 60; ++p) Put(t, p);
  // Cell (r, c) shows position offset + c of the row's tray. For example, (1, 3) is tray B
  // position 13.
  form->SetRowOffset(1, 10);
  form->SetRowOffset(2, 20);
  form->SetRowTray(3, 0);
  form->SetRowOffset(3, 30);
  struct TClick {
    int r, c;
    Qt::KeyboardModifiers mods;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier,
                              shift = Qt::ShiftModifier;
  const struct {
    const char* what;
    std::vector<TClick> clicks;
    TSlotSet selected;
  } cases[] = {
      {"plain", {{1, 3, none}}, {{1, 13}}},
      {"plain replaces", {{1, 3, none}, {0, 1, none}}, {{0, 1}}},
      {"ctrl adds", {{1, 3, ctrl}, {0, 1, ctrl}}, {{1, 13}, {0, 1}}},
      {"ctrl toggles off", {{1, 3, ctrl}, {0, 1, ctrl}, {1, 3, ctrl}}, {{0, 1}}},
      {"shift down right",
       {{0, 2, none}, {2, 4, shift}},
       {{0, 2}, {0, 3}, {0, 4}, {1, 12}, {1, 13}, {1, 14}, {2, 22}, {2, 23}, {2, 24}}},
      {"shift up left",
       {{2, 4, none}, {0, 1, shift}},
       {{0, 1},
        {0, 2},
        {0, 3},
        {0, 4},
        {1, 11},
        {1, 12},
        {1, 13},
        {1, 14},
        {2, 21},
        {2, 22},
        {2, 23},
        {2, 24}}},
      // The rectangle deselects the rest of its rows' trays.
      {"shift deselects", {{1, 5, ctrl}, {0, 0, ctrl}, {0, 2, shift}}, {{0, 0}, {0, 1}, {0, 2}}},
      // Tray A is also in row 3, outside the rectangle: row 0's part stays.
      {"tray in two rows", {{0, 1, none}, {1, 2, shift}}, {{0, 1}, {0, 2}, {1, 11}, {1, 12}}},
  };
  for (const auto& k : cases) {
    SelectByFixed(show, TSlideScope::Trays, true);  // nothing is fixed: all deselected
    for (const TClick& c : k.clicks)
      QTest::mouseClick(Grid(), Qt::LeftButton, c.mods, At(c.r, c.c));
    EXPECT_EQ(Selected(), k.selected) << k.what;
  }
  // A plain press makes the slot the last clicked one and the drag source.
  QTest::mouseClick(Grid(), Qt::LeftButton, none, At(2, 3));
  // Row 2 with offset 20, column 3, gives tray C position 23.
  EXPECT_EQ(TSlideShare::Instance().LastClicked(), (TSlotRef{2, 23}));
  EXPECT_EQ(TSlideShare::Instance().DragSource, (TSlotRef{2, 23}));
  // Selecting only changes selection flags, so the show stays unmodified.
  EXPECT_FALSE(show.Modified());  // selecting is no change of the show
}

TEST_F(TrayFormTest, DraggingExchangesSlidesAndTheirEventsChangeProjector) {
  TDia* a = Put(0, 5);
  TDia* b = Put(1, 7);
  AddCue(0, a, 1000);
  AddCue(1, b, 9000);
  // The cue lists are built before the drag, so the check afterwards shows that the move itself
  // moved the events.
  show.BuildAllCueLists();
  QSignalSpy moved(form.get(), &TTrayForm::OnSlidesMoved);
  // A press and a move, then the drop on B 7.
  form->dropAt = At(1, 7);
  QTest::mousePress(Grid(), Qt::LeftButton, Qt::NoModifier, At(0, 5));
  // Moving past the platform's drag distance starts the drag. ExecDrag then drops at dropAt before
  // the release arrives.
  QTest::mouseMove(Grid(), At(0, 5) + QPoint(QApplication::startDragDistance() + 5, 0));
  QTest::mouseRelease(Grid(), Qt::LeftButton, Qt::NoModifier, At(0, 5) + QPoint(15, 0));
  ASSERT_EQ(form->drags, 1);
  EXPECT_TRUE(form->accepted);
  // The two slides swap their slots.
  EXPECT_EQ(show.Dias().GetDia(1, 7), a);
  EXPECT_EQ(show.Dias().GetDia(0, 5), b);
  // The projectors' lists: A's event now plays on B and B's on A.
  ASSERT_EQ(show.CueList(1).Count(), 1);
  ASSERT_EQ(show.CueList(0).Count(), 1);
  EXPECT_EQ(show.CueList(1).Cue(0)->Dia, a);
  EXPECT_EQ(show.CueList(1).Cue(0)->Start, 1000);
  EXPECT_EQ(show.CueList(0).Cue(0)->Dia, b);
  EXPECT_EQ(moved.count(), 1);
  EXPECT_TRUE(show.Modified());
  // The status bar tells of the slide under the mouse, nothing over an
  // empty slot.
  QTest::mouseMove(Grid(), At(1, 7));
  EXPECT_EQ(form->StatusPanel(0)->text(), a->LongLabel());
  // The %d in the translated text is filled with 1.
  EXPECT_EQ(form->StatusPanel(2)->text(), QString(GetText(398)).replace("%d", "1"));
  QTest::mouseMove(Grid(), At(1, 8));
  EXPECT_TRUE(form->StatusPanel(0)->text().isEmpty());
  EXPECT_TRUE(form->StatusPanel(2)->text().isEmpty());

  // Refused drops change nothing; a copy onto an empty slot duplicates.
  const struct {
    const char* what;
    int r, c;
    bool copy;
    bool accepted;
  } drops[] = {
      {"move onto itself", 0, 5, false, false},
      {"copy onto a slide", 1, 7, true, false},
      {"copy onto an empty slot", 0, 8, true, true},
  };
  // Copies are started from the popup's DiaDuplicate command, after a right click on tray A
  // position 5; moves are started by a plain drag. Both end in ExecDrag.
  for (const auto& d : drops) {
    form->dropAt = At(d.r, d.c);
    if (d.copy) {
      QTest::mouseClick(Grid(), Qt::RightButton, Qt::NoModifier, At(0, 5));
      form->PopupItem(QStringLiteral("DiaDuplicate"))->trigger();
    } else {
      QTest::mousePress(Grid(), Qt::LeftButton, Qt::NoModifier, At(0, 5));
      QTest::mouseMove(Grid(), At(0, 5) + QPoint(0, QApplication::startDragDistance() + 5));
      QTest::mouseRelease(Grid(), Qt::LeftButton);
    }
    EXPECT_EQ(form->accepted, d.accepted) << d.what;
  }
  // The refused drops left both swapped slides where they were.
  EXPECT_EQ(show.Dias().GetDia(0, 5), b);
  EXPECT_EQ(show.Dias().GetDia(1, 7), a);
  const TDia* copy = show.Dias().GetDia(0, 8);
  ASSERT_NE(copy, nullptr);
  // The copy is a new slide with its own ID but the same title.
  EXPECT_NE(copy->ID, b->ID);
  EXPECT_EQ(copy->Title, b->Title);
  // The copy flag is cleared once the copy drag has ended.
  EXPECT_FALSE(TSlideShare::Instance().CopyFlag);
}

TEST_F(TrayFormTest, PicturesDroppedFromTheDesktopFillFreeSlots) {
  QDir folder(src.path());
  ASSERT_TRUE(folder.mkdir(QStringLiteral("bilder")));
  ASSERT_TRUE(folder.cd(QStringLiteral("bilder")));
  QImage good(64, 48, QImage::Format_RGB32);
  good.fill(Qt::yellow);
  ASSERT_TRUE(good.save(folder.filePath(QStringLiteral("a.png"))));
  // b.png holds text, not image data.
  ASSERT_TRUE(testing::WriteBytes(folder.filePath(QStringLiteral("b.png")), "kein Bild"));
  ASSERT_TRUE(good.save(folder.filePath(QStringLiteral("c.png"))));
  ASSERT_TRUE(testing::WriteBytes(folder.filePath(QStringLiteral("liesmich.txt")), "Text"));
  // Row 0 shows tray D, so column 5 is position 5. Slot 6 is already taken.
  form->SetRowTray(0, 3);  // tray D from position 0
  TDia* kept = Put(3, 6);

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(folder.path())});
  QDragEnterEvent enter(At(0, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Grid(), &enter);
  QDragMoveEvent over(At(0, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Grid(), &over);
  EXPECT_TRUE(over.isAccepted());
  QDropEvent drop(QPointF(At(0, 5)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Grid(), &drop);
  // The readable pictures take positions 5 and 7 around the occupied 6, and nothing reaches 8.
  EXPECT_TRUE(HasPicture(3, 5));
  EXPECT_EQ(show.Dias().GetDia(3, 6), kept);
  EXPECT_TRUE(HasPicture(3, 7));
  EXPECT_EQ(show.Dias().GetDia(3, 8), nullptr);
  // The unreadable b.png gives one message, caught by the fixture's timer. The text file gives
  // none.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("b.png")));
  // Data that is neither a slot nor a file is refused.
  QMimeData text;
  text.setText(QStringLiteral("hallo"));
  // Plain text is neither slot data nor a file URL.
  QDragEnterEvent refused(At(0, 9), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Grid(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(TrayFormTest, PopupCommandsAskAndWorkOnTheCurrentCell) {
  const auto rightClick = [this](int R, int C) {
    // The right click makes the cell current. PreparePopup then sets the items' texts and enabled
    // states for it.
    QTest::mouseClick(Grid(), Qt::RightButton, Qt::NoModifier, At(R, C));
    form->PreparePopup();
  };
  const auto item = [this](const char* Name) { return form->PopupItem(QLatin1String(Name)); };
  // An empty cell, nothing selected.
  rightClick(0, 1);
  // The create/destroy item's text depends on whether the cell holds a slide: 280 when empty, 281
  // once it holds one.
  EXPECT_EQ(item("DiaCreateDestroy")->text(), GetText(280));
  EXPECT_FALSE(item("DiaDuplicate")->isEnabled());
  EXPECT_FALSE(item("DiaFixed")->isEnabled());
  EXPECT_FALSE(item("DeleteSelected")->isEnabled());
  EXPECT_TRUE(item("Diainsert")->isEnabled());
  item("DiaCreateDestroy")->trigger();
  ASSERT_NE(show.Dias().GetDia(0, 1), nullptr);
  rightClick(0, 1);
  EXPECT_EQ(item("DiaCreateDestroy")->text(), GetText(281));
  EXPECT_TRUE(item("DiaFixed")->isEnabled());

  // A slide that an event shows is deleted only after the question.
  TDia* used = Put(0, 2);
  // The event makes the slide count as used, so deleting it needs confirmation.
  AddCue(0, used, 0);
  rightClick(0, 2);
  // No answers are queued, so Ask returns Cancel and the slide stays.
  item("DiaCreateDestroy")->trigger();  // Cancel
  EXPECT_EQ(form->asked.value(0), GetText(291));
  EXPECT_EQ(show.Dias().GetDia(0, 2), used);
  form->answers = {QMessageBox::Ok};
  item("DiaCreateDestroy")->trigger();
  EXPECT_EQ(show.Dias().GetDia(0, 2), nullptr);
  // Deleting the slide also removed its event from track 0.
  EXPECT_EQ(show.DiaTrack(0).Count(), 0);

  // "Diainsert" on a full tray says so and changes nothing.
  Put(1, kTraySlots - 1);
  // With the last slot of tray B taken, inserting at position 3 has no room to shift into.
  Put(1, 3);
  rightClick(1, 3);
  EXPECT_FALSE(item("Diainsert")->isEnabled());
  EXPECT_NE(show.Dias().GetDia(1, 3), nullptr);
  EXPECT_EQ(show.Dias().GetDia(1, 4), nullptr);
  item("GapInsert")->trigger();  // no room either
  EXPECT_NE(show.Dias().GetDia(1, 3), nullptr);

  // SelectUnfixed, then DeleteSelected answered Yes and No: only the unfixed
  // slides that no event uses go.
  show.Dias().Clear();
  // Tray C holds one fixed slide, one slide used by an event and one slide that is neither.
  TDia* fixedOne = Put(2, 0, true);
  TDia* usedOne = Put(2, 1);
  Put(2, 2);
  AddCue(2, usedOne, 0);
  rightClick(2, 0);
  item("SelectUnfixed")->trigger();
  form->PreparePopup();
  EXPECT_TRUE(item("DeleteSelected")->isEnabled());
  form->asked.clear();
  // The first answer confirms the deletion. The second, to the question prefixed with the count 1,
  // keeps the used slide.
  form->answers = {QMessageBox::Yes, QMessageBox::No};
  item("DeleteSelected")->trigger();
  EXPECT_EQ(form->asked.value(0), GetText(279));
  EXPECT_EQ(form->asked.value(1), QStringLiteral("1 ") + GetText(300));
  EXPECT_EQ(show.Dias().GetDia(2, 0), fixedOne);
  EXPECT_EQ(show.Dias().GetDia(2, 1), usedOne);
  EXPECT_EQ(show.Dias().GetDia(2, 2), nullptr);

  // The planning: Yes saves first, Cancel stops; one undo step.
  QSignalSpy save(form.get(), &TTrayForm::OnSaveRequested);
  // Cancel stops the command before any save request or change.
  form->answers = {QMessageBox::Cancel};
  item("DiaToPult")->trigger();
  EXPECT_EQ(show.Dias().GetDia(2, 1), usedOne);
  const int steps = show.Undo().Count();
  form->answers = {QMessageBox::Yes};
  // Yes requests a save first, then takes the used slide out of its tray (Tray() is −1). The fixed
  // slide stays, and the change is one undo step.
  item("DiaToPult")->trigger();
  EXPECT_EQ(save.count(), 1);
  EXPECT_EQ(show.Dias().GetDia(2, 0), fixedOne);
  EXPECT_EQ(show.Dias().GetDia(2, 1), nullptr);
  EXPECT_EQ(usedOne->Tray(), -1);
  EXPECT_EQ(show.Undo().Count(), steps + 1);
}

TEST_F(TrayFormTest, ActivationAndKeysGoToTheSharedStateAndTheMainWindow) {
  TSlideShare& share = TSlideShare::Instance();
  // Activating the tray window clears this shared last-clicked slot.
  share.SetLastClicked({0, 3});
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(share.TrayWindowActive());
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_TRUE(share.TrayWindowActive());
  EXPECT_EQ(share.LastClicked(), TSlotRef{});
  QStringList keys;
  // Key presses on the grid are passed on through OnKeyPressed rather than handled in the form.
  QObject::connect(form.get(), &TTrayForm::OnKeyPressed,
                   [&keys](QKeyEvent* E) { keys << E->text(); });
  form->Grid()->setFocus();
  QTest::keyClick(form->Grid(), Qt::Key_Space);
  EXPECT_EQ(keys, QStringList{QStringLiteral(" ")});
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(share.TrayWindowActive());
}

TEST_F(TrayFormTest, CellsDrawPlaceholderLabelAndRedFrameOfTheSelection) {
  Put(0, 0)->Selected = true;
  Put(0, 1);
  // Lets the pending repaints run before rendering.
  QApplication::processEvents();
  const QImage img = Drawn();
  const QRect sel = form->CellRect(0, 0), plain = form->CellRect(0, 1),
              empty = form->CellRect(0, 2);
  const QColor red(255, 0, 0);
  // The frame one pixel around the picture rectangle (2, 2)-(49, 33).
  for (const QPoint& p : {QPoint(1, 10), QPoint(50, 20), QPoint(25, 1), QPoint(25, 34)}) {
    // The selected cell has red at all four points. The unselected cell has red at none of them.
    EXPECT_EQ(img.pixelColor(sel.topLeft() + p), red) << p.x() << "," << p.y();
    EXPECT_NE(img.pixelColor(plain.topLeft() + p), red) << p.x() << "," << p.y();
  }
  // The card of a slide without picture, the button face of an empty slot.
  const QPalette& pal = form->palette();
  // Without a picture, the slide cell shows the Midlight colour at (45, 30) and black at (48, 32).
  // The empty slot shows the button colour.
  EXPECT_EQ(img.pixel(plain.topLeft() + QPoint(45, 30)), pal.color(QPalette::Midlight).rgb());
  EXPECT_EQ(img.pixel(plain.topLeft() + QPoint(48, 32)), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(empty.topLeft() + QPoint(45, 30)), pal.color(QPalette::Button).rgb());
  // A change of the store redraws the cell.
  show.Dias().SetSelected(0, 1, true);
  // The store change reaches the form through the hook set in SetUp, and the grid repaints once
  // events are processed.
  QApplication::processEvents();
  EXPECT_EQ(Drawn().pixelColor(plain.topLeft() + QPoint(1, 10)), red);
}

TEST_F(TrayFormTest, SizeSnapsToWholeCellsAndRowsGoWithTheLayoutFile) {
  // The requested size, 2×7 cells plus 20×25 pixels, must settle at exactly 3×7 cells.
  // QTRY_COMPARE waits because the size is corrected through later events.
  form->resize(TTrayForm::ClientSizeFor(2, 7) + QSize(20, 25));
  QTRY_COMPARE(form->size(), TTrayForm::ClientSizeFor(3, 7));
  EXPECT_EQ(form->Rows(), 3);
  EXPECT_EQ(form->Columns(), 7);
  // Offsets stay inside the tray for the columns shown.
  form->SetRowOffset(1, 400);
  // The offset is clamped so that the 7 shown columns stay inside the tray: 400 becomes kTraySlots
  // − 7.
  EXPECT_EQ(form->RowOffset(1), kTraySlots - 7);

  form->SetRowTray(11, 17);  // wraps to B
  TWindowLayout layout = TWindowLayout::Defaults(1024, 100, true);
  // In the stored keys the row appears as two hex digits: row 11 is 0B and row 1 is 01.
  form->StoreRows(layout);
  TIniFile file;
  layout.Store(file);
  EXPECT_EQ(file.Value(QStringLiteral("TrayEditor"), QStringLiteral("RowTrayNr0B")),
            QStringLiteral("1"));
  EXPECT_EQ(file.Value(QStringLiteral("TrayEditor"), QStringLiteral("ColOffSet01")),
            QString::number(kTraySlots - 7));
  // Missing keys: row i shows tray i from 0.
  TIniFile partial;
  // The section is only read with LayoutValid set. Only row 3's tray is given.
  partial.SetValue(QStringLiteral("Environment"), QStringLiteral("LayoutValid"),
                   QStringLiteral("1"));
  partial.SetValue(QStringLiteral("TrayEditor"), QStringLiteral("RowTrayNr03"),
                   QStringLiteral("9"));
  TWindowLayout read;
  ASSERT_TRUE(read.Load(partial, 1024, 100));
  // Missing keys fall back to tray i for row i (row 4 shows 4) and offset 0.
  EXPECT_EQ(read.TrayRows[3].Tray, 9);
  EXPECT_EQ(read.TrayRows[4].Tray, 4);
  EXPECT_EQ(read.TrayRows[11].Offset, 0);
  form->LoadRows(read);
  EXPECT_EQ(form->RowTray(3), 9);
  // Loading resets row 1's offset from kTraySlots − 7 to 0.
  EXPECT_EQ(form->RowOffset(1), 0);
}

}  // namespace
}  // namespace kadrin
