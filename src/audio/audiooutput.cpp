#include "audio/audiooutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "audio/audiosink.h"

namespace kadrin {

namespace {

constexpr int kPollMs = 10;
// The longest wait for the ring to fill before the device starts.
constexpr int kPreRollWaitMs = 2000;
// How much of the device's difference the clock takes per poll: two to
// three seconds to follow a lasting change. The server's reports swing by
// a hundred ms and more for seconds at a time; the clock follows their
// mean, and the card's own rate over a show.
constexpr double kClockGain = 0.004;
// A difference this large is no jitter: the device was restarted or stood.
constexpr double kClockResyncMs = 1000;
// A device whose position stands this long has gone (a sound server drops a
// stream whose device was removed without telling the sink).
constexpr double kStallMs = 3000;

double SteadyMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QString DeviceName(const QAudioDevice& Device) {
  return Device.description().isEmpty() ? QString::fromUtf8(Device.id()) : Device.description();
}

}  // namespace

TAudioOutput::TAudioOutput() : poll_(std::make_unique<QTimer>()) {
  poll_->setInterval(kPollMs);
  poll_->setTimerType(Qt::PreciseTimer);
  QObject::connect(poll_.get(), &QTimer::timeout, [this] { Poll(); });
}

TAudioOutput::~TAudioOutput() {
  Close();
}

bool TAudioOutput::HasDevice() {
  return !QMediaDevices::audioOutputs().isEmpty();
}

int64_t TAudioOutput::BufferBytes() const {
  return format_.BytesPerSecond() * kBufferMs / 1000 / format_.BlockAlign() * format_.BlockAlign();
}

void TAudioOutput::Open() {
  Close();
  QAudioDevice device;
  if (DeviceId.isEmpty()) {
    device = QMediaDevices::defaultAudioOutput();
  } else {
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
      if (d.id() == DeviceId) device = d;
    if (device.isNull())
      throw EAudioError(QStringLiteral("Das Audio-Ausgabegerät „%1“ gibt es nicht (mehr)")
                            .arg(QString::fromUtf8(DeviceId)));
  }
  if (device.isNull())
    throw EAudioError(
        QStringLiteral("Kein Audio-Ausgabegerät gefunden; die Show kann nicht mit "
                       "Ton gespielt werden"));

  format_ = ring_.Format();
  if (format_.Bits != 16 || format_.Channels < 1)
    throw EAudioError(
        QStringLiteral("Die Ausgabe spielt nur 16-Bit-PCM (%1 Bit geliefert)").arg(format_.Bits));
  QAudioFormat qf;
  qf.setSampleRate(format_.SampleRate);
  qf.setChannelCount(format_.Channels);
  qf.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(qf))
    throw EAudioError(QStringLiteral("Das Audio-Ausgabegerät „%1“ kann %2 Hz, %3 Kanäle, 16 Bit "
                                     "nicht spielen")
                          .arg(DeviceName(device))
                          .arg(format_.SampleRate)
                          .arg(format_.Channels));

  const int32_t buffers = std::max(PreRollSize, 1);
  ring_.BufferSize = BufferBytes();
  ring_.NumBuffers = buffers * 2;
  ring_.Open();  // may throw; then nothing else is open yet
  opened_ = true;
  scratch_.assign(static_cast<size_t>(BufferBytes()), 0);
  sink_ = std::make_unique<QAudioSink>(device, qf);
  sink_->setBufferSize(static_cast<qsizetype>(BufferBytes() * buffers));
}

void TAudioOutput::Start() {
  if (!opened_ || running_) return;
  underrunReported_ = false;
  stoppedAt_ = 0;
  clockSet_ = false;
  lastPlayed_ = 0;
  lastProcessed_ = -1;
  lastProgressAt_ = SteadyMs();
  levels_.Reset(format_);
  // What waits in the device is handed on but not yet heard; half a second
  // more covers a late display.
  samples_.Reset(format_, static_cast<int32_t>(std::max(PreRollSize, 1) * kBufferMs + 500));
  ring_.Start();
  // The device starts on a full ring, so the first reads are no underruns.
  const int64_t want = ring_.BufferSize * ring_.NumBuffers;
  for (int waited = 0; waited < kPreRollWaitMs && ring_.Available() < want && !ring_.Ended();
       waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  taken_ = 0;
  device_ = sink_->start();
  if (!device_ || sink_->error() == QAudio::OpenError || sink_->state() == QAudio::StoppedState) {
    ring_.Stop();
    throw EAudioError(QStringLiteral("Das Audio-Ausgabegerät lässt sich nicht starten"));
  }
  running_ = true;
  Feed();
  firstFill_ = taken_;
  poll_->start();
}

void TAudioOutput::Stop() {
  poll_->stop();
  // The device forgets its time when stopped.
  if (running_) stoppedAt_ = ClockMs();
  if (sink_) sink_->stop();
  if (opened_) ring_.Stop();
  running_ = false;
}

void TAudioOutput::Close() {
  Stop();
  device_ = nullptr;
  sink_.reset();
  if (opened_) ring_.Close();
  opened_ = false;
}

// The device is fed from the owner's thread as much as it takes each time;
// the reads never wait, so a chain that falls behind shows as an underrun.
void TAudioOutput::Feed() {
  int64_t room = sink_->bytesFree();
  while (room >= format_.BlockAlign()) {
    const int64_t n = ring_.Read(scratch_.data(), std::min<int64_t>(room, scratch_.size()));
    if (n <= 0) break;
    const qint64 written = device_->write(reinterpret_cast<const char*>(scratch_.data()), n);
    if (written > 0) {
      levels_.Add(scratch_.data(), written);
      samples_.Add(scratch_.data(), written);
      taken_ += written;
    }
    if (written < n) break;
    room -= n;
  }
}

int64_t TAudioOutput::PlayedMs() const {
  const int64_t played = running_ ? ClockMs() : stoppedAt_;
  return std::max<int64_t>(played + OutputLatencyMs, 0);
}

int64_t TAudioOutput::TakenMs() const {
  return format_.BytesPerSecond() > 0 ? BytesTaken() * 1000 / format_.BytesPerSecond() : 0;
}

int64_t TAudioOutput::RawPlayedMs() const {
  if (!sink_) return 0;
  // The sound server reports the stream's playing time, so what still waits
  // in the device buffer is already left out; it can never have played more
  // than it was given.
  return std::min<int64_t>(sink_->processedUSecs() / 1000, TakenMs());
}

void TAudioOutput::Discipline() {
  const double now = SteadyMs();
  const double raw = static_cast<double>(RawPlayedMs());
  if (!clockSet_) {
    // The server fills its buffer before it plays, which can take a second
    // on an idle server; what it reports until then runs on without sound.
    // It plays once it asks for more than that first fill: the stream's
    // start, within a poll.
    if (taken_ <= firstFill_ && !ring_.Ended()) return;
    clockSet_ = true;
    clockBase_ = 0;
    clockStart_ = now;
    return;
  }
  const double diff = raw - (clockBase_ + (now - clockStart_));
  if (std::abs(diff) > kClockResyncMs) {
    clockBase_ = raw;
    clockStart_ = now;
  } else {
    clockBase_ += diff * kClockGain;
  }
}

int64_t TAudioOutput::ClockMs() const {
  if (!clockSet_) return 0;
  const double clock = clockBase_ + (SteadyMs() - clockStart_);
  const int64_t played = std::clamp<int64_t>(static_cast<int64_t>(clock), lastPlayed_,
                                             std::max(TakenMs(), lastPlayed_));
  lastPlayed_ = played;
  return played;
}

void TAudioOutput::Poll() {
  if (!running_) return;
  Feed();
  Discipline();
  if (sink_->error() == QAudio::FatalError || sink_->error() == QAudio::IOError) {
    Stop();
    if (OnError) OnError(QStringLiteral("Fehler des Audio-Ausgabegeräts während der Wiedergabe"));
    return;
  }
  const int64_t processed = sink_->processedUSecs();
  const double now = SteadyMs();
  if (processed != lastProcessed_) {
    lastProcessed_ = processed;
    lastProgressAt_ = now;
  } else if (now - lastProgressAt_ > kStallMs) {
    Stop();
    if (OnError)
      OnError(
          QStringLiteral("Das Audio-Ausgabegerät spielt nicht mehr (entfernt oder vom "
                         "Sound-Server getrennt); die Wiedergabe wurde angehalten"));
    return;
  }
  if (ring_.Ended()) {
    // Everything is with the device; the end comes when it has played it.
    const int64_t takenMs = TakenMs();
    // The device goes idle as soon as the ring is empty, with its own
    // buffer still full; only the played time says when it is done.
    if (sink_->processedUSecs() / 1000 >= takenMs) {
      Stop();
      stoppedAt_ = takenMs;
      if (OnEnded) OnEnded();
    }
    return;
  }
  if (ring_.Underruns() > 0 && !underrunReported_) {
    underrunReported_ = true;
    if (OnUnderrun) OnUnderrun();
  }
}

}  // namespace kadrin
