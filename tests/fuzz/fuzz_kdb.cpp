// Any bytes as an old picture file (".kdb"), converted into a slide
// picture: black when short, never a crash.

#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "pictures/avpicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  kadrin::T192X128Picture old;
  old.LoadFromDevice(buffer, QStringLiteral("fuzz.kdb"));
  kadrin::TAVPicture picture;
  old.ConvertTo(picture);
  return 0;
}
