#pragma once
// Adds slide pictures with weights into one image, in 16.16 fixed point: one
// 32-bit value per pixel byte. Where the sum of some byte overflows 8 bits the
// whole image is darkened in proportion, so a bright overlap keeps its shape.

#include <QImage>
#include <climits>
#include <cstdint>
#include <vector>

#include "pictures/avpicture.h"

class QPainter;
class QRect;

namespace kadrin {

class TAVPictureAccu {
 public:
  // Width is rounded up to a multiple of 4.
  explicit TAVPictureAccu(int Width = kPictureWidth, int Height = kPictureHeight);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // False when the (rounded) size is unchanged; otherwise resizes and clears.
  bool Resize(int Width, int Height);
  // Every value to one half of the fraction, so the final truncation rounds.
  void Clear();
  // Weight in per mille (clamped to 0..1000). The picture's top-left pixel
  // lands at (X, Y) from the accumulator's top-left; what falls outside is cut
  // off.
  void Add(int X, int Y, const TAVPicture& Picture, int Weight);
  // The same for the picture rows FromRow..ToRow - 1 (counted from the top)
  // only, so a caller can mix band by band while the band stays in the cache.
  // Only the picture's first Cols columns count.
  void AddRows(int X, int Y, const TAVPicture& Picture, int Weight, int FromRow, int ToRow,
               int Cols = INT_MAX);
  // Turns the sums into bytes (proportional darkening where needed) in the
  // accumulator's bitmap and draws it stretched onto the whole Target.
  void RenderTo(QImage& Target);
  void RenderTo(QPainter& Painter, const QRect& Rect);
  // One picture of a Mix.
  struct TAddition {
    int X = 0;
    int Y = 0;
    const TAVPicture* Picture = nullptr;
    int Weight = 0;
    // Only this much of the picture, from its top-left (a picture that
    // would reach past the edge of the screen into a black bar).
    int Cols = INT_MAX;
    int Rows = INT_MAX;
  };
  // Clear, Add of every addition in order, Render: the same result, worked
  // band by band so the values being summed stay in the processor's cache.
  void Mix(const TAddition* Additions, int Count);

  // The finished bitmap of the last render, at the accumulator's size.
  const QImage& Bitmap() const { return bitmap_; }
  // Only the conversion into Bitmap().
  void Render();

  uint32_t Value(int i) const { return accu_[static_cast<size_t>(i)]; }

 private:
  // Accumulator rows From..To - 1 (counted from the top) into the bitmap
  // without darkening; returns the largest value among them.
  uint32_t ConvertRowsPlain(int From, int To);
  void FreshBitmap();
  // The whole image with the proportional darkening for largest value M.
  void ConvertDarkened(uint32_t M);

  int width_ = 0;
  int height_ = 0;
  // The finished bytes go straight into the bitmap (its rows are top first,
  // the values' rows bottom first, as in a picture).
  QImage bitmap_;
  // Unsigned, so an absurd number of additions wraps instead of being undefined.
  std::vector<uint32_t> accu_;
};

}  // namespace kadrin
