/*
 * Runs recording from a sound card input: the Qt audio source writes its buffers into a small
 * device that hands them to Feed, which keeps per-channel peaks, fires the auto start and appends
 * to the recording file. Monitor opens the file before the input starts; Close stops the input
 * before the file closes. Writing goes on and off through Start and Stop, the threshold, the frame
 * limit or a write failure.
 */
#include "audio/recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QStorageInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kadrin {

const char* const TRecorder::kNoDataMessage = "Die Soundkarte sendet keine Daten !";

// What the sound card writes into: every buffer goes straight to Feed.
class TRecorder::TInput : public QIODevice {
 public:
  explicit TInput(TRecorder& Owner) : owner_(Owner) {}

 protected:
  // The device is only written to by the audio source; reading reports failure.
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* Data, qint64 Bytes) override {
    owner_.Feed(reinterpret_cast<const uint8_t*>(Data), Bytes);
    return Bytes;
  }

 private:
  TRecorder& owner_;
};

namespace {

QAudioDevice FindInput(const QByteArray& Id) {
  if (Id.isEmpty()) return QMediaDevices::defaultAudioInput();
  const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
  for (const QAudioDevice& d : inputs)
    if (d.id() == Id) return d;
  return {};
}

QAudioFormat StereoFormat(int32_t Rate) {
  QAudioFormat f;
  f.setSampleRate(Rate);
  f.setChannelCount(2);
  f.setSampleFormat(QAudioFormat::Int16);
  return f;
}

}  // namespace

TRecorder::TRecorder(TWriteSink* Sink) : sink_(Sink), file_(Sink) {}

TRecorder::~TRecorder() {
  Close();
}

bool TRecorder::SupportsRate(const QByteArray& DeviceId, int32_t Rate) {
  const QAudioDevice device = FindInput(DeviceId);
  return !device.isNull() && device.isFormatSupported(StereoFormat(Rate));
}

// For -6 dB: 10^(-0.3) × 32767 ≈ 0.5012 × 32767 ≈ 16422.
int32_t TRecorder::ThresholdOf(int Db) {
  return static_cast<int32_t>(std::lround(std::pow(10.0, Db / 20.0) * 32767.0));
}

bool TRecorder::SetSampleRate(int32_t Rate) {
  if (Rate == rate_) return true;
  // While monitoring, Monitor reopens under the same file name at the new rate, and this first
  // closes the take in progress.
  if ((Rate != 44100 && Rate != 48000) || !SupportsRate(deviceId_, Rate)) return false;
  rate_ = Rate;
  if (monitoring_) {
    QString error;
    const QString name = file_.FileName();
    if (!Monitor(name, error) && OnError) OnError(error);
  }
  return true;
}

void TRecorder::SetThresholdDb(int Db) {
  // Values above 0 dB are cut to 0; no lower bound is applied here.
  thresholdDb_ = std::min(Db, 0);
  threshold_ = ThresholdOf(thresholdDb_);
}

void TRecorder::SetAutoStart(bool On) {
  autoStart_ = On;
  // Switching it on arms it again, so a loud buffer can start a recording again after an earlier
  // auto start.
  if (On) armed_ = true;
}

bool TRecorder::Monitor(const QString& FileName, QString& Error) {
  QString closeError;
  // A take in progress is closed first; any error from that is reported only once the new
  // monitoring has started.
  Close(closeError);
  if (!file_.Open(FileName, {rate_, 2, 16}, Error)) return false;
  if (!StartInput(Error)) {
    QString ignored;
    file_.Close(ignored);  // still empty: leaves nothing behind
    return false;
  }
  monitoring_ = true;
  armed_ = true;
  peakL_ = peakR_ = 0;
  delivered_ = 0;
  if (!closeError.isEmpty() && OnError) OnError(closeError);
  return true;
}

bool TRecorder::StartInput(QString& Error) {
  // With external input the owner calls Feed itself, so no device is opened.
  if (ExternalInput) return true;
  // Set ahead so that every early return below reports the no-data message; cleared only on
  // success.
  Error = QString::fromUtf8(kNoDataMessage);
  const QAudioDevice device = FindInput(deviceId_);
  const QAudioFormat format = StereoFormat(rate_);
  if (device.isNull() || !device.isFormatSupported(format)) return false;
  source_ = std::make_unique<QAudioSource>(device, format);
  // Buffers of 8192 bytes (46 ms at 44.1 kHz) keep the meters and the auto
  // start prompt; the server left to itself hands over seconds at once.
  source_->setBufferSize(8192);
  input_ = std::make_unique<TInput>(*this);
  input_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  source_->start(input_.get());
  // A start that failed at once takes source and device down again.
  if (source_->error() != QAudio::NoError || source_->state() == QAudio::StoppedState) {
    StopInput();
    return false;
  }
  Error.clear();
  return true;
}

void TRecorder::StopInput() {
  if (source_) source_->stop();
  source_.reset();
  input_.reset();
  // Stopping the input ends monitoring too, so Feed ignores any buffer that still arrives.
  monitoring_ = false;
}

void TRecorder::SetRecording(bool On, bool Notify) {
  if (recording_ == On) return;
  recording_ = On;
  if (Notify && OnStateChange) OnStateChange();
}

void TRecorder::Start() {
  if (monitoring_) SetRecording(true, false);
}

void TRecorder::Stop() {
  SetRecording(false, false);
}

// The input stops before the file closes, so no buffer reaches a file being closed; auto start is
// disarmed.
bool TRecorder::Close(QString& Error, bool Complete) {
  StopInput();
  SetRecording(false, false);
  armed_ = false;
  return file_.Close(Error, Complete);
}

bool TRecorder::Close() {
  QString ignored;
  return Close(ignored);
}

int64_t TRecorder::FreeBytes(const QString& FileName) {
  const QStorageInfo storage(QFileInfo(FileName).absolutePath());
  return storage.isValid() ? storage.bytesAvailable() : -1;
}

int64_t TRecorder::FreeBytes() const {
  return FreeBytes(file_.FileName());
}

void TRecorder::TakePeaks(int32_t& Left, int32_t& Right) {
  Left = peakL_;
  Right = peakR_;
  // Reading resets the peaks, so each call returns the highest values since the call before.
  peakL_ = peakR_ = 0;
}

void TRecorder::Feed(const uint8_t* Data, int64_t Bytes) {
  if (!monitoring_) return;
  // Leftover bytes short of a whole frame are dropped.
  const int64_t frames = Bytes / 4;
  delivered_ += frames;
  int32_t left = 0, right = 0;
  for (int64_t i = 0; i < frames; ++i) {
    int16_t s[2];
    std::memcpy(s, Data + i * 4, 4);
    // |-32768| is shown as full scale like 32767.
    left = std::max(left, std::min<int32_t>(std::abs(int32_t{s[0]}), 32767));
    right = std::max(right, std::min<int32_t>(std::abs(int32_t{s[1]}), 32767));
  }
  peakL_ = std::max(peakL_, left);
  peakR_ = std::max(peakR_, right);

  // Auto start fires once per arming: it disarms itself, and only SetAutoStart or Monitor arm it
  // again.
  if (!recording_ && autoStart_ && armed_ && (left > threshold_ || right > threshold_)) {
    armed_ = false;
    SetRecording(true, true);
  }
  if (!recording_ || !file_.IsOpen()) return;
  int64_t take = frames;
  // Caps the frames at what is left under FrameLimit: with a limit of 1000 and 900 frames in the
  // file, a buffer of 256 frames writes only 100.
  if (FrameLimit > 0) take = std::clamp<int64_t>(FrameLimit - file_.Frames(), 0, frames);
  QString error;
  if (take > 0 && !file_.Write(Data, take * 4, error)) {
    // The file is closed as it stood; nothing more can go into it. The input
    // is inside this call, so it is stopped once the call has returned.
    monitoring_ = false;
    // Queued through the event loop because StopInput destroys input_, whose writeData is running
    // this call.
    if (input_)
      QMetaObject::invokeMethod(
          input_.get(), [this] { StopInput(); }, Qt::QueuedConnection);
    SetRecording(false, true);
    if (OnError) OnError(error);
    return;
  }
  // Reaching the limit ends recording but leaves monitoring running.
  if (FrameLimit > 0 && file_.Frames() >= FrameLimit) SetRecording(false, true);
}

}  // namespace kadrin
