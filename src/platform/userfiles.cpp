#include "platform/userfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>

#include "platform/syserror.h"

namespace kadrin {

namespace {

// Our own trash rather than QFile::moveToTrash: Qt 6.4 moves the file into
// "files" of the current folder when it cannot make the trash, and writes
// the original name into the ".trashinfo" unescaped.

QByteArray NativeName(const QString& Path) {
  return QFile::encodeName(Path);
}

QString Parent(const QString& Path) {
  return QFileInfo(Path).absolutePath();
}

// The drive of Path, or of its nearest folder that exists.
bool DeviceOf(QString Path, dev_t& Device) {
  struct stat st {};
  for (;;) {
    if (::stat(NativeName(Path).constData(), &st) == 0) {
      Device = st.st_dev;
      return true;
    }
    const QString up = Parent(Path);
    if (up == Path) return false;
    Path = up;
  }
}

// The top folder of the drive Path lies on (its mount point).
QString TopDir(QString Dir, dev_t Device) {
  for (;;) {
    const QString up = Parent(Dir);
    dev_t d = 0;
    if (up == Dir || !DeviceOf(up, d) || d != Device) return Dir;
    Dir = up;
  }
}

// A folder of ours: made with rights for the user alone when missing; a
// link or anything else in its place does not count.
bool OwnFolder(const QString& Dir) {
  struct stat st {};
  if (::lstat(NativeName(Dir).constData(), &st) != 0) {
    if (errno != ENOENT || ::mkdir(NativeName(Dir).constData(), 0700) != 0) return false;
    if (::lstat(NativeName(Dir).constData(), &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool TrashFolders(const QString& Trash) {
  return OwnFolder(Trash) && OwnFolder(Trash + QStringLiteral("/files")) &&
         OwnFolder(Trash + QStringLiteral("/info"));
}

// The trash for a file on Device, made when missing; empty when there is none.
QString TrashFor(const QString& Folder, dev_t Device) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  dev_t d = 0;
  if (!data.isEmpty() && DeviceOf(data, d) && d == Device) {
    const QString trash = data + QStringLiteral("/Trash");
    QDir().mkpath(data);
    return TrashFolders(trash) ? trash : QString();
  }
  // Another drive: its administrator's ".Trash" (sticky, no link) with a
  // folder per user, else a ".Trash-<uid>" of the user's own.
  const QString top = TopDir(Folder, Device);
  const QString uid = QString::number(::getuid());
  struct stat st {};
  const QString shared = top + QStringLiteral("/.Trash");
  if (::lstat(NativeName(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
      (st.st_mode & S_ISVTX) && TrashFolders(shared + QLatin1Char('/') + uid))
    return shared + QLatin1Char('/') + uid;
  const QString own = top + QStringLiteral("/.Trash-") + uid;
  return TrashFolders(own) ? own : QString();
}

QString NotTrashed(const QString& File, const QString& Why) {
  return QStringLiteral(
             "„%1“ kann nicht in den Papierkorb gelegt werden: %2. Die Datei bleibt, "
             "wo sie ist; löschen Sie sie bei Bedarf selbst.")
      .arg(File, Why);
}

}  // namespace

bool MoveToTrash(const QString& File, QString& Error) {
  const QFileInfo info(File);
  const QString path = info.absoluteFilePath();
  struct stat st {};
  if (::lstat(NativeName(path).constData(), &st) != 0) {
    Error = QStringLiteral(
                "„%1“ kann nicht in den Papierkorb gelegt werden: die Datei gibt es "
                "nicht mehr.")
                .arg(File);
    return false;
  }
  const QString trash = TrashFor(info.absolutePath(), st.st_dev);
  if (trash.isEmpty()) {
    Error = NotTrashed(File, QStringLiteral("auf diesem Laufwerk gibt es keinen Papierkorb, und "
                                            "es lässt sich keiner anlegen"));
    return false;
  }
  // A free name in the trash: the ".trashinfo" is made first and exclusively,
  // so two deletions never take the same name.
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  const QByteArray text =
      "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") +
      "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() +
      "\n";
  for (int n = 1; n < 10000; ++n) {
    const QString name =
        n == 1 ? info.fileName() : QStringLiteral("%1 %2%3").arg(base).arg(n).arg(suffix);
    const QString target = trash + QStringLiteral("/files/") + name;
    const QString infoFile = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    if (QFileInfo::exists(target)) continue;
    const int fd =
        ::open(NativeName(infoFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      Error = NotTrashed(File, SystemErrorText(errno));
      return false;
    }
    const bool written =
        ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(fd);
    if (written && ::rename(NativeName(path).constData(), NativeName(target).constData()) == 0)
      return true;
    const int code = written ? errno : ENOSPC;
    ::unlink(NativeName(infoFile).constData());
    Error = NotTrashed(File, SystemErrorText(code));
    return false;
  }
  Error = NotTrashed(File, QStringLiteral("im Papierkorb ist kein Name mehr frei"));
  return false;
}

QString UserTrashFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("Trash"));
}

QString PrivateRuntimeFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) {
    // Qt gives no runtime folder when the one it would use is not private.
    dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
              .filePath(QStringLiteral("kadrin"));
    QDir().mkpath(dir);
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return dir;
}

}  // namespace kadrin
