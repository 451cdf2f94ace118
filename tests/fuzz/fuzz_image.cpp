// Any bytes as an image to import (BMP, PNG, JPEG, GIF, ...): refused with a
// reason or taken over into a slide picture, never a crash or a huge
// allocation. With -make_seeds=DIR the target writes small images there.

#include <QDir>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pictures/avpicture.h"
#include "pictures/imagefile.h"

namespace {

void MakeSeeds(const QString& dir) {
  QDir().mkpath(dir);
  QImage image(12, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) image.setPixel(x, y, qRgb(x * 20, y * 30, 100));
  for (const char* format : {"BMP", "PNG", "JPEG", "PPM"})
    image.save(QDir(dir).filePath(QStringLiteral("seed.%1").arg(QLatin1String(format))), format);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-make_seeds=", 12) == 0) {
      MakeSeeds(QString::fromLocal8Bit((*argv)[i] + 12));
      std::exit(0);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString error;
  const QImage image = kadrin::ReadImageData(
      QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), error);
  if (image.isNull()) return 0;
  kadrin::TAVPicture picture;
  picture.AssignFromGraphic(image);
  return 0;
}
