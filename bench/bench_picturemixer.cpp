// One frame of the picture mixer with sixteen lit slides at 768 x 512 (source
// bitmaps at scale 4), and at 1920 x 1080 (a video's frame: the 3:2 screen
// 1620 x 1080 between black bars), set against memcpy of the same picture
// bytes in the same run. Throughput is counted in picture bytes mixed per
// second.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <vector>

#include "pictures/pictureaccu.h"
#include "pictures/picturemixer.h"
#include "show/show.h"

namespace {

using namespace kadrin;

constexpr int kLit = 16;
constexpr int kW = kMaxPictureWidth;
constexpr int kH = kMaxPictureHeight;
constexpr int64_t kFrameBytes = int64_t{kLit} * kW * kH * 3;

// The area of a 192 x 128 screen in a 1920 x 1080 frame.
constexpr int kHdW = 1920;
constexpr int kHdH = 1080;
constexpr int kHdAreaW = 1620;
constexpr int kHdAreaX = 150;
constexpr int64_t kHdFrameBytes = int64_t{kLit} * kHdAreaW * kHdH * 3;

std::vector<TAVPicture> Pictures(int W = kW, int H = kH) {
  std::vector<TAVPicture> pictures;
  for (int i = 0; i < kLit; ++i) {
    TAVPicture p(W, H);
    for (size_t k = 0; k < p.ByteCount(); ++k)
      p.Pixels()[k] = static_cast<uint8_t>((k * (7 + i)) >> 4);
    pictures.push_back(std::move(p));
  }
  return pictures;
}

// The accumulator's work for one frame: sixteen weighted pictures on one
// screen area (a bank of projectors dissolving) mixed band by band, as the
// mixer does when its five slots hold every picture of the frame, with the
// darkening where sums overflow.
void BM_MixFrame16Slides(benchmark::State& state) {
  const std::vector<TAVPicture> pictures = Pictures();
  TAVPictureAccu accu(kW, kH);
  std::vector<TAVPictureAccu::TAddition> adds(kLit);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLit; ++i)
      adds[size_t(i)] = {0, 0, &pictures[size_t(i)], (frame * 37 + i * 61) % 1001};
    accu.Mix(adds.data(), kLit);
    benchmark::DoNotOptimize(accu.Bitmap().constBits());
    ++frame;
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// The same frame through Clear, Add one picture after the other and
// RenderTo: the way used when a frame has more pictures than slots.
void BM_AddOneByOne16Slides(benchmark::State& state) {
  const std::vector<TAVPicture> pictures = Pictures();
  TAVPictureAccu accu(kW, kH);
  QImage out(kW, kH, QImage::Format_BGR888);
  int frame = 0;
  for (auto _ : state) {
    accu.Clear();
    for (int i = 0; i < kLit; ++i)
      accu.Add(0, 0, pictures[size_t(i)], (frame * 37 + i * 61) % 1001);
    accu.RenderTo(out);
    benchmark::DoNotOptimize(out.constBits());
    ++frame;
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// The same bytes copied, for the ratio.
void BM_MemcpySameBytes(benchmark::State& state) {
  const std::vector<TAVPicture> pictures = Pictures();
  std::vector<uint8_t> target(size_t(kW) * kH * 3);
  for (auto _ : state) {
    for (const TAVPicture& p : pictures) std::memcpy(target.data(), p.Pixels(), p.ByteCount());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// The whole mixer on a show: sixteen tracks lit at once, sixteen slides on
// one area, crossfading so every frame changes. The slides share five source
// bitmaps, so the slots hold them all after the first frame and the figure is
// the mixing, not the decoding of photos.
void BM_PictureMixerFrame(benchmark::State& state) {
  QTemporaryDir dir;
  TShow show;
  for (int i = 0; i < 5; ++i) {
    QImage photo(kW, kH, QImage::Format_RGB32);
    photo.fill(qRgb(40 * i, 255 - 40 * i, 100));
    photo.save(QDir(dir.path()).filePath(QStringLiteral("p%1.bmp").arg(i)));
  }
  for (int t = 0; t < kSlideTracks; ++t) {
    auto* dia = new TDia(static_cast<uint32_t>(1 + t % 5));
    dia->SourcePath = QDir(dir.path()).filePath(QStringLiteral("p%1.bmp").arg(t % 5));
    show.Dias().SetDia(t, 0, dia);
    dia->Screen = 0;
    TCue c;
    c.Start = 0;
    c.FadeInEnd = 100000 + t * 1000;
    c.FadeOutStart = c.FadeOutEnd = 200000;
    c.Dia = dia;
    show.DiaTrack(t).InsertCopy(c);
  }
  TVirtualScreenValues screen;
  screen.PicMixBigMode = true;
  screen.PicMixScale = 4;
  TPictureMixer mixer(screen, TPictureMixer::TAreas{});
  QImage frame;
  int64_t ms = 1000;
  for (auto _ : state) {
    mixer.RenderAt(show, ms, frame);
    benchmark::DoNotOptimize(frame.constBits());
    ms += 40;
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// The accumulator at 1920 x 1080: sixteen different pictures of the area's
// size, each once per frame, mixed band by band.
void BM_MixFrame16SlidesFullHd(benchmark::State& state) {
  const std::vector<TAVPicture> pictures = Pictures(kHdAreaW, kHdH);
  TAVPictureAccu accu(kHdW, kHdH);
  std::vector<TAVPictureAccu::TAddition> adds(kLit);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLit; ++i)
      adds[size_t(i)] = {kHdAreaX, 0, &pictures[size_t(i)], (frame * 37 + i * 61) % 1001};
    accu.Mix(adds.data(), kLit);
    benchmark::DoNotOptimize(accu.Bitmap().constBits());
    ++frame;
  }
  state.SetBytesProcessed(state.iterations() * kHdFrameBytes);
}

void BM_MemcpySameBytesFullHd(benchmark::State& state) {
  const std::vector<TAVPicture> pictures = Pictures(kHdAreaW, kHdH);
  std::vector<uint8_t> target(size_t(kHdAreaW) * kHdH * 3);
  for (auto _ : state) {
    for (const TAVPicture& p : pictures) std::memcpy(target.data(), p.Pixels(), p.ByteCount());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kHdFrameBytes);
}

// The whole mixer at 1920 x 1080 (SetOutputSize), as in a video: sixteen
// slides sharing five photos, scaled once to the area's size.
void BM_PictureMixerFrameFullHd(benchmark::State& state) {
  QTemporaryDir dir;
  TShow show;
  for (int i = 0; i < 5; ++i) {
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(qRgb(40 * i, 255 - 40 * i, 100));
    photo.save(QDir(dir.path()).filePath(QStringLiteral("p%1.bmp").arg(i)));
  }
  for (int t = 0; t < kSlideTracks; ++t) {
    auto* dia = new TDia(static_cast<uint32_t>(1 + t % 5));
    dia->SourcePath = QDir(dir.path()).filePath(QStringLiteral("p%1.bmp").arg(t % 5));
    show.Dias().SetDia(t, 0, dia);
    dia->Screen = 0;
    TCue c;
    c.Start = 0;
    c.FadeInEnd = 100000 + t * 1000;
    c.FadeOutStart = c.FadeOutEnd = 200000;
    c.Dia = dia;
    show.DiaTrack(t).InsertCopy(c);
  }
  TPictureMixer mixer(TVirtualScreenValues{}, TPictureMixer::TAreas{});
  mixer.SetOutputSize({kHdW, kHdH});
  QImage frame;
  int64_t ms = 1000;
  for (auto _ : state) {
    mixer.RenderAt(show, ms, frame);
    benchmark::DoNotOptimize(frame.constBits());
    ms += 40;
  }
  state.SetBytesProcessed(state.iterations() * kHdFrameBytes);
}

BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixFrame16Slides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddOneByOne16Slides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureMixerFrame)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MemcpySameBytesFullHd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixFrame16SlidesFullHd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureMixerFrameFullHd)->Unit(benchmark::kMillisecond);

}  // namespace
