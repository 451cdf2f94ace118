// The wave cutter as the user works it: opened from an audio event in the
// arranger, cut, shaped and trimmed with real mouse and keys, closed with OK
// (one undo step of the show) or Abbrechen (nothing changes).

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <vector>

#include "audio/audiooutput.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/show.h"
#include "show/wavecut.h"
#include "ui/scripted_form.h"
#include "ui/shell/wavecutter.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/mediapanel.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

// Two seconds of a tone at 8000 Hz on track A from one second on.
struct TCutterFixture {
  QTemporaryDir dir;
  TScriptedForm form;
  QString file;

  // The form is shown and started before the sample is added. Clearing the undo list and the
  // modified flag afterwards means that adding the event counts as neither an undo step nor a
  // change, so each test sees only its own steps.
  TCutterFixture() {
    form.SetTakeFolder(dir.filePath(QStringLiteral("takes")));
    form.show();
    form.StartUp();
    file = dir.filePath(QStringLiteral("Ton.wav"));
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info);
    // 16000 frames at 8000 frames per second is the two seconds. At sin(k * 0.2) one period is 2π
    // / 0.2 ≈ 31.4 frames, about 255 Hz. An amplitude of 12000 stays well inside int16.
    std::vector<int16_t> data(16000);
    for (size_t k = 0; k < data.size(); ++k)
      data[k] = static_cast<int16_t>(12000 * std::sin(static_cast<double>(k) * 0.2));
    sf_writef_short(f, data.data(), 16000);
    sf_close(f);
    // The event starts at 1000 with the fade-in ending at 1300 and the fade-out starting at 2500.
    // The tests read these fades back to tell whether the cutter kept or dropped them.
    TSample spare;
    spare.SetFileName(file);
    spare.SetStartTime(1000);
    spare.SetFadeInEnd(1300);
    spare.SetFadeOutStart(2500);
    EXPECT_TRUE(form.Show().AudioTrack(0).AddSample(spare));
    // Puts time 2000, where DoubleClickEvent and the menu test click, inside the shown range of
    // the panel.
    form.Arranger().SetViewRange(0, 10000);
    form.Show().Undo().Clear();
    form.Show().SetModified(false);
  }
  // Modified is cleared again before closing, since the tests leave the show changed.
  ~TCutterFixture() {
    form.Show().SetModified(false);
    form.close();
  }
  // The first event of track A. The reference holds only while that track still has the event.
  TSample& Event() { return *form.Show().AudioTrack(0).Sample(0); }
  // A double click in the middle of the event.
  void DoubleClickEvent() {
    TMediaPanel* p = form.Arranger().TrackPanel(0);
    ASSERT_TRUE(p->isVisible());
    const QPoint at(static_cast<int>(p->TimeToPixel(2000)), p->height() / 2);
    QTest::mouseDClick(p, Qt::LeftButton, {}, at);
  }
};

// The window as the user has it: shown and active, so its keys work.
void Activate(TWaveCutterForm& F) {
  // A tool window the settings opened may still take the activation first.
  QElapsedTimer wait;
  wait.start();
  // Polls every 20 ms for at most 3 s and asks for activation on each pass. The assert below then
  // fails the test if the window never became active.
  while (QApplication::activeWindow() != &F && wait.elapsed() < 3000) {
    F.activateWindow();
    QTest::qWait(20);
  }
  ASSERT_EQ(QApplication::activeWindow(), &F);
  // Key clicks sent to the view need it to have focus.
  F.View()->setFocus();
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void.
QToolButton* CutterTool(TWaveCutterForm& F, const char* Name) {
  auto* b = F.findChild<QToolButton*>(QLatin1String(Name));
  EXPECT_NE(b, nullptr) << Name;
  return b;
}

void ClickCutterButton(TWaveCutterForm& F, const char* Name) {
  auto* b = F.findChild<QAbstractButton*>(QLatin1String(Name));
  ASSERT_NE(b, nullptr) << Name;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Volume 16384 is unity in these tests, so 8192 is half, 4096 a quarter and 24576 one and a half.
QPoint At(const TWaveCutView& V, int64_t Frame, int32_t Volume) {
  return {V.XOfFrame(Frame), V.YOfVolume(Volume)};
}

// The extra move to the midpoint makes the view see movement before the release, as a real drag
// would.
void Drag(QWidget* W, QPoint From, QPoint To, Qt::KeyboardModifiers Mods = {}) {
  QTest::mousePress(W, Qt::LeftButton, Mods, From);
  QTest::mouseMove(W, (From + To) / 2);
  QTest::mouseMove(W, To);
  QTest::mouseRelease(W, Qt::LeftButton, Mods, To);
}

TEST(WaveCutter, OpensOnTheEventFromDoubleClickAndMenu) {
  TCutterFixture f;
  // The hook runs on each opened cutter. waveCutterShown is read below as the number of cutters
  // opened.
  f.form.waveCutter = [&](TWaveCutterForm& F) {
    EXPECT_TRUE(F.windowTitle().contains(QStringLiteral("TON.WAV")))
        << F.windowTitle().toStdString();
    // The whole file is shown, with the event's in and out.
    EXPECT_EQ(F.View()->ViewFrom(), 0);
    EXPECT_EQ(F.View()->ViewTo(), 16000);
    for (const QWidget* w : F.findChildren<QWidget*>()) {
      // Unnamed labels and Qt's own "qt_" children are skipped; every other child must carry a
      // tooltip and an accessible name.
      if (qobject_cast<const QLabel*>(w) && w->objectName().isEmpty()) continue;
      if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
      EXPECT_FALSE(w->toolTip().isEmpty()) << w->metaObject()->className();
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
    }
    QTest::keyClick(&F, Qt::Key_Escape);
  };
  f.DoubleClickEvent();
  EXPECT_EQ(f.form.waveCutterShown, 1);

  // "Eigenschaften" of the audio event's menu.
  TArrangerForm& a = f.form.Arranger();
  TMediaPanel* p = a.TrackPanel(0);
  // A right press at height 25 over time 2000 opens the sample popup. Its "Eigenschaften2" item
  // opens the cutter a second time.
  QTest::mousePress(p, Qt::RightButton, {}, QPoint(static_cast<int>(p->TimeToPixel(2000)), 25));
  QMenu* menu = a.SamplePopup();
  ASSERT_TRUE(menu->isVisible());
  QAction* item = a.PopupItem(QStringLiteral("Eigenschaften2"));
  ASSERT_TRUE(item->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  EXPECT_EQ(f.form.waveCutterShown, 2);
  // Closing with Escape left no undo step and no change.
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
  EXPECT_FALSE(f.form.Show().Modified());
}

TEST(WaveCutter, SelectionCutWithDeleteUndoneInTheWindowThenTakenWithOk) {
  TCutterFixture f;
  std::vector<TCutRegion> cuts;
  f.form.waveCutter = [&](TWaveCutterForm& F) {
    Activate(F);
    TWaveCutView& v = *F.View();
    const int y = (v.height() + TWaveCutView::kRulerHeight) / 2 + 20;  // clear of the envelope
    const QPoint from(v.XOfFrame(4000), y), to(v.XOfFrame(8000), y);
    EXPECT_FALSE(CutterTool(F, "BtnCut")->isEnabled());
    Drag(&v, from, to);
    ASSERT_TRUE(v.HasSelection());
    // The selection ends are the frames under the dragged pixels, not exactly 4000 and 8000.
    EXPECT_EQ(v.SelFrom(), v.FrameAtX(from.x()));
    EXPECT_EQ(v.SelTo(), v.FrameAtX(to.x()));
    EXPECT_TRUE(CutterTool(F, "BtnCut")->isEnabled());
    QTest::keyClick(&v, Qt::Key_Delete);
    // The cut range is read after Delete, which relies on the selection values surviving the cut.
    cuts = {{v.SelFrom(), v.SelTo() - v.SelFrom()}};
    // The cut region is drawn hatched grey: no background left in it once
    // the selection has gone.
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(v.XOfFrame(14000), y));
    EXPECT_FALSE(v.HasSelection());
    // Counts pixels of the background colour in column X, between the ruler and the bottom edge.
    // This is 0 inside a cut and more than a quarter of the height elsewhere.
    const auto background = [&](int X) {
      const QImage img = v.grab().toImage();
      int n = 0;
      for (int yy = TWaveCutView::kRulerHeight + 2; yy < v.height() - 2; ++yy)
        n += img.pixelColor(X, yy) == QColor(252, 252, 248);
      return n;
    };
    const int inside = (from.x() + to.x()) / 2;
    const int outside = v.XOfFrame(12000);
    EXPECT_EQ(background(inside), 0);
    EXPECT_GT(background(outside), v.height() / 4);
    // Undone in the window with Ctrl+Z, then cut again with the button.
    EXPECT_TRUE(CutterTool(F, "BtnUndo")->isEnabled());
    QTest::keyClick(&v, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_GT(background(inside), v.height() / 4);
    // After one undo the button is disabled again: the window held a single step.
    EXPECT_FALSE(CutterTool(F, "BtnUndo")->isEnabled());
    Drag(&v, from, to);
    ClickCutterButton(F, "BtnCut");
    EXPECT_EQ(background(inside), 0);
    // + and - zoom around the selection.
    QTest::keyClick(&v, Qt::Key_Plus);
    // Plus halves the span from 16000 to 8000 frames, and Minus restores it.
    EXPECT_EQ(v.ViewTo() - v.ViewFrom(), 8000);
    QTest::keyClick(&v, Qt::Key_Minus);
    EXPECT_EQ(v.ViewTo() - v.ViewFrom(), 16000);
    ClickCutterButton(F, "OKBtn");
  };
  f.DoubleClickEvent();
  ASSERT_EQ(f.form.waveCutterShown, 1);
  TSample& e = f.Event();
  EXPECT_EQ(e.Cuts(), cuts);
  // Shorter by the cut: the fades go to the start and the end.
  EXPECT_EQ(e.EndTime(), 1000 + e.Ms(16000 - cuts[0].Length));
  EXPECT_EQ(e.InPoint(), 0);
  EXPECT_EQ(e.FadeInEnd(), 1000);
  EXPECT_EQ(e.FadeOutStart(), e.EndTime());
  // All edits made in the window become one undo step of the show. Undoing it restores both the
  // cuts and the old fade of 1300.
  EXPECT_EQ(f.form.Show().Undo().Count(), 1);
  f.form.Show().Undo().Undo();
  EXPECT_TRUE(f.Event().Cuts().empty());
  EXPECT_EQ(f.Event().FadeInEnd(), 1300);
}

TEST(WaveCutter, EnvelopePointsAddedDraggedAndRemovedLikeOnTheTrack) {
  TCutterFixture f;
  std::vector<TEnvelopePoint> shaped;
  f.form.waveCutter = [&](TWaveCutterForm& F) {
    Activate(F);
    TWaveCutView& v = *F.View();
    // A double click at frame 8000 and half volume adds a point. It gets index 1, between the
    // first and the last point.
    QTest::mouseDClick(&v, Qt::LeftButton, {}, At(v, 8000, 8192));
    ASSERT_EQ(v.PointAt(At(v, 8000, 8192)), 1);
    // Dragged down and to the right.
    Drag(&v, At(v, 8000, 8192), At(v, 10000, 4096));
    ASSERT_EQ(v.PointAt(At(v, 10000, 4096)), 1);
    // The first point moves only in volume.
    Drag(&v, At(v, 0, 16384), At(v, 3000, 24576));
    // Dragged to frame 3000, the first point stays at frame 0 and changes only its volume to
    // 24576.
    ASSERT_EQ(v.PointAt(At(v, 0, 24576)), 0);
    // Undone in the window: the first point is back at unity.
    ClickCutterButton(F, "BtnUndo");
    EXPECT_EQ(v.PointAt(At(v, 0, 16384)), 0);
    // A double click on the last point leaves it, one on the added removes it.
    QTest::mouseDClick(&v, Qt::LeftButton, {}, At(v, 16000, 16384) - QPoint(1, 0));
    EXPECT_GE(v.PointAt(At(v, 10000, 4096)), 0);
    QTest::mouseDClick(&v, Qt::LeftButton, {}, At(v, 10000, 4096));
    EXPECT_EQ(v.PointAt(At(v, 10000, 4096)), -1);
    ClickCutterButton(F, "BtnUndo");
    ASSERT_EQ(v.PointAt(At(v, 10000, 4096)), 1);
    ClickCutterButton(F, "OKBtn");
  };
  f.DoubleClickEvent();
  const std::vector<TEnvelopePoint>& env = f.Event().Envelope();
  ASSERT_EQ(env.size(), 3u);
  EXPECT_EQ(env[0].Position, 0);
  EXPECT_EQ(env[0].Volume, 16384);
  // The tolerances allow for the pixel rounding of the drag, in both position and volume.
  EXPECT_NEAR(static_cast<double>(env[1].Position), 10000, 16000.0 / 300);
  EXPECT_NEAR(env[1].Volume, 4096, 32768.0 / 50);
  EXPECT_EQ(env[2].Position, 16000);
  EXPECT_EQ(f.Event().FadeInEnd(), 1300);  // same length: the fades stay
  EXPECT_EQ(f.form.Show().Undo().Count(), 1);
}

TEST(WaveCutter, MarkersTrimAndCancelLeavesTheShow) {
  TCutterFixture f;
  int64_t in = 0, out = 0;
  f.form.waveCutter = [&](TWaveCutterForm& F) {
    TWaveCutView& v = *F.View();
    // Ten pixels above the bottom edge, where the drags below move the in and out points.
    const int y = v.height() - 10;
    Drag(&v, QPoint(v.XOfFrame(0), y), QPoint(v.XOfFrame(2000), y));
    // Grabs the out point one pixel inside the right edge.
    Drag(&v, QPoint(v.XOfFrame(16000) - 1, y), QPoint(v.XOfFrame(12000), y));
    in = v.FrameAtX(v.XOfFrame(2000));
    out = v.FrameAtX(v.XOfFrame(12000));
    // From 2000 to 12000 is 10000 frames, or 1.25 s at 8000 Hz, so the label reads "0:01.".
    EXPECT_TRUE(F.InfoLabel()->text().contains(QStringLiteral("Länge des Ereignisses 0:01.")))
        << F.InfoLabel()->text().toStdString();
    ClickCutterButton(F, "BtnCancel");
  };
  f.DoubleClickEvent();
  // Abbrechen keeps the event's positions and adds no undo step.
  EXPECT_EQ(f.Event().StartPosition(), 0);
  EXPECT_EQ(f.Event().EndPosition(), 16000);
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
  EXPECT_FALSE(f.form.Show().Modified());

  f.form.waveCutter = [&](TWaveCutterForm& F) {
    TWaveCutView& v = *F.View();
    const int y = v.height() - 10;
    Drag(&v, QPoint(v.XOfFrame(0), y), QPoint(v.XOfFrame(2000), y));
    Drag(&v, QPoint(v.XOfFrame(16000) - 1, y), QPoint(v.XOfFrame(12000), y));
    // Return closes the cutter the way OK does, taking the in and out points.
    QTest::keyClick(&F, Qt::Key_Return);
  };
  f.DoubleClickEvent();
  EXPECT_EQ(f.Event().StartPosition(), in);
  EXPECT_EQ(f.Event().EndPosition(), out);
  EXPECT_EQ(f.Event().StartTime(), 1000);
  // The event's length equals OutPoint minus InPoint, which is added directly to the start time.
  EXPECT_EQ(f.Event().EndTime(), 1000 + f.Event().OutPoint() - f.Event().InPoint());
  EXPECT_EQ(f.Event().FadeInEnd(), 1000);  // another length: no fades any more
}

TEST(WaveCutter, KeysMoveTheCursorSelectAndPlaceInAndOut) {
  TCutterFixture f;
  int64_t in = 0, cutFrom = 0, cutTo = 0, out = 0;
  f.form.waveCutter = [&](TWaveCutterForm& F) {
    Activate(F);
    TWaveCutView& v = *F.View();
    const auto keys = [&](Qt::Key K, Qt::KeyboardModifiers M, int Times) {
      for (int k = 0; k < Times; ++k) QTest::keyClick(&v, K, M);
    };
    // End puts the cursor at the last frame, 16000, and Home puts it back at 0.
    keys(Qt::Key_End, {}, 1);
    EXPECT_EQ(v.SelFrom(), 16000);
    keys(Qt::Key_Home, {}, 1);
    // Three Ctrl+Right steps move the cursor forward; the in point is placed at the cursor.
    keys(Qt::Key_Right, Qt::ControlModifier, 3);
    in = v.SelFrom();
    EXPECT_GT(in, 0);
    ClickCutterButton(F, "BtnInHere");
    // With Shift, Ctrl+Right extends a selection starting at the cursor, so it begins at the in
    // point.
    keys(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 2);
    cutFrom = v.SelFrom();
    cutTo = v.SelTo();
    EXPECT_EQ(cutFrom, in);
    EXPECT_GT(cutTo, cutFrom);
    QTest::keyClick(&v, Qt::Key_Delete);
    keys(Qt::Key_End, {}, 1);
    // One Ctrl+Left step back from the end gives an out point before frame 16000.
    keys(Qt::Key_Left, Qt::ControlModifier, 1);
    out = v.SelFrom();
    EXPECT_LT(out, 16000);
    ClickCutterButton(F, "BtnOutHere");
    ClickCutterButton(F, "OKBtn");
  };
  f.DoubleClickEvent();
  ASSERT_EQ(f.form.waveCutterShown, 1);
  EXPECT_EQ(f.Event().StartPosition(), in);
  EXPECT_EQ(f.Event().EndPosition(), out);
  EXPECT_EQ(f.Event().Cuts(), (std::vector<TCutRegion>{{cutFrom, cutTo - cutFrom}}));
}

TEST(WaveCutter, MissingFileIsToldAndTheWindowStaysShut) {
  TCutterFixture f;
  // With the file removed, no cutter opens, and exactly one error names the Wave-Cutter.
  ASSERT_TRUE(QFile::remove(f.file));
  f.DoubleClickEvent();
  EXPECT_EQ(f.form.waveCutterShown, 0);
  ASSERT_EQ(f.form.errors.size(), 1);
  EXPECT_TRUE(f.form.errors[0].contains(QStringLiteral("Wave-Cutter")));
}

TEST(WaveCutter, OpensWhereItWasLastTime) {
  TCutterFixture f;
  QRect was;
  f.form.waveCutter = [&](TWaveCutterForm& F) {
    // The frame geometry set here is stored in Layout().Cutter on reject and reused on the next
    // opening.
    F.setGeometry(40, 60, 700, 300);
    was = F.frameGeometry();
    F.reject();
  };
  f.DoubleClickEvent();
  const TWindowPlace& p = f.form.Layout().Cutter;
  EXPECT_EQ(QRect(p.Left, p.Top, p.Width, p.Height), was);
  f.form.waveCutter = [&](TWaveCutterForm& F) {
    EXPECT_EQ(F.frameGeometry(), was);
    F.reject();
  };
  f.DoubleClickEvent();
  EXPECT_EQ(f.form.waveCutterShown, 2);
}

// The sound card of the test services: the cutter plays, and the main
// window's preview output makes room for it meanwhile.
TEST(WaveCutterSound, PlaysWithAMovingCursorWhileThePreviewOutputRests) {
  if (!TAudioOutput::HasDevice()) GTEST_SKIP() << "no sound server reachable";
  TCutterFixture f;
  // Cue signal mode 1 together with BtnSync turns the transport's sync output on before the cutter
  // opens.
  f.form.Settings().General.CueSignalMode = 1;
  f.form.ApplySettings();
  QTest::mouseClick(f.form.findChild<QToolButton*>(QStringLiteral("BtnSync")), Qt::LeftButton);
  TTransport& t = f.form.Player().Transport();
  ASSERT_TRUE(t.SyncOutput());
  bool restedInside = false;
  int64_t moved = -1;
  f.form.waveCutter = [&](TWaveCutterForm& F) {
    // Read as soon as the cutter opens: the sync output must already be off.
    restedInside = !t.SyncOutput();
    Activate(F);
    QTest::keyClick(F.View(), Qt::Key_Space);
    ASSERT_TRUE(F.Playing()) << F.NoteLabel()->text().toStdString();
    const int64_t first = F.View()->PlayFrame();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 5000 && F.View()->PlayFrame() <= first + 800) QTest::qWait(20);
    moved = F.View()->PlayFrame() - first;
    QTest::keyClick(F.View(), Qt::Key_Space);
    EXPECT_FALSE(F.Playing());
    // A PlayFrame of -1 means that no play cursor is shown after stopping.
    EXPECT_EQ(F.View()->PlayFrame(), -1);
    F.reject();
  };
  f.DoubleClickEvent();
  EXPECT_TRUE(restedInside);
  EXPECT_GT(moved, 800);
  // Once the cutter is closed, the sync output is on again.
  EXPECT_TRUE(t.SyncOutput());
}

}  // namespace
}  // namespace kadrin
