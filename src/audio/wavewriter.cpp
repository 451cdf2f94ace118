/*
 * Writes 16-bit PCM WAV through libsndfile into a side file made for the target with its links
 * followed. Open creates the side file, Write appends whole frames, Finish closes it (writing the
 * header) and renames it over the target, and Cancel closes and deletes it. Every failure goes
 * through Fail, which cancels first, so an exception leaves neither a side file nor an open
 * handle.
 */
#include "audio/wavewriter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>

#include "platform/safefile.h"
#include "platform/syserror.h"

namespace kadrin {

TWaveWriter::~TWaveWriter() {
  Cancel();
}

QString TWaveWriter::SideFileName() const {
  return QFile::decodeName(side_);
}

void TWaveWriter::Fail(int Errno, const QString& Fallback) {
  Cancel();
  // The system text wins whenever errno is set; Fallback is used only with errno 0, as for the
  // format refusal.
  const QString reason = Errno != 0 || Fallback.isEmpty() ? SystemErrorText(Errno) : Fallback;
  throw EAudioError(
      QString::fromUtf8("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(target_, reason));
}

void TWaveWriter::Open(const TAudioFormat& Format) {
  Cancel();
  if (Format.Bits != 16 || Format.Channels <= 0 || Format.SampleRate <= 0)
    Fail(0, QString::fromUtf8("nur 16-Bit-PCM kann geschrieben werden"));
  // A link stays a link: the file it names is replaced. The side file of a
  // killed mixdown into the same file goes now.
  saveTarget_ = SaveTarget(target_);
  QString side;
  const int fd = CreateSideFile(saveTarget_, O_WRONLY, side);
  if (fd < 0) Fail(errno);
  side_ = QFile::encodeName(side);
  SF_INFO sf{};
  sf.samplerate = Format.SampleRate;
  sf.channels = Format.Channels;
  sf.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  errno = 0;
  file_ = sf_open_fd(fd, SFM_WRITE, &sf, SF_TRUE);
  if (!file_) {
    // errno is saved before close can change it.
    const int error = errno;
    const QString text = QString::fromUtf8(sf_strerror(nullptr));
    close(fd);
    Fail(error, text);
  }
  blockAlign_ = Format.BlockAlign();
  frames_ = 0;
}

void TWaveWriter::Write(const uint8_t* Data, int64_t Bytes) {
  if (!file_) Fail(EBADF);
  // A trailing partial frame is dropped: with a block align of 4, 10 bytes write 2 frames.
  const sf_count_t frames = Bytes / blockAlign_;
  if (frames <= 0) return;
  errno = 0;
  // The pipeline's buffers are ours and aligned; the data is native 16-bit.
  const sf_count_t done = sf_writef_short(file_, reinterpret_cast<const short*>(Data), frames);
  if (done != frames) {
    const int error = errno;
    Fail(error, QString::fromUtf8(sf_strerror(file_)));
  }
  frames_ += done;
}

void TWaveWriter::Finish() {
  if (!file_) Fail(EBADF);
  errno = 0;
  sf_write_sync(file_);
  SNDFILE* file = file_;
  // file_ is cleared before sf_close so that the Cancel inside Fail does not close it a second
  // time, but still deletes the side file.
  file_ = nullptr;
  // Closing writes the final header.
  if (sf_close(file) != 0) {
    const int error = errno;
    Fail(error, QString::fromUtf8("die Kopfdaten lassen sich nicht schreiben"));
  }
  if (std::rename(side_.constData(), QFile::encodeName(saveTarget_).constData()) != 0) Fail(errno);
  // Cleared so that a later Cancel, as in the destructor, unlinks nothing.
  side_.clear();
}

void TWaveWriter::Cancel() noexcept {
  if (file_) sf_close(file_);
  file_ = nullptr;
  if (!side_.isEmpty()) unlink(side_.constData());
  side_.clear();
}

}  // namespace kadrin
