// Repaint cost of the timeline panels, offscreen at 1920 pixels wide: one
// slide track with 1,000 visible events, one zoomed in far enough for
// thumbnails, a locator step, and a window of every track of a large show.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "pictures/avpicture.h"
#include "pictures/diacache.h"
#include "platform/markerlist.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "ui/timeline/diapanel.h"
#include "ui/timeline/timepanel.h"

using namespace kadrin;

namespace {

constexpr int kWidth = 1920;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_timeline";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// Events of Length ms every Step ms, fades of a fifth each, every third one
// coupled to its predecessor, slides from Dias in turn.
void FillTrack(TDiaTrack& Track, int Count, int32_t Step, const std::vector<TDia*>& Dias) {
  for (int k = 0; k < Count; ++k) {
    TCue c;
    c.Start = k * Step;
    c.FadeInEnd = c.Start + Step / 5;
    c.FadeOutStart = c.Start + Step * 3 / 5;
    c.FadeOutEnd = c.Start + Step * 4 / 5;
    c.Dia = Dias.empty() ? nullptr : Dias[static_cast<size_t>(k) % Dias.size()];
    Track.InsertCopy(c);
  }
  for (int k = 3; k < Count; k += 3) Track.SetConnect(k, true);
}

// Slides with picture files in a temporary folder, and a thumbnail cache.
struct TPictures {
  QTemporaryDir program, pictures;
  std::vector<std::unique_ptr<TDia>> dias;
  std::vector<TDia*> raw;
  std::unique_ptr<TDiaCache> cache;
  explicit TPictures(int Count) {
    TDia::SetPictureDir(pictures.path());
    for (int k = 0; k < Count; ++k) {
      auto d = std::make_unique<TDia>(static_cast<uint32_t>(k + 1));
      d->Title = QStringLiteral("Dia %1").arg(k + 1);
      TAVPicture p;
      for (size_t i = 0; i < p.ByteCount(); ++i) p.Pixels()[i] = static_cast<uint8_t>(i * (k + 3));
      p.SaveToPictureFile(d->NewPictureFileName());
      raw.push_back(d.get());
      dias.push_back(std::move(d));
    }
    cache = std::make_unique<TDiaCache>(true, program.path());
  }
};

struct TSlideTrackFixture {
  TDiaTrack track{0};
  TDiaPanel panel;
  TSlideTrackFixture(int Count, int32_t Step, int32_t Visible, TPictures* Pics) {
    FillTrack(track, Count, Step, Pics ? Pics->raw : std::vector<TDia*>{});
    panel.resize(kWidth, 50);
    panel.SetRange(0, Visible);
    panel.SetTrack(&track);
    panel.SetAlpin(true);
    if (Pics) panel.SetDiaCache(Pics->cache.get());
    panel.show();
    QApplication::processEvents();
  }
};

// The whole visible slice drawn into the panel's picture and shown; grab()
// runs the same painting as the screen, which offscreen windows may skip.
void FullRepaint(benchmark::State& State, TSlideTrackFixture& F) {
  for (auto _ : State) {
    F.panel.RepaintRange(F.panel.DispMin(), F.panel.DispMax());
    F.panel.grab();
  }
}

void BM_SlideTrackRepaint1000Events(benchmark::State& State) {
  App();
  TSlideTrackFixture f(1000, 1000, 1000000, nullptr);
  FullRepaint(State, f);
}
BENCHMARK(BM_SlideTrackRepaint1000Events)->Unit(benchmark::kMillisecond);

// Zoomed in: 10 events on screen, 192 pixels apart, every hold wide enough
// for a thumbnail, pictures from the cache.
void BM_SlideTrackRepaintThumbnails(benchmark::State& State) {
  App();
  TPictures pics(40);
  TSlideTrackFixture f(1000, 8000, 10 * 8000, &pics);
  FullRepaint(State, f);
  State.counters["loads"] = pics.cache->Loads();
}
BENCHMARK(BM_SlideTrackRepaintThumbnails)->Unit(benchmark::kMillisecond);

// One step of the locator during playback: two strips repainted.
void BM_SlideTrackLocatorStep(benchmark::State& State) {
  App();
  TSlideTrackFixture f(1000, 1000, 1000000, nullptr);
  int32_t t = 0;
  for (auto _ : State) {
    t = (t + 1000) % 1000000;
    f.panel.SetLocator(t);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_SlideTrackLocatorStep)->Unit(benchmark::kMicrosecond);

// The arranger's tracks in one window: 16 slide tracks of 1,000 events each
// and the ruler, the whole show in view.
struct TShowWindow {
  std::vector<std::unique_ptr<TDiaTrack>> tracks;  // outlive their panels
  QWidget window;
  TTimePanel* ruler = nullptr;
  std::vector<TDiaPanel*> panels;
  TShowWindow() {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const int32_t end = 2000000;
    ruler = new TTimePanel;
    ruler->setFixedHeight(28);
    ruler->SetRange(0, end);
    layout->addWidget(ruler);
    for (int k = 0; k < 16; ++k) {
      tracks.push_back(std::make_unique<TDiaTrack>(k));
      FillTrack(*tracks.back(), 1000, 2000, {});
      auto* p = new TDiaPanel;
      p->setFixedHeight(50);
      p->SetTrack(tracks.back().get());
      p->SetRange(0, end);
      p->SetAlpin(true);
      layout->addWidget(p);
      panels.push_back(p);
    }
    window.resize(kWidth, 28 + 16 * 50);
    window.show();
    QApplication::processEvents();
  }
};

void BM_ShowWindowRepaint(benchmark::State& State) {
  App();
  TShowWindow w;
  for (auto _ : State) {
    for (TDiaPanel* p : w.panels) p->RepaintRange(p->DispMin(), p->DispMax());
    w.window.grab();
  }
}
BENCHMARK(BM_ShowWindowRepaint)->Unit(benchmark::kMillisecond);

// The two halves of it: drawing the events into the panels' pictures, and
// showing the pictures.
void BM_ShowWindowDrawOnly(benchmark::State& State) {
  App();
  TShowWindow w;
  for (auto _ : State)
    for (TDiaPanel* p : w.panels) p->RepaintRange(p->DispMin(), p->DispMax());
}
BENCHMARK(BM_ShowWindowDrawOnly)->Unit(benchmark::kMillisecond);

void BM_ShowWindowShowOnly(benchmark::State& State) {
  App();
  TShowWindow w;
  for (auto _ : State) w.window.grab();
}
BENCHMARK(BM_ShowWindowShowOnly)->Unit(benchmark::kMillisecond);

void BM_ShowWindowLocatorStep(benchmark::State& State) {
  App();
  TShowWindow w;
  int32_t t = 0;
  for (auto _ : State) {
    t = (t + 100) % 2000000;
    w.ruler->SetLocator(t);
    for (TDiaPanel* p : w.panels) p->SetLocator(t);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ShowWindowLocatorStep)->Unit(benchmark::kMicrosecond);

}  // namespace
