#pragma once
// Writes the stream as a 16-bit PCM WAV file. The data goes to a side file
// in the target's folder that is renamed into place only at a clean end, so a
// cancelled or failed mixdown never leaves a half-written file under the
// target's name, and a killed one's side file goes with the next write of
// the same target. A symbolic link as target stays; the file it names is
// replaced.

#include <QByteArray>
#include <QString>

#include "audio/audiosink.h"

typedef struct sf_private_tag SNDFILE;

namespace kadrin {

class TWaveWriter : public TAudioSink {
 public:
  explicit TWaveWriter(const QString& Target = {}) : target_(Target) {}
  ~TWaveWriter() override;

  const QString& FileName() const { return target_; }
  void SetFileName(const QString& Target) { target_ = Target; }
  // The side file while one is open, else empty.
  QString SideFileName() const;
  int64_t FramesWritten() const { return frames_; }

  // Errors name the target file and the system's reason.
  void Open(const TAudioFormat& Format) override;
  void Write(const uint8_t* Data, int64_t Bytes) override;
  void Finish() override;
  void Cancel() noexcept override;

 private:
  [[noreturn]] void Fail(int Errno, const QString& Fallback = {});

  QString target_;
  QString saveTarget_;  // target_ with links followed
  QByteArray side_;
  SNDFILE* file_ = nullptr;
  int32_t blockAlign_ = 4;
  int64_t frames_ = 0;
};

}  // namespace kadrin
