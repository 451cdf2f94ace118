// The envelope panel under the mouse, and the curve editor as the user works
// it from the main window: OK writes all curves as one undo step, leaving
// with changes asks, a dragged point shows its moment of the one event in
// view that uses the curve.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "projectfile/showjson.h"
#include "show/curveedit.h"
#include "show/envelope.h"
#include "show/show.h"
#include "show/showedit.h"
#include "show/undo.h"
#include "strings/gettext.h"
#include "ui/scripted_form.h"
#include "ui/shell/envelopeform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/envelope.h"
#include "ui/timeline/mediapanel.h"
#include "ui/timeline/timepanel.h"

namespace kadrin {
namespace {

using test::TScriptedForm;
using TPoints = std::vector<envpanel::TEnvelopePoint>;
using TInner = std::vector<std::pair<int, int>>;

// Maps curve coordinates to widget pixels with the panel's own conversion; on the fixture's panel
// X 3, Y 100 gives (1 + 3·20, 251 − 100) = (61, 151).
QPoint PointAt(const TEnvelope& Panel, int X, int Y) {
  return {Panel.XToPixel(X), Panel.YToPixel(Y)};
}

// Inner holds (X, value) pairs for the points between the ends; each X indexes Flags and Values
// directly and the value is cut to 16 bits, so X must lie inside the curve after Reset(1).
void LoadInner(TEnvelope& Panel, const TInner& Inner) {
  TDissolveCurve c;
  c.Reset(1);
  for (auto [k, v] : Inner) {
    c.Flags[static_cast<size_t>(k)] = true;
    c.Values[static_cast<size_t>(k)] = static_cast<uint16_t>(v);
  }
  LoadCurve(c, Panel.Data());
}

// The curve editor's panel alone: X 0..11 over pixels 1..221 (20 each), Y
// 0..250 over pixels 251..1.
struct TEnvelopeFixture {
  TEnvelope panel;
  int edits = 0;
  explicit TEnvelopeFixture(const TInner& Inner) {
    // With this size and the display below, each X step is 20 pixels and each Y unit one pixel, as
    // the comment above states.
    panel.resize(223, 253);
    // The panel's data is set up for curve editing before the display range is set and the points
    // are loaded into it.
    SetupCurveEnvelope(panel.Data());
    panel.SetDisplay(0, 11, 250, 0);
    LoadInner(panel, Inner);
    // Counts only real edits: the tests expect no increase from selection changes or from drags
    // that move nothing.
    QObject::connect(&panel, &TEnvelope::OnEdited, [this] { ++edits; });
    panel.show();
  }
  QPoint At(int X, int Y) const { return PointAt(panel, X, Y); }
  // The move to the midpoint lets the panel see a drag in progress before the final move and the
  // release.
  void Drag(QPoint From, QPoint To, Qt::MouseButton Button = Qt::LeftButton) {
    QTest::mousePress(&panel, Button, {}, From);
    QTest::mouseMove(&panel, (From + To) / 2);
    QTest::mouseMove(&panel, To);
    QTest::mouseRelease(&panel, Button, {}, To);
  }
  TPoints Points() const { return panel.Points().Points(); }
  // X values of the selected points, in the panel's point order.
  std::vector<int32_t> SelectedXs() const {
    std::vector<int32_t> x;
    for (const auto& p : Points())
      if (p.Selected) x.push_back(p.X);
    return x;
  }
};

TEST(EnvelopePanel, DraggedPointStopsAtItsNeighboursAndTheRange) {
  TEnvelopeFixture f({{3, 100}, {5, 150}});
  ASSERT_EQ(f.At(3, 100), QPoint(61, 151));
  // Right past the neighbour at 5 and above the top.
  f.Drag(f.At(3, 100), QPoint(f.panel.XToPixel(8), 0));
  EXPECT_EQ(f.Points(), (TPoints{{0, 0}, {4, 250, true}, {5, 150}, {11, 250}}));
  // Left past the fixed first point and below the bottom.
  f.Drag(f.At(4, 250), QPoint(0, f.panel.height() + 30));
  EXPECT_EQ(f.Points(), (TPoints{{0, 0}, {1, 0, true}, {5, 150}, {11, 250}}));
  EXPECT_EQ(f.edits, 2);
  // The fixed end points do not move.
  f.Drag(f.At(11, 250), f.At(9, 100));
  EXPECT_EQ(f.Points(), (TPoints{{0, 0}, {1, 0, true}, {5, 150}, {11, 250}}));
  EXPECT_EQ(f.edits, 2);
}

TEST(EnvelopePanel, DoubleClickInsertsAndDeletes) {
  TEnvelopeFixture f({});
  // A double-click on an empty X adds a point at the clicked value; a second one on that point
  // removes it.
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, f.At(7, 60));
  EXPECT_EQ(f.Points(), (TPoints{{0, 0}, {7, 60}, {11, 250}}));
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, f.At(7, 60));
  EXPECT_EQ(f.Points(), (TPoints{{0, 0}, {11, 250}}));
  // With Shift the new point sits on the line.
  QTest::mouseDClick(&f.panel, Qt::LeftButton, Qt::ShiftModifier, f.At(7, 60));
  EXPECT_EQ(f.Points(), (TPoints{{0, 0}, {7, 159}, {11, 250}}));
  // Not on an X that has a point, and the end points stay.
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, f.At(7, 10));
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, f.At(0, 0));
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, f.At(11, 250));
  EXPECT_EQ(f.Points(), (TPoints{{0, 0}, {7, 159}, {11, 250}}));
}

TEST(EnvelopePanel, ClicksAndRubberBandsSelect) {
  TEnvelopeFixture f({{2, 50}, {4, 100}, {6, 150}, {8, 200}});
  QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.At(2, 50));
  // Shift extends the selection from 2 to 6, so the point at 4 between them is selected too;
  // Control then toggles only 4.
  QTest::mouseClick(&f.panel, Qt::LeftButton, Qt::ShiftModifier, f.At(6, 150));
  EXPECT_EQ(f.SelectedXs(), (std::vector<int32_t>{2, 4, 6}));
  QTest::mouseClick(&f.panel, Qt::LeftButton, Qt::ControlModifier, f.At(4, 100));
  EXPECT_EQ(f.SelectedXs(), (std::vector<int32_t>{2, 6}));
  // A click on a selected point without moving leaves it alone selected.
  QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.At(6, 150));
  EXPECT_EQ(f.SelectedXs(), (std::vector<int32_t>{6}));
  // Rubber bands of either button around the points at 4 and 6.
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
    // Resets the selection to the point at 2, so the band's result is seen to replace it.
    QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.At(2, 50));
    // Pixels 70..130 cover X 3.45..6.45 and rows 240..90 cover values 11..161, so the band holds
    // the points at 4 and 6 only.
    f.Drag(QPoint(70, 240), QPoint(130, 90), b);
    EXPECT_EQ(f.SelectedXs(), (std::vector<int32_t>{4, 6})) << b;
  }
  // Nothing of it is an edit.
  EXPECT_EQ(f.edits, 0);
}

TEST(EnvelopePanel, DrawsItsPoints) {
  TEnvelopeFixture f({{3, 100}});
  f.panel.SetSelectedColor(Qt::red);
  const QColor back = f.panel.Color();
  const struct {
    const char* what;
    int kind;
    bool selected;
    QColor fill, frame;
  } cases[] = {
      {"square", TEnvelope::ekSquare, false, Qt::white, Qt::black},
      {"selected square", TEnvelope::ekSquare, true, Qt::red, Qt::red},
      {"circle", TEnvelope::ekCircle, false, Qt::white, back},
  };
  for (const auto& c : cases) {
    f.panel.SetKind(c.kind);
    // Index 1 is the inner point at X 3, since the fixed start point is index 0.
    f.panel.Data().SetSelected(1, c.selected);
    const QImage img = f.panel.grab().toImage();
    // The point's square is 58..63 both ways around (61, 151).
    EXPECT_EQ(img.pixelColor(61, 151), c.fill) << c.what;
    EXPECT_EQ(img.pixelColor(60, 150), c.fill) << c.what;
    // The corner is frame for a square, but background for a circle, which does not reach the
    // corner.
    EXPECT_EQ(img.pixelColor(58, 148), c.frame) << c.what;
    EXPECT_EQ(img.pixelColor(61, 140), back) << c.what;
    EXPECT_EQ(img.pixelColor(65, 151), back) << c.what;
  }
  // At twice the pixel ratio everything is twice as large at twice the place.
  f.panel.SetKind(TEnvelope::ekSquare);
  f.panel.Data().SetSelected(1, false);
  // Logical pixel (61, 151) becomes device pixel (122, 302); each checked spot is its logical
  // counterpart doubled.
  const QImage big = f.panel.Picture(2.0);
  ASSERT_EQ(big.size(), f.panel.size() * 2);
  EXPECT_EQ(big.pixelColor(122, 302), Qt::white);
  EXPECT_EQ(big.pixelColor(119, 299), Qt::white);
  EXPECT_EQ(big.pixelColor(116, 300), Qt::black);
  EXPECT_EQ(big.pixelColor(122, 290), back);
}

// ------------------------------------------------------- the curve editor

// Track A: an event fading in with curve 1 and one fading out with curve 2;
// track B: another fading in with curve 1.
constexpr const char* kCurveShow = R"({"format": "kadrin-show", "version": 1,
  "tracks": [{"events": [
    {"tray": 0, "position": 0, "start": 1000, "fadeInEnd": 2100, "fadeOutStart": 4000,
     "fadeOutEnd": 5000, "curveIn": 1},
    {"tray": 0, "position": 1, "start": 9000, "fadeInEnd": 10000, "fadeOutStart": 16000,
     "fadeOutEnd": 17100, "curveOut": 2}]},
   {"events": [
    {"tray": 1, "position": 0, "start": 6000, "fadeInEnd": 7000, "fadeOutStart": 8000,
     "fadeOutEnd": 9000, "curveIn": 1}]}]})";

struct TCurveFormFixture {
  QTemporaryDir dir;
  TScriptedForm form;
  TCurveTable before;

  // The view range 0..30000 takes in every event of the show; undo and the modified flag are
  // cleared afterwards, so the tests see only their own steps, and before keeps the loaded curves
  // to compare with.
  TCurveFormFixture() {
    form.SetTakeFolder(dir.filePath(QStringLiteral("takes")));
    form.show();
    form.StartUp();
    QString error;
    EXPECT_TRUE(ShowFromJson(QByteArray(kCurveShow), form.Show(), error, QString()))
        << error.toStdString();
    form.Arranger().BuildAllCueLists();
    form.Arranger().SetViewRange(0, 30000);
    form.Show().Undo().Clear();
    form.Show().SetModified(false);
    before = form.Show().Curves();
  }
  ~TCurveFormFixture() {
    // The modified flag is cleared again, so the form closes with no pending changes.
    form.Show().SetModified(false);
    form.close();
  }
  void Open() {
    QToolButton* b = form.findChild<QToolButton*>(QStringLiteral("BtnKurvenEditor"));
    // In a void function the ASSERT only returns, so the button is not clicked when it is missing
    // or disabled.
    ASSERT_TRUE(b && b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
  }
};

template <typename W>
W* FormChild(QWidget& E, const char* Name) {
  W* w = E.findChild<W*>(QLatin1String(Name));
  // EXPECT rather than ASSERT: on failure the test goes on with a null widget.
  EXPECT_NE(w, nullptr) << Name;
  return w;
}

void ClickButton(QWidget& E, const char* Name) {
  QTest::mouseClick(FormChild<QAbstractButton>(E, Name), Qt::LeftButton);
}

void ClickTab(TEnvelopeForm& E, int Index) {
  QTest::mouseClick(E.Tabs(), Qt::LeftButton, {}, E.Tabs()->tabRect(Index).center());
  // Curves are counted from 1, so tab Index shows curve Index + 1.
  ASSERT_EQ(E.CurrentCurve(), Index + 1);
}

void InsertPoint(TEnvelopeForm& E, int X, int Y) {
  QTest::mouseDClick(E.Panel(), Qt::LeftButton, {}, PointAt(*E.Panel(), X, Y));
}

// Unlike the fixture's Drag this moves once, straight to the target.
void DragPoint(TEnvelopeForm& E, int X, int Y, int ToX, int ToY) {
  TEnvelope* p = E.Panel();
  const QPoint to = PointAt(*p, ToX, ToY);
  QTest::mousePress(p, Qt::LeftButton, {}, PointAt(*p, X, Y));
  QTest::mouseMove(p, to);
  QTest::mouseRelease(p, Qt::LeftButton, {}, to);
}

void Rename(TEnvelopeForm& E, const QString& Name) {
  QLineEdit* edit = FormChild<QLineEdit>(E, "EditName");
  QTest::mouseClick(edit, Qt::LeftButton);
  // Selecting the old name makes the typed text replace it.
  edit->selectAll();
  QTest::keyClicks(edit, Name);
}

TEST(CurveEditor, OkWritesEveryCurveAsOneUndoStep) {
  TCurveFormFixture f;
  // The slide track draws the curve of the first event's fade-in.
  f.form.Settings().General.CueSignalMode = 2;
  f.form.ApplySettings();
  TMediaPanel* track = f.form.Arranger().TrackPanel(kFirstSlideTrackIndex);
  auto fadeIn = [track] {
    // Pixels from the first event's start at 1000 to its fade-in end at 2100.
    const int x1 = track->TimeToPixelClamped(1000), x2 = track->TimeToPixelClamped(2100);
    return track->grab(QRect(x1, 0, x2 - x1 + 1, track->height())).toImage();
  };
  const QImage drawnBefore = fadeIn();
  // The values the panel's pixels give for 40 and 200, and 200 raised.
  int y40 = 0, raised = 0;
  // Runs while the editor is open; the dialog is driven from inside this callback.
  f.form.envelopeForm = [&](TEnvelopeForm& E) {
    EXPECT_EQ(E.windowTitle(), QStringLiteral("Envelope-Editor"));
    EXPECT_EQ(E.Tabs()->count(), kCurveCount);
    EXPECT_EQ(E.Tabs()->tabText(14), QStringLiteral("ENV15"));
    // Every control says what it is (the tab bar's scroll arrows are Qt's).
    for (const QWidget* w : E.findChildren<QWidget*>()) {
      if (w->parentWidget() == E.Tabs()) continue;
      if (!qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QLineEdit*>(w) &&
          !qobject_cast<const QTabBar*>(w) && !qobject_cast<const TEnvelope*>(w))
        continue;
      EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    const TEnvelope& p = *E.Panel();
    // Round-tripping through a pixel gives the value the panel stores for a point placed at 40.
    y40 = p.PixelToY(p.YToPixel(40));
    const int y200 = p.PixelToY(p.YToPixel(200));
    // BtnUp is expected to raise the value by 10 %, capped at 250: for 200, min(1.1, 1.25) gives
    // 220.
    raised = static_cast<int>(std::lround(y200 * std::min(1.1, 250.0 / y200)));
    InsertPoint(E, 5, 40);
    // Tab 2 is curve 3, which gets the new name and the raised point.
    ClickTab(E, 2);
    Rename(E, QStringLiteral("Weich"));
    EXPECT_EQ(E.Tabs()->tabText(2), QStringLiteral("Weich"));
    InsertPoint(E, 3, 200);
    ClickButton(E, "BtnUp");
    ClickButton(E, "BtnOK");
  };
  f.Open();
  ASSERT_EQ(f.form.envelopeFormShown, 1);
  const TCurveTable& now = f.form.Show().Curves();
  EXPECT_TRUE(now.Curve(1)->Flags[5]);
  EXPECT_EQ(now.Curve(1)->Values[5], y40);
  EXPECT_EQ(now.Curve(3)->Name, QStringLiteral("Weich"));
  EXPECT_EQ(now.Curve(3)->Values[3], raised);
  EXPECT_EQ(*now.Curve(2), *f.before.Curve(2));
  EXPECT_TRUE(f.form.Show().Modified());
  EXPECT_NE(fadeIn(), drawnBefore);
  // Both edited curves and the rename form a single undo step, so one undo restores everything.
  ASSERT_EQ(f.form.Show().Undo().Count(), 1);
  f.form.MenuAction(QStringLiteral("Rueckgaengig1"))->trigger();
  EXPECT_EQ(f.form.Show().Curves(), f.before);
  EXPECT_EQ(fadeIn(), drawnBefore);
}

TEST(CurveEditor, LeavingWithChangesAsks) {
  const QString question = GetText(144);
  ASSERT_FALSE(question.isEmpty());
  const struct {
    const char* what;
    bool change;
    std::vector<QMessageBox::StandardButton> answers;
    bool written;
  } cases[] = {
      {"no change", false, {}, false},
      {"Nein", true, {QMessageBox::No}, false},
      {"Ja", true, {QMessageBox::Yes}, true},
      {"Abbrechen, then Nein", true, {QMessageBox::Cancel, QMessageBox::No}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCurveFormFixture f;
    f.form.answers.assign(c.answers.begin(), c.answers.end());
    f.form.envelopeForm = [&](TEnvelopeForm& E) {
      if (c.change) InsertPoint(E, 6, 30);
      // At least one close attempt runs even with no answers; attempts alternate between the
      // Cancel button and Escape, so both paths ask.
      for (size_t i = 0; i < std::max<size_t>(c.answers.size(), 1); ++i) {
        if (i % 2 == 0)
          ClickButton(E, "BtnCancel");
        else
          QTest::keyClick(&E, Qt::Key_Escape);
      }
    };
    f.Open();
    // One question per queued answer: with Cancel then No, the Cancel keeps the editor open and
    // the second attempt asks again.
    EXPECT_EQ(f.form.questions, QStringList(QList<QString>(c.answers.size(), question)));
    EXPECT_TRUE(f.form.answers.empty());
    EXPECT_EQ(f.form.Show().Curves().Curve(1)->Flags[6], c.written);
    // Only a Yes writes the curves and records an undo step.
    EXPECT_EQ(f.form.Show().Curves() == f.before, !c.written);
    EXPECT_EQ(f.form.Show().Undo().Count(), c.written ? 1 : 0);
  }
}

TEST(CurveEditor, ADraggedPointShowsTheOneEventInView) {
  TCurveFormFixture f;
  TTimePanel* ruler = f.form.Arranger().TimePanel();
  f.form.UserMoveLocator(500);
  // Leaving with the changes made below asks once; No discards them.
  f.form.answers = {QMessageBox::No};
  f.form.envelopeForm = [&](TEnvelopeForm& E) {
    // Curve 1 is used by two events in view: no preview.
    EXPECT_FALSE(E.Preview());
    InsertPoint(E, 5, 100);
    DragPoint(E, 5, 100, 6, 120);
    // Curve 1 is used by the events at 1000 and 6000, both in view, so the locator stays at 500.
    EXPECT_EQ(ruler->Locator(), 500);
    // Curve 2 by one, in its fade-out (17100 back to 16000).
    ClickTab(E, 1);
    ASSERT_TRUE(E.Preview());
    InsertPoint(E, 5, 100);
    DragPoint(E, 5, 100, 6, 120);
    // The drag to X 6 places the locator 600 ms before the fade-out end at 17100, that is at
    // 16500.
    EXPECT_EQ(ruler->Locator(), 17100 - 600);
    ClickButton(E, "BtnCancel");
  };
  f.Open();
  EXPECT_EQ(f.form.envelopeFormShown, 1);
}

TEST(CurveEditor, OpensFromTheSlideEventEditor) {
  TCurveFormFixture f;
  f.form.Settings().General.CueSignalMode = 2;
  f.form.ApplySettings();
  f.form.envelopeForm = [&](TEnvelopeForm& E) {
    Rename(E, QStringLiteral("Sanft"));
    ClickButton(E, "BtnOK");
  };
  // Opens from the editor of the first slide track's event 0; BtnKurve opens the curve editor,
  // whose callback above renames curve 1 and confirms.
  f.form.eventEditor = [&](TDiaEventEditor& E) {
    ClickButton(E, "BtnKurve");
    // The curve lists show the new name at once.
    EXPECT_EQ(FormChild<QComboBox>(E, "ComboKurveAuf")->itemText(1), QStringLiteral("Sanft"));
    ClickButton(E, "BtnESC");
  };
  f.form.ShowEventEditor(kFirstSlideTrackIndex, 0);
  EXPECT_EQ(f.form.envelopeFormShown, 1);
  EXPECT_EQ(f.form.Show().Curves().Curve(1)->Name, QStringLiteral("Sanft"));
}

}  // namespace
}  // namespace kadrin
