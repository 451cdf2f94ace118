#pragma once
// The sound card at the end of the playback chain: a ring buffer reads the
// stage before it ahead on its own thread, and a short timer hands the
// device as much 16-bit PCM as it has room for, never waiting on the ring. The played position
// comes from the device, not from what was handed to it: a clock that runs
// with the machine's time and is pulled gently towards what the device
// reports, because the sound server reports in steps and sometimes a block
// ahead or behind, and a show clock must neither jump nor stall.
//
// Threading: every call, and every event, on the owner's thread, which must
// run a Qt event loop while playing (the device is fed from it).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/audioformat.h"
#include "audio/frequencybands.h"
#include "audio/levelhistory.h"
#include "audio/ringbuffer.h"

class QAudioSink;
class QIODevice;
class QTimer;

namespace kadrin {

class TAudioStage;

class TAudioOutput {
 public:
  static constexpr int32_t kBufferMs = 200;  // one output buffer

  TAudioOutput();
  ~TAudioOutput();
  TAudioOutput(const TAudioOutput&) = delete;
  TAudioOutput& operator=(const TAudioOutput&) = delete;

  // Set before Open. An empty id is the system's default device.
  QByteArray DeviceId;
  int32_t PreRollSize = 4;      // output buffers; the ring holds twice as many
  int32_t OutputLatencyMs = 0;  // added to the played position

  // True when the machine has any output device.
  static bool HasDevice();

  // The chain before the ring buffer (not owned); it delivers 16-bit PCM.
  void SetInput(TAudioStage* Stage) { ring_.SetInput(Stage); }
  // Opens the chain and the device; throws EAudioError (German) when there
  // is no device or it refuses the format. After a failure all is closed.
  void Open();
  // Fills the ring and starts the device.
  void Start();
  // Stops the device and the chain; no events follow.
  void Stop();
  void Close();
  bool Running() const { return running_; }

  const TAudioFormat& Format() const { return format_; }
  // Ms of the stream the device has played since Start, plus OutputLatencyMs
  // (never below 0). Never goes back while running, never beyond what the
  // device was given.
  int64_t PlayedMs() const;
  // Bytes the device has taken from the ring so far.
  int64_t BytesTaken() const { return taken_; }
  int64_t Underruns() const { return ring_.Underruns(); }
  // The peaks of what was handed to the device, by stream position in ms
  // (the scale of PlayedMs); kept from Start to the next Start.
  const TLevelHistory& Levels() const { return levels_; }
  // The last samples handed to the device, for the spectrum, on the same
  // scale; they reach back over the device's queue.
  const TSampleHistory& Samples() const { return samples_; }

  // The ring ran empty while the stream was still running (the chain fell
  // behind). Once per Start; the output keeps running.
  std::function<void()> OnUnderrun;
  // Everything has been played; the output has stopped itself.
  std::function<void()> OnEnded;
  // The device failed while playing, or its position stood for seconds (it
  // was removed); German. The output has stopped.
  std::function<void(const QString&)> OnError;

 private:
  void Poll();
  void Feed();
  int64_t RawPlayedMs() const;
  int64_t TakenMs() const;
  // The show clock: steady between polls, pulled towards the device's report.
  void Discipline();
  int64_t ClockMs() const;
  int64_t BufferBytes() const;

  TRingBuffer ring_;
  TLevelHistory levels_;
  TSampleHistory samples_;
  TAudioFormat format_;
  std::vector<uint8_t> scratch_;  // one buffer on its way to the device
  QIODevice* device_ = nullptr;   // the device's input while running (not owned)
  int64_t taken_ = 0;
  std::unique_ptr<QAudioSink> sink_;
  std::unique_ptr<QTimer> poll_;
  bool opened_ = false;
  bool running_ = false;
  bool underrunReported_ = false;
  int64_t stoppedAt_ = 0;  // the played ms when the device stopped
  bool clockSet_ = false;
  int64_t firstFill_ = 0;  // bytes the device took at its start
  double clockBase_ = 0;   // played ms at clockStart_
  double clockStart_ = 0;  // steady-clock ms
  mutable int64_t lastPlayed_ = 0;
  int64_t lastProcessed_ = -1;  // the device's last report, and when it came
  double lastProgressAt_ = 0;
};

}  // namespace kadrin
