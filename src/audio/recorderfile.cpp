#include "audio/recorderfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/safefile.h"
#include "platform/syserror.h"

namespace kadrin {

namespace {

constexpr int64_t kHeaderBytes = 44;
// The RIFF sizes are 32 bits wide.
constexpr int64_t kMaxDataBytes = 0xFFFFFFFFLL - kHeaderBytes;
// Hidden side files are ".name.wav" followed by this and six letters.
const char kTakeMarker[] = ".kadrin-take-";
constexpr int kSuffixLength = 6;

void PutLe(uint8_t* At, uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) At[i] = static_cast<uint8_t>(Value >> (8 * i));
}

uint32_t GetLe(const uint8_t* At, int Bytes) {
  uint32_t v = 0;
  for (int i = 0; i < Bytes; ++i) v |= uint32_t{At[i]} << (8 * i);
  return v;
}

void MakeHeader(uint8_t (&H)[kHeaderBytes], const TAudioFormat& F, int64_t DataBytes) {
  std::memcpy(H, "RIFF", 4);
  PutLe(H + 4, static_cast<uint32_t>(DataBytes + kHeaderBytes - 8), 4);
  std::memcpy(H + 8, "WAVEfmt ", 8);
  PutLe(H + 16, 16, 4);
  PutLe(H + 20, 1, 2);  // PCM
  PutLe(H + 22, static_cast<uint32_t>(F.Channels), 2);
  PutLe(H + 24, static_cast<uint32_t>(F.SampleRate), 4);
  PutLe(H + 28, static_cast<uint32_t>(F.BytesPerSecond()), 4);
  PutLe(H + 32, static_cast<uint32_t>(F.BlockAlign()), 2);
  PutLe(H + 34, static_cast<uint32_t>(F.Bits), 2);
  std::memcpy(H + 36, "data", 4);
  PutLe(H + 40, static_cast<uint32_t>(DataBytes), 4);
}

QString TakePrefix(const QString& Target) {
  const QFileInfo info(Target);
  return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(kTakeMarker);
}

bool Occupied(const QString& Name) {
  struct stat st {};
  return ::lstat(QFile::encodeName(Name).constData(), &st) == 0;
}

// Moves From to the first free name for Target (Target itself when allowed
// and free), never over an existing file. The name, or empty with errno.
QString MoveToFreeName(const QString& From, const QString& Target, bool AllowTarget) {
  const QFileInfo info(Target);
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  const QByteArray from = QFile::encodeName(From);
  for (int n = AllowTarget ? 1 : 2; n < 10000; ++n) {
    const QString name = n == 1 ? Target
                                : info.absolutePath() + QLatin1Char('/') + base + QLatin1Char('-') +
                                      QString::number(n) + suffix;
    if (Occupied(name)) continue;
    const QByteArray to = QFile::encodeName(name);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
      return name;
    if (errno == EEXIST) continue;
    // File systems without the flag: a second name and then the old one
    // goes, which fails as well when the name has been taken meanwhile.
    if (errno != EINVAL && errno != ENOSYS) return {};
    if (::link(from.constData(), to.constData()) == 0) {
      ::unlink(from.constData());
      return name;
    }
    if (errno == EEXIST) continue;
    if (::rename(from.constData(), to.constData()) == 0) return name;
    return {};
  }
  errno = EEXIST;
  return {};
}

// Reads a side file's header. False when it is none of ours, or when another
// recording (of any process) still holds it.
bool ExamineTake(const QString& File, TLeftTake& Take) {
  const int fd = ::open(QFile::encodeName(File).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  uint8_t h[kHeaderBytes];
  struct stat st {};
  bool ok = ::flock(fd, LOCK_SH | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            ::pread(fd, h, kHeaderBytes, 0) == kHeaderBytes && std::memcmp(h, "RIFF", 4) == 0 &&
            std::memcmp(h + 8, "WAVEfmt ", 8) == 0;
  ::close(fd);
  const uint32_t align = ok ? GetLe(h + 32, 2) : 0;
  if (align == 0) return false;
  Take.File = File;
  Take.SampleRate = static_cast<int32_t>(GetLe(h + 24, 4));
  Take.Frames = (st.st_size - kHeaderBytes) / align;
  return true;
}

void WriteNote(const QString& Note, const QString& Side, const QString& Target) {
  QFile f(Note);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(Side.toUtf8() + '\n' + Target.toUtf8() + '\n');
}

}  // namespace

TRecorderFile::TRecorderFile(TWriteSink* Sink) : TakeFolder(DefaultTakeFolder()), sink_(Sink) {}

QString TRecorderFile::DefaultTakeFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
         QStringLiteral("/takes");
}

TRecorderFile::~TRecorderFile() {
  QString ignored;
  Close(ignored);
}

QString TRecorderFile::Reason(int Errno) const {
  return QString::fromUtf8("Die Aufnahme „%1“ kann nicht geschrieben werden: %2")
      .arg(target_, SystemErrorText(Errno));
}

bool TRecorderFile::Open(const QString& Target, const TAudioFormat& Format, QString& Error) {
  QString ignored;
  Close(ignored);
  target_ = Target;
  format_ = Format;
  dataBytes_ = 0;
  if (Format.Bits != 16 || Format.Channels <= 0 || Format.SampleRate <= 0) {
    Error =
        QString::fromUtf8("Die Aufnahme „%1“: nur 16-Bit-PCM kann geschrieben werden").arg(Target);
    return false;
  }
  kept_.clear();
  rescued_.clear();
  saveTarget_ = SaveTarget(Target);
  // What a crashed recording of this target left gets a name of its own
  // before anything else happens here, so that no take can be lost.
  const QFileInfo info(saveTarget_);
  const QList<TLeftTake> left = LeftTakes(QString(), {info.absolutePath()});
  for (const TLeftTake& take : left) {
    if (take.Target != info.absoluteFilePath()) continue;
    const QString name = KeepLeftTake(take, ignored, false);
    if (!name.isEmpty()) rescued_.append({name, take.Frames, take.SampleRate});
  }
  const QString prefix = TakePrefix(saveTarget_);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    side_ = QFile::encodeName(prefix + RandomSuffix());
    fd_ = ::open(side_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    Error = Reason(errno);
    side_.clear();
    return false;
  }
  // The lock tells LeftTakes that this take is still being recorded; it goes
  // with the process.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  uint8_t header[kHeaderBytes];
  MakeHeader(header, format_, 0);
  TWriteSink system;
  TWriteSink& sink = sink_ ? *sink_ : system;
  int64_t done = 0;
  while (done < kHeaderBytes) {
    const ssize_t n = sink.Write(fd_, reinterpret_cast<const char*>(header) + done,
                                 static_cast<size_t>(kHeaderBytes - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Error = Reason(n < 0 ? errno : ENOSPC);
      Discard();
      return false;
    }
    done += n;
  }
  headerBytes_ = 0;
  if (!TakeFolder.isEmpty() && QDir().mkpath(TakeFolder)) {
    note_ = TakeFolder + QLatin1Char('/') + RandomSuffix() + QStringLiteral(".take");
    WriteNote(note_, QFile::decodeName(side_), info.absoluteFilePath());
  }
  return true;
}

bool TRecorderFile::Write(const uint8_t* Data, int64_t Bytes, QString& Error) {
  if (fd_ < 0) {
    Error = Reason(EBADF);
    return false;
  }
  Bytes -= Bytes % format_.BlockAlign();
  int failure = 0;
  if (dataBytes_ + Bytes > kMaxDataBytes) {
    Bytes = (kMaxDataBytes - dataBytes_) / format_.BlockAlign() * format_.BlockAlign();
    failure = EFBIG;
  }
  TWriteSink system;
  TWriteSink& sink = sink_ ? *sink_ : system;
  int64_t done = 0;
  while (done < Bytes) {
    const ssize_t n = sink.Write(fd_, reinterpret_cast<const char*>(Data) + done,
                                 static_cast<size_t>(Bytes - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    done += n;
    dataBytes_ += n;
  }
  if (failure == 0) {
    // After the first buffer and then at least every quarter second of
    // sound: a crash leaves a file that plays up to then.
    if (headerBytes_ == 0 || dataBytes_ - headerBytes_ >= format_.BytesPerSecond() / 4)
      UpdateHeader();
    return true;
  }
  const bool targetExisted = Occupied(saveTarget_);
  Error = failure == EFBIG && done == Bytes
              ? QString::fromUtf8(
                    "Die Aufnahme „%1“ hat die größte Länge einer Wave-Datei "
                    "(4 GB) erreicht")
                    .arg(target_)
              : Reason(failure);
  QString closeError;
  if (!Finish(false, closeError)) {
    Error += QLatin1String("; ") + closeError;
  } else {
    Error += QString::fromUtf8("; die Aufnahme bis dahin ist in „%1“ gespeichert").arg(kept_);
    if (targetExisted) Error += QString::fromUtf8(", „%1“ bleibt unverändert").arg(saveTarget_);
  }
  return false;
}

void TRecorderFile::UpdateHeader() {
  const int64_t bytes = dataBytes_ - dataBytes_ % format_.BlockAlign();
  uint8_t header[kHeaderBytes];
  MakeHeader(header, format_, bytes);
  // The header's place is on the disk already: this needs no new space.
  if (::pwrite(fd_, header, kHeaderBytes, 0) == kHeaderBytes) headerBytes_ = bytes;
}

bool TRecorderFile::Finish(bool Complete, QString& Error) {
  // A write cut short may have left part of a frame; the file keeps whole
  // frames only.
  dataBytes_ -= dataBytes_ % format_.BlockAlign();
  uint8_t header[kHeaderBytes];
  MakeHeader(header, format_, dataBytes_);
  bool ok = ftruncate(fd_, kHeaderBytes + dataBytes_) == 0;
  // The header's place is already on the disk, so this needs no new space.
  ok = ok && pwrite(fd_, header, kHeaderBytes, 0) == kHeaderBytes;
  ok = ok && fsync(fd_) == 0;
  int error = errno;
  ::close(fd_);
  fd_ = -1;
  const QString side = QFile::decodeName(side_);
  if (ok) {
    if (Complete) {
      ok = std::rename(side_.constData(), QFile::encodeName(saveTarget_).constData()) == 0;
      if (ok) kept_ = saveTarget_;
    } else {
      // A take that ended early never replaces a recording of that name.
      kept_ = MoveToFreeName(side, saveTarget_, true);
      ok = !kept_.isEmpty();
    }
    error = errno;
  }
  side_.clear();
  if (ok) {
    RemoveNote();
    return true;
  }
  // The samples stay in the side file rather than being lost with it; the
  // note lets the next start find them.
  kept_ = side;
  Error = Reason(error) + QString::fromUtf8("; die Aufnahme liegt in „%1“").arg(side);
  return false;
}

bool TRecorderFile::Close(QString& Error, bool Complete) {
  if (fd_ < 0) return false;
  if (Frames() == 0) {
    Discard();
    return false;
  }
  return Finish(Complete, Error);
}

void TRecorderFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!side_.isEmpty()) unlink(side_.constData());
  side_.clear();
  RemoveNote();
}

void TRecorderFile::RemoveNote() {
  if (!note_.isEmpty()) QFile::remove(note_);
  note_.clear();
}

QList<TLeftTake> TRecorderFile::LeftTakes(const QString& TakeFolder, const QStringList& Folders) {
  QList<TLeftTake> takes;
  auto add = [&](TLeftTake& Take, const QString& Note) {
    for (const TLeftTake& t : takes)
      if (t.File == Take.File) return;
    if (Take.Frames <= 0) {
      // Nothing recorded: nothing to offer.
      QFile::remove(Take.File);
      if (!Note.isEmpty()) QFile::remove(Note);
      return;
    }
    Take.Note = Note;
    takes.append(Take);
  };
  if (!TakeFolder.isEmpty()) {
    const QDir dir(TakeFolder);
    for (const QString& name : dir.entryList({QStringLiteral("*.take")}, QDir::Files)) {
      const QString note = dir.filePath(name);
      QFile f(note);
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QList<QByteArray> lines = f.readAll().split('\n');
      f.close();
      TLeftTake take;
      if (lines.size() < 2) continue;
      take.Target = QString::fromUtf8(lines[1]);
      const QString side = QString::fromUtf8(lines[0]);
      if (!Occupied(side)) {
        QFile::remove(note);  // closed, or kept since
        continue;
      }
      if (ExamineTake(side, take)) add(take, note);
    }
  }
  for (const QString& folder : Folders) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*") + QLatin1String(kTakeMarker) + QLatin1Char('*')},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
      const qsizetype marker = name.lastIndexOf(QLatin1String(kTakeMarker));
      if (marker <= 1 || name.size() != marker + qsizetype{sizeof kTakeMarker} - 1 + kSuffixLength)
        continue;
      TLeftTake take;
      take.Target = dir.absoluteFilePath(name.mid(1, marker - 1));
      if (ExamineTake(dir.absoluteFilePath(name), take)) add(take, QString());
    }
  }
  return takes;
}

QString TRecorderFile::KeepLeftTake(const TLeftTake& Take, QString& Error, bool AllowTarget) {
  // The header may be a little behind the data the crash left; it gets the
  // length of the whole frames there are.
  const QByteArray file = QFile::encodeName(Take.File);
  const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  uint8_t h[kHeaderBytes];
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && ::pread(fd, h, kHeaderBytes, 0) == kHeaderBytes) {
    const uint32_t align = std::max<uint32_t>(GetLe(h + 32, 2), 1);
    const int64_t bytes =
        std::min<int64_t>((st.st_size - kHeaderBytes) / align * align, kMaxDataBytes);
    PutLe(h + 4, static_cast<uint32_t>(bytes + kHeaderBytes - 8), 4);
    PutLe(h + 40, static_cast<uint32_t>(bytes), 4);
    if (::pwrite(fd, h, kHeaderBytes, 0) == kHeaderBytes) ::fsync(fd);
  }
  if (fd >= 0) ::close(fd);
  const QString name = MoveToFreeName(Take.File, Take.Target, AllowTarget);
  if (name.isEmpty()) {
    Error = QString::fromUtf8("Die Aufnahme „%1“ kann nicht umbenannt werden: %2")
                .arg(Take.File, SystemErrorText(errno));
    return {};
  }
  if (!Take.Note.isEmpty()) QFile::remove(Take.Note);
  return name;
}

}  // namespace kadrin
