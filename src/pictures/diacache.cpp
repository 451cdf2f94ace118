/*
 * Caches slide thumbnails in one 50-cell strip image, with ids_ and stamps_ tracking which slide
 * each cell holds and when it was last drawn. A miss decodes the picture file through MakeDiaThumb
 * into the cell with the lowest stamp. Every draw restamps its cell from a rising counter. Forget
 * and Clear free cells by zeroing their ID and stamp, and DrawPicture bypasses the cache.
 */
#include "pictures/diacache.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "pictures/avpicture.h"
#include "show/dia.h"

namespace kadrin {

namespace {

// Without a QGuiApplication, a fixed light grey takes the palette's place.
QColor ButtonFace() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return QGuiApplication::palette().color(QPalette::Button);
  return QColor(240, 240, 240);
}

}  // namespace

QImage MakeDiaThumb(const QString& PictureFile) {
  TAVPicture picture(kPictureWidth, kPictureHeight);
  picture.LoadFromPictureFile(PictureFile);  // a damaged file shows black, as a missing one
  return picture.ToImage().scaled(TDiaCache::kCellWidth, TDiaCache::kCellHeight,
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TDiaCache::TDiaCache(bool Enabled, const QString& ProgramFolder)
    : strip_(kCells * kCellWidth, kCellHeight, QImage::Format_RGB32), enabled_(Enabled) {
  strip_.fill(Qt::black);
  const QDir base(ProgramFolder);
  // The results are not checked here; the isDir test below decides.
  base.mkpath(QStringLiteral("Sound"));
  base.mkpath(QStringLiteral("Pictures"));
  const QString pictures = base.filePath(QStringLiteral("Pictures"));
  if (!ProgramFolder.isEmpty() && QFileInfo(pictures).isDir())
    pictureFolder_ = pictures + QLatin1Char('/');
}

bool TDiaCache::DrawThumb(const TDia* Dia, QPainter& Canvas, const QRect& Rect) {
  if (!Dia || !enabled_) return false;
  // ID 0 marks a free cell and is never a hit.
  auto hit = Dia->ID == 0 ? ids_.end() : std::find(ids_.begin(), ids_.end(), Dia->ID);
  size_t cell;
  if (hit != ids_.end()) {
    cell = static_cast<size_t>(hit - ids_.begin());
  } else {
    const QString file = Dia->PictureFileName();
    if (file.isEmpty()) return false;
    // Free cells have stamp 0 and go first; among equal stamps the first.
    cell = static_cast<size_t>(std::min_element(stamps_.begin(), stamps_.end()) - stamps_.begin());
    ++loads_;
    const QImage thumb = MakeDiaThumb(file);
    QPainter strip(&strip_);
    // Overwrites the evicted slide's thumbnail in that cell.
    strip.drawImage(static_cast<int>(cell) * kCellWidth, 0, thumb);
    ids_[cell] = Dia->ID;
  }
  Canvas.save();
  Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
  Canvas.drawImage(Rect, strip_,
                   QRect(static_cast<int>(cell) * kCellWidth, 0, kCellWidth, kCellHeight));
  Canvas.restore();
  // Hits and misses alike become the most recently drawn.
  stamps_[cell] = ++counter_;
  return true;
}

bool TDiaCache::DrawPicture(const TDia* Dia, QPainter& Canvas, const QRect& Rect) {
  if (!enabled_) return false;
  const QString file = Dia ? Dia->PictureFileName() : QString();
  if (file.isEmpty()) {
    Canvas.fillRect(QRect(0, 0, kPictureWidth, kPictureHeight), ButtonFace());
    return false;
  }
  TAVPicture picture(kPictureWidth, kPictureHeight);
  // A failed load is not reported; its black picture is drawn and the result stays true.
  picture.LoadFromPictureFile(file);
  picture.DrawTo(Canvas, Rect);
  return true;
}

void TDiaCache::Clear() {
  // Old thumbnails remain in the strip, but no ID can reach them.
  ids_.fill(0);
  stamps_.fill(0);
}

void TDiaCache::Forget(uint32_t ID) {
  for (size_t k = 0; k < ids_.size(); ++k) {
    if (ids_[k] == ID) {
      ids_[k] = 0;
      stamps_[k] = 0;
    }
  }
}

}  // namespace kadrin
