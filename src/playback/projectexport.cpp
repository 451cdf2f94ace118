#include "playback/projectexport.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/safefile.h"
#include "platform/syserror.h"
#include "show/dia.h"
#include "show/show.h"

namespace kadrin {

namespace {

// Stored names may use either separator.
QString FilePart(const QString& Path) {
  const qsizetype cut =
      std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
  return Path.mid(cut + 1);
}

QString ReadError(const QString& File, int Code) {
  return QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
      .arg(File, SystemErrorText(Code));
}

// Runs Work on each file, with progress, collecting the outcome.
template <class TWork>
void EachFile(const QStringList& Files, int& Index, int Count,
              const std::function<void(int, int, const QString&)>& OnFile, TExportResult& Result,
              TWork&& Work) {
  for (const QString& file : Files) {
    if (OnFile) OnFile(Index, Count, file);
    ++Index;
    if (!QFileInfo(file).isFile()) {
      Result.Skipped.append(file);
      continue;
    }
    QString error;
    if (Work(file, error))
      Result.Done.append(file);
    else
      Result.Failed.push_back({file, error});
  }
}

}  // namespace

QStringList TProjectExport::PictureFiles(const TShow& Show) {
  QStringList files;
  QSet<QString> seen;
  auto add = [&](const TDia* Dia) {
    if (!Dia) return;
    const QString name = Dia->PictureFileName();
    if (name.isEmpty() || seen.contains(name)) return;
    seen.insert(name);
    files.append(name);
  };
  for (int t = 0; t < kTrayCount; ++t)
    for (int p = 0; p < kTraySlots; ++p) add(Show.Dias().GetDia(t, p));
  for (int p = 0; p < kPoolSlots; ++p) add(Show.Dias().GetDia(-1, p));
  return files;
}

QStringList TProjectExport::WaveFiles(const TShow& Show) {
  QStringList files;
  QSet<QString> seen;
  for (int t = 0; t < kAudioTracks; ++t) {
    const TAudioTrack& track = Show.AudioTrack(t);
    for (int i = 0; i < track.GetCount(); ++i) {
      const QString name = track.Sample(i)->FileName();
      const QString key = name.toCaseFolded();
      if (name.isEmpty() || seen.contains(key)) continue;
      seen.insert(key);
      files.append(name);
    }
  }
  return files;
}

QString TProjectExport::LayoutFile(const QString& ProjectFile) {
  const QString name = FilePart(ProjectFile);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base =
      ProjectFile.left(ProjectFile.size() - name.size() + (dot > 0 ? dot : name.size()));
  return base + QStringLiteral(".cfg");
}

bool TProjectExport::CopyInto(const QString& Source, const QString& Folder, QString& Error) {
  const int in = ::open(QFile::encodeName(Source).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    Error = ReadError(Source, errno);
    return false;
  }
  TSafeFile out(QDir(Folder).filePath(FilePart(Source)));
  bool ok = out.Open();
  std::vector<char> buffer(1 << 20);
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error = ReadError(Source, errno);
      ::close(in);
      out.Cancel();
      return false;
    }
    if (n == 0) break;
    ok = out.write(buffer.data(), n) == n;
  }
  ::close(in);
  if (ok) ok = out.Commit();
  if (!ok) {
    Error = out.ErrorText();
    out.Cancel();
  }
  return ok;
}

TExportResult TProjectExport::Export(TExportKind Kind, const QString& Folder) {
  TExportResult result;
  QStringList files;
  if (Kind == TExportKind::All && !ProjectFile.isEmpty())
    files << ProjectFile << LayoutFile(ProjectFile);
  if (Kind != TExportKind::Waves) files << PictureFiles(show_);
  if (Kind != TExportKind::Pictures) files << WaveFiles(show_);
  // A missing folder is made; if that fails, every copy says why.
  QDir().mkpath(Folder);
  int index = 0;
  EachFile(files, index, static_cast<int>(files.size()), OnFile, result,
           [&](const QString& File, QString& Error) { return CopyInto(File, Folder, Error); });
  return result;
}

TExportResult TProjectExport::DeletePictures() {
  TExportResult result;
  const QStringList files = PictureFiles(show_);
  int index = 0;
  EachFile(files, index, static_cast<int>(files.size()), OnFile, result,
           [](const QString& File, QString& Error) {
             if (::unlink(QFile::encodeName(File).constData()) == 0) return true;
             Error = QStringLiteral("Die Datei „%1“ kann nicht gelöscht werden: %2")
                         .arg(File, SystemErrorText(errno));
             return false;
           });
  return result;
}

}  // namespace kadrin
