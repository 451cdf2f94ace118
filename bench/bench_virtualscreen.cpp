// What one update of the virtual screen costs the GUI thread while a show
// plays: building the list of lit slides, handing it to the renderer, and
// painting the finished frame the renderer sends back. Sixteen projectors
// dissolve on nine screen areas (576 x 384 at zoom 1.5). The renderer's own
// time per frame (loading, mixing, scaling on its thread) is reported beside
// it, for comparison only.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "pictures/avpicture.h"
#include "settings/settingsmodel.h"
#include "show/show.h"
#include "ui/pictures/virtualscreen.h"

namespace {

using namespace kadrin;
using TClock = std::chrono::steady_clock;

struct TBenchScreen {
  QTemporaryDir pictures;
  TShow show;
  TSettingsModel model;
  std::unique_ptr<TVirtualScreen> screen;

  TBenchScreen() {
    TDia::SetPictureDir(pictures.path());
    TSettings s;
    s.VirtualScreen.RealSizeX = 576;
    s.VirtualScreen.RealSizeY = 384;
    s.VirtualScreen.ScreenScale = 1500;
    s.VirtualScreen.ScreenOnTop = false;
    for (int a = 0; a < 8; ++a) {
      s.Screens[size_t(a)].OffsetX = (a % 3) * 192;
      s.Screens[size_t(a)].OffsetY = (a / 3) * 128;
    }
    model.Set(s);
    // Every track: a slide every 4 s, each coupled to the one before, so
    // they crossfade.
    uint32_t id = 1;
    for (int t = 0; t < kSlideTracks; ++t) {
      for (int k = 0; k < 40; ++k, ++id) {
        auto* dia = new TDia(id);
        dia->Screen = t % 8;
        show.Dias().SetDia(t, k, dia);
        TAVPicture p(kPictureWidth, kPictureHeight);
        for (size_t i = 0; i < p.ByteCount(); ++i) p.Pixels()[i] = uint8_t((i * (id + 3)) >> 5);
        p.SaveToPictureFile(dia->NewPictureFileName());
        TCue c;
        c.Start = k * 4000 + t * 125;
        c.FadeInEnd = c.Start + 1000;
        c.FadeOutStart = c.Start + 3000;
        c.FadeOutEnd = c.Start + 3900;
        c.Dia = dia;
        const int i = show.DiaTrack(t).InsertCopy(c);
        if (k > 0 && i > 0) show.DiaTrack(t).SetConnect(i, true);
      }
    }
    screen = std::make_unique<TVirtualScreen>(show, model);
    screen->show();
    QApplication::processEvents();
  }
  ~TBenchScreen() {
    screen.reset();
    TDia::SetPictureDir({});
  }
};

double Seconds(TClock::duration D) {
  return std::chrono::duration<double>(D).count();
}

// The GUI thread's share of one frame while playing (locator +40 ms).
void BM_GuiThreadPerFrame(benchmark::State& state) {
  TBenchScreen b;
  int32_t t = 10000;
  for (auto _ : state) {
    t = 10000 + (t - 10000 + 40) % 140000;
    b.screen->SetLocator(t);
    const auto start = TClock::now();
    b.screen->Tick();
    const auto ticked = TClock::now();
    b.screen->WaitForFrame();  // the renderer's work, not the GUI thread's
    const auto arrived = TClock::now();
    b.screen->repaint();
    const auto painted = TClock::now();
    state.SetIterationTime(Seconds((ticked - start) + (painted - arrived)));
  }
}
BENCHMARK(BM_GuiThreadPerFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The renderer's thread per frame: loading, mixing, scaling (informative).
void BM_RendererPerFrame(benchmark::State& state) {
  TBenchScreen b;
  int32_t t = 10000;
  for (auto _ : state) {
    t = 10000 + (t - 10000 + 40) % 140000;
    b.screen->SetLocator(t);
    b.screen->Tick();
    const auto start = TClock::now();
    b.screen->WaitForFrame();
    state.SetIterationTime(Seconds(TClock::now() - start));
  }
}
BENCHMARK(BM_RendererPerFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
