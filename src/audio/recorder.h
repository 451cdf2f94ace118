#pragma once
// The wave recorder's engine: sound card input → level peaks and auto start →
// the recording file. Monitoring runs the input and the peaks; recording
// additionally writes what comes in. Headless: the window shows the peaks,
// the length and the free space it asks for here.
//
// Threading: the input delivers its buffers through the event loop of the
// thread that owns the recorder (the GUI thread in the program), so every
// call and every event here is on that thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/recorderfile.h"

class QAudioSource;
class QIODevice;

namespace kadrin {

class TWriteSink;

class TRecorder {
 public:
  // The auto-start slider's range in dB.
  static constexpr int kMinThresholdDb = -90;
  static constexpr int kMaxThresholdDb = -24;
  static const char* const kNoDataMessage;  // "Die Soundkarte sendet keine Daten !"

  // Sink: where the file's bytes go, nullptr for the disk.
  explicit TRecorder(TWriteSink* Sink = nullptr);
  ~TRecorder();  // as Close
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // --- Devices (the setting "DeviceIDRec"; empty: the default input) ---
  // Whether the input takes 16-bit stereo at Rate; false for an unknown id.
  static bool SupportsRate(const QByteArray& DeviceId, int32_t Rate);
  // The sample value a peak must exceed for Db: 10^(Db/20) × 32767, rounded.
  static int32_t ThresholdOf(int Db);

  void SetDeviceId(const QByteArray& Id) { deviceId_ = Id; }
  const QByteArray& DeviceId() const { return deviceId_; }
  // 44100 or 48000, the latter only when the device takes it; false (rate
  // unchanged) otherwise. While monitoring, the input restarts into the same
  // file at the new rate.
  bool SetSampleRate(int32_t Rate);
  int32_t SampleRate() const { return rate_; }

  // --- Auto start ---
  void SetThresholdDb(int Db);
  int ThresholdDb() const { return thresholdDb_; }
  int32_t Threshold() const { return threshold_; }
  // Switching it on arms it again.
  void SetAutoStart(bool On);
  bool AutoStart() const { return autoStart_; }
  bool AutoStartArmed() const { return armed_; }

  // --- Monitoring and recording ---
  // Ends a recording in progress, then starts the input into a new recording
  // for FileName (the file takes its name when the recording is closed).
  // False with Error ("Die Soundkarte sendet keine Daten !" when the input
  // does not start); the recorder is then idle.
  bool Monitor(const QString& FileName, QString& Error);
  void Start();  // writing on (while monitoring)
  void Stop();   // writing off
  // Stops the input and ends the recording: an empty one leaves no file.
  // Complete false: the take ended early (cancelled) and keeps off an
  // existing file of the target's name (TRecorderFile::Close). True when a
  // file was kept (KeptName); Error when keeping it failed.
  bool Close(QString& Error, bool Complete = true);
  bool Close();

  bool Monitoring() const { return monitoring_; }
  bool Recording() const { return recording_; }
  const QString& FileName() const { return file_.FileName(); }
  // Where the last take went, empty when none was kept.
  const QString& KeptName() const { return file_.KeptName(); }
  // Takes a crashed recording of the same file left, named by Monitor.
  const QList<TKeptTake>& Rescued() const { return file_.Rescued(); }
  // Where running recordings are noted (TRecorderFile::TakeFolder).
  void SetTakeFolder(const QString& Folder) { file_.TakeFolder = Folder; }
  int64_t RecordedFrames() const { return file_.Frames(); }
  int64_t RecordedMs() const { return file_.Frames() * 1000 / rate_; }
  // Frames the input has delivered since monitoring began, recorded or not;
  // a count that stands still tells an input that stopped delivering.
  int64_t DeliveredFrames() const { return delivered_; }
  // True: Monitor leaves the sound card alone and the owner supplies the
  // buffers through Feed (a test, or input from elsewhere).
  bool ExternalInput = false;
  // Recording stops by itself once this many frames are in the file (0: no
  // limit); for recordings of a given length.
  int64_t FrameLimit = 0;

  // Free bytes of the drive (folder) holding the file; -1 when unknown.
  int64_t FreeBytes() const;
  static int64_t FreeBytes(const QString& FileName);

  // Highest sample value (0..32767) per channel since the last call.
  void TakePeaks(int32_t& Left, int32_t& Right);

  // Recording went on or off by itself (auto start, frame limit, a failure).
  std::function<void()> OnStateChange;
  // Writing failed (a full disk): recording and input have stopped, what was
  // written is kept. The message names the file and the reason, in German.
  std::function<void(const QString&)> OnError;

  // One buffer of interleaved 16-bit stereo from the input; public so that
  // the chain can be fed without a sound card.
  void Feed(const uint8_t* Data, int64_t Bytes);

 private:
  class TInput;
  bool StartInput(QString& Error);
  void StopInput();
  void SetRecording(bool On, bool Notify);

  TWriteSink* sink_;
  QByteArray deviceId_;
  int32_t rate_ = 44100;
  int thresholdDb_ = kMinThresholdDb;
  int32_t threshold_ = 1;
  bool autoStart_ = false;
  bool armed_ = false;
  bool monitoring_ = false;
  bool recording_ = false;
  int32_t peakL_ = 0;
  int32_t peakR_ = 0;
  int64_t delivered_ = 0;
  TRecorderFile file_;
  std::unique_ptr<QAudioSource> source_;
  std::unique_ptr<TInput> input_;
};

}  // namespace kadrin
