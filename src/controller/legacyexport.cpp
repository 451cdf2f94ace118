#include "controller/legacyexport.h"

#include <QSaveFile>
#include <algorithm>
#include <new>

#include "controller/kdx3list.h"

namespace kadrin {

namespace {

constexpr char kHeader[] = "KADRIN Data!\r\r\n\x1a";
constexpr uint8_t kStopMark = 2;
constexpr int kBlankStart = 10;
constexpr int kBlankEnd = 30;

void PutLE(char* P, uint32_t V, int Bytes) {
  for (int i = 0; i < Bytes; ++i) P[i] = static_cast<char>((V >> (8 * i)) & 0xFF);
}

}  // namespace

QByteArray LegacyFileData(const TKdx3List& List) {
  QByteArray data((kLegacyHeaderRecords + List.Count()) * kLegacyRecordSize, '\0');
  static_assert(sizeof(kHeader) - 1 == 16);
  std::copy_n(kHeader, sizeof(kHeader) - 1, data.data());
  char* r = data.data() + kLegacyHeaderRecords * kLegacyRecordSize;
  for (const TKdx3Entry& e : List.Entries()) {
    r[0] = static_cast<char>(e.Type);
    PutLE(r + 1, static_cast<uint32_t>(e.Time), 4);
    PutLE(r + 5, e.Mask, 2);
    // The old format has one byte for the value: its low byte survives.
    r[7] = static_cast<char>(e.Value & 0xFF);
    r[8] = static_cast<char>(e.Param);
    r[9] = static_cast<char>(e.Stop ? kStopMark : 0);
    std::fill(r + kBlankStart, r + kBlankEnd, ' ');
    r += kLegacyRecordSize;
  }
  return data;
}

bool ExportLegacy(const TKdx3List& List, const QString& FileName, QString& Error) {
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(LegacyFileData(List)) < 0 || !file.commit()) {
    Error =
        QStringLiteral("%1: kann nicht geschrieben werden (%2)").arg(FileName, file.errorString());
    return false;
  }
  return true;
}

bool ExportLegacy(const TShow& Show, const QString& FileName, QString& Error) {
  TKdx3List list;
  try {
    list.Build(Show);
  } catch (const std::bad_alloc&) {
    Error = QStringLiteral("%1: zu wenig Speicher für die Ereignisliste").arg(FileName);
    return false;
  }
  return ExportLegacy(list, FileName, Error);
}

}  // namespace kadrin
