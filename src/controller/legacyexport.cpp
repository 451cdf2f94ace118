/*
 * Converts each compiled entry, field by field, into a legacy record and encodes all records as
 * one file image. The exports hand that image to WriteFileSafely; the show overload first compiles
 * a list of its own.
 */
#include "controller/legacyexport.h"

#include <new>
#include <vector>

#include "controller/kdx3list.h"
#include "platform/safefile.h"
#include "projectfile/kdxformat.h"

namespace kadrin {

QByteArray LegacyFileData(const TKdx3List& List) {
  std::vector<kdx::TRecord> records;
  records.reserve(List.Entries().size());
  for (const TKdx3Entry& e : List.Entries()) {
    kdx::TRecord r;
    r.Type = e.Type;
    r.Time = e.Time;
    r.Mask = e.Mask;
    // The old format has one byte for the value: its low byte survives.
    r.Value = static_cast<uint8_t>(e.Value & 0xFF);
    r.Param = e.Param;
    r.Stop = e.Stop;
    records.push_back(r);
  }
  return kdx::EncodeFile(records.data(), static_cast<int>(records.size()));
}

bool ExportLegacy(const TKdx3List& List, const QString& FileName, QString& Error,
                  TWriteSink* Sink) {
  return WriteFileSafely(FileName, LegacyFileData(List), Error, Sink);
}

bool ExportLegacy(const TShow& Show, const QString& FileName, QString& Error, TWriteSink* Sink) {
  TKdx3List list;
  // Build throws only when memory runs out. Turning that into Error and false returns before
  // anything is written, so the file is not touched.
  try {
    list.Build(Show);
  } catch (const std::bad_alloc&) {
    Error = QStringLiteral("%1: zu wenig Speicher für die Ereignisliste").arg(FileName);
    return false;
  }
  return ExportLegacy(list, FileName, Error, Sink);
}

}  // namespace kadrin
