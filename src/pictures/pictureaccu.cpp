#include "pictures/pictureaccu.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kadrin {

namespace {

constexpr uint32_t kHalf = 32767;
constexpr uint32_t kLargestPlain = 16777215;  // 255.99 in 16.16

int RoundUp4(int v) {
  return (std::max(0, v) + 3) / 4 * 4;
}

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
                             int ToRow) {
  const uint32_t f = static_cast<uint32_t>(std::clamp(Weight, 0, 1000)) * 65536u / 1000u;
  // Picture rows and columns that land inside the accumulator.
  const int firstCol = std::max(0, -X);
  const int lastCol = std::min(Picture.Width(), width_ - X);
  const int firstRow = std::max({0, -Y, FromRow});
  const int lastRow = std::min({Picture.Height(), height_ - Y, ToRow});
  if (f == 0 || firstCol >= lastCol || firstRow >= lastRow) return;
  const size_t count = static_cast<size_t>(lastCol - firstCol) * 3u;
  const size_t pictureRow = static_cast<size_t>(Picture.Width()) * 3u;
  const size_t accuRow = static_cast<size_t>(width_) * 3u;
  for (int r = firstRow; r < lastRow; ++r) {
    // Both keep their bottom row first.
    const uint8_t* src = Picture.Pixels() +
                         static_cast<size_t>(Picture.Height() - 1 - r) * pictureRow +
                         static_cast<size_t>(firstCol) * 3u;
    uint32_t* dst = accu_.data() + static_cast<size_t>(height_ - 1 - (Y + r)) * accuRow +
                    static_cast<size_t>(X + firstCol) * 3u;
    for (size_t i = 0; i < count; ++i) dst[i] += uint32_t{src[i]} * f;
  }
}

void TAVPictureAccu::Render() {
  uint32_t m = 0;
  for (uint32_t v : accu_) m = std::max(m, v);
  const size_t row = static_cast<size_t>(width_) * 3u;
  if (m <= kLargestPlain) {
    for (int y = 0; y < height_; ++y) {
      const uint32_t* src = accu_.data() + static_cast<size_t>(height_ - 1 - y) * row;
      uint8_t* dst = bitmap_.scanLine(y);
      for (size_t i = 0; i < row; ++i) dst[i] = static_cast<uint8_t>(src[i] >> 16);
    }
    return;
  }
  // value * 256 div (m + 256): the brightest byte becomes 255. The quotient
  // from a double is off by at most one and corrected in integers, which
  // keeps the exact result without a 64-bit division per byte.
  const uint64_t d = uint64_t{m} + 256u;
  const double inverse = 256.0 / static_cast<double>(d);
  for (int y = 0; y < height_; ++y) {
    const uint32_t* src = accu_.data() + static_cast<size_t>(height_ - 1 - y) * row;
    uint8_t* dst = bitmap_.scanLine(y);
    for (size_t i = 0; i < row; ++i) {
      const uint64_t n = uint64_t{src[i]} * 256u;
      uint64_t q = static_cast<uint64_t>(static_cast<double>(src[i]) * inverse);
      if (q * d > n) --q;
      if ((q + 1) * d <= n) ++q;
      dst[i] = static_cast<uint8_t>(q);
    }
  }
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
