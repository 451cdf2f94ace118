#pragma once
// Solid rectangles written straight into a 32-bit picture. A track panel at a
// far zoom draws thousands of boxes a few pixels wide, where a painter's fill
// costs far more than the pixels themselves.

#include <QImage>
#include <QRect>
#include <QRgb>

namespace kadrin {

class TFastFill {
 public:
  // Image must be 32-bit RGB and stay alive and unshared while this is used;
  // Clip is in logical pixels. Coordinates are scaled by the image's pixel
  // ratio and rounded, so neighbouring rectangles tile without gaps.
  TFastFill(QImage& Image, const QRect& Clip);

  void Fill(const QRect& R, QRgb C) const;
  // A one-pixel 3D frame around R, as DrawFrame3D.
  void Frame(const QRect& R, QRgb TopLeft, QRgb BottomRight) const;
  void VLine(int X, int Y1, int Y2, QRgb C) const { Fill(QRect(X, Y1, 1, Y2 - Y1 + 1), C); }

 private:
  int Dev(int V) const;

  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  qreal dpr_ = 1;
  bool scaled_ = false;
  int cx1_ = 0, cy1_ = 0, cx2_ = 0, cy2_ = 0;  // device clip, end exclusive
};

}  // namespace kadrin
