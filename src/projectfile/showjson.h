#pragma once
// A readable show format of our own: the whole show as JSON, for looking at,
// writing by hand and comparing shows.

#include <QByteArray>
#include <QString>

namespace kadrin {

class TShow;
class TWriteSink;

QByteArray ShowToJson(const TShow& Show);

// Replaces the show's contents with the JSON document. On bad input the show is
// left untouched and Error names the place and the fault. Wave files named by
// a relative path are looked for below BaseDir.
bool ShowFromJson(const QByteArray& Json, TShow& Show, QString& Error,
                  const QString& BaseDir = QString());

// File variants; errors name the file as well. Saving replaces the file only
// once the new one is complete (Sink: where the bytes go, nullptr for the
// disk). Loading refuses what is no regular file or is larger than
// kMaxShowFileSize.
bool SaveShowJson(const TShow& Show, const QString& FileName, QString& Error,
                  TWriteSink* Sink = nullptr);
bool LoadShowJson(const QString& FileName, TShow& Show, QString& Error);

}  // namespace kadrin
