// Any bytes as a version 2/3 event list: refused or imported, never a crash.
// With -make_seeds=DIR the target writes a few well-formed files there.

#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "projectfile/legacy.h"
#include "show/show.h"

namespace {

// Builds a 32-byte record. The type goes in byte 0, the time in bytes 1–4 low byte first, the mask
// in bytes 5–6 low byte first, then value and param. Bytes 10–29 are spaces and the rest are zero.
QByteArray Record(uint8_t type, int32_t time, uint16_t mask, uint8_t value, uint8_t param) {
  QByteArray r(32, '\0');
  r[0] = static_cast<char>(type);
  for (int i = 0; i < 4; ++i) r[1 + i] = static_cast<char>((time >> (8 * i)) & 0xFF);
  r[5] = static_cast<char>(mask & 0xFF);
  r[6] = static_cast<char>(mask >> 8);
  r[7] = static_cast<char>(value);
  r[8] = static_cast<char>(param);
  for (int i = 10; i < 30; ++i) r[i] = ' ';
  return r;
}

// 16 signature bytes, 16 zero bytes and seven zeroed 32-byte records: 256 bytes before the first
// event.
QByteArray Header() {
  QByteArray h("KADRIN Data!\r\r\n\x1a", 16);
  h.append(QByteArray(16, '\0'));
  h.append(QByteArray(7 * 32, '\0'));
  return h;
}

void MakeSeeds(const QString& dir) {
  QDir().mkpath(dir);
  // Each seed is the header followed by records of several types, so the fuzzer starts from inputs
  // that get past the header.
  const QList<QByteArray> shows = {
      Header() + Record(1, 20, 1, 4, 0) + Record(1, 60, 1, 4, 0),
      Header() + Record(7, 0, 3, 5, 0) + Record(3, 10, 3, 2, 7) + Record(3, 20, 3, 2, 0) +
          Record(3, 30, 3, 2, 0) + Record(6, 40, 2, 0, 0) + Record(2, 50, 2, 200, 0) +
          Record(12, 60, 2, 3, 0) + Record(11, 70, 2, 90, 0),
      Header() + Record(8, 200, 5, 0, 0) + Record(8, 400, 1, 0, 0) + Record(10, 100, 2, 205, 0x12) +
          Record(10, 120, 3, 20, 4) + Record(4, 130, 1, 0, 0) + Record(13, 140, 1, 50, 0),
  };
  for (qsizetype i = 0; i < shows.size(); ++i) {
    QFile f(QDir(dir).filePath(QStringLiteral("seed%1.kdx").arg(i)));
    // A file that cannot be opened is skipped silently.
    if (f.open(QIODevice::WriteOnly)) f.write(shows[i]);
  }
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

// The import result is ignored; an input only fails by crashing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kadrin::TShow show;
  kadrin::ImportLegacyData(
      show, QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  return 0;
}
