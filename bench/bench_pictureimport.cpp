// Importing camera photos into the pool: ten JPEGs of 4000 x 3000 pixels
// (12 megapixels) per run, converted on every core into slide pictures and
// placed in one undo step. The figure that matters is the wall-clock time per
// ten photos (the "s_per_10_photos" counter), with "cores_busy" telling how
// many cores the conversion kept working; the photos are written once per
// run into a temporary folder.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>

#include "pictures/picturefiles.h"
#include "pictures/pictureimport.h"
#include "show/dia.h"
#include "show/show.h"

namespace {

using namespace kadrin;

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kPhotos = 20;
constexpr int kPerRun = 10;

// Something like a photo for the decoder: smooth gradients, edges and grain.
QImage FakePhoto(int Seed) {
  QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
  std::mt19937 random(static_cast<unsigned>(Seed));
  std::uniform_int_distribution<int> grain(-12, 12);
  for (int y = 0; y < kPhotoHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kPhotoWidth; ++x) {
      const int r = (x * 255 / kPhotoWidth + Seed * 20) % 256;
      const int g = y * 255 / kPhotoHeight;
      const int b = ((x / 97 + y / 61) % 2) * 120 + 60;
      const int n = grain(random);
      line[x] =
          qRgb(std::clamp(r + n, 0, 255), std::clamp(g + n, 0, 255), std::clamp(b + n, 0, 255));
    }
  }
  return image;
}

struct TPhotoFolder {
  QTemporaryDir Photos;
  QTemporaryDir Pictures;
  QStringList Files;

  TPhotoFolder() {
    for (int i = 0; i < kPhotos; ++i) {
      const QString name =
          QDir(Photos.path())
              .filePath(QStringLiteral("foto%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
      FakePhoto(i).save(name, "JPEG", 90);
      Files << name;
    }
    TDia::SetPictureDir(Pictures.path());
    InstallPictureConverter();
  }
};

TPhotoFolder& Folder() {
  static TPhotoFolder folder;
  return folder;
}

void BM_ImportTwelveMegapixelPhotos(benchmark::State& State) {
  TPhotoFolder& folder = Folder();
  int round = 0;
  double cpu = 0;
  double wall = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto show = std::make_unique<TShow>();
    const QStringList files = folder.Files.mid((round++ % 2) * kPerRun, kPerRun);
    State.ResumeTiming();
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    const TPictureImportResult result =
        ImportPictures(*show, -1, 0, files, TImportPlacement::FreeSlots);
    cpu += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (result.Slots.size() != static_cast<size_t>(kPerRun)) {
      State.SkipWithError("not every photo was imported");
      break;
    }
    State.PauseTiming();
    // The pictures of the run go, so the folder stays small.
    show.reset();
    QDir pictures(folder.Pictures.path());
    for (const QString& name : pictures.entryList(QDir::Files)) pictures.remove(name);
    State.ResumeTiming();
  }
  State.counters["s_per_10_photos"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * kPerRun / 10.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Processor time of all threads over wall time: 2 when both cores work.
  State.counters["cores_busy"] = wall > 0 ? cpu / wall : 0;
  State.SetItemsProcessed(State.iterations() * kPerRun);
}
BENCHMARK(BM_ImportTwelveMegapixelPhotos)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
