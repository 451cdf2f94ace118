// The tray title editor: titles typed into slots, the fixed column with
// Shift, gaps by key, the source bitmap button, the pool's rows, and the
// virtual screen following the slot clicked there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "show/dia.h"
#include "show/show.h"
#include "ui/pictures/shortpath.h"
#include "ui/pictures/traytitleform.h"
#include "ui/pictures/virtualscreen.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/diagrid.h"

namespace kadrin::test {
namespace {

// Answers the picture dialog.
class TTestTitleForm : public TTrayTitleForm {
 public:
  using TTrayTitleForm::TTrayTitleForm;
  QString answer;
  QStringList askedIn;

 protected:
  QString AskPictureFile(const QString& Dir) override {
    askedIn << Dir;
    return answer;
  }
};

struct TTitleFixture {
  TShow show;
  TTestTitleForm form{show};
  explicit TTitleFixture(int Tray = 0) {
    show.Dias().OnChanged = [](int t, int p) { TSlideShare::Instance().SlotChanged(t, p); };
    form.resize(300, 420);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    form.SelectTray(Tray);
  }
  ~TTitleFixture() { show.Dias().OnChanged = nullptr; }
  QTableView* Grid() { return form.Grid(); }
  QPoint Cell(int Row, int Column) {
    const QModelIndex i = Grid()->model()->index(Row, Column);
    Grid()->scrollTo(i);
    return Grid()->visualRect(i).center();
  }
  void Click(int Row, int Column, Qt::KeyboardModifiers Mods = {}) {
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Mods, Cell(Row, Column));
  }
  TDia* Slide(int t, int p, const QString& Title = {}) {
    auto* d = new TDia(0);
    d->Title = Title;
    show.Dias().SetDia(t, p, d);
    return d;
  }
  QString Text(int Row, int Column) {
    return Grid()->model()->index(Row, Column).data().toString();
  }
};

// Typing into an empty slot makes a slide with that title (no standard
// title); the other views hear of it when the cell is left. An edit left
// unchanged makes nothing.
TEST(TrayTitleForm, TypingATitleIntoAnEmptySlotCreatesASlide) {
  TTitleFixture f(2);
  QSignalSpy told(&f.form, &TTrayTitleForm::OnSlideChanged);
  int heard = 0;
  const int sub = TSlideShare::Instance().SubscribeSlots([&heard](int t, int p) {
    if (t == 2 && p == 5) ++heard;
  });

  f.Click(4, 1);
  QTest::keyClick(f.Grid(), Qt::Key_F2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(f.show.Dias().IsEmpty(2, 4));
  EXPECT_EQ(f.show.Undo().Count(), 0);

  f.Click(5, 1);
  // The first key opens the edit with it.
  QTest::keyClick(f.Grid(), 'H');
  QWidget* edit = f.Grid()->indexWidget(f.Grid()->currentIndex());
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, QStringLiteral("afen"));
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();  // the edit is stored once its key is handled
  const TDia* d = f.show.Dias().GetDia(2, 5);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Title, QStringLiteral("Hafen"));
  EXPECT_EQ(f.Text(5, 1), QStringLiteral("Hafen"));
  EXPECT_TRUE(f.show.Modified());
  EXPECT_TRUE(f.form.TitlePending());
  EXPECT_EQ(told.count(), 0);

  const int before = heard;
  f.Click(9, 1);
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told[0][0].toInt(), 2);
  EXPECT_EQ(told[0][1].toInt(), 5);
  EXPECT_GT(heard, before);
  EXPECT_FALSE(f.form.TitlePending());
  // The cell clicked is the slide clicked last, for every tray window.
  EXPECT_EQ(TSlideShare::Instance().LastClicked(), (TSlotRef{2, 9}));
  TSlideShare::Instance().UnsubscribeSlots(sub);
}

// A Shift press in "F" gives every row from the anchor to it the state the
// anchor's slot has after its own press; empty slots stay empty.
TEST(TrayTitleForm, ShiftOnTheFixedColumnCopiesTheAnchorsState) {
  struct TCase {
    const char* name;
    int anchor, shifted;
    bool anchorFixedBefore;
    bool expected;  // rows between the two afterwards
  };
  const TCase cases[] = {
      {"down, the anchor becomes fixed", 3, 10, false, true},
      {"up, the anchor becomes unfixed", 10, 3, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTitleFixture f(0);
    for (int p = 2; p <= 11; ++p)
      if (p != 6) f.Slide(0, p)->Fixed = p == 7 || (p == c.anchor && c.anchorFixedBefore);
    f.Click(c.anchor, 2);
    EXPECT_EQ(f.show.Dias().GetFixed(0, c.anchor), !c.anchorFixedBefore);
    EXPECT_EQ(f.Text(c.anchor, 2), c.anchorFixedBefore ? QString() : QStringLiteral("x"));
    f.Click(c.shifted, 2, Qt::ShiftModifier);
    for (int p = 2; p <= 11; ++p) {
      SCOPED_TRACE(p);
      if (p == 6) {
        EXPECT_TRUE(f.show.Dias().IsEmpty(0, 6));
      } else if (p >= 3 && p <= 10) {
        EXPECT_EQ(f.show.Dias().GetFixed(0, p), c.expected);
      } else {
        EXPECT_EQ(f.show.Dias().GetFixed(0, p), false);
      }
    }
    // A new tab has no anchor: Shift then toggles only its own row.
    f.form.SelectTray(1);
    f.form.SelectTray(0);
    f.Click(11, 2, Qt::ShiftModifier);
    EXPECT_TRUE(f.show.Dias().GetFixed(0, 11));
    EXPECT_FALSE(f.show.Dias().GetFixed(0, 2));
  }
}

// Delete closes an empty slot's gap and leaves an occupied one; Insert opens
// a gap while the tray's last position is free.
TEST(TrayTitleForm, InsertAndDeleteOpenAndCloseGaps) {
  TTitleFixture f(1);
  QSignalSpy moved(&f.form, &TTrayTitleForm::OnSlotsMoved);
  TDia* a = f.Slide(1, 3, QStringLiteral("a"));
  TDia* b = f.Slide(1, 5, QStringLiteral("b"));

  f.Click(3, 1);
  QTest::keyClick(f.Grid(), Qt::Key_Delete);
  EXPECT_EQ(f.show.Dias().GetDia(1, 3), a);
  EXPECT_EQ(moved.count(), 0);

  f.Click(4, 1);
  QTest::keyClick(f.Grid(), Qt::Key_Delete);
  EXPECT_EQ(f.show.Dias().GetDia(1, 3), a);
  EXPECT_EQ(f.show.Dias().GetDia(1, 4), b);
  EXPECT_EQ(f.Text(4, 1), QStringLiteral("b"));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved[0][0].toInt(), 1);

  f.Click(3, 1);
  QTest::keyClick(f.Grid(), Qt::Key_Insert);
  EXPECT_TRUE(f.show.Dias().IsEmpty(1, 3));
  EXPECT_EQ(f.show.Dias().GetDia(1, 4), a);
  EXPECT_EQ(f.show.Dias().GetDia(1, 5), b);
  EXPECT_EQ(moved.count(), 2);

  // The last position taken: nothing moves.
  f.Slide(1, kTraySlots - 1);
  QTest::keyClick(f.Grid(), Qt::Key_Insert);
  EXPECT_EQ(f.show.Dias().GetDia(1, 4), a);
  EXPECT_EQ(moved.count(), 2);
}

// The pool's 4000 rows under the header row; its last row is pool position
// 3999. Switching the tab keeps the row and tells the slot clicked.
TEST(TrayTitleForm, ThePoolTabShowsAllPoolSlots) {
  TTitleFixture f(3);
  f.Slide(-1, 3999, QStringLiteral("letztes"));
  EXPECT_EQ(f.Grid()->model()->rowCount(), kTraySlots);
  f.Click(7, 1);
  f.form.SelectTray(-1);
  EXPECT_EQ(f.form.Tabs()->currentIndex(), 0);
  EXPECT_EQ(f.form.Tabs()->tabText(0), QStringLiteral("X"));
  EXPECT_EQ(f.Grid()->model()->rowCount(), kPoolSlots);
  EXPECT_EQ(f.Grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr"));
  EXPECT_EQ((TSlotRef{-1, 7}), TSlideShare::Instance().LastClicked());
  EXPECT_EQ(f.Text(kPoolSlots - 1, 0), QStringLiteral("3999"));
  EXPECT_EQ(f.Text(kPoolSlots - 1, 1), QStringLiteral("letztes"));
  f.Click(kPoolSlots - 1, 1);
  EXPECT_EQ((TSlotRef{-1, 3999}), f.form.CurrentSlot());
  EXPECT_EQ((TSlotRef{-1, 3999}), TSlideShare::Instance().LastClicked());
  // Back to a tray: the row is clamped to its last position.
  f.form.SelectTray(0);
  EXPECT_EQ((TSlotRef{0, kTraySlots - 1}), f.form.CurrentSlot());
  // The tab is remembered for the next title editor.
  f.form.SelectTray(4);
  f.form.close();
  EXPECT_EQ(TTrayTitleForm::RememberedTray(), 4);
  TShow other;
  TTrayTitleForm next(other);
  EXPECT_EQ(next.ShownTray(), 4);
  EXPECT_EQ(next.Tabs()->currentIndex(), 5);
}

// The status panel names the slide under the pointer; an empty slot clears it.
TEST(TrayTitleForm, TheStatusShowsTheIdUnderThePointer) {
  TTitleFixture f(0);
  TDia* d = f.Slide(0, 2);
  d->ID = 0x00ab12cd;
  QTest::mouseMove(f.Grid()->viewport(), f.Cell(2, 1));
  EXPECT_EQ(f.form.StatusPanel()->text(), QStringLiteral(" ID = 00AB12CD"));
  QTest::mouseMove(f.Grid()->viewport(), f.Cell(3, 1));
  EXPECT_EQ(f.form.StatusPanel()->text(), QString());
}

// The "..." button stands in the current source cell of a slide and opens the
// picture dialog in the source's folder; an empty slot has none.
TEST(TrayTitleForm, TheSourceButtonPicksANewSourceBitmap) {
  TTitleFixture f(0);
  TDia* d = f.Slide(0, 1);
  d->SourcePath = QStringLiteral("C:\\Bilder\\Reise\\alt.bmp");
  f.Click(2, 3);
  EXPECT_FALSE(f.form.SourceButton()->isVisible());
  f.Click(1, 3);
  ASSERT_TRUE(f.form.SourceButton()->isVisible());
  const QRect cell = f.Grid()->visualRect(f.Grid()->model()->index(1, 3));
  EXPECT_EQ(f.form.SourceButton()->geometry().right(), cell.right());
  EXPECT_EQ(f.form.SourceButton()->width(), 14);

  f.form.answer.clear();  // cancelled
  QTest::mouseClick(f.form.SourceButton(), Qt::LeftButton);
  ASSERT_EQ(f.form.askedIn.size(), 1);
  EXPECT_EQ(f.form.askedIn[0], QStringLiteral("C:/Bilder/Reise"));
  EXPECT_EQ(d->SourcePath, QStringLiteral("C:\\Bilder\\Reise\\alt.bmp"));
  EXPECT_EQ(f.show.Undo().Count(), 0);

  f.form.answer = QStringLiteral("/home/bilder/neu.bmp");
  QTest::mouseClick(f.form.SourceButton(), Qt::LeftButton);
  EXPECT_EQ(d->SourcePath, QStringLiteral("/home/bilder/neu.bmp"));
  EXPECT_TRUE(f.show.Modified());
  // Only the title column is edited.
  QTest::keyClick(f.Grid(), Qt::Key_F2);
  EXPECT_EQ(QApplication::focusWidget(), f.Grid());
}

// The current cell in the caption colours, slides on white, empty slots on
// the 3D light colour.
TEST(TrayTitleForm, CellsShowWhetherASlotHoldsASlide) {
  TTitleFixture f(0);
  f.Slide(0, 1);
  f.Click(5, 2);
  const QImage img = f.Grid()->viewport()->grab().toImage();
  auto colour = [&](int Row, int Column) {
    const QRect r = f.Grid()->visualRect(f.Grid()->model()->index(Row, Column));
    return img.pixel(r.right() - 3, r.center().y());
  };
  const QPalette& pal = f.Grid()->palette();
  EXPECT_EQ(colour(1, 3), QColor(Qt::white).rgb());
  EXPECT_EQ(colour(2, 3), pal.color(QPalette::Active, QPalette::Midlight).rgb());
  EXPECT_EQ(colour(5, 2), pal.color(QPalette::Active, QPalette::Highlight).rgb());
  EXPECT_EQ(colour(2, 0), pal.color(QPalette::Active, QPalette::Button).rgb());
}

// Directories give way from the front, then the drive, then the whole
// directory part; either separator. Each character is one unit wide here.
TEST(ShortenPath, DirectoriesGiveWayBeforeTheFileName) {
  struct TCase {
    const char* path;
    int room;
    const char* expected;
  };
  const TCase cases[] = {
      {"C:\\Bilder\\Reise\\Rom\\dia.bmp", 100, "C:\\Bilder\\Reise\\Rom\\dia.bmp"},
      {"C:\\Bilder\\Reise\\Rom\\dia.bmp", 25, "C:\\...\\Reise\\Rom\\dia.bmp"},
      {"C:\\Bilder\\Reise\\Rom\\dia.bmp", 20, "C:\\...\\Rom\\dia.bmp"},
      {"C:\\Bilder\\Reise\\Rom\\dia.bmp", 15, "C:\\...\\dia.bmp"},
      {"C:\\Bilder\\Reise\\Rom\\dia.bmp", 12, "...\\dia.bmp"},
      {"C:\\Bilder\\Reise\\Rom\\dia.bmp", 10, "dia.bmp"},
      {"C:\\Bilder\\Reise\\Rom\\dia.bmp", 3, "dia.bmp"},
      {"/home/anna/bilder/dia.bmp", 20, "/.../bilder/dia.bmp"},
      {"/home/anna/bilder/dia.bmp", 12, "/.../dia.bmp"},
      {"/home/anna/bilder/dia.bmp", 11, ".../dia.bmp"},
      {"C:/Bilder\\Reise/dia.bmp", 15, "C:/.../dia.bmp"},
      {"dia.bmp", 3, "dia.bmp"},
      {"", 3, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    SCOPED_TRACE(c.room);
    EXPECT_EQ(ShortenPath(QString::fromUtf8(c.path), c.room,
                          [](const QString& S) { return static_cast<int>(S.size()); }),
              QString::fromUtf8(c.expected));
  }
}

// Through the main window: "Fenster" opens the title editor; while it is
// active the virtual screen shows the slot clicked there, afterwards the
// show again.
TEST(TrayTitleForm, TheVirtualScreenFollowsTheClickedSlot) {
  TMainForm main;
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QAction* entry = main.MenuAction(QStringLiteral("TitleEditor1"));
  ASSERT_TRUE(entry->isEnabled());
  main.ShowToolWindow(TMainForm::TToolWindow::VirtualScreen, true, QRect(600, 300, 0, 0));
  auto* screen =
      qobject_cast<TVirtualScreen*>(main.ToolWindow(TMainForm::TToolWindow::VirtualScreen));
  ASSERT_NE(screen, nullptr);
  main.Show().Dias().SetDia(2, 6, new TDia(0));

  entry->trigger();
  auto* titles =
      qobject_cast<TTrayTitleForm*>(main.ToolWindow(TMainForm::TToolWindow::TitleEditor));
  ASSERT_NE(titles, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(titles));
  titles->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(titles));
  EXPECT_TRUE(TSlideShare::Instance().TrayWindowActive());
  titles->SelectTray(2);
  QTableView* grid = titles->Grid();
  const QModelIndex cell = grid->model()->index(6, 1);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
  EXPECT_TRUE(screen->SingleSlide());
  // A title typed and left standing in its cell ...
  QTest::keyClick(grid, 'K');
  QTest::keyClick(grid->indexWidget(cell), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(titles->TitlePending());
  QSignalSpy told(titles, &TTrayTitleForm::OnSlideChanged);

  // Work goes on in the arranger; the title is told as the window is left.
  QWidget& arranger = main.Arranger();
  arranger.show();
  arranger.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&arranger));
  EXPECT_FALSE(TSlideShare::Instance().TrayWindowActive());
  EXPECT_FALSE(screen->SingleSlide());
  EXPECT_EQ(told.count(), 1);
  EXPECT_FALSE(titles->TitlePending());
  EXPECT_EQ(main.Show().Dias().GetDia(2, 6)->Title, QStringLiteral("K"));

  // Closed, the window is gone and its entry opens a new one.
  titles->close();
  QApplication::processEvents();
  EXPECT_EQ(main.ToolWindow(TMainForm::TToolWindow::TitleEditor), nullptr);
  main.Show().SetModified(false);
}

}  // namespace
}  // namespace kadrin::test
