// What one repaint of the tray editor's grid costs: sixteen trays of eighty
// slides with pictures, the largest grid (12 rows of 32 slots) on screen,
// every thumbnail already loaded. Goal: under 8 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "pictures/avpicture.h"
#include "pictures/thumbloader.h"
#include "settings/settingsmodel.h"
#include "show/show.h"
#include "ui/pictures/trayform.h"
#include "ui/timeline/diagrid.h"

namespace {

using namespace kadrin;
using TClock = std::chrono::steady_clock;

// Builds a show whose trays are all filled with slides that have picture files, opens the tray
// form at its largest grid, and blocks until the thumbnails draw.
struct TBenchTrays {
  QTemporaryDir pictures;
  TShow show;
  TSettingsModel model;
  std::unique_ptr<TTrayForm> form;

  TBenchTrays() {
    // The picture folder must be set before NewPictureFileName is called below; the destructor
    // clears it again.
    TDia::SetPictureDir(pictures.path());
    uint32_t id = 1;
    for (int t = 0; t < kTrayCount; ++t)
      for (int p = 0; p < 80; ++p, ++id) {
        auto* dia = new TDia(id);
        dia->Title = QStringLiteral("Dia %1").arg(id);
        show.Dias().SetDia(t, p, dia);
        TAVPicture pic(kPictureWidth, kPictureHeight);
        // The fill depends on the slide id, so each picture differs.
        for (size_t i = 0; i < pic.ByteCount(); ++i) pic.Pixels()[i] = uint8_t((i * (id + 3)) >> 5);
        pic.SaveToPictureFile(dia->NewPictureFileName());
        // Every seventh slide is selected, so selection drawing is part of the measured paint.
        dia->Selected = (id % 7) == 0;
      }
    form = std::make_unique<TTrayForm>(show, model);
    form->resize(TTrayForm::ClientSizeFor(TTrayForm::kMaxRows, TTrayForm::kMaxColumns));
    form->show();
    QApplication::processEvents();
    // Waiting here keeps thumbnail loading out of the repaint timings.
    WaitForThumbnails();
  }
  ~TBenchTrays() {
    // The form is destroyed before the picture folder is cleared.
    form.reset();
    TDia::SetPictureDir({});
  }

  // Until every slot on screen draws its thumbnail.
  void WaitForThumbnails() {
    // The scratch image is only a target for probing with DrawThumb; nothing is read from it.
    QImage scratch(TTrayForm::kCellWidth, TTrayForm::kCellHeight, QImage::Format_RGB32);
    QElapsedTimer waited;
    waited.start();
    // After 60 s it stops waiting and the benchmark runs with whatever has loaded.
    while (waited.elapsed() < 60000) {
      int missing = 0;
      {
        QPainter p(&scratch);
        for (int r = 0; r < form->Rows(); ++r)
          for (int c = 0; c < form->Columns(); ++c) {
            const TSlotRef s = form->SlotAt(r, c);
            if (const TDia* d = show.Dias().GetDia(s.Tray, s.Position))
              if (!TThumbLoader::Instance().DrawThumb(d, p, QRect(2, 2, 48, 32))) ++missing;
          }
      }
      if (missing == 0) return;
      // Up to 50 ms of event processing lets the loader deliver results before the next poll.
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
  }
};

void BM_TrayGridRepaint(benchmark::State& state) {
  TBenchTrays b;
  QWidget* grid = b.form->Grid()->viewport();
  for (auto _ : state) {
    const auto start = TClock::now();
    grid->repaint();
    // Manual time records only the synchronous repaint.
    state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
  }
  state.counters["cells"] = b.form->Rows() * b.form->Columns();
}
BENCHMARK(BM_TrayGridRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is used unless the caller already chose one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The widgets need a QApplication, so it is created before any benchmark runs.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
