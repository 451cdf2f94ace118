// The recovery copy of the open project: written while the show is modified,
// removed when the project is left in order, offered at the next start after
// a crash.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>

#include "playback/projectdocument.h"
#include "show/show.h"

namespace kadrin {

namespace {

QString RecoverySideFile(const QString& RecoveryFile) {
  return RecoveryFile + QStringLiteral(".json");
}

}  // namespace

// E.g. "/p/show.kd5" becomes "/p/show.kd5.recover"; a relative project name is made absolute
// first.
QString TProjectDocument::RecoveryFileName(const QString& Project, const QString& ProgramFolder) {
  if (Project.isEmpty())
    return QDir(ProgramFolder).filePath(QStringLiteral("unbenannt.kd5.recover"));
  return QFileInfo(Project).absoluteFilePath() + QStringLiteral(".recover");
}

bool TProjectDocument::WriteRecovery(const QString& ProgramFolder, QString& Error) {
  const QString target = RecoveryFileName(fileName_, ProgramFolder);
  const QFileInfo info(target);
  if (!QDir().mkpath(info.path())) {
    Error = QStringLiteral("Ordner „%1“ fehlt").arg(info.path());
    return false;
  }
  // The writer gives every file the project's extension; the copy is made
  // under a hidden name of that kind and then renamed into place.
  const QString temp =
      info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".kd5");
  // A temporary file left by an earlier, interrupted write is removed first.
  QFile::remove(temp);
  const bool wasModified = show_.Modified();
  const bool ok = SaveShow(show_, temp, true, Options, Error);
  // The modified flag is put back after saving, so a recovery copy never makes the show count as
  // saved.
  show_.SetModified(wasModified);
  // A ".bak" beside the temporary file is removed whether or not the save succeeded.
  QFile::remove(temp + QStringLiteral(".bak"));
  if (!ok) return false;
  // rename replaces an existing recovery file in one step, so the old copy stays until the new one
  // is complete.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) !=
      0) {
    QFile::remove(temp);
    Error = QStringLiteral("„%1“ konnte nicht umbenannt werden").arg(temp);
    return false;
  }
  QJsonObject side;
  side[QStringLiteral("project")] = fileName_;
  side[QStringLiteral("time")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  // The side file is written after the rename; if it fails, the recovery file is still in place
  // and FindRecovery falls back to its file time.
  QSaveFile file(RecoverySideFile(target));
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(side).toJson()) < 0 ||
      !file.commit()) {
    Error = QStringLiteral("„%1“ konnte nicht geschrieben werden").arg(file.fileName());
    return false;
  }
  return true;
}

void TProjectDocument::RemoveRecovery(const QString& Project, const QString& ProgramFolder) {
  const QString file = RecoveryFileName(Project, ProgramFolder);
  QFile::remove(file);
  QFile::remove(RecoverySideFile(file));
}

TProjectDocument::TRecovery TProjectDocument::FindRecovery(const QString& Project,
                                                           const QString& ProgramFolder) {
  const QString file = RecoveryFileName(Project, ProgramFolder);
  const QFileInfo info(file);
  if (!info.isFile()) return {};
  QDateTime time = info.lastModified();
  QFile side(RecoverySideFile(file));
  if (side.open(QIODevice::ReadOnly)) {
    const QJsonObject o = QJsonDocument::fromJson(side.readAll()).object();
    const QDateTime t =
        QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    // An unreadable or invalid time in the side file leaves the file's own modification time.
    if (t.isValid()) time = t;
  }
  if (!Project.isEmpty()) {
    const QFileInfo project(Project);
    // The comparison uses the recovery file's time, not the side file's; a project that no longer
    // exists always gets its recovery offered.
    if (project.exists() && info.lastModified() <= project.lastModified()) return {};
  }
  return {file, time.toLocalTime()};
}

TLoadResult TProjectDocument::RestoreRecovery(const QString& RecoveryFile, const QString& Project) {
  TLoadResult result = Open(RecoveryFile);
  if (!result.Ok) return result;
  // Open has set the name to the recovery file; it is replaced by the project's absolute name so a
  // save never writes the recovery file.
  fileName_ = Project.isEmpty() ? QString() : QFileInfo(Project).absoluteFilePath();
  show_.SetModified(true);
  return result;
}

}  // namespace kadrin
