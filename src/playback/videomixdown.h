#pragma once
// Rendering the show into a video file: the mixed sound (the chain of the
// wave mixdown, with the control signals when asked) and the show's picture
// at every frame. Frame k shows the show at From + k × 1000 / rate ms, so
// every second of sound carries exactly rate frames. ".avi" holds Motion JPEG
// and 16-bit PCM, ".mp4" H.264 and AAC, unless other codecs are asked for.
//
// Threading: Mix blocks the caller while the trigger's thread mixes and
// encodes; the frame source, OnProgress and OnWarning are called on that
// thread (a codec's stand-in is told on the caller's before it starts), so
// the picture renderer behind the frame source is used from that one thread
// only while Mix runs. Cancel may come from any thread.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/videowriter.h"
#include "playback/mixdown.h"

namespace kadrin {

class TShow;

// Paints the show as it looks at ShowMs into Frame (Format_RGB32, the frame
// size; it still holds the previous picture). A Format_BGR888 image of the
// frame size put in its place is taken as it is; one of another size or
// format is converted.
using TFrameSource = std::function<void(int64_t ShowMs, QImage& Frame)>;

struct TVideoMixdownResult {
  bool Ok = false;
  bool Cancelled = false;
  // German, one line: why nothing was written. Empty when Ok; also set with
  // Ok when there was nothing to mix.
  QString Message;
  QString FileName;  // the complete file, when Ok
  int32_t From = 0;  // ms of show time
  int32_t To = 0;
  int64_t VideoFrames = 0;
  int64_t AudioFrames = 0;
  QString VideoCodec;  // libavcodec's names: "mjpeg", "h264", "pcm_s16le", "aac", …
  QString AudioCodec;
  QStringList Warnings;  // unreadable samples, a codec that stood in for another
};

class TVideoMixdown {
 public:
  static constexpr int32_t kMinFrameRate = 1;
  static constexpr int32_t kMaxFrameRate = 60;

  // The show must stay unchanged while mixing.
  TVideoMixdown(TShow& Show, TFrameSource Source, QSize FrameSize)
      : show_(Show), source_(std::move(Source)), frameSize_(FrameSize) {}

  int32_t FrameRate = 5;  // the setting "AviRate"
  TVideoCodec Codec = TVideoCodec::Auto;
  TAudioCodec AudioCodec = TAudioCodec::Auto;
  int32_t SampleRate = 44100;  // the mixer's rate; the signals need 44100
  bool IgnoreVolume = false;   // the samples' volume curves are left out
  TMixdownSignal Signal = TMixdownSignal::None;
  bool Timecode = false;

  // Show time in ms of the sound written so far.
  std::function<void(int32_t)> OnProgress;
  // An unreadable sample file (once per file), or a codec that stands in.
  std::function<void(const QString&)> OnWarning;

  // The show from From to To (To < 0: to the show end) into FileName,
  // ".avi" or ".mp4".
  TVideoMixdownResult Mix(const QString& FileName, int32_t From = 0, int32_t To = -1);

  void Cancel() { cancel_.store(true, std::memory_order_relaxed); }

  // The show time of frame Index at Rate frames per second from From.
  static int64_t FrameTime(int32_t From, int64_t Index, int32_t Rate) {
    return From + Index * 1000 / Rate;
  }

 private:
  void Warn(TVideoMixdownResult& Result, const QString& Text);

  TShow& show_;
  TFrameSource source_;
  QSize frameSize_;
  std::atomic<bool> cancel_{false};
};

}  // namespace kadrin
