#include "pictures/pictureaccu.h"

#include <QPainter>
#include <algorithm>

namespace kadrin {

namespace {

constexpr uint32_t kHalf = 32767;
constexpr uint32_t kLargestPlain = 16777215;  // 255.99 in 16.16
// Rows mixed together: the band's values stay in the level-2 cache even for
// a screen 3072 pixels wide.
constexpr int kBandRows = 8;

int RoundUp4(int v) {
  return (std::max(0, v) + 3) / 4 * 4;
}

// dst[i] += src[i] * f: the inner loop of every mix. In blocks of one cache
// line, each asking early for the line Ahead bytes on (the same place one
// band further), so that many pictures read at once do not wait for memory.
// Compiled once per vector width the processor may have.
inline __attribute__((always_inline)) void MultiplyAddBody(uint32_t* dst, const uint8_t* src,
                                                           size_t n, uint32_t f, size_t ahead) {
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __builtin_prefetch(src + i + ahead);
    for (size_t k = 0; k < 64; ++k) dst[i + k] += uint32_t{src[i + k]} * f;
  }
  for (; i < n; ++i) dst[i] += uint32_t{src[i]} * f;
}

void MultiplyAddGeneric(uint32_t* dst, const uint8_t* src, size_t n, uint32_t f, size_t ahead) {
  MultiplyAddBody(dst, src, n, f, ahead);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void MultiplyAddAvx2(uint32_t* dst, const uint8_t* src, size_t n,
                                                     uint32_t f, size_t ahead) {
  MultiplyAddBody(dst, src, n, f, ahead);
}
__attribute__((target("avx512f,avx512bw"))) void MultiplyAddAvx512(uint32_t* dst,
                                                                   const uint8_t* src, size_t n,
                                                                   uint32_t f, size_t ahead) {
  MultiplyAddBody(dst, src, n, f, ahead);
}
#endif

// dst[i] := the integer part of src[i]; returns the largest src[i].
uint32_t IntegerPartsGeneric(const uint32_t* src, uint8_t* dst, size_t n) {
  uint32_t m = 0;
  for (size_t i = 0; i < n; ++i) {
    m = std::max(m, src[i]);
    dst[i] = static_cast<uint8_t>(src[i] >> 16);
  }
  return m;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) uint32_t IntegerPartsAvx2(const uint32_t* src, uint8_t* dst,
                                                          size_t n) {
  uint32_t m = 0;
  for (size_t i = 0; i < n; ++i) {
    m = std::max(m, src[i]);
    dst[i] = static_cast<uint8_t>(src[i] >> 16);
  }
  return m;
}
#endif

// dst[i] := src[i] * 256 div d. A double holds every product and quotient
// involved exactly enough: the estimate from the reciprocal is off by at most
// one and corrected with exact products, without a 64-bit division per byte.
inline __attribute__((always_inline)) void DarkenedBody(const uint32_t* src, uint8_t* dst, size_t n,
                                                        double d) {
  const double r = 256.0 / d;
  for (size_t i = 0; i < n; ++i) {
    const double v = static_cast<double>(src[i]);
    const double scaled = v * 256.0;
    int q = static_cast<int>(v * r);
    q -= static_cast<double>(q) * d > scaled ? 1 : 0;
    q += static_cast<double>(q + 1) * d <= scaled ? 1 : 0;
    dst[i] = static_cast<uint8_t>(q);
  }
}

void DarkenedGeneric(const uint32_t* src, uint8_t* dst, size_t n, double d) {
  DarkenedBody(src, dst, n, d);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void DarkenedAvx2(const uint32_t* src, uint8_t* dst, size_t n,
                                                  double d) {
  DarkenedBody(src, dst, n, d);
}
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) void DarkenedAvx512(
    const uint32_t* src, uint8_t* dst, size_t n, double d) {
  DarkenedBody(src, dst, n, d);
}
#endif

using TMultiplyAdd = void (*)(uint32_t*, const uint8_t*, size_t, uint32_t, size_t);
using TDarkened = void (*)(const uint32_t*, uint8_t*, size_t, double);
using TIntegerParts = uint32_t (*)(const uint32_t*, uint8_t*, size_t);

bool HasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
const TMultiplyAdd MultiplyAdd = __builtin_cpu_supports("avx512bw") ? &MultiplyAddAvx512
                                 : HasAvx2()                        ? &MultiplyAddAvx2
                                                                    : &MultiplyAddGeneric;
const TIntegerParts IntegerParts = HasAvx2() ? &IntegerPartsAvx2 : &IntegerPartsGeneric;
const TDarkened Darkened = __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")
                               ? &DarkenedAvx512
                           : HasAvx2() ? &DarkenedAvx2
                                       : &DarkenedGeneric;
#else
const TMultiplyAdd MultiplyAdd = &MultiplyAddGeneric;
const TIntegerParts IntegerParts = &IntegerPartsGeneric;
const TDarkened Darkened = &DarkenedGeneric;
#endif

}  // namespace

TAVPictureAccu::TAVPictureAccu(int Width, int Height) {
  width_ = -1;
  Resize(Width, Height);
}

bool TAVPictureAccu::Resize(int Width, int Height) {
  Width = RoundUp4(Width);
  Height = std::max(0, Height);
  if (Width == width_ && Height == height_) return false;
  width_ = Width;
  height_ = Height;
  accu_.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3u, 0);
  bitmap_ = QImage(Width, Height, QImage::Format_BGR888);
  bitmap_.fill(Qt::black);
  Clear();
  return true;
}

void TAVPictureAccu::Clear() {
  std::fill(accu_.begin(), accu_.end(), kHalf);
}

void TAVPictureAccu::Add(int X, int Y, const TAVPicture& Picture, int Weight) {
  AddRows(X, Y, Picture, Weight, 0, Picture.Height());
}

void TAVPictureAccu::AddRows(int X, int Y, const TAVPicture& Picture, int Weight, int FromRow,
                             int ToRow, int Cols) {
  const uint32_t f = static_cast<uint32_t>(std::clamp(Weight, 0, 1000)) * 65536u / 1000u;
  // Picture rows and columns that land inside the accumulator.
  const int firstCol = std::max(0, -X);
  const int lastCol = std::min({Picture.Width(), width_ - X, Cols});
  const int firstRow = std::max({0, -Y, FromRow});
  const int lastRow = std::min({Picture.Height(), height_ - Y, ToRow});
  if (f == 0 || firstCol >= lastCol || firstRow >= lastRow) return;
  const size_t count = static_cast<size_t>(lastCol - firstCol) * 3u;
  const size_t pictureRow = static_cast<size_t>(Picture.Width()) * 3u;
  const size_t accuRow = static_cast<size_t>(width_) * 3u;
  const size_t ahead = pictureRow * static_cast<size_t>(std::min(kBandRows, lastRow - firstRow));
  // Bottom row first, as both are stored: the reads go up through memory.
  for (int r = lastRow - 1; r >= firstRow; --r) {
    // Both keep their bottom row first.
    const uint8_t* src = Picture.Pixels() +
                         static_cast<size_t>(Picture.Height() - 1 - r) * pictureRow +
                         static_cast<size_t>(firstCol) * 3u;
    uint32_t* dst = accu_.data() + static_cast<size_t>(height_ - 1 - (Y + r)) * accuRow +
                    static_cast<size_t>(X + firstCol) * 3u;
    MultiplyAdd(dst, src, count, f, ahead);
  }
}

uint32_t TAVPictureAccu::ConvertRowsPlain(int From, int To) {
  const size_t row = static_cast<size_t>(width_) * 3u;
  uint32_t m = 0;
  for (int y = From; y < To; ++y) {
    m = std::max(m, IntegerParts(accu_.data() + static_cast<size_t>(height_ - 1 - y) * row,
                                 bitmap_.scanLine(y), row));
  }
  return m;
}

void TAVPictureAccu::ConvertDarkened(uint32_t M) {
  // byte := value * 256 div (M + 256), so the brightest byte becomes 255.
  const double d = static_cast<double>(M) + 256.0;
  const size_t row = static_cast<size_t>(width_) * 3u;
  for (int y = 0; y < height_; ++y)
    Darkened(accu_.data() + static_cast<size_t>(height_ - 1 - y) * row, bitmap_.scanLine(y), row,
             d);
}

void TAVPictureAccu::FreshBitmap() {
  // Whoever still holds the last image keeps it; every byte is about to be
  // written, so a new one is cheaper than the copy a detach would make.
  if (!bitmap_.isDetached()) bitmap_ = QImage(width_, height_, QImage::Format_BGR888);
}

void TAVPictureAccu::Render() {
  FreshBitmap();
  uint32_t m = 0;
  for (uint32_t v : accu_) m = std::max(m, v);
  if (m <= kLargestPlain)
    ConvertRowsPlain(0, height_);
  else
    ConvertDarkened(m);
}

void TAVPictureAccu::Mix(const TAddition* Additions, int Count) {
  FreshBitmap();
  const size_t row = static_cast<size_t>(width_) * 3u;
  uint32_t m = 0;
  // From the bottom band up, so every picture is read straight up through
  // memory from band to band, which the processor's prefetching follows.
  for (int to = height_; to > 0; to -= kBandRows) {
    const int from = std::max(0, to - kBandRows);
    // Rows from..to - 1 from the top are stored bottom first.
    std::fill(accu_.data() + static_cast<size_t>(height_ - to) * row,
              accu_.data() + static_cast<size_t>(height_ - from) * row, kHalf);
    for (int i = 0; i < Count; ++i) {
      const TAddition& a = Additions[i];
      if (a.Picture)
        AddRows(a.X, a.Y, *a.Picture, a.Weight, from - a.Y, std::min(to - a.Y, a.Rows), a.Cols);
    }
    // Most frames never overflow, so the bytes are made while the band is
    // still in the cache and only redone when some sum turns out too large.
    m = std::max(m, ConvertRowsPlain(from, to));
  }
  if (m > kLargestPlain) ConvertDarkened(m);
}

void TAVPictureAccu::RenderTo(QImage& Target) {
  Render();
  if (Target.isNull() || Target.size() == bitmap_.size()) {
    Target = bitmap_;
    return;
  }
  QPainter painter(&Target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(Target.rect(), bitmap_);
}

void TAVPictureAccu::RenderTo(QPainter& Painter, const QRect& Rect) {
  Render();
  Painter.save();
  Painter.setRenderHint(QPainter::SmoothPixmapTransform);
  Painter.drawImage(Rect, bitmap_);
  Painter.restore();
}

}  // namespace kadrin
