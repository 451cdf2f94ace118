#pragma once
// The end of a pipeline that a trigger feeds as fast as it takes the data,
// and the error a stage or sink reports in the user's words.

#include <QString>
#include <cstdint>
#include <stdexcept>

#include "audio/audioformat.h"

namespace kadrin {

class EAudioError : public std::runtime_error {
 public:
  explicit EAudioError(const QString& Message)
      : std::runtime_error(Message.toStdString()), message_(Message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

class TAudioSink {
 public:
  virtual ~TAudioSink() = default;
  // Each may throw EAudioError; after a failure the sink has cleaned up.
  virtual void Open(const TAudioFormat& Format) = 0;
  virtual void Write(const uint8_t* Data, int64_t Bytes) = 0;
  virtual void Finish() = 0;
  // Discards whatever was written; never throws.
  virtual void Cancel() noexcept = 0;
};

}  // namespace kadrin
