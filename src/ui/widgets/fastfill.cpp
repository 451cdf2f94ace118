/*
 * Writes opaque solid rectangles straight into the pixel memory of a 32-bit image. The constructor
 * records the buffer, row stride and pixel ratio and turns the logical clip into a device clip.
 * Fill scales each rectangle the same way, cuts it to that clip and fills row by row. Frame and
 * VLine are made of Fill calls.
 */
#include "ui/widgets/fastfill.h"

#include <algorithm>
#include <cmath>

namespace kadrin {

TFastFill::TFastFill(QImage& Image, const QRect& Clip) {
  // Any other image leaves bits_ null, so every later Fill returns at once.
  if (Image.isNull() || Image.depth() != 32) return;
  bits_ = Image.bits();
  stride_ = Image.bytesPerLine();
  dpr_ = Image.devicePixelRatio();
  scaled_ = dpr_ != 1;
  cx1_ = std::max(Dev(Clip.left()), 0);
  cy1_ = std::max(Dev(Clip.top()), 0);
  cx2_ = std::min(Dev(Clip.right() + 1), Image.width());
  cy2_ = std::min(Dev(Clip.bottom() + 1), Image.height());
}

int TFastFill::Dev(int V) const {
  // Both edges of a rectangle round the same way, so neighbours meet. At ratio 1.5, a rectangle at
  // x 3 with width 2 covers device 5..8, and one starting at x 5 also starts at 8.
  return scaled_ ? static_cast<int>(std::lround(V * dpr_)) : V;
}

void TFastFill::Fill(const QRect& R, QRgb C) const {
  if (!bits_ || R.width() <= 0 || R.height() <= 0) return;
  const int x1 = std::max(Dev(R.left()), cx1_);
  const int x2 = std::min(Dev(R.right() + 1), cx2_);
  const int y1 = std::max(Dev(R.top()), cy1_);
  const int y2 = std::min(Dev(R.bottom() + 1), cy2_);
  if (x1 >= x2 || y1 >= y2) return;
  // Alpha is forced to full, so the pixel is opaque whatever C holds.
  const QRgb c = C | 0xFF000000u;
  for (int y = y1; y < y2; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bits_ + y * stride_);
    std::fill(line + x1, line + x2, c);
  }
}

void TFastFill::Frame(const QRect& R, QRgb TopLeft, QRgb BottomRight) const {
  if (R.width() <= 0 || R.height() <= 0) return;
  Fill(QRect(R.left(), R.top(), R.width(), 1), TopLeft);
  Fill(QRect(R.left(), R.top(), 1, R.height()), TopLeft);
  Fill(QRect(R.left(), R.bottom(), R.width(), 1), BottomRight);
  Fill(QRect(R.right(), R.top(), 1, R.height()), BottomRight);
}

}  // namespace kadrin
