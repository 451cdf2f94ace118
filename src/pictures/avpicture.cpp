/*
 * Keeps a slide picture as a packed header and a blue-green-red buffer with the bottom row first.
 * The buffer's size is fixed by the constructor or Resize, and no loader changes it. The loaders
 * read a .kdc file, any image Qt decodes, an old .kdb file through T192X128Picture, or the file
 * found for a slide ID. Their error paths go through Fail, which blackens the picture, zeroes the
 * statistics and keeps the reason. AssignFromGraphic and ToImage flip rows between Qt's top-first
 * order and the buffer's order, and DrawTo paints the result.
 */
#include "pictures/avpicture.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "pictures/imagefile.h"
#include "platform/safefile.h"
#include "show/dia.h"

namespace kadrin {

namespace {

constexpr qint64 kHeaderSize = sizeof(TAVPictureHeader);

// The size_t arithmetic gives 768 × 512 × 3 = 1,179,648 without int overflow.
size_t ByteCountOf(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 3u;
}

QString Shown(const QString& name) {
  return QFileInfo(name).fileName();
}

}  // namespace

TAVPicture::TAVPicture(int Width, int Height) {
  header_.Width = std::max(0, Width);
  header_.Height = std::max(0, Height);
  pixels_.assign(ByteCountOf(header_.Width, header_.Height), 0);
}

bool TAVPicture::Resize(int Width, int Height) {
  Width = std::max(0, Width);
  Height = std::max(0, Height);
  if (Width == header_.Width && Height == header_.Height) return false;
  header_.Width = Width;
  header_.Height = Height;
  pixels_.assign(ByteCountOf(Width, Height), 0);
  Clear();
  return true;
}

void TAVPicture::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
  std::memset(header_.Min, 0, sizeof header_.Min);
  std::memset(header_.Max, 0, sizeof header_.Max);
  std::memset(header_.Average, 0, sizeof header_.Average);
}

void TAVPicture::ComputeStatistics() {
  // On an empty buffer the loop is skipped, so Min ends at 255, Max at 0 and Average at 0.
  uint8_t lo[3] = {255, 255, 255};
  uint8_t hi[3] = {0, 0, 0};
  uint64_t sum[3] = {0, 0, 0};
  const size_t n = pixels_.size() / 3;
  const uint8_t* p = pixels_.data();
  for (size_t i = 0; i < n; ++i, p += 3) {
    for (int b = 0; b < 3; ++b) {
      lo[b] = std::min(lo[b], p[b]);
      hi[b] = std::max(hi[b], p[b]);
      sum[b] += p[b];
    }
  }
  for (int b = 0; b < 3; ++b) {
    header_.Min[b] = lo[b];
    header_.Max[b] = hi[b];
    // Rounded to nearest: blues 1, 2, 2 sum to 5 and give (5 + 1) / 3 = 2.
    header_.Average[b] = n == 0 ? 0 : static_cast<uint8_t>((sum[b] + n / 2) / n);
  }
}

bool TAVPicture::Fail(const QString& Reason) {
  Clear();
  error_ = Reason;
  return false;
}

bool TAVPicture::LoadFromPictureFile(const QString& Name) {
  QFile file(Name);
  if (Name.isEmpty() || !file.open(QIODevice::ReadOnly))
    return Fail(QStringLiteral("Die Bilddatei „%1“ kann nicht geöffnet werden.").arg(Shown(Name)));
  return LoadFromPictureDevice(file, Name);
}

bool TAVPicture::LoadFromPictureDevice(QIODevice& file, const QString& Name) {
  TAVPictureHeader head;
  if (file.read(reinterpret_cast<char*>(&head), kHeaderSize) != kHeaderSize ||
      std::memcmp(head.Magic, "KDXC", 4) != 0)
    return Fail(QStringLiteral("„%1“ ist keine Dia-Bilddatei.").arg(Shown(Name)));
  // Every picture file is written at the size of the objects that read it; a
  // different size is a damaged or foreign file, never a reason to read on.
  if (head.Width != header_.Width || head.Height != header_.Height)
    return Fail(QStringLiteral("Die Bilddatei „%1“ hat die falsche Größe %2 × %3.")
                    .arg(Shown(Name))
                    .arg(head.Width)
                    .arg(head.Height));
  // Reads straight into the buffer; Fail wipes the result of a short read, and header_ still holds
  // the old, equal size.
  const qint64 want = static_cast<qint64>(pixels_.size());
  if (file.read(reinterpret_cast<char*>(pixels_.data()), want) != want)
    return Fail(QStringLiteral("Die Bilddatei „%1“ ist unvollständig.").arg(Shown(Name)));
  // The header is taken only once all pixels have arrived, which keeps the file's stored
  // statistics rather than recomputing them.
  header_ = head;
  error_.clear();
  return true;
}

bool TAVPicture::SaveToPictureFile(const QString& Name) {
  QByteArray data;
  data.reserve(static_cast<qsizetype>(kHeaderSize + pixels_.size()));
  data.append(reinterpret_cast<const char*>(&header_), kHeaderSize);
  data.append(reinterpret_cast<const char*>(pixels_.data()),
              static_cast<qsizetype>(pixels_.size()));
  if (!WriteFileSafely(Name, data, error_)) return false;
  error_.clear();
  return true;
}

bool TAVPicture::LoadFromBitmapFile(const QString& Name) {
  // Twice the picture's size keeps the smooth stretch as sharp as from the
  // whole photo.
  const QImage image = ReadImageFile(Name, error_, QSize(header_.Width, header_.Height) * 2);
  // error_ already holds the reason from ReadImageFile; Fail clears the picture and keeps that
  // reason.
  if (image.isNull()) return Fail(error_);
  AssignFromGraphic(image);
  error_.clear();
  return true;
}

bool TAVPicture::LoadFromLegacyFile(const QString& Name) {
  T192X128Picture old;
  // The conversion runs even after a failed read, and the zeroed words then give a black picture.
  const bool read = old.LoadFromFile(Name);
  if (!old.ConvertTo(*this))
    return Fail(QStringLiteral("Alte Bilder werden nur in 192 × 128 Pixel umgewandelt."));
  // Returns the read result, with the old file's reason, which is empty after success.
  error_ = old.ErrorString();
  return read;
}

bool TAVPicture::LoadByID(uint32_t ID) {
  // A wrong width leaves the picture untouched rather than black; a wrong height shows up as a
  // size mismatch from the file.
  if (header_.Width != kPictureWidth) {
    error_ = QStringLiteral("Nur ein 192 Pixel breites Bild lädt eine Dia-Bilddatei.");
    return false;
  }
  const QString name = TDia::PictureFileOfID(ID);
  if (name.isEmpty())
    return Fail(
        QStringLiteral("Zum Dia %1 gibt es keine Bilddatei.").arg(ID, 8, 16, QLatin1Char('0')));
  return LoadFromPictureFile(name);
}

void TAVPicture::AssignFromGraphic(const QImage& Graphic) {
  const int w = header_.Width;
  const int h = header_.Height;
  if (Graphic.isNull() || w == 0 || h == 0) {
    Clear();
    return;
  }
  QImage scaled = Graphic.size() == QSize(w, h)
                      ? Graphic
                      : Graphic.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // BGR888 matches the buffer's byte order; rows are copied one at a time because a QImage scan
  // line may be padded.
  scaled = scaled.convertToFormat(QImage::Format_BGR888);
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y) {
    // Image row y goes to buffer row h - 1 - y, so the bottom row comes first.
    std::memcpy(pixels_.data() + static_cast<size_t>(h - 1 - y) * row, scaled.constScanLine(y),
                row);
  }
  ComputeStatistics();
}

QImage TAVPicture::ToImage() const {
  const int w = header_.Width;
  const int h = header_.Height;
  QImage image(w, h, QImage::Format_BGR888);
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y) {
    std::memcpy(image.scanLine(y), pixels_.data() + static_cast<size_t>(h - 1 - y) * row, row);
  }
  return image;
}

void TAVPicture::DrawTo(QImage& Target) const {
  if (Target.isNull()) return;
  QPainter painter(&Target);
  DrawTo(painter, Target.rect());
}

void TAVPicture::DrawTo(QPainter& Painter, const QRect& Rect) const {
  // save and restore keep the render hint from leaking into the caller's painter.
  Painter.save();
  Painter.setRenderHint(QPainter::SmoothPixmapTransform);
  Painter.drawImage(Rect, ToImage());
  Painter.restore();
}

bool T192X128Picture::LoadFromFile(const QString& Name) {
  QFile file(Name);
  if (Name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    // Zeroed words make a later ConvertTo give black.
    std::fill(words_.begin(), words_.end(), 0u);
    error_ = QStringLiteral("Die alte Bilddatei „%1“ kann nicht geöffnet werden.").arg(Shown(Name));
    return false;
  }
  return LoadFromDevice(file, Name);
}

bool T192X128Picture::LoadFromDevice(QIODevice& file, const QString& Name) {
  std::fill(words_.begin(), words_.end(), 0u);
  // Reads at most 98304 bytes and ignores anything after them.
  QByteArray data = file.read(kFileSize);
  if (data.size() != kFileSize) {
    error_ = QStringLiteral("Die alte Bilddatei „%1“ ist unvollständig.").arg(Shown(Name));
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
  for (int i = 0; i < kWords; ++i, bytes += 4) {
    words_[static_cast<size_t>(i)] = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                     uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  }
  error_.clear();
  return true;
}

bool T192X128Picture::ConvertTo(TAVPicture& Picture) const {
  if (Picture.Width() != kPictureWidth || Picture.Height() != kPictureHeight) return false;
  Picture.Clear();
  uint8_t* p = Picture.Pixels();
  // Each 5-bit value 0..31 times 8 gives 0..248; the words go into the buffer in file order.
  for (uint32_t word : words_) {
    *p++ = static_cast<uint8_t>(((word >> 20) & 31u) * 8u);
    *p++ = static_cast<uint8_t>(((word >> 10) & 31u) * 8u);
    *p++ = static_cast<uint8_t>((word & 31u) * 8u);
  }
  Picture.ComputeStatistics();
  return true;
}

}  // namespace kadrin
