#pragma once
// The wave cutter's listening: a stretch of one wave file through the sound
// card, as the cutter has it now (cuts left out, the envelope applied), and
// the frame of the file that is heard at the moment, for a moving cursor.
//
// Threading: the owner's thread, which runs a Qt event loop while playing;
// the file is read on the output's reading thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kadrin {

class TAudioOutput;
class TWaveCut;

class TWavePreview {
 public:
  TWavePreview();
  ~TWavePreview();
  TWavePreview(const TWavePreview&) = delete;
  TWavePreview& operator=(const TWavePreview&) = delete;

  // The device to play on; empty for the system's default.
  QByteArray DeviceId;

  // Plays the file frames [From, To) of Cut (a stretch that is all cut
  // plays nothing and returns false). Throws EAudioError (German) when the
  // sound card or the file refuses; nothing plays then.
  bool Play(const TWaveCut& Cut, int64_t From, int64_t To);
  void Stop();
  bool Playing() const;
  // The file frame heard now; the start of the stretch before it plays.
  int64_t Frame() const;

  // The stretch has been played to its end; the output has stopped.
  // Both come from inside the output: Play and Stop wait until they return
  // (queue them).
  std::function<void()> OnEnded;
  // The sound card failed while playing (German); the output has stopped.
  std::function<void(const QString&)> OnError;

 private:
  class TStage;
  std::unique_ptr<TStage> stage_;
  std::unique_ptr<TAudioOutput> output_;
};

}  // namespace kadrin
