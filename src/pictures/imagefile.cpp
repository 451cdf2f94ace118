#include "pictures/imagefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace kadrin {

namespace {

QImage ReadFrom(QImageReader& reader, const QString& shownName, QString& error) {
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

QImage ReadImageFile(const QString& Name, QString& Error) {
  const QString shown = QFileInfo(Name).fileName();
  if (Name.isEmpty() || !QFileInfo(Name).isFile()) {
    Error = QStringLiteral("Die Bilddatei „%1“ wurde nicht gefunden.").arg(shown);
    return {};
  }
  QImageReader reader(Name);
  return ReadFrom(reader, shown, Error);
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
