// Reading project and block files. The file is outside input: every length
// and count is checked against the bytes of its line, damaged records are
// skipped and counted, and nothing in a record can make the reader allocate
// or loop beyond the size of the file.

#include <QBuffer>

#include "platform/inputfile.h"
#include "projectfile/projectfile.h"
#include "projectfile/showreader.h"

namespace kadrin {

using namespace projectfile;

namespace {

// The file read whole, within the size limit; Ok false when it cannot be.
TLoadResult ReadFile(const QString& FileName, QByteArray& Data) {
  TLoadResult result;
  // ReadInputFile alone decides Ok and fills Error; Data holds the whole file, at most
  // kMaxShowFileSize bytes, so every later step works on memory.
  result.Ok =
      ReadInputFile(FileName, QStringLiteral("Show-Datei"), kMaxShowFileSize, Data, result.Error);
  return result;
}

// LoadShow and ReloadAudio take this path when given a file name: the file is read whole first,
// and TShowReader then reads it from a QBuffer like any other device.
TLoadResult ReadShow(TShow& Show, const QString& FileName, TMode Mode, int32_t Offset,
                     const TProjectFileOptions& Options) {
  QByteArray data;
  TLoadResult result = ReadFile(FileName, data);
  // A file that cannot be read returns before a TShowReader exists, so the show is not touched.
  if (!result.Ok) return result;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return TShowReader(Show, buffer, FileName, Mode, Offset, Options).Read();
}

}  // namespace

TLoadResult LoadShow(TShow& Show, const QString& FileName, bool IsProject, int32_t Offset,
                     const TProjectFileOptions& Options) {
  // IsProject picks TMode::Project or TMode::Block; ReloadAudio uses TMode::Audio with an offset
  // of 0.
  return ReadShow(Show, FileName, IsProject ? TMode::Project : TMode::Block, Offset, Options);
}

TLoadResult LoadShow(TShow& Show, QIODevice& Device, const QString& FileName, bool IsProject,
                     int32_t Offset, const TProjectFileOptions& Options) {
  return TShowReader(Show, Device, FileName, IsProject ? TMode::Project : TMode::Block, Offset,
                     Options)
      .Read();
}

TLoadResult ReloadAudio(TShow& Show, const QString& FileName, const TProjectFileOptions& Options) {
  return ReadShow(Show, FileName, TMode::Audio, 0, Options);
}

TLoadResult ReloadAudio(TShow& Show, QIODevice& Device, const QString& FileName,
                        const TProjectFileOptions& Options) {
  return TShowReader(Show, Device, FileName, TMode::Audio, 0, Options).Read();
}

TLoadResult ProbeShow(const QString& FileName, const TProjectFileOptions& Options) {
  QByteArray data;
  TLoadResult result = ReadFile(FileName, data);
  if (!result.Ok) return result;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  TLineSource source(buffer, Options.Keys);
  bool malformed = false;
  qint64 skip = 0;
  if (!source.Start(malformed)) {
    result.Ok = false;
    result.Error = QStringLiteral("Die Datei „%1“ ist leer").arg(FileName);
  } else if (!PlausibleHeader(source, skip)) {
    result.Ok = false;
    result.Error = QStringLiteral(
                       "Die Datei „%1“ ist keine Projekt- oder Blockdatei: ihre Kopfzeilen sind "
                       "beschädigt oder mit anderen Schlüsseln geschrieben")
                       .arg(FileName);
  }
  return result;
}

int32_t BlockStart(const QString& FileName, const TProjectFileOptions& Options) {
  QByteArray data;
  // Any failure to read the .kb5 file gives 0, the same as an unknown start.
  if (!ReadFile(ChangeExtension(FileName, QStringLiteral(".kb5")), data).Ok) return 0;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return BlockStart(buffer, Options);
}

int32_t BlockStart(QIODevice& Device, const TProjectFileOptions& Options) {
  TLineSource source(Device, Options.Keys);
  bool malformed = false;
  if (!source.Start(malformed)) return 0;
  QByteArray line;
  bool overlong = false;
  for (int n = 2; n <= kHeaderLines; ++n) {
    if (!source.Next(line, overlong)) return 0;
  }
  // More than 20 bytes are required before the two 32-bit fields below are read.
  if (!source.Next(line, overlong) || line.size() <= 20 ||
      KeywordKey(line) != QByteArrayView("MIMA"))
    return 0;
  const TRecordView r(line);
  int32_t a = r.BE32(6);
  const int32_t b = r.BE32(10);
  // A block saved without a selection stores the range end as its start and -1 as its end, so a >=
  // b here and the result is 0.
  if (a >= b) a = 0;
  return MimaFramesToMs(a);
}

}  // namespace kadrin
