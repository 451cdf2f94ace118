#include "platform/videowriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/safefile.h"
#include "platform/syserror.h"

namespace kadrin {

namespace {

constexpr int kIoBufferSize = 1 << 16;
constexpr int kPcmChunk = 2048;  // samples per packet where the codec takes any
constexpr int kMaxAudioCall = 1 << 16;

QString AvErrorText(int Error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Error, text, sizeof text);
  return QString::fromLocal8Bit(text);
}

// The sample rates AAC has a code for.
bool IsAacRate(int Rate) {
  static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
  return std::find(std::begin(kRates), std::end(kRates), Rate) != std::end(kRates);
}

bool TakesRate(const AVCodec* Codec, int Rate) {
  if (!Codec->supported_samplerates) return Codec->id != AV_CODEC_ID_AAC || IsAacRate(Rate);
  for (const int* r = Codec->supported_samplerates; *r != 0; ++r)
    if (*r == Rate) return true;
  return false;
}

// The mixer's rate where the encoder takes it, else 48 or 44.1 kHz.
int EncoderRate(const AVCodec* Codec, int Rate) {
  for (const int r : {Rate, 48000, 44100})
    if (TakesRate(Codec, r)) return r;
  return Codec->supported_samplerates[0];
}

const AVCodec* VideoEncoder(TVideoCodec Codec) {
  switch (Codec) {
    case TVideoCodec::Mjpeg:
      return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    case TVideoCodec::Mpeg4:
      return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    case TVideoCodec::H264:
      return avcodec_find_encoder_by_name("libx264");
    case TVideoCodec::Raw:
      return avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    case TVideoCodec::Auto:
      break;
  }
  return nullptr;
}

const AVCodec* AudioEncoder(TAudioCodec Codec) {
  switch (Codec) {
    case TAudioCodec::Pcm:
      return avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    case TAudioCodec::Mp3:
      return avcodec_find_encoder(AV_CODEC_ID_MP3);
    case TAudioCodec::Aac:
      return avcodec_find_encoder(AV_CODEC_ID_AAC);
    case TAudioCodec::Auto:
      break;
  }
  return nullptr;
}

}  // namespace

struct TVideoWriter::TState {
  TVideoFormat format;
  TVideoContainer container = TVideoContainer::Avi;
  QByteArray side;
  QByteArray target;  // what the side file replaces, links followed
  int fd = -1;
  int ioErrno = 0;  // the first failure of the file itself
  AVFormatContext* oc = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVFrame* converted = nullptr;
  AVPacket* packet = nullptr;
  int audioChunk = kPcmChunk;
  bool bottomUp = false;  // the pictures go into the file last line first
  // An AVI cannot say that the encoder's first samples are to be skipped:
  // its sound starts with them, at time 0, instead of before it (which would
  // shift the pictures too).
  int64_t audioShift = 0;
  int64_t frames = 0;
  int64_t audioIn = 0;
  int64_t audioPts = 0;

  ~TState() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    sws_freeContext(sws);
    swr_free(&swr);
    if (fifo) av_audio_fifo_free(fifo);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_frame_free(&converted);
    av_packet_free(&packet);
    avformat_free_context(oc);  // a custom pb stays ours
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
    if (fd >= 0) ::close(fd);
    if (!side.isEmpty()) ::unlink(side.constData());
  }

#if LIBAVFORMAT_VERSION_MAJOR >= 61
  static int WritePacket(void* Opaque, const uint8_t* Data, int Size){
#else
  static int WritePacket(void* Opaque, uint8_t* Data, int Size) {
#endif
      auto* s = static_cast<TState*>(Opaque);
  if (s->ioErrno != 0) return AVERROR(s->ioErrno);
  int done = 0;
  while (done < Size) {
    const ssize_t n = ::write(s->fd, Data + done, static_cast<size_t>(Size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // write(2) taking nothing without an error: the device is full.
      s->ioErrno = n < 0 ? errno : ENOSPC;
      return AVERROR(s->ioErrno);
    }
    done += static_cast<int>(n);
  }
  return Size;
}

static int64_t
Seek(void* Opaque, int64_t Offset, int Whence) {
  auto* s = static_cast<TState*>(Opaque);
  if (Whence & AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(s->fd, &st) == 0 ? st.st_size : AVERROR(errno);
  }
  const off_t at = ::lseek(s->fd, Offset, Whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

// Sends Frame (nullptr: the end) and writes what the encoder has ready.
int Encode(AVCodecContext* Codec, AVStream* Stream, AVFrame* Frame) {
  int r = avcodec_send_frame(Codec, Frame);
  while (r >= 0) {
    r = avcodec_receive_packet(Codec, packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
    if (r < 0) break;
    if (Codec == audio && audioShift != 0) {
      if (packet->pts != AV_NOPTS_VALUE) packet->pts += audioShift;
      if (packet->dts != AV_NOPTS_VALUE) packet->dts += audioShift;
    }
    av_packet_rescale_ts(packet, Codec->time_base, Stream->time_base);
    packet->stream_index = Stream->index;
    r = av_interleaved_write_frame(oc, packet);
  }
  return r;
}

// Encodes N samples from the FIFO as one frame.
int EncodeSound(int N) {
  sound->nb_samples = N;
  int r = av_frame_make_writable(sound);
  if (r < 0) return r;
  if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), N) != N) return AVERROR_BUG;
  sound->pts = audioPts;
  audioPts += N;
  return Encode(audio, audioStream, sound);
}

// Room for Samples converted samples.
int Reserve(int Samples) {
  if (converted->nb_samples >= Samples && converted->data[0]) return 0;
  av_frame_unref(converted);
  converted->format = audio->sample_fmt;
  int r = av_channel_layout_copy(&converted->ch_layout, &audio->ch_layout);
  if (r < 0) return r;
  converted->nb_samples = Samples;
  return av_frame_get_buffer(converted, 0);
}
};  // namespace kadrin

TVideoWriter::TVideoWriter(const QString& Target) : target_(Target) {}

TVideoWriter::~TVideoWriter() {
  Cancel();
}

bool TVideoWriter::ContainerOf(const QString& FileName, TVideoContainer& Container) {
  const QString suffix = QFileInfo(FileName).suffix().toLower();
  if (suffix == QLatin1String("avi")) {
    Container = TVideoContainer::Avi;
  } else if (suffix == QLatin1String("mp4")) {
    Container = TVideoContainer::Mp4;
  } else {
    return false;
  }
  return true;
}

QString TVideoWriter::Extension(TVideoContainer Container) {
  return Container == TVideoContainer::Mp4 ? QStringLiteral("mp4") : QStringLiteral("avi");
}

bool TVideoWriter::Fits(TVideoContainer Container, TVideoCodec Codec) {
  switch (Codec) {
    case TVideoCodec::Mjpeg:
    case TVideoCodec::Raw:
      return Container == TVideoContainer::Avi;
    case TVideoCodec::H264:
      return Container == TVideoContainer::Mp4;
    case TVideoCodec::Auto:
    case TVideoCodec::Mpeg4:
      break;
  }
  return true;
}

bool TVideoWriter::Fits(TVideoContainer Container, TAudioCodec Codec) {
  return Codec != TAudioCodec::Pcm || Container == TVideoContainer::Avi;
}

bool TVideoWriter::CanEncode(TVideoCodec Codec) {
  if (Codec == TVideoCodec::Auto)
    return CanEncode(TVideoCodec::Mjpeg) &&
           (CanEncode(TVideoCodec::H264) || CanEncode(TVideoCodec::Mpeg4));
  return VideoEncoder(Codec) != nullptr;
}

bool TVideoWriter::CanEncode(TAudioCodec Codec) {
  if (Codec == TAudioCodec::Auto) return CanEncode(TAudioCodec::Pcm) && CanEncode(TAudioCodec::Aac);
  return AudioEncoder(Codec) != nullptr;
}

QString TVideoWriter::SideFileName() const {
  return d_ ? QFile::decodeName(d_->side) : QString();
}

QString TVideoWriter::VideoCodec() const {
  return d_ && d_->video ? QString::fromLatin1(avcodec_get_name(d_->video->codec_id)) : QString();
}

QString TVideoWriter::AudioCodec() const {
  return d_ && d_->audio ? QString::fromLatin1(avcodec_get_name(d_->audio->codec_id)) : QString();
}

int64_t TVideoWriter::FramesWritten() const {
  return d_ ? d_->frames : 0;
}

int64_t TVideoWriter::AudioFramesWritten() const {
  return d_ ? d_->audioIn : 0;
}

bool TVideoWriter::Fail(int Errno, const QString& Detail) {
  if (error_.isEmpty()) {
    const QString reason = Detail.isEmpty() ? SystemErrorText(Errno) : Detail;
    error_ =
        QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(target_, reason);
  }
  d_.reset();
  return false;
}

bool TVideoWriter::FailAv(int AvError, const QString& What) {
  // A failed write of the file shows in the encoder's or muxer's result.
  if (d_ && d_->ioErrno != 0) return Fail(d_->ioErrno);
  return Fail(0, QStringLiteral("%1 (%2)").arg(What, AvErrorText(AvError)));
}

void TVideoWriter::Cancel() noexcept {
  d_.reset();
}

bool TVideoWriter::Open(const TVideoFormat& Format) {
  d_.reset();
  error_.clear();
  notice_.clear();
  TVideoContainer container;
  if (!ContainerOf(target_, container))
    return Fail(0, QStringLiteral("nur Videos mit der Endung .avi oder .mp4 sind möglich"));
  if (Format.Width <= 0 || Format.Height <= 0 || Format.FrameRate < 1 ||
      Format.FrameRate > kMaxFrameRate || Format.SampleRate <= 0 || Format.Channels <= 0)
    return Fail(0, QStringLiteral("ungültiges Format (%1×%2 Bildpunkte, %3 Bilder/s)")
                       .arg(Format.Width)
                       .arg(Format.Height)
                       .arg(Format.FrameRate));
  TVideoCodec codec = Format.Codec;
  if (codec == TVideoCodec::Auto)
    codec = container == TVideoContainer::Avi ? TVideoCodec::Mjpeg : TVideoCodec::H264;
  if (!Fits(container, codec))
    return Fail(0, codec == TVideoCodec::H264 ? QStringLiteral("H.264 gibt es nur in MP4-Dateien")
                   : codec == TVideoCodec::Raw
                       ? QStringLiteral("unkomprimierte Bilder gibt es nur in AVI-Dateien")
                       : QStringLiteral("Motion JPEG gibt es nur in AVI-Dateien"));
  TAudioCodec audioChoice = Format.Audio;
  if (audioChoice == TAudioCodec::Auto)
    audioChoice = container == TVideoContainer::Avi ? TAudioCodec::Pcm : TAudioCodec::Aac;
  if (!Fits(container, audioChoice))
    return Fail(0, QStringLiteral("PCM-Ton gibt es nur in AVI-Dateien"));
  av_log_set_level(AV_LOG_ERROR);  // our own messages say what went wrong

  d_ = std::make_unique<TState>();
  TState& s = *d_;
  s.format = Format;
  s.container = container;

  // A link stays a link: the file it names is replaced. A killed mixdown's
  // side file of the same target goes now.
  const QString saveTarget = SaveTarget(target_);
  struct stat old {};
  if (::stat(QFile::encodeName(saveTarget).constData(), &old) == 0 && S_ISDIR(old.st_mode))
    return Fail(EISDIR, QStringLiteral("an ihrer Stelle steht ein Ordner"));
  QString side;
  s.fd = CreateSideFile(saveTarget, O_RDWR, side);
  if (s.fd < 0) return Fail(errno);
  s.side = QFile::encodeName(side);
  s.target = QFile::encodeName(saveTarget);

  int r = avformat_alloc_output_context2(
      &s.oc, nullptr, container == TVideoContainer::Avi ? "avi" : "mp4", nullptr);
  if (r < 0) return FailAv(r, QStringLiteral("das Dateiformat fehlt in libavformat"));
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (!ioBuffer) return Fail(ENOMEM);
  s.io = avio_alloc_context(ioBuffer, kIoBufferSize, 1, &s, nullptr, &TState::WritePacket,
                            &TState::Seek);
  if (!s.io) {
    av_free(ioBuffer);
    return Fail(ENOMEM);
  }
  s.oc->pb = s.io;
  s.oc->flags |= AVFMT_FLAG_CUSTOM_IO;
  s.packet = av_packet_alloc();
  s.picture = av_frame_alloc();
  s.sound = av_frame_alloc();
  s.converted = av_frame_alloc();
  if (!s.packet || !s.picture || !s.sound || !s.converted) return Fail(ENOMEM);

  // --- Pictures ---
  const AVCodec* videoCodec = VideoEncoder(codec);
  if (codec == TVideoCodec::H264 && !videoCodec) {
    videoCodec = VideoEncoder(TVideoCodec::Mpeg4);
    notice_ =
        QStringLiteral(
            "libavcodec hat keinen H.264-Encoder (libx264); das Video in „%1“ ist MPEG-4 Visual")
            .arg(target_);
  }
  if (!videoCodec) return Fail(0, QStringLiteral("libavcodec hat keinen passenden Video-Encoder"));
  s.video = avcodec_alloc_context3(videoCodec);
  if (!s.video) return Fail(ENOMEM);
  AVCodecContext& v = *s.video;
  const bool mjpeg = videoCodec->id == AV_CODEC_ID_MJPEG;
  const bool raw = videoCodec->id == AV_CODEC_ID_RAWVIDEO;
  // 4:2:0 needs even sizes; the picture is scaled by at most one pixel.
  // Bitmap lines are whole 32-bit words: raw pictures lose up to three
  // columns.
  v.width = mjpeg ? Format.Width
            : raw ? std::max(4, Format.Width & ~3)
                  : std::max(2, Format.Width & ~1);
  v.height = mjpeg || raw ? Format.Height : std::max(2, Format.Height & ~1);
  v.time_base = {1, Format.FrameRate};
  v.framerate = {Format.FrameRate, 1};
  v.pix_fmt = raw ? AV_PIX_FMT_BGR24 : mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  v.color_range = mjpeg || raw ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  // A bitmap in an AVI file is stored bottom up; libavformat writes it top
  // down (a negative height) unless told otherwise.
  if (raw) s.bottomUp = av_opt_set_int(s.oc->priv_data, "flipped_raw_rgb", 1, 0) >= 0;
  // A key frame every two seconds keeps the file seekable.
  v.gop_size = 2 * Format.FrameRate;
  // As many encoder threads as cores; libavcodec's default is one.
  v.thread_count = 0;
  if (videoCodec->id == AV_CODEC_ID_H264) {
    av_opt_set(v.priv_data, "preset", "veryfast", 0);
    av_opt_set(v.priv_data, "crf", "20", 0);
  } else if (!raw) {
    // Fixed quality: slides are mostly still, a bit rate would be wasted.
    v.flags |= AV_CODEC_FLAG_QSCALE;
    v.global_quality = FF_QP2LAMBDA * (mjpeg ? 2 : 3);
  }
  if (s.oc->oformat->flags & AVFMT_GLOBALHEADER) v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  r = avcodec_open2(&v, videoCodec, nullptr);
  if (r < 0)
    return FailAv(r, QStringLiteral("der Video-Encoder „%1“ lässt sich nicht öffnen")
                         .arg(QString::fromLatin1(videoCodec->name)));
  s.videoStream = avformat_new_stream(s.oc, nullptr);
  if (!s.videoStream) return Fail(ENOMEM);
  s.videoStream->time_base = v.time_base;
  s.videoStream->avg_frame_rate = v.framerate;
  r = avcodec_parameters_from_context(s.videoStream->codecpar, &v);
  if (r < 0) return FailAv(r, QStringLiteral("der Video-Strom lässt sich nicht anlegen"));
  s.picture->format = v.pix_fmt;
  s.picture->width = v.width;
  s.picture->height = v.height;
  r = av_frame_get_buffer(s.picture, 0);
  if (r < 0) return FailAv(r, QStringLiteral("kein Speicher für ein Bild"));
  s.sws = sws_getContext(Format.Width, Format.Height, AV_PIX_FMT_RGB32, v.width, v.height,
                         v.pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s.sws) return Fail(0, QStringLiteral("die Bildumrechnung lässt sich nicht anlegen"));

  // --- Sound ---
  const AVCodec* audioCodec = AudioEncoder(audioChoice);
  if (!audioCodec) return Fail(0, QStringLiteral("libavcodec hat keinen passenden Audio-Encoder"));
  s.audio = avcodec_alloc_context3(audioCodec);
  if (!s.audio) return Fail(ENOMEM);
  AVCodecContext& a = *s.audio;
  const bool pcm = audioCodec->id == AV_CODEC_ID_PCM_S16LE;
  a.sample_fmt = audioCodec->sample_fmts ? audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  a.sample_rate = EncoderRate(audioCodec, Format.SampleRate);
  av_channel_layout_default(&a.ch_layout, Format.Channels);
  a.time_base = {1, a.sample_rate};
  if (!pcm) a.bit_rate = 96000 * std::min(Format.Channels, 2);
  if (s.oc->oformat->flags & AVFMT_GLOBALHEADER) a.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  r = avcodec_open2(&a, audioCodec, nullptr);
  if (r < 0)
    return FailAv(r, QStringLiteral("der Audio-Encoder „%1“ lässt sich nicht öffnen")
                         .arg(QString::fromLatin1(audioCodec->name)));
  s.audioStream = avformat_new_stream(s.oc, nullptr);
  if (!s.audioStream) return Fail(ENOMEM);
  s.audioStream->time_base = a.time_base;
  r = avcodec_parameters_from_context(s.audioStream->codecpar, &a);
  if (r < 0) return FailAv(r, QStringLiteral("der Audio-Strom lässt sich nicht anlegen"));
  if (container == TVideoContainer::Avi) s.audioShift = a.initial_padding;
  s.audioChunk = a.frame_size > 0 && !(audioCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                     ? a.frame_size
                     : kPcmChunk;
  s.sound->format = a.sample_fmt;
  s.sound->sample_rate = a.sample_rate;
  r = av_channel_layout_copy(&s.sound->ch_layout, &a.ch_layout);
  if (r >= 0) {
    s.sound->nb_samples = s.audioChunk;
    r = av_frame_get_buffer(s.sound, 0);
  }
  if (r < 0) return FailAv(r, QStringLiteral("kein Speicher für den Ton"));
  AVChannelLayout inLayout{};
  av_channel_layout_default(&inLayout, Format.Channels);
  r = swr_alloc_set_opts2(&s.swr, &a.ch_layout, a.sample_fmt, a.sample_rate, &inLayout,
                          AV_SAMPLE_FMT_S16, Format.SampleRate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  if (r >= 0) r = swr_init(s.swr);
  if (r < 0) return FailAv(r, QStringLiteral("die Tonumrechnung lässt sich nicht anlegen"));
  s.fifo = av_audio_fifo_alloc(a.sample_fmt, a.ch_layout.nb_channels, 4 * s.audioChunk);
  if (!s.fifo) return Fail(ENOMEM);

  r = avformat_write_header(s.oc, nullptr);
  if (r < 0) return FailAv(r, QStringLiteral("der Dateikopf lässt sich nicht schreiben"));
  return true;
}

bool TVideoWriter::WriteAudio(const int16_t* Samples, int64_t Frames) {
  if (!d_) return Fail(EBADF);
  TState& s = *d_;
  while (Frames > 0) {
    const int n = static_cast<int>(std::min<int64_t>(Frames, kMaxAudioCall));
    int r = s.Reserve(swr_get_out_samples(s.swr, n));
    const auto* in = reinterpret_cast<const uint8_t*>(Samples);
    const int got =
        r < 0 ? r : swr_convert(s.swr, s.converted->data, s.converted->nb_samples, &in, n);
    if (got < 0) return FailAv(got, QStringLiteral("die Tonumrechnung scheitert"));
    if (av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(s.converted->data), got) != got)
      return Fail(ENOMEM);
    while (av_audio_fifo_size(s.fifo) >= s.audioChunk) {
      r = s.EncodeSound(s.audioChunk);
      if (r < 0) return FailAv(r, QStringLiteral("der Audio-Encoder scheitert"));
    }
    s.audioIn += n;
    Samples += int64_t{n} * s.format.Channels;
    Frames -= n;
  }
  return true;
}

bool TVideoWriter::WriteFrame(const uint8_t* Pixels, int64_t BytesPerLine, TFramePixels Layout) {
  if (!d_) return Fail(EBADF);
  TState& s = *d_;
  // The conversion for this layout; the same one is reused while it stays.
  s.sws = sws_getCachedContext(s.sws, s.format.Width, s.format.Height,
                               Layout == TFramePixels::Bgr24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB32,
                               s.video->width, s.video->height, s.video->pix_fmt, SWS_BICUBIC,
                               nullptr, nullptr, nullptr);
  if (!s.sws) return Fail(0, QStringLiteral("die Bildumrechnung lässt sich nicht anlegen"));
  int r = av_frame_make_writable(s.picture);
  if (r < 0) return FailAv(r, QStringLiteral("kein Speicher für ein Bild"));
  // Bottom up: the conversion reads the lines from the last one.
  const uint8_t* const source[1] = {s.bottomUp ? Pixels + (s.format.Height - 1) * BytesPerLine
                                               : Pixels};
  const int stride[1] = {static_cast<int>(s.bottomUp ? -BytesPerLine : BytesPerLine)};
  sws_scale(s.sws, source, stride, 0, s.format.Height, s.picture->data, s.picture->linesize);
  s.picture->pts = s.frames;
  if (s.video->flags & AV_CODEC_FLAG_QSCALE) s.picture->quality = s.video->global_quality;
  r = s.Encode(s.video, s.videoStream, s.picture);
  if (r < 0) return FailAv(r, QStringLiteral("der Video-Encoder scheitert"));
  ++s.frames;
  return true;
}

bool TVideoWriter::RepeatFrame() {
  if (!d_) return Fail(EBADF);
  TState& s = *d_;
  // The encoder only reads the picture it was given, so the same buffer,
  // with the next time, is the same picture again.
  s.picture->pts = s.frames;
  if (s.video->flags & AV_CODEC_FLAG_QSCALE) s.picture->quality = s.video->global_quality;
  const int r = s.Encode(s.video, s.videoStream, s.picture);
  if (r < 0) return FailAv(r, QStringLiteral("der Video-Encoder scheitert"));
  ++s.frames;
  return true;
}

bool TVideoWriter::Finish() {
  if (!d_) return Fail(EBADF);
  TState& s = *d_;
  // What the resampler still holds, then the last, shorter frame.
  int r = s.Reserve(std::max(swr_get_out_samples(s.swr, 0), 1));
  const int got =
      r < 0 ? r : swr_convert(s.swr, s.converted->data, s.converted->nb_samples, nullptr, 0);
  if (got < 0) return FailAv(got, QStringLiteral("die Tonumrechnung scheitert"));
  if (av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(s.converted->data), got) != got)
    return Fail(ENOMEM);
  while (r >= 0 && av_audio_fifo_size(s.fifo) > 0)
    r = s.EncodeSound(std::min(av_audio_fifo_size(s.fifo), s.audioChunk));
  if (r >= 0) r = s.Encode(s.audio, s.audioStream, nullptr);
  if (r < 0) return FailAv(r, QStringLiteral("der Audio-Encoder scheitert"));
  r = s.Encode(s.video, s.videoStream, nullptr);
  if (r < 0) return FailAv(r, QStringLiteral("der Video-Encoder scheitert"));
  r = av_write_trailer(s.oc);
  if (r < 0) return FailAv(r, QStringLiteral("das Dateiende lässt sich nicht schreiben"));
  avio_flush(s.io);
  if (s.ioErrno != 0) return Fail(s.ioErrno);
  if (s.io->error < 0) return FailAv(s.io->error, QStringLiteral("die Datei bleibt unvollständig"));
  while (::fsync(s.fd) != 0)
    if (errno != EINTR) return Fail(errno);
  const int fd = s.fd;
  s.fd = -1;
  // Network file systems may report a failed write only here.
  if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
  if (::rename(s.side.constData(), s.target.constData()) != 0) return Fail(errno);
  s.side.clear();
  // The new name reaches the disk with the folder.
  const int dir =
      ::open(QFile::encodeName(QFileInfo(QFile::decodeName(s.target)).absolutePath()).constData(),
             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace kadrin
