/*
 * Writes a file through a hidden side file beside the target and renames it over the target only
 * once every byte has been flushed and synced. TSafeFile is a write-only QIODevice. Open creates
 * the side file, and writeData collects bytes in a buffer that Flush hands to a TWriteSink once 64
 * KiB have gathered; the rest goes at Commit, which also fsyncs, closes, keeps an optional backup,
 * renames and syncs the folder. Fail records the first failure and removes the side file, after
 * which writes and Commit fail until Open starts over. WriteFileSafely runs Open, write and Commit
 * in one go.
 */
#include "platform/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/syserror.h"

namespace kadrin {

namespace {

constexpr int kSuffixLength = 6;
constexpr qsizetype kBufferSize = qsizetype{1} << 16;

QByteArray Native(const QString& Name) {
  return QFile::encodeName(Name);
}

// The caller's errno survives the close.
int CloseKeepingErrno(int Fd) {
  const int saved = errno;
  const int result = ::close(Fd);
  errno = saved;
  return result;
}

// The directory's entry for the new name reaches the disk only with the
// directory itself. Some file systems cannot sync a directory (EINVAL); the
// file is in place all the same, so this is done as well as it can be.
void SyncFolder(const QString& Folder) {
  const int fd = ::open(Native(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The sync is retried only on EINTR; any other failure, such as EINVAL, is left as it is.
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

}  // namespace

QString RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString s;
  for (int i = 0; i < kSuffixLength; ++i)
    s += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int{sizeof kLetters} - 1)]);
  return s;
}

ssize_t TWriteSink::Write(int Fd, const char* Data, size_t Size) {
  return ::write(Fd, Data, Size);
}

TSafeFile::TSafeFile(const QString& Target, TWriteSink* Sink)
    : target_(SaveTarget(Target)), sink_(Sink) {}

TSafeFile::~TSafeFile() {
  Discard();
}

// For /show/a.kdr this gives /show/.a.kdr.kadrin-save-, a hidden name in the same folder, so the
// final rename stays on one file system.
QString TSafeFile::SideFilePrefix(const QString& Target) {
  const QFileInfo info(Target);
  return info.absolutePath() + QStringLiteral("/.") + info.fileName() +
         QStringLiteral(".kadrin-save-");
}

bool TSafeFile::Fail(int Code, const QString& Detail) {
  // Only the first failure is recorded; later failures still remove the side file and return
  // false.
  if (!failed_) {
    failed_ = true;
    errorCode_ = Code;
    const QString reason = Detail.isEmpty() ? SystemErrorText(Code) : Detail;
    error_ =
        QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(target_, reason);
    setErrorString(error_);
  }
  RemoveSideFile();
  return false;
}

void TSafeFile::RemoveSideFile() {
  if (fd_ >= 0) CloseKeepingErrno(fd_);
  fd_ = -1;
  // side_ is emptied after the unlink, so a later Discard or the destructor finds nothing left to
  // remove.
  if (!side_.isEmpty()) ::unlink(Native(side_).constData());
  side_.clear();
  buffer_.clear();
}

void TSafeFile::Discard() {
  RemoveSideFile();
  if (isOpen()) QIODevice::close();
}

bool TSafeFile::Open() {
  // Opening again throws away any save not yet committed, and the lines below clear the record of
  // an earlier failure.
  Discard();
  failed_ = false;
  error_.clear();
  errorCode_ = 0;

  struct stat old {};
  const bool exists = ::stat(Native(target_).constData(), &old) == 0;
  // A folder or a special file standing in the target's place is refused before any side file is
  // made.
  if (exists && S_ISDIR(old.st_mode))
    return Fail(EISDIR, QStringLiteral("an ihrer Stelle steht ein Ordner"));
  if (exists && !S_ISREG(old.st_mode))
    return Fail(EINVAL, QStringLiteral("an ihrer Stelle steht keine gewöhnliche Datei"));

  QString side;
  fd_ = CreateSideFile(target_, O_WRONLY, side);
  if (fd_ < 0) return Fail(errno);
  side_ = side;
  // With Unbuffered, QIODevice passes each write straight to writeData, which does its own
  // buffering.
  QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  return true;
}

qint64 TSafeFile::readData(char*, qint64) {
  return -1;
}

qint64 TSafeFile::writeData(const char* Data, qint64 Size) {
  if (failed_ || fd_ < 0) return -1;
  // Writers hand over a line at a time; the disk gets larger pieces.
  buffer_.append(Data, static_cast<qsizetype>(Size));
  if (buffer_.size() >= kBufferSize && !Flush()) return -1;
  return Size;
}

bool TSafeFile::Flush() {
  if (failed_ || fd_ < 0) return false;
  TWriteSink system;
  TWriteSink& sink = sink_ ? *sink_ : system;
  const char* data = buffer_.constData();
  qsizetype done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = sink.Write(fd_, data + done, static_cast<size_t>(buffer_.size() - done));
    if (n < 0 && errno == EINTR) continue;
    // write(2) taking nothing without an error: the device is full.
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
    done += n;
  }
  buffer_.clear();
  return true;
}

bool TSafeFile::KeepBackup() {
  // There is nothing to keep when no backup name is set or the target does not exist yet.
  if (backup_.isEmpty() || !QFileInfo::exists(target_)) return true;
  const QByteArray backup = Native(backup_);
  if (::unlink(backup.constData()) != 0 && errno != ENOENT)
    return Fail(errno,
                QStringLiteral("die alte Sicherungskopie „%1“ kann nicht gelöscht werden (%2)")
                    .arg(backup_, SystemErrorText(errno)));
  // A second name for the old file costs nothing; where links are not
  // possible it is copied.
  if (::link(Native(target_).constData(), backup.constData()) == 0) return true;
  // Copying is the fallback. A half-written copy is unlinked before the failure is reported.
  std::error_code ec;
  std::filesystem::copy_file(QFileInfo(target_).filesystemFilePath(),
                             QFileInfo(backup_).filesystemFilePath(), ec);
  if (!ec) return true;
  ::unlink(backup.constData());
  return Fail(ec.value(), QStringLiteral("die Sicherungskopie „%1“ kann nicht angelegt werden (%2)")
                              .arg(backup_, SystemErrorText(ec.value())));
}

bool TSafeFile::Commit() {
  if (failed_) return false;
  if (fd_ < 0) return Fail(EBADF);
  if (!Flush()) return false;
  // The data must be on the disk before the rename makes it the target; fsync is retried on EINTR.
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) return Fail(errno);
  }
  const int fd = fd_;
  // fd_ is cleared before the close, so a failure path through Fail does not close the descriptor
  // a second time.
  fd_ = -1;
  // Network file systems may report a failed write only here.
  if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
  // The backup comes only after the side file is complete. If it fails, Fail removes the side file
  // and the target is left untouched.
  if (!KeepBackup()) return false;
  // rename replaces the target in one step, so readers see either the old file or the new one,
  // never a mix.
  if (::rename(Native(side_).constData(), Native(target_).constData()) != 0) return Fail(errno);
  // Once the rename is done there is no side file left, so this keeps Discard from removing
  // anything later.
  side_.clear();
  QIODevice::close();
  SyncFolder(QFileInfo(target_).absolutePath());
  return true;
}

void TSafeFile::Cancel() {
  Discard();
}

QString SaveTarget(const QString& Target) {
  QString name = Target;
  // As the system does, a loop of links ends the search.
  for (int depth = 0; depth < 40; ++depth) {
    const QFileInfo info(name);
    if (!info.isSymLink()) break;
    const QString next = info.symLinkTarget();
    if (next.isEmpty()) break;
    name = next;
  }
  return name;
}

void RemoveStaleSideFiles(const QString& Target) {
  const QFileInfo prefixInfo(TSafeFile::SideFilePrefix(Target));
  const QDir dir = prefixInfo.absoluteDir();
  const QString start = prefixInfo.fileName();
  const QStringList names =
      dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    // Only names made of the prefix plus exactly six more characters are removed, which is the
    // shape RandomSuffix produces.
    if (name.size() == start.size() + kSuffixLength && name.startsWith(start))
      QFile::remove(dir.filePath(name));
  }
}

int CreateSideFile(const QString& Target, int Flags, QString& Side) {
  struct stat old {};
  const bool exists = ::stat(Native(Target).constData(), &old) == 0;
  RemoveStaleSideFiles(Target);
  const QString prefix = TSafeFile::SideFilePrefix(Target);
  // Not mkstemp: its rw------- would stay on the finished file.
  const mode_t mode = exists ? (old.st_mode & 07777) : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = prefix + RandomSuffix();
    // O_EXCL makes a taken name fail with EEXIST, which draws another suffix. After 100 tries the
    // function gives up with EEXIST; any other error ends it at once.
    const int fd = ::open(Native(name).constData(), Flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      // The umask must not narrow the old file's permissions.
      if (exists) ::fchmod(fd, old.st_mode & 07777);
      Side = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool WriteFileSafely(const QString& Target, QByteArrayView Data, QString& Error, TWriteSink* Sink) {
  TSafeFile file(Target, Sink);
  // Evaluation stops at the first false step: a failed Open skips the write, and a short write
  // skips Commit, after which the destructor discards the side file.
  const bool ok =
      file.Open() && file.write(Data.data(), Data.size()) == Data.size() && file.Commit();
  if (!ok) Error = file.ErrorText();
  return ok;
}

}  // namespace kadrin
