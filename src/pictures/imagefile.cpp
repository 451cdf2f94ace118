#include "pictures/imagefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace kadrin {

namespace {

// The largest power-of-two reduction, up to 1/8 as JPEG decoders do it
// cheaply, that keeps the image at least Needed (turned either way).
QSize ReducedDecodeSize(QSize Size, QSize Needed) {
  if (!Needed.isValid() || Needed.isEmpty() || !Size.isValid()) return {};
  const int small = std::min(Needed.width(), Needed.height());
  const int large = std::max(Needed.width(), Needed.height());
  const int shortSide = std::min(Size.width(), Size.height());
  const int longSide = std::max(Size.width(), Size.height());
  int factor = 1;
  while (factor < 8 && shortSide / (factor * 2) >= small && longSide / (factor * 2) >= large)
    factor *= 2;
  if (factor == 1) return {};
  return QSize((Size.width() + factor - 1) / factor, (Size.height() + factor - 1) / factor);
}

QImage ReadFrom(QImageReader& reader, const QString& shownName, QString& error, QSize needed = {}) {
  reader.setAutoTransform(true);
  reader.setAllocationLimit(kImageAllocationLimitMb);
  if (!reader.canRead()) {
    error =
        QStringLiteral("„%1“ ist kein lesbares Bild (%2).").arg(shownName, reader.errorString());
    return {};
  }
  // The header's size, before anything is decoded: a tiny file may claim a
  // gigantic picture.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
                         qint64(size.width()) * size.height() > kMaxImagePixels)) {
    error = QStringLiteral("Das Bild „%1“ ist mit %2 × %3 Pixeln zu groß.")
                .arg(shownName)
                .arg(size.width())
                .arg(size.height());
    return {};
  }
  // Only a decoder that reduces while decoding; Qt would otherwise decode
  // the whole image and scale it itself, which gains nothing.
  if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
    const QSize reduced = ReducedDecodeSize(size, needed);
    if (reduced.isValid()) reader.setScaledSize(reduced);
  }
  QImage image = reader.read();
  if (image.isNull()) {
    error = QStringLiteral("Das Bild „%1“ kann nicht gelesen werden: %2")
                .arg(shownName, reader.errorString());
    return {};
  }
  // Formats that do not tell their size in advance are checked afterwards.
  if (image.width() > kMaxImageSide || image.height() > kMaxImageSide) {
    error = QStringLiteral("Das Bild „%1“ ist zu groß.").arg(shownName);
    return {};
  }
  error.clear();
  return image;
}

}  // namespace

QImage ReadImageFile(const QString& Name, QString& Error, QSize Needed) {
  const QString shown = QFileInfo(Name).fileName();
  if (Name.isEmpty() || !QFileInfo(Name).isFile()) {
    Error = QStringLiteral("Die Bilddatei „%1“ wurde nicht gefunden.").arg(shown);
    return {};
  }
  QImageReader reader(Name);
  return ReadFrom(reader, shown, Error, Needed);
}

QImage ReadImageData(const QByteArray& Data, QString& Error) {
  QBuffer buffer;
  buffer.setData(Data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return ReadFrom(reader, QStringLiteral("Daten"), Error);
}

QStringList ReadableImageExtensions() {
  QStringList result;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    const QString ext = QString::fromLatin1(format).toUpper();
    // Formats that are no photos or scans (cursors, icons, Qt's own).
    if (ext == QLatin1String("CUR") || ext == QLatin1String("ICO") ||
        ext == QLatin1String("ICNS") || ext == QLatin1String("SVG") || ext == QLatin1String("SVGZ"))
      continue;
    result << ext;
  }
  return result;
}

}  // namespace kadrin
