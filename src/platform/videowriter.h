#pragma once
// The video file writer: one stream of pictures and one of sound, encoded
// with the FFmpeg libraries. ".avi" gets Motion JPEG and 16-bit PCM, ".mp4"
// H.264 (MPEG-4 Visual where libavcodec has no H.264 encoder) and AAC,
// unless other codecs are asked for.
// Everything goes to a side file in the target's folder, which replaces the
// target only at a clean end: a cancel, a full disk or a crash never leaves
// a half-written video under the target's name.
//
// Threading: one thread at a time; all FFmpeg calls of the program are here.

#include <QString>
#include <cstdint>
#include <memory>

namespace kadrin {

enum class TVideoContainer { Avi, Mp4 };

// Auto: Motion JPEG in AVI, H.264 in MP4. MPEG-4 Visual fits both; Motion
// JPEG and Raw (uncompressed 24-bit BGR lines, bottom up as in a bitmap) only
// AVI, H.264 only MP4. H.264 falls back to MPEG-4 Visual where libavcodec has
// no libx264.
enum class TVideoCodec { Auto, Mjpeg, Mpeg4, H264, Raw };

// Auto: 16-bit PCM in AVI, AAC in MP4. PCM only AVI; MP3 and AAC fit both.
enum class TAudioCodec { Auto, Pcm, Mp3, Aac };

// How the pictures handed to WriteFrame are laid out.
enum class TFramePixels {
  Rgb32,  // 0xffRRGGBB words (QImage::Format_RGB32)
  Bgr24,  // blue, green, red bytes (QImage::Format_BGR888)
};

struct TVideoFormat {
  int32_t Width = 0;  // of the frames handed to WriteFrame
  int32_t Height = 0;
  int32_t FrameRate = 5;  // 1..kMaxFrameRate per second
  int32_t SampleRate = 44100;
  int32_t Channels = 2;  // interleaved 16-bit samples
  TVideoCodec Codec = TVideoCodec::Auto;
  TAudioCodec Audio = TAudioCodec::Auto;
};

class TVideoWriter {
 public:
  static constexpr int32_t kMaxFrameRate = 60;

  explicit TVideoWriter(const QString& Target);
  ~TVideoWriter();  // discards an unfinished file
  TVideoWriter(const TVideoWriter&) = delete;
  TVideoWriter& operator=(const TVideoWriter&) = delete;

  // The container by the name's extension (any case); false for another.
  static bool ContainerOf(const QString& FileName, TVideoContainer& Container);
  // "avi" or "mp4".
  static QString Extension(TVideoContainer Container);
  // Whether the codec may go into the container (Auto always may).
  static bool Fits(TVideoContainer Container, TVideoCodec Codec);
  static bool Fits(TVideoContainer Container, TAudioCodec Codec);
  // Whether this libavcodec has an encoder for the codec. H.264 counts only
  // with libx264 (without it MPEG-4 Visual stands in); Auto counts when the
  // container's default or its stand-in can be written.
  static bool CanEncode(TVideoCodec Codec);
  static bool CanEncode(TAudioCodec Codec);

  // Each returns false with ErrorText after a failure; the side file is then
  // gone and later calls fail too.
  bool Open(const TVideoFormat& Format);
  // Frames × channels samples.
  bool WriteAudio(const int16_t* Samples, int64_t Frames);
  // The next picture: Height lines of Width pixels, BytesPerLine apart. Its
  // time is its number divided by the frame rate.
  bool WriteFrame(const uint8_t* Pixels, int64_t BytesPerLine,
                  TFramePixels Layout = TFramePixels::Rgb32);
  // The last picture once more (a still slide): its conversion is reused.
  bool RepeatFrame();
  // Drains the encoders, completes the file, puts it on the disk and renames
  // it over the target.
  bool Finish();
  void Cancel() noexcept;

  const QString& Target() const { return target_; }
  // "Die Datei „target“ kann nicht geschrieben werden: reason".
  const QString& ErrorText() const { return error_; }
  // The side file while one is open.
  QString SideFileName() const;
  // A remark for the user about the file, e.g. the codec that stood in for a
  // missing one; empty normally.
  const QString& Notice() const { return notice_; }
  // libavcodec's names of the codecs in use ("mjpeg", "h264", "aac", …).
  QString VideoCodec() const;
  QString AudioCodec() const;
  int64_t FramesWritten() const;
  int64_t AudioFramesWritten() const;

 private:
  struct TState;

  bool Fail(int Errno, const QString& Detail = {});
  bool FailAv(int AvError, const QString& What);

  QString target_;
  QString error_;
  QString notice_;
  std::unique_ptr<TState> d_;
};

}  // namespace kadrin
