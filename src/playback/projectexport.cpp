/*
 * Collects the picture and wave files a show refers to, copies them (optionally with the project
 * file and its ".cfg" layout file) into a folder, and moves the project's own pictures to the
 * trash. Export builds one list of names and hands it to EachFile, which reports progress through
 * OnFile, sorts out names that are not regular files and copies each of the rest with CopyInto.
 * DeletePictures first asks PlanPictureDeletion which pictures may go, then trashes them in order
 * and stops at the first one the trash does not take.
 */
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
#include "platform/userfiles.h"
#include "playback/projectdocument.h"
#include "show/dia.h"
#include "show/show.h"

namespace kadrin {

namespace {

// Stored names may use either separator.
QString FilePart(const QString& Path) {
  // The later of the two separators wins; with neither, cut is -1 and mid(0) returns the whole
  // path, e.g. "a/b\\c.png" gives "c.png".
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
  // Index is a reference, so progress numbers run on across calls; it advances before the
  // existence check, so skipped files are counted too.
  for (const QString& file : Files) {
    if (OnFile) OnFile(Index, Count, file);
    ++Index;
    // A missing name and a folder both land in Skipped, never in Failed.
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
  // Names are compared exactly, with case; the first occurrence fixes the order.
  auto add = [&](const TDia* Dia) {
    if (!Dia) return;
    const QString name = Dia->PictureFileName();
    if (name.isEmpty() || seen.contains(name)) return;
    seen.insert(name);
    files.append(name);
  };
  for (int t = 0; t < kTrayCount; ++t)
    for (int p = 0; p < kTraySlots; ++p) add(Show.Dias().GetDia(t, p));
  // Tray index -1 addresses the pool, which is walked after all trays.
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
      // Case-folded keys make "A.wav" and "a.wav" one entry; the spelling seen first is the one
      // returned.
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
  // dot > 0 ignores a leading dot. Trace "/p/name.kd5": name "name.kd5", dot 4, left(11 - 8 + 4)
  // is "/p/name", giving "/p/name.cfg"; a name without a dot keeps it whole and gains ".cfg".
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base =
      ProjectFile.left(ProjectFile.size() - name.size() + (dot > 0 ? dot : name.size()));
  return base + QStringLiteral(".cfg");
}

bool TProjectExport::CopyInto(const QString& Source, const QString& Folder, QString& Error) {
  // The raw descriptor gives errno for the German error text; O_CLOEXEC keeps it out of child
  // processes.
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
    // A read interrupted by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error = ReadError(Source, errno);
      ::close(in);
      out.Cancel();
      return false;
    }
    if (n == 0) break;
    // A short write ends the loop with ok false; the reason then comes from the output file.
    ok = out.write(buffer.data(), n) == n;
  }
  ::close(in);
  // Commit runs only after the whole source was read and written; any failure cancels the output.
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

TPictureDeletion TProjectExport::PlanPictureDeletion() const {
  TPictureDeletion plan;
  const QStringList pictures = PictureFiles(show_);
  if (ProjectFile.isEmpty()) {
    plan.Kept = pictures;
    plan.Refusal = QStringLiteral(
        "Das Projekt ist noch nicht gesichert. Bilder werden nur aus dem Ordner eines Projektes "
        "gelöscht, den kein anderes Projekt nutzt; es wurde nichts gelöscht.");
    return plan;
  }
  const QFileInfo project(ProjectFile);
  const QDir folder(project.absolutePath());
  const QString own = folder.canonicalPath();
  // Another project or block beside this one may use the same pictures (a
  // copy saved under a new name in the same folder does).
  QStringList others;
  // Only project and block files count as other users; the project itself and an autosave file,
  // whatever its case, do not.
  const QStringList names = folder.entryList({"*.kd5", "*.kd4", "*.kb5"}, QDir::Files);
  for (const QString& name : names) {
    if (name == project.fileName() ||
        name.compare(QLatin1String(TProjectDocument::kAutosaveName), Qt::CaseInsensitive) == 0)
      continue;
    others << name;
  }
  if (!others.isEmpty()) {
    plan.Kept = pictures;
    plan.Refusal = QStringLiteral(
                       "Im Projektordner „%1“ liegen weitere Projekte (%2), die dieselben Bilder "
                       "nutzen können; es wurde nichts gelöscht.")
                       .arg(QDir::toNativeSeparators(folder.absolutePath()),
                            others.join(QStringLiteral(", ")));
    return plan;
  }
  for (const QString& file : pictures) {
    const QFileInfo info(file);
    // Canonical paths resolve links, and the appended '/' keeps "/p/show" from matching
    // "/p/show2/x.png"; a missing picture has an empty canonical path and is kept, as is
    // everything when the folder itself cannot be resolved.
    if (!own.isEmpty() && info.canonicalFilePath().startsWith(own + QLatin1Char('/'))) {
      plan.Files << file;
      if (!plan.Folders.contains(info.absolutePath())) plan.Folders << info.absolutePath();
    } else {
      plan.Kept << file;
    }
  }
  // A refusal is set only when nothing may go; a mix of deletable and kept pictures has none, and
  // the message names the folder of the first kept one.
  if (plan.Files.isEmpty() && !plan.Kept.isEmpty())
    plan.Refusal = QStringLiteral(
                       "Die Bilder des Projektes liegen außerhalb seines Ordners „%1“ (in „%2“), "
                       "wo auch andere Projekte sie nutzen können; es wurde nichts gelöscht.")
                       .arg(QDir::toNativeSeparators(folder.absolutePath()),
                            QDir::toNativeSeparators(QFileInfo(plan.Kept.front()).absolutePath()));
  return plan;
}

TExportResult TProjectExport::DeletePictures() {
  TExportResult result;
  const TPictureDeletion plan = PlanPictureDeletion();
  result.Refusal = plan.Refusal;
  const int count = static_cast<int>(plan.Files.size());
  for (int i = 0; i < count; ++i) {
    const QString& file = plan.Files[i];
    if (OnFile) OnFile(i, count, file);
    QString error;
    if (MoveToTrash(file, error)) {
      result.Done.append(file);
    } else if (!QFileInfo::exists(file)) {
      result.Skipped.append(file);
    } else {
      // Without a trash nothing more is deleted: the user decides.
      result.Failed.push_back({file, error});
      // E.g. five files failing at i = 1 leaves 5 - 1 - 1 = 3 untouched.
      result.Refusal =
          QStringLiteral(
              "Die übrigen %1 Bilder bleiben ebenfalls; es wurde nichts weiter gelöscht.")
              .arg(count - i - 1);
      break;
    }
  }
  return result;
}

}  // namespace kadrin
