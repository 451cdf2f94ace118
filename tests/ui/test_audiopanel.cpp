// The audio track panel driven with real mouse events on a 10 ms per pixel
// slice, over real wave files: waveform columns from the peak cache, fades,
// cursors, drags with their limits, snapping.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "platform/wavepeaks.h"
#include "show/audiotrack.h"
#include "show/sample.h"
#include "ui/timeline/audiopanel.h"

namespace kadrin {
namespace {

const QColor kNavy = ColorFromRgb(8388608);
const QColor kSilver = ColorFromRgb(12632256);
const QColor kGrey = ColorFromRgb(8421504);
const QColor kRed = ColorFromRgb(255);

QImage Shot(QWidget& w) {
  return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Waits (bounded) until Ready holds, letting the panel's timers run.
bool Eventually(const std::function<bool()>& Ready) {
  for (int i = 0; i < 400; ++i) {
    if (Ready()) return true;
    QTest::qWait(25);
  }
  return Ready();
}

// A 4 s mono square wave at 44100 Hz with a period of 100 frames: half scale
// for the first two seconds, quarter scale for the last two.
QString WriteSquare(const QTemporaryDir& Dir) {
  const QString path = Dir.filePath("square.wav");
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr);
  std::vector<int16_t> data(4 * 44100);
  for (size_t i = 0; i < data.size(); ++i) {
    const int16_t a = i < 2 * 44100 ? 16384 : 8192;
    data[i] = (i / 50) % 2 ? a : static_cast<int16_t>(-a);
  }
  sf_writef_short(f, data.data(), static_cast<sf_count_t>(data.size()));
  sf_close(f);
  return path;
}

// 0..10000 ms over pixels 0..1000, 60 pixels high: the sample box runs from
// y = 1 to 58.
struct TPanelFixture {
  QTemporaryDir dir;
  QString wave;
  TWavePeaks peaks{dir.filePath("peaks")};
  TAudioTrack track{0};
  TSample spare;
  TAudioPanel panel;
  TPanelFixture() {
    wave = WriteSquare(dir);
    spare.SetFileName(wave);
    panel.resize(1001, 60);
    panel.SetRange(0, 10000);
    panel.SetTrack(&track);
    panel.SetWavePeaks(&peaks);
    QObject::connect(&panel, &TMediaPanel::OnGlobalSelect,
                     [](TMediaPanel* P, bool V, int I) { P->SelectAll(V, I); });
    panel.show();
  }
  // A sample of the file's first Length ms at Start with the given fade lengths.
  TSample& Add(int32_t Start, int32_t Length, int32_t FadeIn = 0, int32_t FadeOut = 0) {
    spare.SetInPoint(0);
    spare.SetOutPoint(Length);
    spare.SetStartTime(Start);
    spare.SetFadeInEnd(Start + FadeIn);
    spare.SetFadeOutStart(Start + Length - FadeOut);
    spare.Title.clear();
    EXPECT_TRUE(track.AddSample(spare));
    return *track.Sample(track.IndexAt(Start));
  }
  void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Mods = {}) {
    QTest::mousePress(&panel, Qt::LeftButton, Mods, From);
    QTest::mouseMove(&panel, QPoint((From.x() + To.x()) / 2, (From.y() + To.y()) / 2));
    QTest::mouseMove(&panel, To);
    QTest::mouseRelease(&panel, Qt::LeftButton, Mods, To);
  }
};

// The topmost y in column X that has colour C inside the box's frame, or -1.
int TopOf(const QImage& Img, int X, const QColor& C) {
  for (int y = 2; y <= 57; ++y)
    if (Img.pixelColor(X, y) == C) return y;
  return -1;
}

int CountIn(const QImage& Img, QRect R, const QColor& C) {
  int n = 0;
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) n += Img.pixelColor(x, y) == C;
  return n;
}

TEST(AudioPanel, SpikesShowEachColumnsPeakOnceThePeaksArrive) {
  TPanelFixture f;
  TSample& s = f.Add(1000, 4000);
  s.ShowWaveform = true;
  f.panel.SetWaveForm(true);
  f.panel.SetLocator(7000);
  // Nothing but the timers brings the waveform in.
  ASSERT_TRUE(Eventually([&] { return TopOf(Shot(f.panel), 200, kNavy) > 0; }));
  const QImage img = Shot(f.panel);
  // Half scale reaches 28 of the box's 57 pixels up from y = 58; quarter scale 14.
  EXPECT_NEAR(TopOf(img, 200, kNavy), 30, 1);
  EXPECT_NEAR(TopOf(img, 400, kNavy), 44, 1);
  EXPECT_EQ(img.pixelColor(200, 50), kNavy);
  EXPECT_EQ(img.pixelColor(400, 35), kSilver);
  EXPECT_EQ(img.pixelColor(600, 30), kGrey) << "background after the sample";
  EXPECT_EQ(img.pixelColor(700, 30), f.panel.LocatorColor);
  EXPECT_FALSE(f.panel.DirectMode(0));

  // A fade-in scales the columns: 25 % of the way in, a quarter of the height.
  s.SetFadeInEnd(3000);
  s.RebuildGainCurve();
  f.panel.RepaintSample(0);
  const QImage faded = Shot(f.panel);
  EXPECT_NEAR(TopOf(faded, 150, kNavy), 58 - 7, 2);
  EXPECT_NEAR(TopOf(faded, 250, kNavy), 58 - 21, 2);
  // The gain curve runs over it in white: a quarter of the height halfway in.
  EXPECT_NEAR(TopOf(faded, 200, ColorFromRgb(16777215)), 58 - 14, 2);
}

TEST(AudioPanel, OutlineAndDirectMode) {
  TPanelFixture f;
  f.Add(1000, 4000).ShowWaveform = true;
  f.panel.SetWaveForm(true);
  f.panel.SetDisplaySpikes(false);
  ASSERT_TRUE(Eventually([&] { return TopOf(Shot(f.panel), 200, kNavy) > 0; }));
  // Half scale: the outline lies 14 pixels above and below the middle (29).
  QImage img = Shot(f.panel);
  EXPECT_EQ(img.pixelColor(200, 15), kNavy);
  EXPECT_EQ(img.pixelColor(200, 43), kNavy);
  EXPECT_EQ(img.pixelColor(200, 25), kSilver);
  EXPECT_EQ(img.pixelColor(400, 22), kNavy);
  EXPECT_EQ(CountIn(img, QRect(100, 1, 400, 58), kRed), 0);

  // 5 ms per pixel is 220 frames per column: the file itself is read, and
  // the title says so on red.
  f.panel.SetRange(500, 5500);
  img = Shot(f.panel);
  EXPECT_TRUE(f.panel.DirectMode(0));
  EXPECT_GT(CountIn(img, QRect(0, 30, 1001, 29), kRed), 50);
  EXPECT_EQ(img.pixelColor(200, 15), kNavy);
  EXPECT_EQ(img.pixelColor(200, 43), kNavy);
}

TEST(AudioPanel, AlpinHatchesTheFadesOfSamplesWithoutWaveform) {
  TPanelFixture f;
  f.Add(1000, 4000, 1000, 1000);
  const QRect fadeIn(120, 15, 60, 25);
  const QRect hold(260, 20, 80, 15);
  EXPECT_EQ(CountIn(Shot(f.panel), fadeIn, Qt::black), 0);
  f.panel.SetAlpin(true);
  QImage img = Shot(f.panel);
  EXPECT_GT(CountIn(img, fadeIn, Qt::black), 60);
  EXPECT_GT(CountIn(img, QRect(420, 15, 60, 25), Qt::black), 60);
  EXPECT_EQ(CountIn(img, hold, Qt::black), 0);
  // A muted sample is grey.
  f.track.SetSampleMuted(0, true);
  img = Shot(f.panel);
  EXPECT_EQ(img.pixelColor(300, 30), kGrey);
  EXPECT_EQ(img.pixelColor(600, 30), kGrey);
}

TEST(AudioPanel, DragsMoveTrimAndFadeWithinTheirLimits) {
  struct {
    const char* what;
    int32_t fadeIn, fadeOut;
    QPoint from, to;
    int32_t start, fadeInEnd, fadeOutStart, end, inPoint;
  } cases[] = {
      {"move", 1000, 1000, {300, 30}, {350, 30}, 1500, 2500, 4500, 5500, 0},
      // Trimming the start stops at the fade-in end.
      {"trim start", 1000, 1000, {103, 55}, {900, 55}, 2000, 2000, 4000, 5000, 1000},
      // Without a fade-in it carries the fade along and keeps 22 pixels.
      {"trim start with fade", 0, 0, {103, 55}, {900, 55}, 4780, 4780, 5000, 5000, 3780},
      {"fade-in", 1000, 1000, {197, 30}, {50, 30}, 1000, 1000, 4000, 5000, 0},
      {"both fades", 1000, 1000, {300, 5}, {330, 5}, 1000, 2300, 4300, 5000, 0},
      {"fade-out", 1000, 1000, {403, 30}, {700, 30}, 1000, 2000, 5000, 5000, 0},
      // The end keeps 22 pixels of sample.
      {"trim end with fade", 0, 0, {497, 55}, {110, 55}, 1000, 1000, 1220, 1220, 0},
      {"trim end", 1000, 1000, {497, 55}, {110, 55}, 1000, 2000, 4000, 4000, 0},
  };
  for (const auto& k : cases) {
    TPanelFixture f;
    TSample& s = f.Add(1000, 4000, k.fadeIn, k.fadeOut);
    f.Drag(k.from, k.to);
    EXPECT_EQ(s.StartTime(), k.start) << k.what;
    EXPECT_EQ(s.FadeInEnd(), k.fadeInEnd) << k.what;
    EXPECT_EQ(s.FadeOutStart(), k.fadeOutStart) << k.what;
    EXPECT_EQ(s.EndTime(), k.end) << k.what;
    EXPECT_EQ(s.InPoint(), k.inPoint) << k.what;
    EXPECT_EQ(f.panel.DragMode(), 0) << k.what;
    EXPECT_EQ(f.panel.HelpLocator(), -1) << k.what;
  }
}

TEST(AudioPanel, TrimmingTheEndStopsAtTheEndOfTheFile) {
  TPanelFixture f;
  TSample& s = f.Add(1000, 3000);
  std::vector<int32_t> infos;
  int finals = 0;
  QObject::connect(&f.panel, &TMediaPanel::OnTimeInfo,
                   [&](TMediaPanel*, int32_t T) { infos.push_back(T); });
  QObject::connect(&f.panel, &TMediaPanel::OnFinalChange, [&](TMediaPanel*) { ++finals; });
  f.Drag(QPoint(397, 55), QPoint(800, 55));
  EXPECT_EQ(s.EndTime(), 5000);
  EXPECT_EQ(s.OutPoint(), 4000);
  EXPECT_EQ(finals, 1);
  ASSERT_GE(infos.size(), 2u);
  EXPECT_EQ(infos.front(), 4000);
  EXPECT_EQ(infos.back(), -1);
  // The gain curve was rebuilt for the new length.
  ASSERT_GE(s.GainCurve().size(), 2u);
  EXPECT_EQ(s.GainCurve()[s.GainCurve().size() - 2].Position, 4 * 44100);
}

TEST(AudioPanel, NeighboursAndFrozenSamplesStopAMove) {
  TPanelFixture f;
  TSample& a = f.Add(1000, 2000);
  TSample& b = f.Add(4000, 2000);
  f.Drag(QPoint(200, 30), QPoint(400, 30));
  EXPECT_EQ(a.StartTime(), 2000) << "stops at the next sample's start";
  b.Frozen = true;
  f.Drag(QPoint(500, 30), QPoint(700, 30));
  EXPECT_EQ(b.StartTime(), 4000);
  // A selection moves together.
  a.Frozen = false;
  b.Frozen = false;
  QTest::mouseClick(&f.panel, Qt::LeftButton, Qt::ControlModifier, QPoint(300, 30));
  ASSERT_EQ(f.panel.GetSelCount(), 2);
  f.Drag(QPoint(300, 30), QPoint(350, 30));
  EXPECT_EQ(a.StartTime(), 2500);
  EXPECT_EQ(b.StartTime(), 4500);
  EXPECT_FALSE(f.track.Moving());
}

TEST(AudioPanel, SnapsToCursorsWhileDraggingAndToSamplesWhileLocating) {
  TPanelFixture f;
  TSample& s = f.Add(1000, 3000);
  f.panel.SetLocator(2000);
  // Start would land on 1970, three pixels before the locator.
  f.Drag(QPoint(250, 30), QPoint(347, 30));
  EXPECT_EQ(s.StartTime(), 1970) << "no snapping unless asked";
  f.Drag(QPoint(250, 30), QPoint(153, 30));
  ASSERT_EQ(s.StartTime(), 1000);
  f.panel.SetSnapToMarker(true);
  f.Drag(QPoint(250, 30), QPoint(347, 30));
  EXPECT_EQ(s.StartTime(), 2000);

  // Dragging the locator in the panel snaps it to a sample's end or start.
  std::vector<int32_t> located;
  QObject::connect(&f.panel, &TBasePanel::OnLocatorChanged, [&](TBasePanel*, int32_t T) {
    located.push_back(T);
    f.panel.SetLocator(T);  // the owner's part
  });
  f.panel.SetLocator(7000);
  f.panel.SetSnapToEvent(true);
  f.Drag(QPoint(700, 30), QPoint(503, 30));
  ASSERT_FALSE(located.empty());
  EXPECT_EQ(located.back(), 5000);
  f.Drag(QPoint(500, 30), QPoint(197, 30));
  EXPECT_EQ(located.back(), 2000);
  f.panel.SetSnapToEvent(false);
  f.Drag(QPoint(200, 30), QPoint(503, 30));
  EXPECT_EQ(located.back(), 5030);
}

TEST(AudioPanel, DoubleClickPopupAndDragOutGoToTheOwner) {
  TPanelFixture f;
  f.Add(1000, 3000);
  std::vector<int> dbl, popup, out;
  QObject::connect(&f.panel, &TMediaPanel::OnElementDblClick,
                   [&](TMediaPanel*, int I) { dbl.push_back(I); });
  QObject::connect(&f.panel, &TMediaPanel::OnElementPopup,
                   [&](TMediaPanel*, int I, QPoint) { popup.push_back(I); });
  QObject::connect(&f.panel, &TMediaPanel::OnElementDragOut,
                   [&](TMediaPanel*, int I) { out.push_back(I); });
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, QPoint(250, 30));
  QTest::mousePress(&f.panel, Qt::RightButton, {}, QPoint(250, 30));
  QTest::mouseRelease(&f.panel, Qt::RightButton, {}, QPoint(250, 30));
  f.Drag(QPoint(250, 30), QPoint(250, 100));
  EXPECT_EQ(dbl, std::vector<int>{0});
  EXPECT_EQ(popup, std::vector<int>{0});
  EXPECT_EQ(out, std::vector<int>{0});
  EXPECT_EQ(f.track.Sample(0)->StartTime(), 1000);
}

// A move with buttons held and modifiers, which QTest::mouseMove cannot send.
void Move(QWidget& W, QPoint P, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods = {}) {
  QMouseEvent e(QEvent::MouseMove, P, W.mapToGlobal(P), Qt::NoButton, Buttons, Mods);
  QApplication::sendEvent(&W, &e);
}

// In edit mode the default envelope's ends sit at x 100 and 500, y 29 (unity).
TEST(AudioPanel, EditModeAddsDragsAndDeletesEnvelopePoints) {
  TPanelFixture f;
  TSample& s = f.Add(1000, 4000);
  f.track.SetEditMode(true);
  int finals = 0;
  QObject::connect(&f.panel, &TMediaPanel::OnFinalChange, [&](TMediaPanel*) { ++finals; });
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, QPoint(300, 29));
  ASSERT_EQ(s.Envelope().size(), 3u);
  EXPECT_EQ(s.Envelope()[1], (TEnvelopePoint{88200, 16384, false}));

  // Right 500 ms and up to the volume of y = 15.
  f.Drag(QPoint(300, 29), QPoint(350, 15));
  EXPECT_EQ(s.Envelope()[1], (TEnvelopePoint{110250, 41 * 32768 / 54, true}));
  EXPECT_EQ(f.panel.HelpLocator(), -1);
  EXPECT_EQ(f.panel.DragMode(), 0);
  EXPECT_EQ(s.StartTime(), 1000) << "the sample stays";
  // Ctrl holds the volume, Shift the time.
  QTest::mousePress(&f.panel, Qt::LeftButton, {}, QPoint(350, 15));
  Move(f.panel, QPoint(400, 40), Qt::LeftButton, Qt::ControlModifier);
  QTest::mouseRelease(&f.panel, Qt::LeftButton, {}, QPoint(400, 40));
  EXPECT_EQ(s.Envelope()[1], (TEnvelopePoint{132300, 41 * 32768 / 54, true}));
  QTest::mousePress(&f.panel, Qt::LeftButton, {}, QPoint(400, 15));
  Move(f.panel, QPoint(450, 29), Qt::LeftButton, Qt::ShiftModifier);
  QTest::mouseRelease(&f.panel, Qt::LeftButton, {}, QPoint(450, 29));
  EXPECT_EQ(s.Envelope()[1], (TEnvelopePoint{132300, 16384, true}));
  // A point cannot pass its neighbour.
  f.Drag(QPoint(400, 29), QPoint(900, 29));
  EXPECT_LT(s.Envelope()[1].Position, 176400);
  EXPECT_GT(s.Envelope()[1].Position, 176400 - 100);
  f.Drag(QPoint(499, 29), QPoint(400, 29));

  // The first point only changes volume.
  f.Drag(QPoint(100, 29), QPoint(150, 40));
  EXPECT_EQ(s.Envelope()[0], (TEnvelopePoint{0, 16 * 32768 / 54, true}));
  // A double click removes a point, but never an end.
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, QPoint(100, 40));
  EXPECT_EQ(s.Envelope().size(), 3u);
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, QPoint(400, 29));
  EXPECT_EQ(s.Envelope().size(), 2u);
  EXPECT_GE(finals, 5);
}

TEST(AudioPanel, EditModeRubberBandSelectsAndAStillRightClickOpensTheMenu) {
  TPanelFixture f;
  TSample& s = f.Add(1000, 4000);
  s.SetEnvelope({{0, 16384}, {44100, 16384}, {88200, 16384}, {132300, 16384}, {176400, 16384}});
  f.track.SetEditMode(true);
  std::vector<int> popup;
  QObject::connect(&f.panel, &TMediaPanel::OnElementPopup,
                   [&](TMediaPanel*, int I, QPoint) { popup.push_back(I); });
  QTest::mousePress(&f.panel, Qt::RightButton, {}, QPoint(150, 10));
  Move(f.panel, QPoint(320, 50), Qt::RightButton);
  QTest::mouseRelease(&f.panel, Qt::RightButton, {}, QPoint(320, 50));
  std::vector<bool> selected;
  for (const TEnvelopePoint& e : s.Envelope()) selected.push_back(e.Selected);
  EXPECT_EQ(selected, (std::vector<bool>{false, true, true, false, false}));
  EXPECT_TRUE(popup.empty());
  // Selected points are framed red once the peaks are in (the waveform shows in edit mode).
  EXPECT_TRUE(Eventually([&] { return Shot(f.panel).pixelColor(197, 29) == kRed; }));
  EXPECT_EQ(Shot(f.panel).pixelColor(397, 29), Qt::black);

  QTest::mousePress(&f.panel, Qt::RightButton, {}, QPoint(250, 45));
  QTest::mouseRelease(&f.panel, Qt::RightButton, {}, QPoint(250, 45));
  EXPECT_EQ(popup, std::vector<int>{0});
  // A left press beside the points clears the selection.
  QTest::mouseClick(&f.panel, Qt::LeftButton, {}, QPoint(250, 45));
  EXPECT_EQ(s.SelectedPointCount(), 0);
}

TEST(AudioPanel, EditModeLeavesCutSamplesAlone) {
  TPanelFixture f;
  f.Add(1000, 4000);
  TSample& s = *f.track.Sample(0);
  s.SetCuts({{100000, 1000}});
  f.track.SetEditMode(true);
  QTest::mouseMove(&f.panel, QPoint(300, 29));
  EXPECT_EQ(f.panel.cursor().shape(), Qt::ForbiddenCursor);
  QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, QPoint(300, 29));
  f.Drag(QPoint(100, 29), QPoint(150, 40));
  EXPECT_EQ(s.Envelope(), (std::vector<TEnvelopePoint>{{0, 16384}, {176400, 16384}}));
  EXPECT_EQ(s.StartTime(), 1000);
  f.track.SetEditMode(false);
  QTest::mouseMove(&f.panel, QPoint(310, 29));
  EXPECT_NE(f.panel.cursor().shape(), Qt::ForbiddenCursor);
}

TEST(AudioPanel, TinyPanelsAndFarTimesDoNotCrash) {
  for (int w : {0, 1, 2}) {
    TPanelFixture f;
    f.Add(1000, 3000, 500, 500).ShowWaveform = true;
    f.Add(1000000000, 3000).ShowWaveform = true;
    f.panel.SetWaveForm(true);
    f.panel.SetAlpin(true);
    f.panel.resize(w, 40);
    f.panel.SetLocator(2000000000);
    Shot(f.panel);
    f.Drag(QPoint(0, 10), QPoint(1, 10));
    f.panel.SetRange(-2000000000, 2000000000);
    Shot(f.panel);
    f.panel.resize(400, 40);
    f.Drag(QPoint(200, 10), QPoint(399, 10));
    Shot(f.panel);
    f.panel.SetRange(1000, 1001);
    Shot(f.panel);
    f.track.SetEditMode(true);
    f.Drag(QPoint(0, 10), QPoint(399, 30));
    QTest::mouseDClick(&f.panel, Qt::LeftButton, {}, QPoint(200, 20));
    Shot(f.panel);
    EXPECT_LE(f.track.SampleEnd(0), f.track.SampleStart(1)) << w;
  }
}

}  // namespace
}  // namespace kadrin
