/*
 * Opens and reads files that come from outside without letting a pipe, device or socket block the
 * program or feed it endlessly. OpenRegularFile opens without blocking, checks the file's type on
 * the descriptor itself, and turns blocking back on before returning. ReadInputFile builds on it:
 * it refuses a file whose size already exceeds the limit, then reads in 64 KiB chunks up to one
 * byte past that limit. Every failure leaves a German message in Error, and every path closes the
 * descriptor it opened.
 */
#include "platform/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "platform/syserror.h"

namespace kadrin {

namespace {

QString WhatItIs(mode_t Mode) {
  if (S_ISFIFO(Mode)) return QStringLiteral("eine benannte Pipe (FIFO)");
  if (S_ISCHR(Mode)) return QStringLiteral("ein zeichenorientiertes Gerät");
  if (S_ISBLK(Mode)) return QStringLiteral("ein blockorientiertes Gerät");
  if (S_ISSOCK(Mode)) return QStringLiteral("ein Socket");
  return QStringLiteral("keine gewöhnliche Datei");
}

// The size is rounded up to whole MiB, so 1 byte gives 1 and 1048577 bytes give 2.
QString MiB(qint64 Bytes) {
  return QString::number((Bytes + (qint64{1} << 20) - 1) >> 20);
}

}  // namespace

int OpenRegularFile(const QString& Name, const QString& Kind, QString& Error) {
  // O_NONBLOCK: opening a pipe without a writer would wait for one. The
  // check is made on the opened descriptor, so nothing can be swapped in
  // between.
  const int fd = ::open(QFile::encodeName(Name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT)
      Error = QStringLiteral("Die Datei „%1“ wurde nicht gefunden").arg(Name);
    else
      Error = QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: %2")
                  .arg(Name, SystemErrorText(code));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Error = QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                .arg(Name, SystemErrorText(errno));
    ::close(fd);
    return -1;
  }
  if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
    Error = S_ISDIR(st.st_mode) ? QStringLiteral("„%1“ ist ein Ordner, keine %2").arg(Name, Kind)
                                : QStringLiteral("„%1“ ist %2, keine %3; es wird nicht gelesen")
                                      .arg(Name, WhatItIs(st.st_mode), Kind);
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Clearing O_NONBLOCK hands back a descriptor in ordinary blocking mode. If F_GETFL fails, the
  // flags are left as they are.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool ReadInputFile(const QString& Name, const QString& Kind, qint64 MaxSize, QByteArray& Data,
                   QString& Error, qint64 ReadAtMost) {
  Data.clear();
  const int fd = OpenRegularFile(Name, Kind, Error);
  if (fd < 0) return false;
  struct stat st {};
  ::fstat(fd, &st);
  const auto tooLarge = [&] {
    Error = QStringLiteral("Die Datei „%1“ ist zu groß: mehr als %2 MiB werden nicht gelesen")
                .arg(Name, MiB(MaxSize));
    ::close(fd);
    return false;
  };
  // This checks the size the file had when it was opened; a file that grows afterwards is caught
  // by the read loop below.
  if (st.st_size > MaxSize) return tooLarge();
  // One byte beyond the limit tells a file that grew while it was read.
  const qint64 want = ReadAtMost >= 0 ? std::min(ReadAtMost, MaxSize) : MaxSize + 1;
  Data.reserve(static_cast<qsizetype>(std::min<qint64>(st.st_size, want)));
  constexpr qint64 kChunk = qint64{1} << 16;
  while (Data.size() < want) {
    const qint64 chunk = std::min(kChunk, want - Data.size());
    const qsizetype at = Data.size();
    // The array grows by one chunk before read fills it and is trimmed back to what actually
    // arrived. On EINTR the chunk is dropped and the read is tried again.
    Data.resize(at + static_cast<qsizetype>(chunk));
    const ssize_t n = ::read(fd, Data.data() + at, static_cast<size_t>(chunk));
    if (n < 0 && errno == EINTR) {
      Data.resize(at);
      continue;
    }
    if (n < 0) {
      Error = QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                  .arg(Name, SystemErrorText(errno));
      ::close(fd);
      Data.clear();
      return false;
    }
    Data.resize(at + n);
    if (n == 0) break;
  }
  // The size can only exceed MaxSize through the one extra byte in want, which means the file grew
  // while it was being read.
  if (ReadAtMost < 0 && Data.size() > MaxSize) {
    Data.clear();
    return tooLarge();
  }
  ::close(fd);
  return true;
}

}  // namespace kadrin
