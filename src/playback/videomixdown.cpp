/*
 * Renders a range of the show into a video file: the mixdown chain's output runs through a trigger
 * into a sink that writes each piece of sound and then the picture frames whose time that sound
 * has reached. Mix first checks the container, frame rate, frame source, sample rate and range,
 * and returns a message before the sink is built. Only then does it build the chain, the sink and
 * the trigger, and it turns the trigger's end into the result. Warnings from both the chain and
 * the sink go through Warn, which passes each text on only once.
 */
#include "playback/videomixdown.h"

#include <algorithm>

#include "audio/audiosink.h"
#include "audio/trigger.h"
#include "playback/mixdownchain.h"
#include "show/show.h"

namespace kadrin {

namespace {

// The end of the chain: the sound goes into the video file as it comes, and
// after each piece of sound the frames whose time it has reached.
class TVideoSink : public TAudioSink {
 public:
  // Source is held by reference, so the function must outlive the sink; Mix passes its own member.
  TVideoSink(const QString& Target, const TFrameSource& Source, QSize Size, int32_t Rate,
             TVideoCodec Codec, TAudioCodec Audio, int32_t From,
             std::function<void(const QString&)> Warn)
      : writer_(Target),
        source_(Source),
        size_(Size),
        rate_(Rate),
        codec_(Codec),
        audio_(Audio),
        from_(From),
        warn_(std::move(Warn)) {}

  const TVideoWriter& Writer() const { return writer_; }
  int64_t Frames() const { return next_; }

  // Write reads the bytes as int16 frames of Format.Channels samples, so only 16-bit sound with at
  // least one channel is taken. The black image is what the frame source paints over first, and
  // the counters start from zero.
  void Open(const TAudioFormat& Format) override {
    if (Format.Bits != 16 || Format.Channels <= 0)
      throw EAudioError(
          QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: nur 16-Bit-Ton ist möglich")
              .arg(writer_.Target()));
    frame_ = QImage(size_, QImage::Format_RGB32);
    if (frame_.isNull()) throw EAudioError(NoMemory());
    frame_.fill(Qt::black);
    channels_ = Format.Channels;
    sampleRate_ = Format.SampleRate;
    samples_ = 0;
    next_ = 0;
    const TVideoFormat format{size_.width(),   size_.height(), rate_, Format.SampleRate,
                              Format.Channels, codec_,         audio_};
    if (!writer_.Open(format)) throw EAudioError(writer_.ErrorText());
    // A non-empty notice from the opened writer goes to the warning handler; in Mix that is Warn,
    // which drops repeats.
    if (!writer_.Notice().isEmpty() && warn_) warn_(writer_.Notice());
  }

  void Write(const uint8_t* Data, int64_t Bytes) override {
    // Bytes becomes whole frames of channels_ samples: 4096 bytes of stereo give 1024 frames.
    const int64_t frames = Bytes / (2 * channels_);
    // The pipeline's buffers are ours and aligned; the data is native 16-bit.
    if (!writer_.WriteAudio(reinterpret_cast<const int16_t*>(Data), frames))
      throw EAudioError(writer_.ErrorText());
    // samples_ counts sound frames written so far; WriteDueFrames compares frame times against it.
    samples_ += frames;
    WriteDueFrames();
  }

  void Finish() override {
    // Frames due for the last piece of sound are written before the writer closes the file; no
    // frame lies past the sound.
    WriteDueFrames();
    if (!writer_.Finish()) throw EAudioError(writer_.ErrorText());
  }

  void Cancel() noexcept override { writer_.Cancel(); }

 private:
  QString NoMemory() const {
    return QStringLiteral(
               "Die Datei „%1“ kann nicht geschrieben werden: kein Speicher für ein Bild")
        .arg(writer_.Target());
  }

  // Frame k is due once the sound reaches its time k / rate s; so a second
  // of sound has exactly rate frames, whatever the buffer size.
  void WriteDueFrames() {
    // Integer arithmetic avoids rounding. At 44100 Hz and 5 frames/s, frame 0 is due after any
    // sound, and frame 1 once samples_ passes 8820, because 1 × 44100 < samples_ × 5.
    while (next_ * sampleRate_ < samples_ * rate_) {
      // With From 1000 and rate 5, frame 3 is painted at 1000 + 3 × 1000 / 5 = 1600 ms.
      source_(TVideoMixdown::FrameTime(from_, next_, rate_), frame_);
      // A source may hand back an image of another size in place of frame_; it is scaled to the
      // frame size.
      if (frame_.size() != size_)
        frame_ = frame_.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      // The picture mixer's bytes go to the encoder's conversion as they are.
      if (frame_.format() != QImage::Format_RGB32 && frame_.format() != QImage::Format_BGR888)
        frame_ = frame_.convertToFormat(QImage::Format_RGB32);
      // A null image after scaling or converting means the copy could not be made.
      if (frame_.isNull()) {
        writer_.Cancel();  // the trigger leaves the cleaning up to a failed sink
        throw EAudioError(NoMemory());
      }
      const TFramePixels layout =
          frame_.format() == QImage::Format_BGR888 ? TFramePixels::Bgr24 : TFramePixels::Rgb32;
      // A source that left the picture untouched (a still slide) keeps its
      // key: the writer reuses the last conversion.
      const bool same = next_ > 0 && frame_.cacheKey() == lastKey_;
      if (!(same ? writer_.RepeatFrame()
                 : writer_.WriteFrame(frame_.constBits(), frame_.bytesPerLine(), layout)))
        throw EAudioError(writer_.ErrorText());
      // The key is kept after every frame, so the next comparison is with the frame just written.
      lastKey_ = frame_.cacheKey();
      ++next_;
    }
  }

  TVideoWriter writer_;
  const TFrameSource& source_;
  QSize size_;
  int32_t rate_;
  TVideoCodec codec_;
  TAudioCodec audio_;
  int32_t from_;
  std::function<void(const QString&)> warn_;
  QImage frame_;
  int32_t channels_ = 2;
  int64_t sampleRate_ = 44100;
  int64_t samples_ = 0;
  int64_t next_ = 0;
  qint64 lastKey_ = 0;
};

}  // namespace

void TVideoMixdown::Warn(TVideoMixdownResult& Result, const QString& Text) {
  // Each text is stored and passed to OnWarning only once per run, even when it is reported many
  // times.
  if (Result.Warnings.contains(Text)) return;
  Result.Warnings.append(Text);
  if (OnWarning) OnWarning(Text);
}

TVideoMixdownResult TVideoMixdown::Mix(const QString& FileName, int32_t From, int32_t To) {
  TVideoMixdownResult result;
  // A Cancel from an earlier run does not stop this one.
  cancel_ = false;
  TVideoContainer container;
  if (!TVideoWriter::ContainerOf(FileName, container)) {
    result.Message = QStringLiteral(
                         "„%1“: nur Videos mit der Endung .avi oder .mp4 sind möglich; nichts "
                         "geschrieben")
                         .arg(FileName);
    return result;
  }
  if (FrameRate < kMinFrameRate || FrameRate > kMaxFrameRate) {
    result.Message =
        QStringLiteral(
            "Die Bildrate %1 liegt nicht zwischen %2 und %3 Bildern/s; nichts geschrieben")
            .arg(FrameRate)
            .arg(kMinFrameRate)
            .arg(kMaxFrameRate);
    return result;
  }
  if (!source_ || frameSize_.isEmpty()) {
    result.Message =
        QStringLiteral("Keine Bilder für das Video (Bildgröße %1×%2); nichts geschrieben")
            .arg(frameSize_.width())
            .arg(frameSize_.height());
    return result;
  }
  // Either kind of control signal needs kSignalRate, whatever the show's rate.
  const bool withSignal = Signal != TMixdownSignal::None || Timecode;
  if (withSignal && SampleRate != kSignalRate) {
    result.Message = QStringLiteral(
                         "Steuersignal und Timecode gibt es nur bei 44100 Hz; die Show läuft mit "
                         "%1 Hz. Nichts geschrieben.")
                         .arg(SampleRate);
    return result;
  }
  if (To < 0) {
    // To below 0 means the show end. A show of length 0 counts as Ok with nothing written.
    To = TMixdown::ShowEnd(show_);
    if (To <= 0) {
      result.Ok = true;
      result.Message = QStringLiteral("Die Show hat keine Länge (Showende 0); nichts geschrieben");
      return result;
    }
  }
  // A negative From starts at 0. From -500 and To 2000 mixes 0..2000; From 3000 and To 2000 is
  // refused as empty.
  From = std::max(From, 0);
  if (From >= To) {
    result.Message =
        QStringLiteral("Der Bereich %1 bis %2 ms ist leer; nichts geschrieben").arg(From).arg(To);
    return result;
  }
  result.From = From;
  result.To = To;

  TMixdownChain chain(show_, SampleRate, {From, To}, false,
                      [&](const QString& Text) { Warn(result, Text); });
  chain.SetIgnoreVolume(IgnoreVolume);
  if (withSignal && !chain.AddSignals(show_, Signal, Timecode, From)) {
    result.Message = QStringLiteral("Die Steuersignale lassen sich nicht erzeugen");
    return result;
  }

  TVideoSink sink(FileName, source_, frameSize_, FrameRate, Codec, AudioCodec, From,
                  [&](const QString& Text) { Warn(result, Text); });
  TTrigger trigger;
  // The trigger moves buffers of the chain's size from the chain's output into the sink.
  trigger.BufferSize = chain.BufferBytes();
  trigger.SetInput(&chain.Output());
  trigger.SetSink(&sink);
  // A cancel from the progress handler stops before the next buffer.
  trigger.OnProgress = [&](int64_t Ms) {
    if (OnProgress && !cancel_.load(std::memory_order_relaxed))
      OnProgress(static_cast<int32_t>(std::min<int64_t>(From + Ms, INT32_MAX)));
    if (cancel_.load(std::memory_order_relaxed)) trigger.Cancel();
  };
  // The counts and codec names are read from the sink only after a Finished end.
  const TTriggerResult end = RunToEnd(trigger);
  switch (end.End) {
    case TTriggerEnd::Finished:
      result.Ok = true;
      result.FileName = FileName;
      result.VideoFrames = sink.Frames();
      result.AudioFrames = sink.Writer().AudioFramesWritten();
      result.VideoCodec = sink.Writer().VideoCodec();
      result.AudioCodec = sink.Writer().AudioCodec();
      return result;
    case TTriggerEnd::Cancelled:
      result.Cancelled = true;
      result.Message = QStringLiteral("Abgebrochen; „%1“ wurde nicht geschrieben").arg(FileName);
      return result;
    case TTriggerEnd::Failed:
      break;
  }
  // A failed run reports the trigger's error text, with Ok false.
  result.Message = end.Error;
  return result;
}

}  // namespace kadrin
