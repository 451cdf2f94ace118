// What one repaint of the light table costs while the user scrolls through a
// full pool: 4000 slides with pictures, their thumbnails already loaded, a
// window of 12 x 8 cells. Every repaint draws all visible cells (the grid's
// own scrolling would only draw the row that came into view).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <memory>

#include "pictures/avpicture.h"
#include "pictures/thumbloader.h"
#include "show/show.h"
#include "ui/pictures/diapultform.h"
#include "ui/timeline/diagrid.h"

namespace {

using namespace kadrin;
using TClock = std::chrono::steady_clock;

constexpr int kPictures = 16;

struct TBenchPult {
  QTemporaryDir pictures;
  TShow show;
  std::unique_ptr<TDiaPultForm> form;

  TBenchPult() {
    TDia::SetPictureDir(pictures.path());
    // Sixteen different pictures; the other slides' files are links to them.
    for (int k = 0; k < kPictures; ++k) {
      auto* dia = new TDia(static_cast<uint32_t>(k + 1));
      dia->Title = QStringLiteral("Dia %1").arg(k);
      show.Dias().SetDia(-1, k, dia);
      TAVPicture p(kPictureWidth, kPictureHeight);
      for (size_t i = 0; i < p.ByteCount(); ++i)
        p.Pixels()[i] = uint8_t((i * static_cast<size_t>(k + 3)) >> 6);
      p.SaveToPictureFile(dia->NewPictureFileName());
    }
    for (int k = kPictures; k < kPoolSlots; ++k) {
      auto* dia = new TDia(static_cast<uint32_t>(k + 1));
      dia->Title = QStringLiteral("Dia %1").arg(k);
      dia->Selected = k % 7 == 0;
      show.Dias().SetDia(-1, k, dia);
      std::filesystem::create_hard_link(
          show.Dias().GetDia(-1, k % kPictures)->PictureFileName().toStdString(),
          dia->NewPictureFileName().toStdString());
    }
    form = std::make_unique<TDiaPultForm>(show);
    const int bar = form->PultGrid()->verticalScrollBar()->sizeHint().width();
    form->resize(12 * TDiaPultForm::kCellWidth + bar, 8 * TDiaPultForm::kCellHeight);
    form->show();
    QApplication::processEvents();
    LoadAllThumbnails();
  }
  ~TBenchPult() {
    form.reset();
    TDia::SetPictureDir({});
  }

  // Asks for every slide's thumbnail until all are there.
  int missing = 0;
  void LoadAllThumbnails() {
    QImage scratch(48, 32, QImage::Format_RGB32);
    const auto deadline = TClock::now() + std::chrono::seconds(120);
    for (;;) {
      missing = 0;
      {
        QPainter p(&scratch);
        for (int k = 0; k < kPoolSlots; ++k)
          if (!TThumbLoader::Instance().DrawThumb(show.Dias().GetDia(-1, k), p, scratch.rect()))
            ++missing;
      }
      if (missing == 0 || TClock::now() > deadline) break;
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
  }
};

double Seconds(TClock::duration D) {
  return std::chrono::duration<double>(D).count();
}

// One row down (from the end back to the top), then a full repaint.
void BM_RepaintWhileScrolling(benchmark::State& state) {
  TBenchPult b;
  QScrollBar* bar = b.form->PultGrid()->verticalScrollBar();
  QWidget* view = b.form->PultGrid()->viewport();
  int cells = 0;
  for (auto _ : state) {
    bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + 1);
    const auto start = TClock::now();
    view->repaint();
    state.SetIterationTime(Seconds(TClock::now() - start));
    cells = (view->height() / TDiaPultForm::kCellHeight + 1) * b.form->Columns();
  }
  state.counters["cells"] = cells;
  // Slides whose thumbnail was not loaded (drawn as placeholders): 0.
  state.counters["unloaded"] = b.missing;
}
BENCHMARK(BM_RepaintWhileScrolling)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
