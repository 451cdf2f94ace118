#pragma once
// The recorder's wave file. Samples go to a side file in the target's folder
// that takes the target's name when the recording is closed. Unlike the
// mixdown's writer, a failed write (a full disk) keeps everything written up
// to then: a recording cannot be made again, so a short file beats none.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "audio/audioformat.h"

namespace kadrin {

class TWriteSink;

class TRecorderFile {
 public:
  // Sink: nullptr for the system's write(2); tests put in a failing one.
  explicit TRecorderFile(TWriteSink* Sink = nullptr) : sink_(Sink) {}
  ~TRecorderFile();  // as Close
  TRecorderFile(const TRecorderFile&) = delete;
  TRecorderFile& operator=(const TRecorderFile&) = delete;

  // Starts a new, empty recording for Target (16-bit PCM). The target itself
  // is untouched until Close. False with Error naming the file and reason.
  bool Open(const QString& Target, const TAudioFormat& Format, QString& Error);
  // Appends whole frames. On failure the file is closed as it stands (header
  // made right, renamed into place) and Error names file and reason.
  bool Write(const uint8_t* Data, int64_t Bytes, QString& Error);
  // Ends the recording: an empty one is removed and leaves the target as it
  // was; otherwise the header gets its lengths and the file its name. True
  // when a file was kept.
  bool Close(QString& Error);

  bool IsOpen() const { return fd_ >= 0; }
  const QString& FileName() const { return target_; }
  int64_t Frames() const { return dataBytes_ / format_.BlockAlign(); }
  const TAudioFormat& Format() const { return format_; }

 private:
  QString Reason(int Errno) const;
  bool Finish(QString& Error);  // header, close, rename; fd_ stays -1 after
  void Discard() noexcept;

  TWriteSink* sink_;
  QString target_;
  QByteArray side_;
  TAudioFormat format_;
  int fd_ = -1;
  int64_t dataBytes_ = 0;
};

}  // namespace kadrin
