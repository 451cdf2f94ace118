#include "audio/recorderfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

void PutLe(uint8_t* At, uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) At[i] = static_cast<uint8_t>(Value >> (8 * i));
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

}  // namespace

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
  const QFileInfo info(Target);
  const QString prefix = info.absolutePath() + QLatin1String("/.") + info.fileName();
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    side_ = QFile::encodeName(prefix + QLatin1Char('.') +
                              QString::number(QRandomGenerator::global()->generate(), 36));
    fd_ = ::open(side_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    Error = Reason(errno);
    side_.clear();
    return false;
  }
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
  if (failure == 0) return true;
  Error = failure == EFBIG && done == Bytes
              ? QString::fromUtf8(
                    "Die Aufnahme „%1“ hat die größte Länge einer Wave-Datei "
                    "(4 GB) erreicht")
                    .arg(target_)
              : Reason(failure);
  QString closeError;
  if (!Finish(closeError)) Error += QLatin1String("; ") + closeError;
  return false;
}

bool TRecorderFile::Finish(QString& Error) {
  // A write cut short may have left part of a frame; the file keeps whole
  // frames only.
  dataBytes_ -= dataBytes_ % format_.BlockAlign();
  uint8_t header[kHeaderBytes];
  MakeHeader(header, format_, dataBytes_);
  bool ok = ftruncate(fd_, kHeaderBytes + dataBytes_) == 0;
  // The header's place is already on the disk, so this needs no new space.
  ok = ok && pwrite(fd_, header, kHeaderBytes, 0) == kHeaderBytes;
  ok = ok && fsync(fd_) == 0;
  const int error = errno;
  ::close(fd_);
  fd_ = -1;
  if (ok && std::rename(side_.constData(), QFile::encodeName(target_).constData()) == 0) {
    side_.clear();
    return true;
  }
  // The samples stay in the side file rather than being lost with it.
  Error = Reason(ok ? errno : error) +
          QString::fromUtf8("; die Aufnahme liegt in „%1“").arg(QFile::decodeName(side_));
  side_.clear();
  return false;
}

bool TRecorderFile::Close(QString& Error) {
  if (fd_ < 0) return false;
  if (Frames() == 0) {
    Discard();
    return false;
  }
  return Finish(Error);
}

void TRecorderFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!side_.isEmpty()) unlink(side_.constData());
  side_.clear();
}

}  // namespace kadrin
