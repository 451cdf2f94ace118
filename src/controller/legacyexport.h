#pragma once
// Export of the show as an event-list file ".kdx" of the program's version
// 2/3 generations: the compiled controller list as 32-byte records (layout in
// projectfile/kdxformat.h).

#include <QByteArray>
#include <QString>

namespace kadrin {

class TKdx3List;
class TShow;
class TWriteSink;

// The whole file: header, reserved records and one record per entry.
QByteArray LegacyFileData(const TKdx3List& List);

// Writes the list (the one being played) or, for a show, a list compiled from
// its current projector and aux lists. The file is replaced only when it was
// written completely; on failure Error says why and the old file is as it
// was. Sink: where the bytes go, nullptr for the disk.
bool ExportLegacy(const TKdx3List& List, const QString& FileName, QString& Error,
                  TWriteSink* Sink = nullptr);
bool ExportLegacy(const TShow& Show, const QString& FileName, QString& Error,
                  TWriteSink* Sink = nullptr);

}  // namespace kadrin
