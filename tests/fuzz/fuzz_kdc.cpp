// Any bytes as a slide picture file (".kdc"): loaded or refused as black,
// never a read past the picture. With -make_seeds=DIR the target writes a
// few well-formed files there.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pictures/avpicture.h"

namespace {

void MakeSeeds(const QString& dir) {
  QDir().mkpath(dir);
  kadrin::TAVPicture p;
  for (size_t i = 0; i < p.ByteCount(); ++i) p.Pixels()[i] = static_cast<uint8_t>(i * 13);
  p.ComputeStatistics();
  p.SaveToPictureFile(QDir(dir).filePath(QStringLiteral("pattern.kdc")));
  kadrin::TAVPicture black;
  black.SaveToPictureFile(QDir(dir).filePath(QStringLiteral("black.kdc")));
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
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  kadrin::TAVPicture picture;
  if (picture.LoadFromPictureDevice(buffer, QStringLiteral("fuzz.kdc"))) {
    // A loaded picture must be whole: touch every byte.
    unsigned sum = 0;
    for (size_t i = 0; i < picture.ByteCount(); ++i) sum += picture.Pixels()[i];
    if (picture.ByteCount() != 192u * 128u * 3u) std::abort();
    (void)sum;
  }
  return 0;
}
