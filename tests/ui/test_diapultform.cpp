// The light table worked with the mouse and the keyboard: the grid's shape,
// selecting with clicks and arrow keys, the popup commands on the clicked
// cell, dragging slides between cells and from the tray editor, pictures
// dropped from the desktop or chosen in the open dialog, the drawing of a
// selected cell, and the window inside the main window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "pictures/picturefiles.h"
#include "pictures/picturefixture.h"
#include "show/cue.h"
#include "show/diatrack.h"
#include "show/show.h"
#include "ui/pictures/diapultform.h"
#include "ui/pictures/trayform.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/diagrid.h"
#include "ui/timeline/mediapanel.h"

namespace kadrin {
namespace {

// The light table with a user who answers from a script and a drag that is
// dropped by hand where the platform's drag loop would drop it.
class TTestPult : public TDiaPultForm {
 public:
  using TDiaPultForm::TDiaPultForm;
  std::deque<QMessageBox::StandardButton> answers;
  QStringList questions, infos, files;
  // Where the next drag is dropped, in the grid's viewport; none: given up.
  std::optional<QPoint> dropAt;
  // Where it enters the grid first (the dragged cell); none: at dropAt.
  std::optional<QPoint> enterAt;
  bool dropAccepted = false;
  int drags = 0;

 protected:
  QMessageBox::StandardButton Ask(const QString& Text, QMessageBox::StandardButtons) override {
    questions << Text;
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << Text.toStdString();
      return QMessageBox::Cancel;
    }
    const auto a = answers.front();
    answers.pop_front();
    return a;
  }
  void Inform(const QString& Text) override { infos << Text; }
  QStringList AskPictureFileNames() override { return files; }
  void ExecDrag(QMimeData* Data) override {
    ++drags;
    std::unique_ptr<QMimeData> data(Data);
    if (dropAt) dropAccepted = DropOn(PultGrid()->viewport(), *dropAt, data.get(), enterAt);
  }

 public:
  // Enters Target at EnterAt (default: At), moves to At and drops there, if
  // it lets the drag in and the move is taken.
  static bool DropOn(QWidget* Target, QPoint At, const QMimeData* Data,
                     std::optional<QPoint> EnterAt = {}) {
    const auto actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(EnterAt.value_or(At), actions, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent over(At, actions, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &over);
    if (!over.isAccepted()) return false;
    QDropEvent drop(QPointF(At), actions, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &drop);
    return drop.isAccepted();
  }
};

// A pool of titled slides and the light table on it, twelve columns wide.
class PultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSlideShare::Instance().SetLastClicked({});
    show.Dias().OnChanged = [](int t, int p) { TSlideShare::Instance().SlotChanged(t, p); };
    form = new TTestPult(show);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    SetColumns(12);
  }
  void TearDown() override { delete form; }

  void SetColumns(int Columns) {
    const int bar = form->PultGrid()->verticalScrollBar()->sizeHint().width();
    form->resize(Columns * TDiaPultForm::kCellWidth + bar, 5 * TDiaPultForm::kCellHeight);
    ASSERT_EQ(form->Columns(), Columns);
  }

  TDia* Put(int p, const char* Title = "Dia") {
    auto* d = new TDia;
    d->Title = QString::fromUtf8(Title);
    show.Dias().SetDia(-1, p, d);
    return d;
  }
  uint32_t ID(int p) const { return show.Dias().GetID(-1, p); }
  std::vector<int> Selected() const {
    std::vector<int> s;
    for (int p = 0; p < kPoolSlots; ++p)
      if (show.Dias().GetSelected(-1, p)) s.push_back(p);
    return s;
  }
  QWidget* Viewport() const { return form->PultGrid()->viewport(); }
  // The middle of slot p's cell, scrolled into view.
  QPoint Cell(int p) const {
    TDiaGrid* g = form->PultGrid();
    const int r = p / form->Columns(), c = p % form->Columns();
    g->scrollTo(g->model()->index(r, c));
    return {g->columnViewportPosition(c) + TDiaPultForm::kCellWidth / 2,
            g->rowViewportPosition(r) + TDiaPultForm::kCellHeight / 2};
  }
  void Click(int p, Qt::KeyboardModifiers Mods = Qt::NoModifier,
             Qt::MouseButton Button = Qt::LeftButton) {
    QTest::mouseClick(Viewport(), Button, Mods, Cell(p));
  }
  // A right click on p, then the popup's item Name.
  void Command(int p, const char* Name) {
    Click(p, Qt::NoModifier, Qt::RightButton);
    ASSERT_TRUE(form->PultPopup()->isVisible());
    QAction* a = form->PopupItem(QLatin1String(Name));
    ASSERT_TRUE(a) << Name;
    ASSERT_TRUE(a->isEnabled()) << Name;
    form->PultPopup()->close();
    a->trigger();
  }

  TShow show;
  TTestPult* form = nullptr;
};

TEST_F(PultTest, GridFollowsTheWidthAndShowsAllFourThousandSlots) {
  struct Case {
    int columns, rows;
  } cases[] = {{12, 334}, {8, 500}, {1, 4000}, {40, 100}};
  for (const Case& c : cases) {
    SetColumns(c.columns);
    EXPECT_EQ(form->PultGrid()->columnCount(), c.columns);
    EXPECT_EQ(form->PultGrid()->rowCount(), c.rows) << c.columns;
  }
  SetColumns(12);
  EXPECT_EQ(form->SlotOf(333, 3), kPoolSlots - 1);

  // A dragged size snaps to whole cells: a column more from 7 pixels of
  // it, a row more from half a row.
  const int bar = form->PultGrid()->verticalScrollBar()->sizeHint().width();
  struct Snap {
    int w, h, columns, rows;
  } snaps[] = {
      {600 + bar, 170, 12, 5}, {606 + bar, 186, 12, 5}, {607 + bar, 187, 13, 6}, {10, 5, 1, 1}};
  for (const Snap& s : snaps) {
    QSize cells;
    const QSize snapped = form->SnappedClientSize(QSize(s.w, s.h), &cells);
    EXPECT_EQ(cells, QSize(s.columns, s.rows)) << s.w << "x" << s.h;
    EXPECT_EQ(snapped, QSize(s.columns * 50 + bar, s.rows * 34));
  }
  form->resize(607 + bar, 187);
  EXPECT_EQ(form->size(), QSize(13 * 50 + bar, 6 * 34));
}

TEST_F(PultTest, SelectedSlideHasARedFrameOnePixelOutsideItsPicture) {
  Put(kPoolSlots - 1, "Letztes")->Selected = true;
  Put(kPoolSlots - 2, "Vorletztes");
  form->PultGrid()->verticalScrollBar()->setValue(form->PultGrid()->verticalScrollBar()->maximum());
  QApplication::processEvents();
  TDiaGrid* g = form->PultGrid();
  const QImage img = Viewport()->grab().toImage();
  const QRgb red = qRgb(255, 0, 0);
  const auto pixel = [&](int Column, int dx, int dy) {
    return img.pixel(g->columnViewportPosition(Column) + dx, g->rowViewportPosition(333) + dy) &
           0xffffff;
  };
  // Cell (333, 3) is slot 3999: its frame runs from (1, 1) to (48, 32).
  for (const QPoint& on :
       {QPoint(1, 1), QPoint(48, 1), QPoint(1, 32), QPoint(48, 32), QPoint(25, 1), QPoint(1, 17)})
    EXPECT_EQ(pixel(3, on.x(), on.y()), red & 0xffffff) << on.x() << "," << on.y();
  for (const QPoint& off : {QPoint(0, 0), QPoint(2, 2), QPoint(49, 33), QPoint(25, 17)})
    EXPECT_NE(pixel(3, off.x(), off.y()), red & 0xffffff) << off.x() << "," << off.y();
  // The unselected slide beside it has no frame.
  EXPECT_NE(pixel(2, 1, 1), red & 0xffffff);
  EXPECT_NE(pixel(2, 25, 1), red & 0xffffff);
}

TEST_F(PultTest, ClicksSelectOneSlideARangeOrToggle) {
  for (int p = 0; p < 30; ++p) Put(p);
  show.Dias().SetSelected(-1, 2, true);
  show.Dias().SetSelected(-1, 25, true);

  Click(17);
  EXPECT_EQ(Selected(), std::vector<int>({17}));
  EXPECT_EQ(TSlideShare::Instance().LastClicked(), (TSlotRef{-1, 17}));
  EXPECT_EQ(TSlideShare::Instance().DragSource, (TSlotRef{-1, 17}));
  EXPECT_FALSE(TSlideShare::Instance().CopyFlag);
  EXPECT_EQ(form->CurrentSlot(), 17);

  Click(5, Qt::ShiftModifier);
  std::vector<int> range;
  for (int p = 5; p <= 17; ++p) range.push_back(p);
  EXPECT_EQ(Selected(), range);
  EXPECT_EQ(form->AnchorIndex(), 5);

  Click(9, Qt::ControlModifier);
  Click(25, Qt::ControlModifier);
  range.erase(range.begin() + 4);
  range.push_back(25);
  EXPECT_EQ(Selected(), range);
  // Selecting is no change of the show.
  EXPECT_FALSE(show.Modified());
}

TEST_F(PultTest, ArrowKeysMoveTheSingleSelectionToOccupiedSlots) {
  // Twelve columns: slides in rows 0..3, none below row 3.
  for (int p : {0, 3, 5, 15, 27, 29, 39}) Put(p);
  struct Case {
    int from;
    Qt::Key key;
    int selected;  // afterwards
    int current;   // the grid's cell afterwards
  } cases[] = {
      {3, Qt::Key_Right, 5, 5},    {5, Qt::Key_Left, 3, 3},    {3, Qt::Key_Down, 15, 15},
      {5, Qt::Key_Down, 29, 29},   {29, Qt::Key_Up, 5, 5},     {0, Qt::Key_Up, 0, 0},
      {39, Qt::Key_Right, 39, 40},  // nothing after it: the grid moves on
      {0, Qt::Key_Left, 0, 0},     {39, Qt::Key_Down, 39, 51},  // the last occupied row: the grid
                                                                // moves on
  };
  for (const Case& c : cases) {
    Click(c.from);
    TSlideShare::Instance().SetLastClicked({});
    QTest::keyClick(form->PultGrid(), c.key);
    EXPECT_EQ(Selected(), std::vector<int>({c.selected})) << c.from << " key " << c.key;
    EXPECT_EQ(form->CurrentSlot(), c.current) << c.from << " key " << c.key;
    const TSlotRef clicked = c.selected != c.from ? TSlotRef{-1, c.selected} : TSlotRef{};
    EXPECT_EQ(TSlideShare::Instance().LastClicked(), clicked) << c.from << " key " << c.key;
  }

  // Two selected: Up and Down do nothing at all, Left and Right only move
  // the grid's cell.
  Click(15);
  Click(27, Qt::ControlModifier);
  QTest::keyClick(form->PultGrid(), Qt::Key_Down);
  EXPECT_EQ(form->CurrentSlot(), 27);
  QTest::keyClick(form->PultGrid(), Qt::Key_Right);
  EXPECT_EQ(form->CurrentSlot(), 28);
  EXPECT_EQ(Selected(), std::vector<int>({15, 27}));
}

TEST_F(PultTest, PopupCommandsWorkOnTheClickedSlot) {
  struct Case {
    const char* command;
    std::map<int, int> layout;  // slot -> which of the slides A=0, B=1, C=2, or -1 a new one
  } cases[] = {
      {"Diaremove", {{4, 1}, {5, 2}}},
      {"DiaCreateDestroy", {{5, 1}, {6, 2}}},
      {"GapInsert", {{5, 0}, {6, 1}, {7, 2}}},
      {"Diainsert", {{4, -1}, {5, 0}, {6, 1}, {7, 2}}},
  };
  for (const Case& c : cases) {
    show.Dias().Clear();
    const uint32_t ids[] = {Put(4, "A")->ID, Put(5, "B")->ID, Put(6, "C")->ID};
    QSignalSpy moved(form, &TDiaPultForm::OnSlidesMoved);
    Command(4, c.command);
    for (int p = 0; p < 10; ++p) {
      const auto it = c.layout.find(p);
      uint32_t want = 0;
      if (it != c.layout.end()) want = it->second < 0 ? ID(p) : ids[it->second];
      EXPECT_EQ(ID(p), want) << c.command << " slot " << p;
      if (it != c.layout.end() && it->second < 0) {
        EXPECT_NE(ID(p), 0u);
        EXPECT_TRUE(ID(p) != ids[0] && ID(p) != ids[1] && ID(p) != ids[2]) << c.command;
      }
    }
    EXPECT_EQ(moved.count(), 1) << c.command;
    EXPECT_TRUE(form->questions.isEmpty());
  }

  // No room at the end of the pool: a message, and nothing moves.
  Put(kPoolSlots - 1, "Z");
  std::vector<uint32_t> before;
  for (int p = 0; p < kPoolSlots; ++p) before.push_back(ID(p));
  Command(4, "Diainsert");
  EXPECT_EQ(
      form->infos,
      QStringList(QStringLiteral("Kein Platz frei: die letzte Position ist bereits belegt.")));
  std::vector<uint32_t> after;
  for (int p = 0; p < kPoolSlots; ++p) after.push_back(ID(p));
  EXPECT_EQ(after, before);
}

TEST_F(PultTest, SlidesThatEventsUseGoOnlyAfterTheQuestion) {
  TDia* used = Put(1, "benutzt");
  Put(2);
  Put(3);
  TCue cue;
  cue.Start = 1000;
  cue.FadeInEnd = 2000;
  cue.FadeOutStart = 3000;
  cue.FadeOutEnd = 4000;
  cue.Dia = used;
  show.DiaTrack(0).InsertCopy(cue);
  const uint32_t usedID = used->ID;
  SelectAllIn(show, TSlideScope::Pool);
  const QString ask = QStringLiteral("Sollen die markierten Dias gelöscht werden?");

  // Cancel at the second question: nothing goes.
  form->answers = {QMessageBox::Yes, QMessageBox::Cancel};
  Command(1, "DeleteSelected");
  ASSERT_EQ(form->questions.size(), 2);
  EXPECT_EQ(form->questions[0], ask);
  EXPECT_TRUE(form->questions[1].startsWith(QStringLiteral("1 ")))
      << form->questions[1].toStdString();
  EXPECT_EQ(show.Dias().Count(), 3);
  // No: only the slides no event uses.
  form->questions.clear();
  form->answers = {QMessageBox::Yes, QMessageBox::No};
  Command(1, "DeleteSelected");
  EXPECT_EQ(form->questions.size(), 2);
  EXPECT_EQ(show.Dias().Count(), 1);
  EXPECT_EQ(ID(1), usedID);
  EXPECT_EQ(show.DiaTrack(0).Count(), 1);

  // "Dia entfernen" asks first; on OK the event goes with the slide.
  form->questions.clear();
  form->answers = {QMessageBox::Cancel};
  Command(1, "Diaremove");
  EXPECT_EQ(form->questions,
            QStringList(QStringLiteral("Das Dia wird verwendet. Event(s) werden mitentfernt")));
  EXPECT_EQ(ID(1), usedID);
  form->answers = {QMessageBox::Ok};
  Command(1, "Diaremove");
  EXPECT_TRUE(show.Dias().IsEmpty(-1, 1));
  EXPECT_EQ(show.DiaTrack(0).Count(), 0);
  EXPECT_TRUE(form->answers.empty());
}

TEST_F(PultTest, PackMovesThePoolSlidesToTheFrontInTheirOrder) {
  const uint32_t a = Put(3)->ID, b = Put(10)->ID, c = Put(11)->ID;
  Command(20, "Pack");
  EXPECT_EQ(ID(0), a);
  EXPECT_EQ(ID(1), b);
  EXPECT_EQ(ID(2), c);
  for (int p : {3, 10, 11}) EXPECT_TRUE(show.Dias().IsEmpty(-1, p));
  EXPECT_EQ(show.Dias().Count(), 3);
}

TEST_F(PultTest, PopupShowsTheSlotsStateAndTheScreenNames) {
  TDia* d = Put(7);
  d->Screen = 2;
  d->Fixed = true;
  form->SetScreenNames({QStringLiteral("Links"), QString(), QStringLiteral("Mitte")});

  Click(7, Qt::NoModifier, Qt::RightButton);
  QMenu* popup = form->PultPopup();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(form->PopupItem("DiaCreateDestroy")->text(), QStringLiteral("Dia löschen"));
  EXPECT_TRUE(form->PopupItem("DiaFixed")->isChecked());
  EXPECT_TRUE(form->PopupItem("DiaDuplicate")->isEnabled());
  EXPECT_TRUE(form->PopupItem("AssignScreen")->isEnabled());
  EXPECT_FALSE(form->PopupItem("DeleteSelected")->isEnabled());  // nothing selected
  const QStringList captions = {"Links", "2", "Mitte", "4", "5", "6", "7", "8"};
  const char* single[] = {"SingleScreen", "S21", "S31", "S41", "S51", "S61", "S71", "S81"};
  for (int i = 0; i < 8; ++i) {
    QAction* s = form->PopupItem(QLatin1String(single[i]));
    QAction* m = form->PopupItem(QStringLiteral("S%1").arg(i + 1));
    EXPECT_EQ(s->text(), captions[i]);
    EXPECT_EQ(m->text(), captions[i]);
    EXPECT_EQ(s->isChecked(), i == 2) << i;
    EXPECT_EQ(m->isChecked(), i == 2) << i;
  }
  popup->close();
  form->PopupItem("S41")->trigger();
  EXPECT_EQ(d->Screen, 3);

  Click(8, Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(form->PopupItem("DiaCreateDestroy")->text(), QStringLiteral("Dia erzeugen"));
  EXPECT_FALSE(form->PopupItem("DiaDuplicate")->isEnabled());
  EXPECT_FALSE(form->PopupItem("DiaFixed")->isEnabled());
  EXPECT_FALSE(form->PopupItem("AssignScreen")->isEnabled());
  for (const char* name : single) EXPECT_FALSE(form->PopupItem(QLatin1String(name))->isChecked());
  popup->close();

  // The menu key opens it for the current cell.
  form->SetCurrentSlot(7);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint(), Qt::NoModifier);
  QApplication::sendEvent(form->PultGrid(), &key);
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(form->PopupItem("DiaCreateDestroy")->text(), QStringLiteral("Dia löschen"));
  popup->close();

  // Every item says what it does.
  for (QAction* a : popup->findChildren<QAction*>()) {
    if (a->isSeparator() || a->objectName().isEmpty()) continue;
    EXPECT_FALSE(a->toolTip().isEmpty()) << a->objectName().toStdString();
  }
}

TEST_F(PultTest, DraggingASlideOntoAnotherCellExchangesThem) {
  const uint32_t a = Put(2, "A")->ID, b = Put(9, "B")->ID;
  QSignalSpy moved(form, &TDiaPultForm::OnSlidesMoved);
  form->dropAt = Cell(9);
  const QPoint from = Cell(2);
  form->enterAt = from;  // the drag starts over its own cell
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(Viewport(), from + QPoint(QApplication::startDragDistance() + 2, 0));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, *form->dropAt);
  EXPECT_EQ(form->drags, 1);
  EXPECT_TRUE(form->dropAccepted);
  EXPECT_EQ(ID(2), b);
  EXPECT_EQ(ID(9), a);
  EXPECT_EQ(moved.count(), 1);
  EXPECT_EQ(show.Undo().Count(), 1);

  // Onto itself it is refused; a press on an empty slot drags nothing.
  form->dropAt = form->enterAt = Cell(9);
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(9));
  QTest::mouseMove(Viewport(), Cell(9) + QPoint(QApplication::startDragDistance() + 2, 0));
  QTest::mouseRelease(Viewport(), Qt::LeftButton);
  EXPECT_FALSE(form->dropAccepted);
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(30));
  QTest::mouseMove(Viewport(), Cell(31));
  QTest::mouseRelease(Viewport(), Qt::LeftButton);
  EXPECT_EQ(form->drags, 2);

  // "Dia duplizieren" drags a copy; it lands on an empty slot only.
  form->enterAt = Cell(9);
  form->dropAt = Cell(2);
  Command(9, "DiaDuplicate");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->drags == 3; }, 5000));
  EXPECT_FALSE(form->dropAccepted);
  EXPECT_TRUE(TSlideShare::Instance().CopyFlag);
  form->dropAt = Cell(12);
  Command(9, "DiaDuplicate");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->drags == 4; }, 5000));
  EXPECT_TRUE(form->dropAccepted);
  ASSERT_NE(show.Dias().GetDia(-1, 12), nullptr);
  EXPECT_NE(ID(12), a);
  EXPECT_EQ(show.Dias().GetDia(-1, 12)->Title, QStringLiteral("A"));
}

TEST_F(PultTest, SlidesFromTheTrayEditorAreExchangedWithPoolSlots) {
  auto* tray = new TDia;
  show.Dias().SetDia(0, 5, tray);
  const uint32_t pool = Put(3)->ID;
  QSignalSpy moved(form, &TDiaPultForm::OnSlidesMoved);
  std::unique_ptr<QMimeData> move(NewSlotMimeData({0, 5}, false));
  EXPECT_TRUE(TTestPult::DropOn(Viewport(), Cell(3), move.get()));
  EXPECT_EQ(ID(3), tray->ID);
  EXPECT_EQ(show.Dias().GetID(0, 5), pool);
  EXPECT_EQ(moved.count(), 1);
  // A copy needs an empty pool slot.
  std::unique_ptr<QMimeData> copy(NewSlotMimeData({0, 5}, true));
  EXPECT_FALSE(TTestPult::DropOn(Viewport(), Cell(3), copy.get()));
  EXPECT_TRUE(TTestPult::DropOn(Viewport(), Cell(4), copy.get()));
  ASSERT_NE(show.Dias().GetDia(-1, 4), nullptr);
  EXPECT_NE(ID(4), pool);
  EXPECT_EQ(show.Dias().GetID(0, 5), pool);
}

class PultPictureTest : public PultTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pics.isValid() && src.isValid());
    TDia::SetPictureDir(pics.path());
    TDia::SetAltPictureDir(pics.path());
    InstallPictureConverter();
    PultTest::SetUp();
    // Answers the import's closing message and keeps its text.
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages << box->text();
        box->accept();
      }
    });
    watch.start();
  }
  void TearDown() override {
    PultTest::TearDown();
    TDia::SetPictureDir({});
    TDia::SetAltPictureDir({});
    TDia::SetPictureConverter({});
  }
  QString Photo(const QString& Dir, const char* Name, QColor Color) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Color);
    const QString path = QDir(Dir).filePath(QLatin1String(Name));
    EXPECT_TRUE(image.save(path));
    return path;
  }

  QTemporaryDir pics, src;
  QTimer watch;
  QStringList messages;
};

TEST_F(PultPictureTest, PicturesDroppedFromTheDesktopFillFreeSlots) {
  const QString folder = QDir(src.path()).filePath(QStringLiteral("Urlaub"));
  ASSERT_TRUE(QDir().mkpath(folder));
  Photo(folder, "a.png", Qt::red);
  Photo(folder, "c.jpg", Qt::blue);
  ASSERT_TRUE(testing::WriteBytes(QDir(folder).filePath("b.jpg"), QByteArray(500, 'x')));
  ASSERT_TRUE(testing::WriteBytes(QDir(folder).filePath("notiz.txt"), "kein Bild"));
  const uint32_t there = Put(4, "besetzt")->ID;

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(folder)});
  EXPECT_TRUE(TTestPult::DropOn(Viewport(), Cell(3), &data));
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 1; }, 5000));
  // a and c in name order, slot 4 skipped.
  ASSERT_NE(show.Dias().GetDia(-1, 3), nullptr);
  ASSERT_NE(show.Dias().GetDia(-1, 5), nullptr);
  EXPECT_TRUE(show.Dias().GetDia(-1, 3)->SourcePath.endsWith(QStringLiteral("a.png")));
  EXPECT_TRUE(show.Dias().GetDia(-1, 5)->SourcePath.endsWith(QStringLiteral("c.jpg")));
  EXPECT_EQ(ID(4), there);
  EXPECT_EQ(show.Dias().Count(), 3);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("b.jpg"))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("notiz.txt"))) << messages[0].toStdString();
  EXPECT_FALSE(messages[0].contains(QStringLiteral("a.png")));
  EXPECT_TRUE(QFileInfo::exists(show.Dias().GetDia(-1, 3)->PictureFileName()));
}

TEST_F(PultPictureTest, DoubleClickImportsIntoConsecutiveSlots) {
  Put(8, "alt");
  form->files = {Photo(src.path(), "eins.png", Qt::green), Photo(src.path(), "zwei.png", Qt::gray)};
  // Press, release, the second press as a double click, release.
  Click(7);
  QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(7));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(7));
  ASSERT_EQ(show.Dias().Count(), 2) << messages.join('|').toStdString();
  // The slide in slot 8 takes the second picture.
  EXPECT_TRUE(show.Dias().GetDia(-1, 7)->SourcePath.endsWith(QStringLiteral("eins.png")));
  EXPECT_TRUE(show.Dias().GetDia(-1, 8)->SourcePath.endsWith(QStringLiteral("zwei.png")));
  EXPECT_EQ(show.Dias().Count(), 2);
  EXPECT_EQ(form->CurrentSlot(), 8);
  EXPECT_TRUE(show.Modified());
}

TEST(PultInMainWindow, OpensFromTheMenuAndTalksToTheMainWindowAndTheTrayEditor) {
  using TW = TMainForm::TToolWindow;
  TMainForm form;
  form.show();
  QAction* entry = form.MenuAction(QStringLiteral("Leuchtpult1"));
  ASSERT_TRUE(entry->isEnabled());
  form.ShowToolWindow(TW::TrayEditor, true, QRect(0, 300, 400, 0));
  TTrayForm* tray = form.TrayEditor();
  ASSERT_TRUE(tray);
  const auto trayTexts = [tray] {
    return QStringList{tray->StatusPanel(0)->text(), tray->StatusPanel(1)->text(),
                       tray->StatusPanel(2)->text()};
  };

  auto* slide = new TDia;
  slide->Title = QStringLiteral("Sonnenaufgang");
  form.Show().Dias().SetDia(-1, 0, slide);
  entry->trigger();
  auto* pult = qobject_cast<TDiaPultForm*>(form.ToolWindow(TW::LightTable));
  ASSERT_TRUE(pult);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pult));
  EXPECT_EQ(pult->windowTitle(), QStringLiteral(" KADRIN  Leuchtpult"));

  // The status of the slide under the mouse goes to the tray editor.
  QWidget* vp = pult->PultGrid()->viewport();
  const auto hover = [vp](QPoint At) {
    QMouseEvent move(QEvent::MouseMove, At, vp->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
  };
  hover(QPoint(25, 17));
  EXPECT_EQ(trayTexts()[0], slide->LongLabel());
  QStringList names;
  for (const TScreenValues& s : form.SettingsModel().Values().Screens) names << s.ScrName;
  const std::array<QString, 3> want = SlotStatusTexts(form.Show(), names, -1, 0);
  EXPECT_EQ(trayTexts(), QStringList({want[0], want[1], want[2]}));
  EXPECT_FALSE(want[2].isEmpty());
  hover(QPoint(75, 17));
  EXPECT_EQ(trayTexts(), QStringList({"", "", ""}));
  hover(QPoint(25, 17));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(vp, &leave);
  EXPECT_EQ(trayTexts(), QStringList({"", "", ""}));

  // Activating it tells the preview that a tray window is active, with no
  // slide clicked yet.
  TSlideShare& share = TSlideShare::Instance();
  // (A tool window counts as active with its owner: wait for the focus.)
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));
  EXPECT_FALSE(share.TrayWindowActive());
  share.SetLastClicked({0, 3});
  pult->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == pult; }, 5000));
  EXPECT_TRUE(share.TrayWindowActive());
  EXPECT_EQ(share.LastClicked().Tray, -2);

  // Keys it does not use are the main window's: + zooms the arranger.
  TMediaPanel* track = form.Arranger().TrackPanel(8);
  const int32_t span = track->DispMax() - track->DispMin();
  QTest::keyClick(pult->PultGrid(), Qt::Key_Plus);
  EXPECT_LT(track->DispMax() - track->DispMin(), span);

  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));
  EXPECT_FALSE(share.TrayWindowActive());

  // Closing it frees it; the layout keeps that it is closed.
  pult->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.ToolWindow(TW::LightTable); }, 5000));
  EXPECT_FALSE(form.Layout().SlideSorter.Visible);
  form.Show().SetModified(false);
}

}  // namespace
}  // namespace kadrin
