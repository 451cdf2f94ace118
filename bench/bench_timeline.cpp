// Repaint cost of the timeline panels, offscreen at 1920 pixels wide: one
// slide track with 1,000 visible events, one zoomed in far enough for
// thumbnails, a locator step, and a window of every track of a large show.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <vector>

#include "pictures/avpicture.h"
#include "pictures/diacache.h"
#include "platform/markerlist.h"
#include "platform/wavepeaks.h"
#include "show/audiotrack.h"
#include "show/auxcue.h"
#include "show/auxtrack.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "show/sample.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/auxpanel.h"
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

// A minute of 44.1 kHz stereo noise-like sound, so every column has a shape.
QString WriteMinute(const QTemporaryDir& Dir) {
  const QString path = Dir.filePath("minute.wav");
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
  std::vector<int16_t> data(static_cast<size_t>(60 * 44100 * 2));
  uint32_t x = 1;
  for (size_t i = 0; i < data.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    const double env = 0.2 + 0.8 * std::abs(std::sin(static_cast<double>(i) / 90000.0));
    data[i] = static_cast<int16_t>((static_cast<int>(x >> 16) - 32768) * env * 0.7);
  }
  sf_writef_short(f, data.data(), static_cast<sf_count_t>(data.size() / 2));
  sf_close(f);
  return path;
}

// The arranger's 28 tracks in one window, the whole show in view: 16 slide
// tracks of 1,000 events each, 8 audio tracks of minute-long samples with
// their waveforms, 4 aux tracks of 250 events each, and the ruler.
struct TShowWindow {
  static constexpr int32_t kEnd = 2000000;
  QTemporaryDir dir;
  TWavePeaks peaks{dir.filePath("peaks")};
  std::vector<std::unique_ptr<TDiaTrack>> tracks;  // outlive their panels
  std::vector<std::unique_ptr<TAudioTrack>> audioTracks;
  std::vector<std::unique_ptr<TAuxTrack>> auxTracks;
  QWidget window;
  TTimePanel* ruler = nullptr;
  std::vector<TDiaPanel*> panels;
  std::vector<TMediaPanel*> all;
  TShowWindow() {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ruler = new TTimePanel;
    ruler->setFixedHeight(28);
    ruler->SetRange(0, kEnd);
    layout->addWidget(ruler);
    auto place = [&](TMediaPanel* P) {
      P->setFixedHeight(40);
      P->SetRange(0, kEnd);
      layout->addWidget(P);
      all.push_back(P);
    };
    for (int k = 0; k < 16; ++k) {
      tracks.push_back(std::make_unique<TDiaTrack>(k));
      FillTrack(*tracks.back(), 1000, 2000, {});
      auto* p = new TDiaPanel;
      p->SetTrack(tracks.back().get());
      p->SetAlpin(true);
      place(p);
      panels.push_back(p);
    }
    const QString wave = WriteMinute(dir);
    for (int k = 0; k < 8; ++k) {
      audioTracks.push_back(std::make_unique<TAudioTrack>(k));
      TSample s;
      s.SetFileName(wave);
      for (int32_t t = k * 3000; t + 60000 <= kEnd; t += 61000) {
        s.SetInPoint(0);
        s.SetOutPoint(60000);
        s.SetStartTime(t);
        s.SetFadeInEnd(t + 2000);
        s.SetFadeOutStart(t + 58000);
        audioTracks.back()->AddSample(s);
      }
      auto* p = new TAudioPanel;
      p->SetTrack(audioTracks.back().get());
      p->SetWavePeaks(&peaks);
      p->SetWaveForm(true);
      p->SetAlpin(true);
      place(p);
    }
    for (int k = 0; k < 4; ++k) {
      auxTracks.push_back(std::make_unique<TAuxTrack>(k));
      for (int n = 0; n < 250; ++n) {
        TAuxCue c;
        c.SetTime(n * 8000 + k * 500);
        c.RelayMask = 1 << (n % 12);
        c.Command = n % 2;
        auxTracks.back()->Add(c);
      }
      auto* p = new TAuxPanel;
      p->SetTrack(auxTracks.back().get());
      place(p);
    }
    window.resize(kWidth, 28 + 28 * 40);
    window.show();
    window.grab();  // asks for the peaks
    peaks.Wait(wave, 60000);
    QApplication::processEvents();
  }
};

void BM_ShowWindowRepaint(benchmark::State& State) {
  App();
  TShowWindow w;
  for (auto _ : State) {
    for (TMediaPanel* p : w.all) p->RepaintRange(p->DispMin(), p->DispMax());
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
    for (TMediaPanel* p : w.all) p->RepaintRange(p->DispMin(), p->DispMax());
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
    for (TMediaPanel* p : w.all) p->SetLocator(t);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ShowWindowLocatorStep)->Unit(benchmark::kMicrosecond);

}  // namespace
