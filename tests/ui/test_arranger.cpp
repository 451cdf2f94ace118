// The arranger window on a small show, driven with real mouse events: its
// composition and track layout, the visible slice, the locator, and the
// selection and moves it keeps consistent across all tracks.

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/markerlist.h"
#include "settings/inifile.h"
#include "show/markeredit.h"
#include "ui/arranger_fixture.h"

namespace kadrin {
namespace {

using test::MakeCue;
using test::TArrangerFixture;

// Checks one audio, dia and aux track at each end of its kind's range: tracks 0–7 are audio, 8–23
// dia and 24–27 aux. Each track's panel and header share the row y = 50 * track, so track 27 sits
// at y 1350. Dia headers count from 1, so track 8 carries DiaTrackStatus1, while audio and aux
// headers count from 0.
TEST(Arranger, TracksAndHeadersStandInTrackOrderFiftyPixelsApart) {
  TArrangerFixture f;
  struct {
    int track;
    const char* panel;
    const char* header;
    TArrangerForm::TTrackKind kind;
  } const cases[] = {
      {0, "AudioTrack0", "AudioTrackStatus0", TArrangerForm::tkAudio},
      {7, "AudioTrack7", "AudioTrackStatus7", TArrangerForm::tkAudio},
      {8, "DiaTrack0", "DiaTrackStatus1", TArrangerForm::tkDia},
      {23, "DiaTrack15", "DiaTrackStatus16", TArrangerForm::tkDia},
      {24, "AuxTrack0", "AuxTrackStatus0", TArrangerForm::tkAux},
      {27, "AuxTrack3", "AuxTrackStatus3", TArrangerForm::tkAux},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.track);
    TMediaPanel* p = f.Panel(c.track);
    EXPECT_EQ(p->objectName(), QLatin1String(c.panel));
    EXPECT_EQ(f.form.Header(c.track)->objectName(), QLatin1String(c.header));
    EXPECT_EQ(TArrangerForm::KindOf(c.track), c.kind);
    EXPECT_EQ(p->geometry(), QRect(0, 50 * c.track, 600, 50));
    EXPECT_EQ(f.form.Header(c.track)->geometry(), QRect(0, 50 * c.track, 128, 50));
    EXPECT_EQ(p->parentWidget(), f.form.ArrangerPanel());
  }
  // Index 28 lies one past the last track, so no panel exists for it.
  EXPECT_EQ(f.form.TrackPanel(28), nullptr);
  EXPECT_EQ(f.form.VisibleTrackCount(), 28);
  // The tracks show the show's own tracks.
  EXPECT_EQ(static_cast<TDiaPanel*>(f.Panel(9))->Track(), &f.show.DiaTrack(1));
  EXPECT_EQ(static_cast<TAuxPanel*>(f.Panel(25))->Track(), &f.show.AuxTrack(1));
  // An empty show reports zero events, padded to four digits.
  EXPECT_EQ(f.form.StatusPanel(2)->text(), QStringLiteral("Events :  0000"));
  EXPECT_EQ(f.form.DiaQuelle()->toolTip(), GetText(131));
  EXPECT_EQ(f.form.AudioQuelle()->toolTip(), GetText(132));
  EXPECT_EQ(f.form.AuxQuelle()->toolTip(), GetText(408));
  EXPECT_EQ(f.form.Recycler()->toolTip(), GetText(133));
  EXPECT_EQ(f.form.HorScrollPanel()->RangeMax(), 900000);
  // 300 pixels of arranger panel hold six rows of 50, so most of the 28 tracks start out of view.
  EXPECT_EQ(f.form.ArrangerPanel()->size(), QSize(600, 300));
}

// A requested height is snapped down to whole 50-pixel rows, with a floor of two rows. Four rows
// plus 49 pixels gives 4 rows, three rows plus 1 pixel gives 3, and a one-row height is raised to
// 2.
TEST(Arranger, TheWindowKeepsWholeRows) {
  TArrangerFixture f;
  const struct {
    int asked;
    int rows;
  } cases[] = {{f.form.HeightForRows(4) + 49, 4},
               {f.form.HeightForRows(3) + 1, 3},
               {f.form.HeightForRows(5), 5},
               {f.form.HeightForRows(1), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    f.form.resize(f.form.width(), c.asked);
    EXPECT_EQ(f.form.height(), f.form.HeightForRows(c.rows));
    EXPECT_EQ(f.form.ArrangerPanel()->height(), 50 * c.rows);
  }
}

// A layout places the window's frame (caption and borders included); the
// rows are counted in the client below the caption.
TEST(Arranger, PlacingTheWindowFromALayoutKeepsItOnTheScreen) {
  TArrangerFixture f;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The frame is the caption and borders: the frame rectangle's height minus the client height.
  const int frame = f.form.frameGeometry().height() - f.form.height();
  // A row count of 0 and an oversized count of 999 both give this many rows, which is what fits
  // below the screen's top edge.
  const int fitFromTop = f.form.RowsForHeight(screen.height() - frame);
  const struct {
    int left, top, rows, width;
    QPoint at;  // the frame's top left
    int rowsShown;
  } cases[] = {
      {10, 20, 3, 500, QPoint(10, 20), 3},
      {-50, -10, 4, 600, QPoint(0, 0), 4},
      {screen.width(), 0, 2, 500, QPoint(screen.width() - 500, 0), 2},
      {0, 0, 0, 700, QPoint(0, 0), fitFromTop},
      {0, 0, 999, 700, QPoint(0, 0), fitFromTop},
      {0, screen.height(), 3, 700, QPoint(0, screen.height() - f.form.HeightForRows(1) - frame), 2},
  };
  // Negative left and top positions are pulled to 0. A left edge at the screen width is moved back
  // so the 500-pixel window ends at the screen's right edge. A top at the screen's bottom is
  // raised by the one-row client height plus the frame, and the window still gets its two-row
  // minimum.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.rows);
    f.form.PlaceWindow(c.left, c.top, c.rows, c.width);
    EXPECT_EQ(f.form.frameGeometry(),
              QRect(c.at, QSize(c.width, f.form.HeightForRows(c.rowsShown) + frame)));
    EXPECT_EQ(f.form.height(), f.form.HeightForRows(c.rowsShown));
  }
}

// Button tags equal track indices, so releasing tags up to the last two hides tracks 0 to 25.
// Hiding tracks marks the show modified.
TEST(Arranger, TrackButtonsHideTracksButTwoStayVisible) {
  TArrangerFixture f;
  TButtonPanel* buttons = f.form.ButtonPanel();
  // Release every button but the last two, by mouse.
  for (int i = 0; i < kTrackButtons - 2; ++i) {
    TPanelButton* b = buttons->ButtonByTag(i);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    ASSERT_FALSE(b->isChecked());
  }
  EXPECT_EQ(f.form.VisibleTrackCount(), 2);
  EXPECT_TRUE(f.show.Modified());
  EXPECT_FALSE(f.Panel(0)->isVisible());
  EXPECT_TRUE(f.Panel(26)->isVisible());
  // The remaining tracks pack upward without gaps: 26 moves to row 0 and 27 to row 1.
  EXPECT_EQ(f.Panel(26)->y(), 0);
  EXPECT_EQ(f.Panel(27)->y(), 50);
  EXPECT_EQ(f.form.Header(27)->y(), 50);
  // The dummy fills what is left of the 300-pixel panel below the two rows, y 100 with height 200.
  // Two rows fit in six, so the vertical bar is hidden.
  EXPECT_EQ(f.form.ArrangerDummy()->geometry(), QRect(0, 100, 600, 200));
  EXPECT_EQ(f.form.StatusDummy()->geometry().top(), 100);
  EXPECT_FALSE(f.form.VertScrollPanel()->isVisible());
  // Releasing one of the last two leaves it pressed and both tracks shown.
  TPanelButton* last = buttons->ButtonByTag(27);
  QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
  EXPECT_TRUE(last->isChecked());
  EXPECT_EQ(f.form.VisibleTrackCount(), 2);
  EXPECT_TRUE(f.Panel(27)->isVisible());
  EXPECT_EQ(f.Panel(27)->y(), 50);
  // Pressing one again brings its track back in button order.
  TPanelButton* first = buttons->ButtonByTag(8);
  QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
  EXPECT_EQ(f.form.VisibleTrackCount(), 3);
  EXPECT_EQ(f.Panel(8)->y(), 0);
  EXPECT_EQ(f.Panel(26)->y(), 50);
}

TEST(Arranger, TheVerticalSliderScrollsTheRowsAndStopsAtTheEnd) {
  TArrangerFixture f;
  EXPECT_TRUE(f.form.VertScrollPanel()->isVisible());
  // The slider spans the six visible rows.
  EXPECT_EQ(f.form.VertScrollPanel()->SliderMax() - f.form.VertScrollPanel()->SliderMin(), 6);
  // Slider units are rows: a minimum of 3 gives an offset of 3 * 50 = 150. Track 3 then sits at
  // the top, and header 5 at (5 − 3) * 50 = 100.
  f.form.VertScrollPanel()->SetSlider(3, 9);
  EXPECT_EQ(f.form.VerticalOffset(), 150);
  EXPECT_EQ(f.Panel(3)->y(), 0);
  EXPECT_EQ(f.form.Header(5)->y(), 100);
  // Hiding tracks pulls the slider back so that the rows stay filled.
  f.ShowOnly({0, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(f.form.VertScrollPanel()->SliderMin(), 1);
  EXPECT_EQ(f.Panel(1)->y(), 0);
  // A taller window shows everything and needs no bar.
  f.form.resize(f.form.width(), f.form.HeightForRows(8));
  EXPECT_EQ(f.form.VerticalOffset(), 0);
  EXPECT_FALSE(f.form.VertScrollPanel()->isVisible());
  EXPECT_EQ(f.Panel(0)->y(), 0);
}

// The 1200 ms minimum span is enforced by LimitZoom, which also orders the ends, clamps them to
// 0..RangeMax and widens away from whichever end was dragged. For example, 3000..2500 was dragged
// leftwards, so the end stays at 3000 and the start becomes 3000 − 1200 = 1800. Likewise, 899500 +
// 1200 would pass 900000, so the span is anchored at 900000 and starts at 898800.
TEST(Arranger, ZoomLimits) {
  TArrangerFixture f;  // centre 600 pixels: at least 1200 ms
  const struct {
    int32_t a, b, wantA, wantB;
  } cases[] = {
      {1000, 1100, 1000, 2200},          // too short, widened to the right
      {500, -300, 0, 1200},              // dragged leftwards past 0
      {3000, 2500, 1800, 3000},          // dragged leftwards, widened to the left
      {899500, 899900, 898800, 900000},  // held inside RangeMax
      {1000, 50000, 1000, 50000},        // long enough already
      {50000, 1000, 1000, 50000},        // long enough, put in order
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
    // LimitZoom rewrites both bounds through references, so the case values are copied first.
    int32_t a = c.a;
    int32_t b = c.b;
    f.form.LimitZoom(a, b);
    EXPECT_EQ(a, c.wantA);
    EXPECT_EQ(b, c.wantB);
  }
  // A tiny zoom dragged in the ruler re-ranges every panel at the limit.
  TTimePanel* ruler = f.form.TimePanel();
  // A one-pixel right-drag in the ruler is a zoom far below the minimum. It is widened rightwards
  // from the press time to from + 1200, and the audio, dia and aux panels (0, 12, 27) all take
  // that range and the ruler's grid width.
  const int32_t from = ruler->PixelToTime(100);
  QTest::mousePress(ruler, Qt::RightButton, {}, QPoint(100, 10));
  QTest::mouseMove(ruler, QPoint(101, 10));
  QTest::mouseRelease(ruler, Qt::RightButton, {}, QPoint(101, 10));
  EXPECT_EQ(f.form.HorScrollPanel()->SliderMin(), from);
  EXPECT_EQ(f.form.HorScrollPanel()->SliderMax(), from + 1200);
  for (int t : {0, 12, 27}) {
    EXPECT_EQ(f.Panel(t)->DispMin(), from);
    EXPECT_EQ(f.Panel(t)->DispMax(), from + 1200);
    EXPECT_EQ(f.Panel(t)->GridWidth(), ruler->GridWidth());
  }
  EXPECT_TRUE(f.show.Modified());
}

// While the slider is dragged, only the ruler and the locator strip follow, and track panels keep
// DispMin 0. On release, every track panel and the dummy take the slider's range.
TEST(Arranger, DraggingTheSliderMovesOnlyTheRulerUntilItEnds) {
  TArrangerFixture f;
  TScrollPanel* bar = f.form.HorScrollPanel();
  int a = 0;
  int b = 0;
  bar->SliderPixels(a, b);
  const int y = bar->height() / 2;
  const int mid = (a + b) / 2;
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(mid, y));
  QTest::mouseMove(bar, QPoint(mid + 20, y));
  QTest::mouseMove(bar, QPoint(mid + 40, y));
  EXPECT_GT(f.form.TimePanel()->DispMin(), 0);
  EXPECT_EQ(f.form.LocatorPanel1()->DispMin(), f.form.TimePanel()->DispMin());
  EXPECT_EQ(f.Panel(10)->DispMin(), 0);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(mid + 40, y));
  EXPECT_EQ(f.Panel(10)->DispMin(), bar->SliderMin());
  EXPECT_EQ(f.Panel(10)->DispMax(), bar->SliderMax());
  EXPECT_EQ(f.form.ArrangerDummy()->DispMin(), bar->SliderMin());
  EXPECT_EQ(f.Panel(10)->GridWidth(), f.form.TimePanel()->GridWidth());
}

// Follow mode scrolls near an edge so the locator lands one fifth into the 60000 ms slice on the
// right (50000 − 12000 = 38000) or four fifths in on the left (105000 − 48000 = 57000).
// Interactive mode scrolls only closer to an edge and then centres the locator: 59950 − 30000 =
// 29950. A result below 0 clips to 0, and a slice already ending at RangeMax (840000 + 60000)
// stays put. NoScroll suppresses scrolling.
TEST(Arranger, AutoScroll) {
  TArrangerFixture f;
  TMediaPanel* p = f.Panel(8);
  TScrollPanel* bar = f.form.HorScrollPanel();
  const struct {
    const char* what;
    int32_t sliceMin;
    int32_t t;
    bool follow;
    bool noScroll;
    bool scrolls;
    int32_t newMin;
  } cases[] = {
      {"follow right: the locator lands at one fifth", 0, 50000, true, false, true, 38000},
      {"follow left: the locator lands at four fifths", 100000, 105000, true, false, true, 57000},
      {"follow, not near an edge", 0, 30000, true, false, false, 0},
      {"follow at the start of the range", 0, 1000, true, false, false, 0},
      {"follow with NoScroll", 0, 50000, true, true, false, 0},
      {"interactive right: the locator in the middle", 0, 59950, false, false, true, 29950},
      {"interactive left", 100000, 100010, false, false, true, 70010},
      {"interactive left clipped at the start", 20000, 20010, false, false, true, 0},
      {"interactive, inside", 0, 50000, false, false, false, 0},
      {"interactive right at RangeMax", 840000, 899990, false, false, false, 840000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bar->SetSlider(c.sliceMin, c.sliceMin + 60000);
    f.form.SetNoScroll(c.noScroll);
    // CheckScroll reports whether it moved the slice.
    EXPECT_EQ(f.form.CheckScroll(p, c.t, c.follow), c.scrolls);
    EXPECT_EQ(bar->SliderMin(), c.scrolls ? c.newMin : c.sliceMin);
    EXPECT_EQ(bar->SliderMax() - bar->SliderMin(), 60000);
    // Unlike a slider drag, a scroll from CheckScroll updates the panels at once.
    EXPECT_EQ(p->DispMin(), bar->SliderMin());
  }
}

TEST(Arranger, AClickIntoAnEmptyTrackMovesTheLocatorAndKeepsDragging) {
  TArrangerFixture f;
  QSignalSpy moved(&f.form, &TArrangerForm::OnLocatorMoved);
  QSignalSpy committed(&f.form, &TArrangerForm::OnLocatorCommitted);
  TMediaPanel* p = f.Panel(9);
  const int32_t at = p->PixelToTime(300);
  // Pressing on an empty spot of a track enters locator mode. The locator time is then pushed to
  // every panel, the ruler, the dummy and the horizontal bar.
  QTest::mousePress(p, Qt::LeftButton, {}, QPoint(300, 25));
  EXPECT_EQ(p->TrackMode(), TBasePanel::tmLocator);
  for (TBasePanel* other :
       {static_cast<TBasePanel*>(f.Panel(0)), static_cast<TBasePanel*>(f.form.TimePanel()),
        static_cast<TBasePanel*>(f.form.ArrangerDummy())})
    EXPECT_EQ(other->Locator(), at);
  EXPECT_EQ(f.form.HorScrollPanel()->Locator(), at);
  QTest::mouseMove(p, QPoint(350, 25));
  QTest::mouseMove(p, QPoint(400, 25));
  const int32_t to = p->PixelToTime(400);
  // Each drag step moves the locator on all tracks, even the out-of-view track 27. The locator is
  // committed only on release, with the last time.
  EXPECT_EQ(f.Panel(27)->Locator(), to);
  QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(400, 25));
  EXPECT_EQ(p->TrackMode(), TBasePanel::tmNone);
  ASSERT_FALSE(committed.isEmpty());
  EXPECT_EQ(committed.last().at(0).toInt(), to);
  EXPECT_EQ(f.form.CommittedLocator(), to);
  EXPECT_GE(moved.count(), 2);
  // The ruler does the same.
  TTimePanel* ruler = f.form.TimePanel();
  // A plain click in the ruler both moves and commits the locator.
  QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(100, 10));
  EXPECT_EQ(f.Panel(5)->Locator(), ruler->PixelToTime(100));
  EXPECT_EQ(f.form.CommittedLocator(), ruler->PixelToTime(100));
}

// Cues added on dia tracks 0 and 1 appear in panels 8 and 9. The selection spans tracks: clicking
// b clears a in another panel and closes exactly one gesture, leaving none open.
TEST(Arranger, SelectionAndPolyMoveSpanTracks) {
  TArrangerFixture f;
  TCue* a = f.AddCue(0, 10000, 20000);
  TCue* b = f.AddCue(1, 30000, 40000);
  f.show.Dias().SetDia(1, 5, new TDia(1));
  b->Dia = f.show.Dias().GetDia(1, 5);
  TAuxCue aux;
  aux.SetTime(25000);
  ASSERT_TRUE(f.show.AuxTrack(0).Add(aux));
  // Click on a, then on b: a is deselected on the other track.
  QTest::mouseClick(f.Panel(8), Qt::LeftButton, {}, QPoint(f.X(8, 15000), 25));
  EXPECT_TRUE(a->Selected);
  const int ends = f.form.ends;
  QTest::mouseClick(f.Panel(9), Qt::LeftButton, {}, QPoint(f.X(9, 35000), 25));
  EXPECT_FALSE(a->Selected);
  EXPECT_TRUE(b->Selected);
  EXPECT_EQ(f.form.ends, ends + 1);
  EXPECT_EQ(f.form.open, 0);
  // Ctrl adds a, then dragging b moves both by the same time.
  QTest::mouseClick(f.Panel(8), Qt::LeftButton, Qt::ControlModifier, QPoint(f.X(8, 15000), 25));
  EXPECT_TRUE(a->Selected);
  f.show.SetModified(false);
  const size_t before = f.form.gestures.size();
  const int x = f.X(9, 35000);
  QTest::mousePress(f.Panel(9), Qt::LeftButton, {}, QPoint(x, 25));
  QTest::mouseMove(f.Panel(9), QPoint(x + 10, 25));
  QTest::mouseMove(f.Panel(9), QPoint(x + 20, 25));
  // Moves are applied to the show only on release, so dragging alone leaves it unmodified.
  EXPECT_FALSE(f.show.Modified());
  QTest::mouseRelease(f.Panel(9), Qt::LeftButton, {}, QPoint(x + 20, 25));
  // Both selected cues shift by the same d, including a's fade end. The unselected aux cue at
  // 25000 stays.
  const int32_t d = b->Start - 30000;
  EXPECT_GT(d, 0);
  EXPECT_EQ(a->Start, 10000 + d);
  EXPECT_EQ(a->FadeOutEnd, 20000 + d);
  EXPECT_EQ(f.show.AuxTrack(0).Element(0)->Time(), 25000);
  // One press-drag-release is one gesture, and it marks the show modified.
  EXPECT_EQ(f.form.gestures.size(), before + 1);
  EXPECT_EQ(f.form.open, 0);
  EXPECT_TRUE(f.show.Modified());
  // The projector lists were rebuilt.
  ASSERT_EQ(f.show.CueList(1).Count(), 1);
  EXPECT_EQ(f.show.CueList(1).Cue(0)->Start, 30000 + d);
}

// Clicking a selects every cue of group 5, including b on another track. The earlier selection c
// is dropped.
TEST(Arranger, GroupsAreSelectedOnEveryTrack) {
  TArrangerFixture f;
  TCue* a = f.AddCue(0, 10000, 20000);
  TCue* b = f.AddCue(2, 30000, 40000);
  TCue* c = f.AddCue(2, 45000, 50000);
  a->Group = 5;
  b->Group = 5;
  QTest::mouseClick(f.Panel(10), Qt::LeftButton, {}, QPoint(f.X(10, 47000), 25));
  EXPECT_TRUE(c->Selected);
  QTest::mouseClick(f.Panel(8), Qt::LeftButton, {}, QPoint(f.X(8, 15000), 25));
  EXPECT_TRUE(a->Selected);
  EXPECT_TRUE(b->Selected);
  EXPECT_FALSE(c->Selected);
}

// With only dia tracks 0–3 shown, they fill rows 0–3. A right press in row 0 starts the band and
// clears the old selection. Dragging down to y 70 spans rows 0 and 1 over 5000..25000 ms, which
// covers in0 and in1 but not below in row 2 or out0 at 40000.
TEST(Arranger, RubberBandSelectsTheRowsItSpans) {
  TArrangerFixture f;
  f.ShowOnly({8, 9, 10, 11});
  TCue* in0 = f.AddCue(0, 10000, 15000);
  TCue* out0 = f.AddCue(0, 40000, 45000);
  TCue* in1 = f.AddCue(1, 12000, 18000);
  TCue* below = f.AddCue(2, 12000, 18000);
  out0->Selected = true;
  TMediaPanel* p = f.Panel(8);
  QTest::mousePress(p, Qt::RightButton, {}, QPoint(f.X(8, 5000), 10));
  EXPECT_TRUE(f.form.RubberBandActive());
  EXPECT_FALSE(out0->Selected);
  QTest::mouseMove(p, QPoint(f.X(8, 20000), 60));
  QTest::mouseMove(p, QPoint(f.X(8, 25000), 70));
  EXPECT_TRUE(in0->Selected);
  EXPECT_TRUE(in1->Selected);
  EXPECT_FALSE(below->Selected);
  // Back up to the first row: the second is deselected again.
  QTest::mouseMove(p, QPoint(f.X(8, 25000), 20));
  EXPECT_FALSE(in1->Selected);
  QTest::mouseMove(p, QPoint(f.X(8, 25000), 70));
  QTest::mouseRelease(p, Qt::RightButton, {}, QPoint(f.X(8, 25000), 70));
  EXPECT_FALSE(f.form.RubberBandActive());
  EXPECT_TRUE(in0->Selected);
  EXPECT_TRUE(in1->Selected);
  EXPECT_FALSE(out0->Selected);
  EXPECT_FALSE(below->Selected);
}

// Two cues on each of dia tracks 0 and 3 give 4 events. Deleting one afterwards updates the count
// with no call on the form.
TEST(Arranger, CountsInTheStatusBar) {
  TShow show;
  for (int p : {0, 3})
    for (int32_t s : {0, 20000}) show.DiaTrack(p).InsertCopy(MakeCue(s, s + 10000));
  TAuxCue aux;
  ASSERT_TRUE(show.AuxTrack(2).Add(aux));
  TArrangerForm form(show);
  EXPECT_EQ(form.StatusPanel(2)->text(), QStringLiteral("Events :  0004"));
  EXPECT_EQ(form.StatusPanel(4)->text(), QStringLiteral("Aux :  0001"));
  EXPECT_EQ(form.StatusPanel(3)->text(), QStringLiteral("Samples :  0000"));
  EXPECT_EQ(form.CountOf(TArrangerForm::tkDia), 4);
  show.DiaTrack(3).Delete(0);
  EXPECT_EQ(form.StatusPanel(2)->text(), QStringLiteral("Events :  0003"));
}

TEST(Arranger, TheViewGoesIntoTheLayoutAndBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TIniFile layout;
  {
    TArrangerFixture f;
    f.form.HorScrollPanel()->SetSlider(20000, 50000);
    f.form.CommitLocator(31000);
    f.form.VertScrollPanel()->SetSlider(4, 10);
    f.form.SaveView(layout);
  }
  QString error;
  ASSERT_TRUE(layout.Write(dir.filePath("show.cfg"), error));
  ASSERT_TRUE(TIniFile::Read(dir.filePath("show.cfg"), layout));
  EXPECT_EQ(layout.Value("Arranger", "SliderMin"), QStringLiteral("20000"));
  // The vertical position is stored in rows: 4 rows become an offset of 4 * 50 = 200.
  EXPECT_EQ(layout.Value("Arranger", "VertShift"), QStringLiteral("4"));
  TArrangerFixture g;
  g.form.LoadView(layout);
  EXPECT_EQ(g.Panel(20)->DispMin(), 20000);
  EXPECT_EQ(g.Panel(20)->DispMax(), 50000);
  EXPECT_EQ(g.Panel(20)->Locator(), 31000);
  EXPECT_EQ(g.form.VerticalOffset(), 200);
  EXPECT_EQ(g.Panel(4)->y(), 0);
  // Restoring a view is not an edit of the show.
  EXPECT_FALSE(g.show.Modified());
  // An empty layout gives the defaults.
  g.form.LoadView(TIniFile());
  EXPECT_EQ(g.Panel(20)->DispMin(), 0);
  EXPECT_EQ(g.Panel(20)->DispMax(), 60000);
  EXPECT_EQ(g.form.VerticalOffset(), 0);
}

// The status text shows the slide's title over a dia cue and nothing over an empty stretch. Over
// the aux cue it shows the title, the relay and dimmer texts, and the level 745 as 7.4 V.
TEST(Arranger, HoverShowsWhatIsUnderThePointer) {
  TArrangerFixture f;
  f.ShowOnly({10, 24});
  TCue* c = f.AddCue(2, 10000, 20000);
  f.show.Dias().SetDia(0, 3, new TDia(7));
  c->Dia = f.show.Dias().GetDia(0, 3);
  c->Dia->Title = QStringLiteral("Brücke im Nebel");
  TAuxCue aux;
  aux.SetTime(30000);
  aux.Title = QStringLiteral("Licht");
  aux.RelayMask = 1 | 4;
  aux.DimmerMask = 2;
  aux.Level = 745;
  ASSERT_TRUE(f.show.AuxTrack(0).Add(aux));
  const struct {
    int track;
    int32_t t;
    QString want;
  } cases[] = {
      {10, 15000, QStringLiteral("Brücke im Nebel")},
      {10, 25000, QString()},
      {24, 30100,
       QStringLiteral("Licht  ") + GetText(389) + QStringLiteral(" AC=") + GetText(24) +
           QStringLiteral("   B=7.4 V")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    QTest::mouseMove(f.Panel(c.track), QPoint(f.X(c.track, c.t), 25));
    EXPECT_EQ(f.form.StatusPanel(0)->text().toStdString(), c.want.toStdString());
  }
}

// Over the marker, the status gives its name and flag text. It is cleared 200 pixels away, and
// also by a Leave event even when the pointer was last over the marker.
TEST(Arranger, HoverOverTheMarkerStripNamesTheMarker) {
  TArrangerFixture f;
  TMarker m;
  m.Time = 20000;
  m.Name = QStringLiteral("Refrain");
  m.Flags = kMarkerFlagTCStart;
  f.show.Markers().Add(m);
  TLocatorPanel* strip = f.form.LocatorPanel1();
  const int x = strip->TimeToPixel(20000);
  QTest::mouseMove(strip, QPoint(x, 8));
  EXPECT_EQ(f.form.StatusPanel(0)->text(),
            QStringLiteral("Refrain  ") + GetText(343) + QLatin1Char(' '));
  QTest::mouseMove(strip, QPoint(x + 200, 8));
  EXPECT_EQ(f.form.StatusPanel(0)->text(), QString());
  QTest::mouseMove(strip, QPoint(x, 8));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(strip, &leave);
  EXPECT_EQ(f.form.StatusPanel(0)->text(), QString());
}

// Dragging the locator to pixel 598 of 600 scrolls the slice to centre the locator and moves the
// cursor with it to pixel 300. Releasing there commits that time.
TEST(Arranger, TheLocatorDraggedAgainstAnEdgeScrollsTheSlice) {
  TArrangerFixture f;
  TMediaPanel* p = f.Panel(9);
  QTest::mousePress(p, Qt::LeftButton, {}, QPoint(300, 25));
  ASSERT_EQ(p->TrackMode(), TBasePanel::tmLocator);
  QTest::mouseMove(p, QPoint(450, 25));
  QTest::mouseMove(p, QPoint(598, 25));
  // The slice is centred on the locator, and the pointer went with it.
  const int32_t t = p->Locator();
  EXPECT_GT(f.form.HorScrollPanel()->SliderMin(), 0);
  EXPECT_EQ(f.form.HorScrollPanel()->SliderMax() - f.form.HorScrollPanel()->SliderMin(), 59900);
  EXPECT_NEAR(p->TimeToPixel(t), 300, 1);
  EXPECT_NEAR(p->mapFromGlobal(QCursor::pos()).x(), 300, 1);
  QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(300, 25));
  EXPECT_EQ(f.form.CommittedLocator(), t);
}

}  // namespace
}  // namespace kadrin
