// The video mixdown: the files as ffprobe sees them, the pictures ffmpeg
// decodes against those the frame source painted, the sound against the wave
// mixdown, the frame grid at several rates, and cancel and failures.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "playback/mixdown.h"
#include "playback/mixdownshow.h"
#include "playback/videomixdown.h"
#include "support/cli.h"

namespace kadrin {
namespace {

using test::ReadFrames;
using test::RunProgram;
using test::TMixdownShow;

// The size painted and expected in the file unless a test asks for another; the bar is 24 px wide,
// so it has 320 − 24 = 296 positions.
const QSize kSize(320, 240);
constexpr int kBarWidth = 24;

// A background that changes with the time and a bright bar moving 0.5 px per
// ms: neighbouring frames differ clearly even at 60 frames per second.
void Paint(int64_t Ms, QImage& Frame) {
  // The background level steps every 16 ms through 0..199, with green running the other way; at
  // 1000 ms the level is 62 and the fill is (62, 138, 60).
  const int level = static_cast<int>(Ms / 16 % 200);
  Frame.fill(QColor(level, 200 - level, 60));
  QPainter p(&Frame);
  // Taking the remainder by width minus bar width keeps the whole bar inside the picture; at 1000
  // ms and 320 px, x = 500 % 296 = 204.
  const int x = static_cast<int>(Ms / 2 % (Frame.width() - kBarWidth));
  p.fillRect(x, 0, kBarWidth, Frame.height(), QColor(250, 250, 250));
}

// Painted in RGB32 like a frame source's canvas, then converted to RGB888 so its rows line up byte
// for byte with ffmpeg's rgb24 output in MeanError.
QImage Expected(int64_t Ms, QSize Size = kSize) {
  QImage image(Size, QImage::Format_RGB32);
  Paint(Ms, image);
  return image.convertToFormat(QImage::Format_RGB888);
}

// The picture ffmpeg decodes at Seconds, as 8-bit RGB. ffmpeg skips the
// frames that start before Seconds, so Seconds is the start of the frame
// wanted, not later.
QImage DecodeFrame(const QString& File, double Seconds, QSize Size) {
  // Flooring to four decimals keeps the seek time in text from rounding past the frame's start:
  // frame 1 at 3 fps is 0.33333 s and is written as 0.3333, not 0.3334.
  const test::TRun run = RunProgram(
      "ffmpeg", {"-v", "error", "-ss", QString::number(std::floor(Seconds * 1e4) / 1e4, 'f', 4),
                 "-i", File, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  // Packed rgb24 size, widened before multiplying; 320 × 240 gives 230400 bytes.
  const qsizetype bytes = qsizetype{Size.width()} * Size.height() * 3;
  // A wrong byte count means no frame or a different size; the null image then makes MeanError
  // return 1e9, so every bound fails.
  if (run.Out.size() != bytes) {
    ADD_FAILURE() << "decoded " << run.Out.size() << " bytes, expected " << bytes;
    return {};
  }
  QImage image(Size, QImage::Format_RGB888);
  // Copied row by row because QImage pads each scanline to a multiple of four bytes while ffmpeg's
  // rows are packed: at a width of 321, 963 packed bytes sit in a 964-byte scanline.
  for (int y = 0; y < Size.height(); ++y)
    std::memcpy(image.scanLine(y), run.Out.constData() + qsizetype{y} * Size.width() * 3,
                static_cast<size_t>(Size.width()) * 3);
  return image;
}

// Mean absolute difference per colour byte, from 0 to 255. Both images must be RGB888, since each
// row is read as width × 3 bytes; different sizes return 1e9 so any bound fails.
double MeanError(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return 1e9;
  int64_t sum = 0;
  for (int y = 0; y < A.height(); ++y) {
    const uchar* a = A.constScanLine(y);
    const uchar* b = B.constScanLine(y);
    for (int i = 0; i < A.width() * 3; ++i) sum += std::abs(int{a[i]} - int{b[i]});
  }
  return static_cast<double>(sum) / (3.0 * A.width() * A.height());
}

// The decoded frame Index shows the source at its time, and not the picture
// of the frame after it. The source painted Painted, the file holds Size.
void ExpectFrame(const QString& File, const TVideoMixdownResult& R, int Rate, int64_t Index,
                 QSize Painted = kSize, QSize Size = kSize) {
  SCOPED_TRACE(Index);
  // The source's picture for frame K at the time FrameTime gives from the mixdown's start, scaled
  // to the size the file holds so that a resized file can be compared.
  const auto expected = [&](int64_t K) {
    return Expected(TVideoMixdown::FrameTime(R.From, K, Rate), Painted)
        .scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  };
  // Index / Rate seconds from the file's start is the start of frame Index, which is what
  // DecodeFrame needs to land on that frame.
  const QImage decoded = DecodeFrame(File, double(Index) / Rate, Size);
  const double own = MeanError(decoded, expected(Index));
  // Below 4 the decoded frame matches its own picture; the next frame must differ by more than 3 ×
  // own + 5 (above 8 when own is 1), so a frame shifted by one cannot pass.
  EXPECT_LT(own, 4.0);
  EXPECT_GT(MeanError(decoded, expected(Index + 1)), 3 * own + 5);
}

// -count_frames makes ffprobe decode every frame so that nb_read_frames is filled; like sample
// rates and durations, it comes back in the JSON as a string.
QJsonObject Probe(const QString& File) {
  const test::TRun run = RunProgram("ffprobe", {"-v", "error", "-count_frames", "-show_streams",
                                                "-show_format", "-of", "json", File});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  return run.Json();
}

// The first stream of the given codec_type; with none, the test fails and the empty object makes
// the later comparisons fail too.
QJsonObject Stream(const QJsonObject& Probe, const QString& Type) {
  for (const QJsonValue s : Probe["streams"].toArray())
    if (s["codec_type"].toString() == Type) return s.toObject();
  ADD_FAILURE() << "no " << Type.toStdString() << " stream";
  return {};
}

// ffprobe writes durations as JSON strings, so they are converted from text rather than read as
// numbers.
double Seconds(const QJsonValue& V) {
  return V.toString().toDouble();
}

// The sound of a video as 16-bit stereo samples.
std::vector<int16_t> DecodeSound(const QString& File) {
  // -vn drops the picture, and the sound is decoded to raw little-endian 16-bit PCM on stdout,
  // left and right interleaved.
  const test::TRun run = RunProgram(
      "ffmpeg", {"-v", "error", "-i", File, "-vn", "-f", "s16le", "-acodec", "pcm_s16le", "-"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  // Halving the byte count drops an odd trailing byte.
  std::vector<int16_t> samples(static_cast<size_t>(run.Out.size()) / 2);
  std::memcpy(samples.data(), run.Out.constData(), samples.size() * 2);
  return samples;
}

QStringList Entries(const QString& Dir) {
  // Hidden files are listed too, so a leftover dot-file from a failed or cancelled write shows up
  // when the listings before and after are compared.
  return QDir(Dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A 3-second show with a sample and a slide, so the signals have something
// to carry.
class VideoMixdown : public ::testing::Test {
 protected:
  // The sample spans 0 to 3000 ms; with the slide, the show ends at 7000 ms, which the MP4 test
  // reaches when it mixes to the end.
  VideoMixdown() {
    s.AddSample(0, 0, 3000);
    s.AddSlide(500, 1500, 2000);
  }
  std::unique_ptr<TVideoMixdown> Make(int Rate, QSize Size = kSize, TFrameSource Source = Paint) {
    // FrameRate is set after construction, so each test picks its own rate; the source defaults to
    // Paint.
    auto m = std::make_unique<TVideoMixdown>(s.Show, std::move(Source), Size);
    m->FrameRate = Rate;
    return m;
  }
  TMixdownShow s;
};

TEST_F(VideoMixdown, AviHoldsMotionJpegAndTheWaveMixdownWithItsSignals) {
  const auto video = Make(25);
  video->Signal = TMixdownSignal::Digital;
  video->Timecode = true;
  const QString file = s.Path("show.avi");
  const TVideoMixdownResult r = video->Mix(file, 0, 3000);
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  EXPECT_EQ(r.FileName, file);
  // 3 s at 25 frames per second is 75 frames, and 3 s at 44100 Hz is 132300 audio frames.
  EXPECT_EQ(r.VideoFrames, 75);
  EXPECT_EQ(r.AudioFrames, 3 * 44100);

  const QJsonObject probe = Probe(file);
  EXPECT_EQ(probe["format"]["format_name"].toString(), "avi");
  EXPECT_NEAR(Seconds(probe["format"]["duration"]), 3.0, 0.05);
  const QJsonObject v = Stream(probe, "video");
  EXPECT_EQ(v["codec_name"].toString(), "mjpeg");
  EXPECT_EQ(v["width"].toInt(), 320);
  EXPECT_EQ(v["height"].toInt(), 240);
  EXPECT_EQ(v["r_frame_rate"].toString(), "25/1");
  EXPECT_EQ(v["nb_read_frames"].toString(), "75");
  const QJsonObject a = Stream(probe, "audio");
  EXPECT_EQ(a["codec_name"].toString(), "pcm_s16le");
  EXPECT_EQ(a["sample_rate"].toString(), "44100");
  EXPECT_EQ(a["channels"].toInt(), 2);

  // PCM keeps every sample: the sound is the wave mixdown's, bit 0 included.
  TMixdown wave(s.Show);
  wave.Signal = TMixdownSignal::Digital;
  wave.Timecode = true;
  const TMixdownResult w = wave.MixAll(s.Path("show.wav"), 0, 3000);
  ASSERT_TRUE(w.Ok) << w.Message.toStdString();
  const std::vector<int16_t> mix = ReadFrames(s.Path("show.wav"));
  ASSERT_EQ(mix.size(), size_t{2 * 3 * 44100});
  EXPECT_TRUE(DecodeSound(file) == mix);

  // The first, a middle and the last of the 75 frames.
  for (int64_t k : {0, 37, 74}) ExpectFrame(file, r, 25, k);
}

TEST_F(VideoMixdown, Mp4HoldsH264OfEvenSizeAndAac) {
  // Asked for 321 × 241, the file holds 320 × 240, as the probe checks; the source still paints at
  // 321 × 241.
  const auto video = Make(10, QSize(321, 241));
  QStringList told;
  video->OnWarning = [&](const QString& Text) { told.append(Text); };
  const QString file = s.Path("show.mp4");
  // To the show end: the slide's end and 5 s for the projector.
  const TVideoMixdownResult r = video->Mix(file, 1000);
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  EXPECT_EQ(r.From, 1000);
  EXPECT_EQ(r.To, 7000);
  EXPECT_EQ(r.VideoFrames, 60);
  EXPECT_EQ(r.AudioCodec, "aac");
  // Without libx264 the stand-in is named.
  if (r.VideoCodec != "h264") {
    EXPECT_EQ(r.VideoCodec, "mpeg4");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("MPEG-4 Visual")) << told[0].toStdString();
  } else {
    EXPECT_TRUE(told.isEmpty());
  }

  const QJsonObject probe = Probe(file);
  EXPECT_TRUE(probe["format"]["format_name"].toString().contains("mp4"));
  EXPECT_NEAR(Seconds(probe["format"]["duration"]), 6.0, 0.05);
  const QJsonObject v = Stream(probe, "video");
  EXPECT_EQ(v["codec_name"].toString(), r.VideoCodec);
  EXPECT_EQ(v["pix_fmt"].toString(), "yuv420p");
  EXPECT_EQ(v["width"].toInt(), 320);
  EXPECT_EQ(v["height"].toInt(), 240);
  EXPECT_EQ(v["nb_read_frames"].toString(), "60");
  EXPECT_NEAR(Seconds(v["duration"]), 6.0, 0.01);
  const QJsonObject a = Stream(probe, "audio");
  EXPECT_EQ(a["codec_name"].toString(), "aac");
  EXPECT_EQ(a["sample_rate"].toString(), "44100");
  EXPECT_EQ(a["channels"].toInt(), 2);
  EXPECT_NEAR(Seconds(a["duration"]), 6.0, 0.05);

  // The source's 321 × 241 pictures are scaled to the 320 × 240 the file holds before they are
  // compared.
  for (int64_t k : {0, 13, 59}) ExpectFrame(file, r, 10, k, QSize(321, 241));
}

TEST_F(VideoMixdown, Mpeg4PartTwoFitsBothContainers) {
  for (const char* name : {"m.avi", "m.mp4"}) {
    SCOPED_TRACE(name);
    // 2 s at 5 frames per second gives 10 frames in either container.
    const auto video = Make(5);
    video->Codec = TVideoCodec::Mpeg4;
    const QString file = s.Path(name);
    const TVideoMixdownResult r = video->Mix(file, 0, 2000);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    const QJsonObject v = Stream(Probe(file), "video");
    EXPECT_EQ(v["codec_name"].toString(), "mpeg4");
    EXPECT_EQ(v["nb_read_frames"].toString(), "10");
    for (int64_t k : {0, 7}) ExpectFrame(file, r, 5, k);
  }
}

// The AVI's other codecs: uncompressed bitmaps (bottom up, so a decoder that
// missed the order would show the picture upside down) with MP3, and Motion
// JPEG with MP3.
TEST_F(VideoMixdown, AviTakesUncompressedPicturesAndMp3) {
  struct TCase {
    TVideoCodec Codec;
    const char* Name;
    const char* PixFmt;
  };
  // Raw pictures come back as bgr24 and Motion JPEG as yuvj420p, as ffprobe names them.
  for (const TCase c : {TCase{TVideoCodec::Raw, "rawvideo", "bgr24"},
                        TCase{TVideoCodec::Mjpeg, "mjpeg", "yuvj420p"}}) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(TVideoWriter::CanEncode(c.Codec));
    ASSERT_TRUE(TVideoWriter::CanEncode(TAudioCodec::Mp3));
    // A dark band at the top tells a picture upside down.
    const auto marked = [](int64_t Ms, QImage& Frame) {
      Paint(Ms, Frame);
      QPainter(&Frame).fillRect(0, 0, Frame.width(), Frame.height() / 4, Qt::black);
    };
    const auto video = Make(5, kSize, marked);
    video->Codec = c.Codec;
    video->AudioCodec = TAudioCodec::Mp3;
    const QString file = s.Path(QStringLiteral("%1.avi").arg(c.Name));
    const TVideoMixdownResult r = video->Mix(file, 0, 2000);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.VideoCodec, c.Name);
    EXPECT_EQ(r.AudioCodec, "mp3");
    const QJsonObject probe = Probe(file);
    const QJsonObject v = Stream(probe, "video");
    EXPECT_EQ(v["codec_name"].toString(), c.Name);
    EXPECT_EQ(v["pix_fmt"].toString(), c.PixFmt);
    EXPECT_EQ(v["width"].toInt(), kSize.width());
    EXPECT_EQ(v["nb_read_frames"].toString(), "10");
    const QJsonObject a = Stream(probe, "audio");
    EXPECT_EQ(a["codec_name"].toString(), "mp3");
    EXPECT_NEAR(Seconds(a["duration"]), 2.0, 0.1);
    // Only each frame's own picture is checked here: a flipped decode puts the black band at the
    // bottom and pushes the error far above 4.
    for (int64_t k : {0, 7}) {
      SCOPED_TRACE(k);
      QImage expected(kSize, QImage::Format_RGB32);
      marked(TVideoMixdown::FrameTime(0, k, 5), expected);
      EXPECT_LT(MeanError(DecodeFrame(file, k / 5.0, kSize),
                          expected.convertToFormat(QImage::Format_RGB888)),
                4.0);
    }
  }
}

TEST_F(VideoMixdown, EverySecondOfSoundHasRateFramesAtTheirTimes) {
  // 1.4 s from 1 s: the last frame starts before the end of the sound.
  struct TCase {
    int Rate;
    int Frames;
  };
  // The frame count is 1.4 s × rate rounded up: at 3 fps, 4.2 becomes 5 frames, painted at 1000,
  // 1333, 1666, 2000 and 2333 ms.
  for (const TCase c : {TCase{1, 2}, TCase{2, 3}, TCase{3, 5}, TCase{5, 7}, TCase{7, 10},
                        TCase{15, 21}, TCase{25, 35}, TCase{60, 84}}) {
    SCOPED_TRACE(c.Rate);
    std::vector<int64_t> times;
    // The source records each time it is asked to paint, in order.
    const auto video = Make(c.Rate, kSize, [&](int64_t Ms, QImage& Frame) {
      times.push_back(Ms);
      Paint(Ms, Frame);
    });
    const QString file = s.Path(QStringLiteral("r%1.avi").arg(c.Rate));
    const TVideoMixdownResult r = video->Mix(file, 1000, 2400);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    std::vector<int64_t> expected;
    // Integer division truncates, so frame times are whole milliseconds rounded down, and
    // FrameTime must paint at exactly these.
    for (int k = 0; k < c.Frames; ++k) expected.push_back(1000 + k * 1000 / c.Rate);
    EXPECT_EQ(times, expected);
    const QJsonObject v = Stream(Probe(file), "video");
    // The file must hold as many frames as the source painted, at the exact whole-number rate.
    EXPECT_EQ(v["nb_read_frames"].toString().toInt(), c.Frames);
    EXPECT_EQ(v["r_frame_rate"].toString(), QStringLiteral("%1/1").arg(c.Rate));
  }
}

// Each case has one thing wrong: the extension, a rate outside 1..60, or a codec the container
// cannot carry. The message must contain the German reason.
TEST_F(VideoMixdown, ImpossibleRequestsWriteNothing) {
  struct TCase {
    const char* Name;
    int Rate;
    TVideoCodec Codec;
    const char* Says;
    TAudioCodec Audio = TAudioCodec::Auto;
  };
  const QStringList before = Entries(s.Dir());
  for (const TCase c :
       {TCase{"show.mov", 5, TVideoCodec::Auto, ".avi oder .mp4"},
        TCase{"show", 5, TVideoCodec::Auto, ".avi oder .mp4"},
        TCase{"show.avi", 0, TVideoCodec::Auto, "zwischen 1 und 60"},
        TCase{"show.mp4", 61, TVideoCodec::Auto, "zwischen 1 und 60"},
        TCase{"show.mp4", 5, TVideoCodec::Mjpeg, "nur in AVI"},
        TCase{"show.mp4", 5, TVideoCodec::Raw, "nur in AVI"},
        TCase{"show.mp4", 5, TVideoCodec::Auto, "PCM-Ton gibt es nur in AVI", TAudioCodec::Pcm},
        TCase{"show.avi", 5, TVideoCodec::H264, "nur in MP4"}}) {
    SCOPED_TRACE(c.Name);
    const auto video = Make(c.Rate);
    video->Codec = c.Codec;
    video->AudioCodec = c.Audio;
    const TVideoMixdownResult r = video->Mix(s.Path(c.Name));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Message.contains(c.Says)) << r.Message.toStdString();
  }
  // An empty picture size is refused too.
  EXPECT_FALSE(Make(5, QSize())->Mix(s.Path("show.avi")).Ok);
  // Nothing was created in the folder, not even a temporary file.
  EXPECT_EQ(Entries(s.Dir()), before);
}

TEST_F(VideoMixdown, CancelStopsAndKeepsTheOldFile) {
  for (const char* name : {"old.avi", "old.mp4"}) {
    SCOPED_TRACE(name);
    // A file already sits at the target, and cancelling must leave it as it was.
    const QString target = s.Path(name);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the previous video");
    old.close();
    const QStringList before = Entries(s.Dir());
    int buffers = 0, frames = 0;
    const auto video = Make(25, kSize, [&](int64_t Ms, QImage& Frame) {
      ++frames;
      Paint(Ms, Frame);
    });
    video->OnProgress = [&](int32_t) {
      // OnProgress is called once per buffer, and cancelling from inside the third call must stop
      // the mixdown.
      if (++buffers == 3) video->Cancel();
    };
    const TVideoMixdownResult r = video->Mix(target);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_TRUE(r.Message.contains(target)) << r.Message.toStdString();
    // Exactly three calls: none came after Cancel.
    EXPECT_EQ(buffers, 3);
    EXPECT_EQ(frames, 15);  // nothing after the third buffer
    // The listing equals the one taken with the old file in place, so no partial or temporary file
    // is left.
    EXPECT_EQ(Entries(s.Dir()), before);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "the previous video");
    old.close();
  }
}

TEST_F(VideoMixdown, FailuresNameTheTargetAndTheReasonAndLeaveNoFile) {
  const QStringList before = Entries(s.Dir());
  // A target below a plain file.
  {
    // s0.wav is a plain file in the show's folder, so nothing can be created below it.
    const QString target = s.Path("s0.wav/show.avi");
    const TVideoMixdownResult r = Make(5)->Mix(target);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_TRUE(r.Message.contains(target)) << r.Message.toStdString();
    EXPECT_TRUE(r.Message.contains("kein Ordner")) << r.Message.toStdString();
  }
  // A folder in the target's place.
  {
    // A folder has the target's name; it is removed again so that the final listing matches.
    ASSERT_TRUE(QDir(s.Dir()).mkdir("folder.mp4"));
    const QString target = s.Path("folder.mp4");
    const TVideoMixdownResult r = Make(5)->Mix(target);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Message.contains(target)) << r.Message.toStdString();
    EXPECT_TRUE(r.Message.contains("Ordner")) << r.Message.toStdString();
    ASSERT_TRUE(QDir(s.Dir()).rmdir("folder.mp4"));
  }
  // The file grows beyond the limit of the process half-way, as on a full
  // disk: in a child, which reports the message through a pipe.
  for (const char* name : {"big.avi", "big.mp4"}) {
    SCOPED_TRACE(name);
    const QString target = s.Path(name);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The file size limit and the ignored signal apply to the whole process, so they are set only
    // in a forked child, and the test runner keeps writing normally.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      ::signal(SIGXFSZ, SIG_IGN);  // write(2) then fails with EFBIG
      rlimit limit{};
      // 64 KiB is less than a 25 fps mixdown of the whole show writes, so a write fails part-way
      // through.
      limit.rlim_cur = limit.rlim_max = 64 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const TVideoMixdownResult r = Make(25)->Mix(target);
      // The child sends either OK or the mixdown's message, and the parent checks the text.
      const QByteArray text = (r.Ok ? QStringLiteral("OK") : r.Message).toUtf8();
      [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], text.constData(), text.size());
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    // With the parent's write end closed above, readAll returns once the child exits and its end
    // closes.
    QFile pipe;
    ASSERT_TRUE(pipe.open(pipeFds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QString message = QString::fromUtf8(pipe.readAll());
    int status = 0;
    // The child is reaped, and a normal exit with status 0 shows it was not killed by SIGXFSZ.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(message.contains(target)) << message.toStdString();
    EXPECT_TRUE(message.contains("zu groß")) << message.toStdString();
  }
  // No file is left from any of the failures.
  EXPECT_EQ(Entries(s.Dir()), before);
}

}  // namespace
}  // namespace kadrin
