#pragma once
// The thumbnails of the last 50 slides drawn, 48 x 32 each in one strip, so
// that slide tracks, the tray editor and the light table decode a picture
// file only for a slide that is not cached yet. Least recently drawn goes
// first. One cache serves the whole program; GUI thread only.

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>

#include "pictures/pictureusers.h"

class QPainter;
class QRect;

namespace kadrin {

class TDia;

// The 48 x 32 thumbnail of a slide picture file, as every slide grid and track
// shows it; black for a damaged file. Safe on any thread.
QImage MakeDiaThumb(const QString& PictureFile);

class TDiaCache : public TPictureUser {
 public:
  static constexpr int kCells = 50;
  static constexpr int kCellWidth = 48;
  static constexpr int kCellHeight = 32;

  // Makes sure the folders "Pictures" and "Sound" exist below
  // ProgramFolder; PictureFolder() stays empty when "Pictures" cannot be made.
  // With Enabled false (a screen of too few colours) nothing is drawn.
  TDiaCache(bool Enabled, const QString& ProgramFolder);

  bool Enabled() const { return enabled_; }
  // With a trailing separator.
  const QString& PictureFolder() const { return pictureFolder_; }

  // The slide's thumbnail stretched into Rect; false when nothing was drawn
  // (no slide, no picture file, disabled) and the caller draws its own
  // placeholder.
  bool DrawThumb(const TDia* Dia, QPainter& Canvas, const QRect& Rect);
  // The slide's picture from its file, uncached, stretched into Rect. Without
  // a picture file the area 0, 0, 192, 128 of Canvas is filled with the
  // button colour instead and the result is false.
  bool DrawPicture(const TDia* Dia, QPainter& Canvas, const QRect& Rect);

  // Every cell free.
  void Clear();
  // Frees the cell of that slide, so its next draw reads the file again.
  void Forget(uint32_t ID) override;
  void ForgetAll() override { Clear(); }

  uint32_t CellID(int k) const { return ids_[static_cast<size_t>(k)]; }
  // Picture files decoded for thumbnails so far.
  int Loads() const { return loads_; }
  const QImage& Strip() const { return strip_; }

 private:
  QImage strip_;
  bool enabled_ = false;
  QString pictureFolder_;
  int32_t counter_ = 0;
  std::array<uint32_t, kCells> ids_{};
  std::array<int32_t, kCells> stamps_{};
  int loads_ = 0;
};

}  // namespace kadrin
