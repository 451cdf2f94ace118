// kadrin-cli's picture commands as a user runs them: a photo imported into a
// slide, the virtual screen at a show time, the show rendered to a video that
// ffprobe and ffmpeg read back, and old pictures converted.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

#include "support/cli.h"
#include "support/trashhome.h"

namespace {

namespace test = kadrin::test;
using test::TRun;

// Slide 4096 in tray A, place 1, fades in from 1000 to 1500 ms and out from
// 3000 to 3500 ms on projector A; slide 4097 waits in place 2.
const char kShow[] = R"({
  "format": "kadrin-show", "version": 1,
  "projectors": [ { "cyclusTime": 1500, "stepDelay": 700, "trayMode": 1 } ],
  "slides": [ { "tray": 0, "position": 1, "id": 4096 }, { "tray": 0, "position": 2, "id": 4097 } ],
  "tracks": [ { "events": [
    { "tray": 0, "position": 1, "start": 1000, "fadeInEnd": 1500,
      "fadeOutStart": 3000, "fadeOutEnd": 3500 } ] } ]
})";

class CliPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir().mkpath(Path("bilder")));
    QFile f(Path("show.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kShow);
    f.close();
    // A photo in the screen's proportions: red on the left, blue on the right.
    QImage photo(384, 256, QImage::Format_RGB32);
    photo.fill(Qt::red);
    QPainter(&photo).fillRect(192, 0, 192, 256, Qt::blue);
    ASSERT_TRUE(photo.save(Path("foto.png")));
  }
  QString Path(const QString& Name) const { return dir_.filePath(Name); }
  // With Trash, deleted files land in that trash.
  TRun Cli(const QStringList& Args, const test::TTrashHome* Trash = nullptr) {
    test::TRunOptions o;
    o.Env = QProcessEnvironment::systemEnvironment();
    o.Env.insert("XDG_CONFIG_HOME", Path("config"));
    o.Env.insert("XDG_DATA_HOME", Trash ? Trash->DataHome() : Path("data"));
    if (Trash) o.Env.insert("HOME", Trash->Home());
    o.LimitMs = 60000;
    return test::RunCli(Args, o);
  }
  TRun Import(const QString& Tray, const QString& Place) {
    return Cli({"import-picture", Path("show.json"), Tray, Place, Path("foto.png"), "--picture-dir",
                Path("bilder")});
  }
  QImage Frame(int At, const QString& Name) {
    const TRun r = Cli({"frame", Path("show.json"), "--at", QString::number(At), Path(Name),
                        "--picture-dir", Path("bilder")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return QImage(Path(Name));
  }

  QTemporaryDir dir_;
};

// Mean of the absolute differences of all colour components.
double MeanError(const QImage& A, const QImage& B) {
  const QImage a = A.convertToFormat(QImage::Format_RGB32);
  const QImage b = B.convertToFormat(QImage::Format_RGB32);
  if (a.size() != b.size()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

TEST_F(CliPictures, ImportedPhotoShowsOnTheScreenWhileItsSlideIsLit) {
  TRun r = Import("A", "1");
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["id"].toInteger(), 4096);
  EXPECT_FALSE(r.Json()["created"].toBool());
  EXPECT_EQ(r.Json()["picture"].toString(), Path("bilder/00001000.kdc"));
  // An empty place gets a new slide, and the show keeps it.
  r = Import("b", "7");
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_TRUE(r.Json()["created"].toBool());
  const TRun dump = Cli({"dump", Path("show.json")});
  ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
  bool found = false;
  for (const QJsonValue& v : dump.Json()["slides"].toArray())
    found = found || (v["tray"].toInt() == 1 && v["position"].toInt() == 7 &&
                      v["id"].toInteger() == r.Json()["id"].toInteger());
  EXPECT_TRUE(found) << dump.Out.toStdString();

  struct TCase {
    int At;
    QColor Left, Right;
  } cases[] = {
      {500, Qt::black, Qt::black},   // before the fade-in
      {2000, Qt::red, Qt::blue},     // at full brightness
      {4000, Qt::black, Qt::black},  // after the fade-out
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.At);
    const QImage f = Frame(c.At, QStringLiteral("f%1.png").arg(c.At));
    ASSERT_EQ(f.size(), QSize(192, 128));
    EXPECT_EQ(QColor(f.pixel(48, 64)), c.Left);
    EXPECT_EQ(QColor(f.pixel(144, 64)), c.Right);
  }
  // Half way through the fade-in the picture is at half light.
  const QImage half = Frame(1250, "half.png");
  EXPECT_NEAR(qRed(half.pixel(48, 64)), 128, 10);
  // At scale 2 the source photo itself is shown, twice the size.
  const TRun big = Cli({"frame", Path("show.json"), "--at", "2000", Path("big.png"), "--scale", "2",
                        "--picture-dir", Path("bilder")});
  ASSERT_EQ(big.ExitCode, 0) << big.Err.toStdString();
  const QImage b(Path("big.png"));
  ASSERT_EQ(b.size(), QSize(384, 256));
  EXPECT_EQ(QColor(b.pixel(96, 128)), QColor(Qt::red));
  EXPECT_EQ(QColor(b.pixel(288, 128)), QColor(Qt::blue));
}

// The photo as the other types a camera or an editor writes (Qt reads GIF
// but cannot write one).
TEST_F(CliPictures, PhotosOfOtherTypesImportAlike) {
  for (const char* type : {"jpg", "bmp", "tif", "webp"}) {
    SCOPED_TRACE(type);
    if (!QImageWriter::supportedImageFormats().contains(type)) {
      ADD_FAILURE() << "no image writer for " << type << " (qt6-image-formats-plugins?)";
      continue;
    }
    const QString name = Path(QStringLiteral("foto.%1").arg(QLatin1String(type)));
    ASSERT_TRUE(QImage(Path("foto.png")).save(name, type, 95));
    const TRun r =
        Cli({"import-picture", Path("show.json"), "A", "1", name, "--picture-dir", Path("bilder")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QImage f = Frame(2000, QStringLiteral("%1.png").arg(QLatin1String(type)));
    EXPECT_LT(std::abs(qRed(f.pixel(48, 64)) - 255) + qBlue(f.pixel(48, 64)), 24);
    EXPECT_LT(std::abs(qBlue(f.pixel(144, 64)) - 255) + qRed(f.pixel(144, 64)), 24);
  }
}

QByteArray Contents(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The picture takes the old one's place only once the show is saved: a save
// that fails on a full disk, or a process killed while it saves, leaves the
// old picture and the old show, and the next import clears what was left.
TEST_F(CliPictures, PictureAndShowChangeTogether) {
  ASSERT_EQ(Import("A", "1").ExitCode, 0);
  // A show larger than a slide picture (about 74 kB): the limit below lets
  // the picture be written but not the show.
  QJsonObject show = QJsonDocument::fromJson(kShow).object();
  QJsonArray slides = show["slides"].toArray();
  for (int i = 0; i < 400; ++i)
    slides.append(QJsonObject{{"tray", -1}, {"position", i}, {"title", QString(70, 'x')}});
  show["slides"] = slides;
  QFile f(Path("show.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QJsonDocument(show).toJson());
  f.close();
  ASSERT_EQ(Import("A", "1").ExitCode, 0);
  const QString picture = Path("bilder/00001000.kdc");
  const QByteArray oldShow = Contents(Path("show.json"));
  const QByteArray oldPicture = Contents(picture);
  ASSERT_GT(oldShow.size(), 120000);
  ASSERT_GT(oldPicture.size(), 40000);
  const QStringList oldPictures = QDir(Path("bilder")).entryList(QDir::Files);
  QImage green(192, 128, QImage::Format_RGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(Path("gruen.png")));

  struct TCase {
    const char* Name;
    const char* Tray;
    const char* Place;
    bool Kill;
  } cases[] = {
      {"full disk, slide there", "A", "1", false},
      {"full disk, new slide", "C", "3", false},
      {"killed while saving, slide there", "A", "1", true},
      {"killed while saving, new slide", "C", "3", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TRunOptions o;
    o.Env = QProcessEnvironment::systemEnvironment();
    o.Env.insert("XDG_CONFIG_HOME", Path("config"));
    o.Env.insert("XDG_DATA_HOME", Path("data"));
    o.FileSize = 100000;
    o.FileSizeKills = c.Kill;
    const TRun r = test::RunCli({"import-picture", Path("show.json"), c.Tray, c.Place,
                                 Path("gruen.png"), "--picture-dir", Path("bilder")},
                                o);
    EXPECT_EQ(r.ExitCode, c.Kill ? -1 : 2) << r.Err.toStdString();
    EXPECT_TRUE(Contents(Path("show.json")) == oldShow);
    EXPECT_TRUE(Contents(picture) == oldPicture);
    QStringList left = QDir(Path("bilder")).entryList(QDir::Files);
    // Only a killed import leaves its side file, for the next one to clear.
    if (c.Kill) left = left.filter(QRegularExpression("^(?!.*\\.new$)"));
    EXPECT_EQ(left, oldPictures);
  }
  EXPECT_TRUE(QFile::exists(picture + ".new"));
  const TRun r = Cli({"import-picture", Path("show.json"), "A", "1", Path("gruen.png"),
                      "--picture-dir", Path("bilder")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_FALSE(QFile::exists(picture + ".new"));
  EXPECT_EQ(QColor(Frame(2000, "gruen-frame.png").pixel(96, 64)), QColor(Qt::green));
}

TEST_F(CliPictures, RenderedVideoHasTheFramesOfTheScreen) {
  if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "no ffprobe";
  ASSERT_EQ(Import("A", "1").ExitCode, 0);
  const TRun r = Cli({"render", Path("show.json"), Path("show.mp4"), "--fps", "5", "--to", "2000",
                      "--scale", "1", "--picture-dir", Path("bilder")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["videoFrames"].toInteger(), 10);
  EXPECT_TRUE(r.Err.contains("Video 100 %")) << r.Err.toStdString();

  const TRun probe =
      test::RunProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                   "-show_entries", "stream=codec_name,width,height,nb_read_frames",
                                   "-of", "json", Path("show.mp4")});
  ASSERT_EQ(probe.ExitCode, 0) << probe.Err.toStdString();
  const QJsonObject v = probe.Json()["streams"].toArray()[0].toObject();
  EXPECT_EQ(v["width"].toInt(), 192);
  EXPECT_EQ(v["height"].toInt(), 128);
  EXPECT_EQ(v["nb_read_frames"].toString(), "10");
  // Frame 9 shows the show at 1800 ms.
  const TRun decode =
      test::RunProgram("ffmpeg", {"-v", "error", "-i", Path("show.mp4"), "-vf", "select=eq(n\\,9)",
                                  "-frames:v", "1", Path("decoded.png")});
  ASSERT_EQ(decode.ExitCode, 0) << decode.Err.toStdString();
  const QImage expected = Frame(1800, "expected.png");
  EXPECT_LT(MeanError(QImage(Path("decoded.png")), expected), 6.0);
  EXPECT_GT(MeanError(QImage(Path("decoded.png")), Frame(500, "dark.png")), 50.0);
}

// An MP4 is 1920 x 1080 unless told otherwise: the 3:2 screen in the middle,
// the photo scaled into it, black bars left and right.
TEST_F(CliPictures, FullHdVideoShowsThePhotoScaledIntoTheScreen) {
  if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "no ffprobe";
  ASSERT_EQ(Import("A", "1").ExitCode, 0);
  const TRun r = Cli({"render", Path("show.json"), Path("hd.mp4"), "--fps", "5", "--to", "2000",
                      "--picture-dir", Path("bilder")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["width"].toInt(), 1920);
  EXPECT_EQ(r.Json()["height"].toInt(), 1080);
  EXPECT_EQ(r.Json()["warnings"].toArray(), QJsonArray()) << r.Out.toStdString();
  const TRun probe = test::RunProgram(
      "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                  "stream=codec_name,width,height,nb_read_frames", "-of", "json", Path("hd.mp4")});
  ASSERT_EQ(probe.ExitCode, 0) << probe.Err.toStdString();
  const QJsonObject v = probe.Json()["streams"].toArray()[0].toObject();
  EXPECT_EQ(v["width"].toInt(), 1920);
  EXPECT_EQ(v["height"].toInt(), 1080);
  EXPECT_EQ(v["nb_read_frames"].toString(), "10");
  EXPECT_EQ(v["codec_name"].toString(), r.Json()["videoCodec"].toString());
  // Frame 9, at 1800 ms, the slide at full light.
  const TRun decode =
      test::RunProgram("ffmpeg", {"-v", "error", "-i", Path("hd.mp4"), "-vf", "select=eq(n\\,9)",
                                  "-frames:v", "1", Path("hd.png")});
  ASSERT_EQ(decode.ExitCode, 0) << decode.Err.toStdString();
  const QImage frame(Path("hd.png"));
  ASSERT_EQ(frame.size(), QSize(1920, 1080));
  // 192 x 128 at 8.4375: 1620 x 1080 from x = 150.
  const QImage photo = QImage(Path("foto.png")).scaled(1620, 1080);
  EXPECT_LT(MeanError(frame.copy(150, 0, 1620, 1080), photo), 3.0);
  QImage black(150, 1080, QImage::Format_RGB32);
  black.fill(Qt::black);
  EXPECT_LT(MeanError(frame.copy(0, 0, 150, 1080), black), 1.0);
  EXPECT_LT(MeanError(frame.copy(1770, 0, 150, 1080), black), 1.0);
}

// Sizes beyond 16 x 16 .. 3840 x 2160 are refused; odd ones become even for
// MP4 and the summary says so.
TEST_F(CliPictures, VideoSizesAreCheckedAndRoundedToEven) {
  for (const char* size : {"15x100", "100x15", "3841x2160", "3840x2161", "0x0", "1920", "axb"}) {
    SCOPED_TRACE(size);
    const TRun r = Cli({"render", Path("show.json"), Path("x.mp4"), "--size", size});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
  }
  const TRun both =
      Cli({"render", Path("show.json"), Path("x.mp4"), "--size", "640x480", "--scale", "2"});
  EXPECT_EQ(both.ExitCode, 2);
  EXPECT_TRUE(both.Err.contains("schließen einander aus")) << both.Err.toStdString();
  EXPECT_TRUE(Cli({"render", Path("show.json"), Path("x.mp4"), "--size", "16x2200"})
                  .Err.contains("3840 × 2160"));
  EXPECT_FALSE(QFile::exists(Path("x.mp4")));

  ASSERT_EQ(Import("A", "1").ExitCode, 0);
  const TRun r = Cli({"render", Path("show.json"), Path("odd.mp4"), "--size", "321x17", "--fps",
                      "5", "--to", "400", "--picture-dir", Path("bilder")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["width"].toInt(), 322);
  EXPECT_EQ(r.Json()["height"].toInt(), 18);
  const QJsonArray w = r.Json()["warnings"].toArray();
  ASSERT_EQ(w.size(), 1) << r.Out.toStdString();
  EXPECT_TRUE(w[0].toString().contains("321 × 17")) << w[0].toString().toStdString();
  EXPECT_TRUE(w[0].toString().contains("322 × 18")) << w[0].toString().toStdString();
  // An AVI (Motion JPEG) takes the odd size as it is.
  const TRun avi = Cli({"render", Path("show.json"), Path("odd.avi"), "--size", "321x17", "--fps",
                        "5", "--to", "400", "--picture-dir", Path("bilder")});
  ASSERT_EQ(avi.ExitCode, 0) << avi.Err.toStdString();
  EXPECT_EQ(avi.Json()["width"].toInt(), 321);
  EXPECT_EQ(avi.Json()["warnings"].toArray(), QJsonArray()) << avi.Out.toStdString();
}

// --codec and --audio-codec choose the encoders; a codec the container
// cannot hold, or an unknown name, writes nothing.
TEST_F(CliPictures, VideoCodecsAreChosen) {
  const TRun raw = Cli({"render", Path("show.json"), Path("roh.avi"), "--size", "64x48", "--fps",
                        "5", "--to", "400", "--codec", "raw", "--audio-codec", "mp3"});
  ASSERT_EQ(raw.ExitCode, 0) << raw.Err.toStdString();
  EXPECT_EQ(raw.Json()["videoCodec"].toString(), "rawvideo");
  EXPECT_EQ(raw.Json()["audioCodec"].toString(), "mp3");
  for (const QStringList& bad : {QStringList{"--codec", "h264"}, QStringList{"--codec", "vp9"},
                                 QStringList{"--audio-codec", "flac"}}) {
    SCOPED_TRACE(bad.join(' ').toStdString());
    const TRun r = Cli(QStringList{"render", Path("show.json"), Path("nein.avi")} + bad);
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_FALSE(r.Err.isEmpty());
  }
  EXPECT_FALSE(QFile::exists(Path("nein.avi")));
}

TEST_F(CliPictures, OldPicturesBecomeSlidePictureFiles) {
  // Slide 4096: a full old picture, every pixel 31/31/31; slide 4097: short.
  QFile full(Path("bilder/00001000.kdb"));
  ASSERT_TRUE(full.open(QIODevice::WriteOnly));
  for (int i = 0; i < 192 * 128; ++i) full.write(QByteArray::fromHex("1f7cf001"));
  full.close();
  QFile shortFile(Path("bilder/00001001.kdb"));
  ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
  shortFile.write(QByteArray(127, '\x1f'));
  shortFile.close();

  const TRun r = Cli({"convert-kdb", Path("show.json"), "--picture-dir", Path("bilder")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["converted"].toInt(), 2);
  EXPECT_EQ(r.Json()["damaged"].toArray().size(), 1);
  EXPECT_TRUE(QFile::exists(Path("bilder/00001000.kdc")));
  const QImage f = Frame(2000, "grey.png");
  EXPECT_EQ(QColor(f.pixel(96, 64)), QColor(248, 248, 248));
}

// delete-pictures puts the show's pictures into the trash, from where they
// come back as they were; a copy of the show saved in another folder that
// still points at these pictures takes none of them.
TEST_F(CliPictures, DeletedPicturesGoToTheTrash) {
  test::TTrashHome trash;
  ASSERT_EQ(Import("A", "1").ExitCode, 0);
  const QString picture = Path("bilder/00001000.kdc");
  QFile f(picture);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();

  ASSERT_TRUE(QDir().mkpath(Path("kopie")));
  ASSERT_TRUE(QFile::copy(Path("show.json"), Path("kopie/show.json")));
  TRun r =
      Cli({"delete-pictures", Path("kopie/show.json"), "--picture-dir", Path("bilder")}, &trash);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_TRUE(r.Json()["refusal"].toString().contains("außerhalb")) << r.Out.toStdString();
  EXPECT_TRUE(QFile::exists(picture));

  r = Cli({"delete-pictures", Path("show.json"), "--picture-dir", Path("bilder")}, &trash);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["deleted"].toArray(), QJsonArray{picture});
  EXPECT_FALSE(QFile::exists(picture));
  EXPECT_EQ(trash.Originals(), QStringList{picture});
  ASSERT_TRUE(trash.PutBack(picture));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

TEST_F(CliPictures, FaultsAreOneLine) {
  const QStringList bad[] = {
      {"frame", Path("show.json"), Path("x.png")},
      {"frame", Path("show.json"), "--at", "-5", Path("x.png")},
      {"frame", Path("show.json"), "--at", "0", Path("x.png"), "--scale", "5"},
      {"render", Path("show.json"), Path("x.mp4"), "--fps", "61"},
      {"render", Path("show.json"), Path("x.mov")},
      {"import-picture", Path("show.json"), "Q", "1", Path("foto.png")},
      {"import-picture", Path("show.json"), "A", "251", Path("foto.png")},
      {"import-picture", Path("show.json"), "A", "1", Path("fehlt.png"), "--picture-dir",
       Path("bilder")},
      {"import-picture", Path("show.json"), "A", "1", Path("show.json"), "--picture-dir",
       Path("bilder")},
      {"convert-kdb", Path("show.json"), "--picture-dir", Path("fehlt")},
  };
  for (const QStringList& args : bad) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const TRun r = Cli(args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(Path("x.mov")));
  EXPECT_FALSE(QFile::exists(Path("x.mp4")));
}

// A slide whose picture is damaged (A 1) or missing (A 2, lit twice) shows
// dark; each is a warning once, naming the slide and the reason.
TEST_F(CliPictures, UnreadableAndMissingPicturesAreWarningsOncePerSlide) {
  QFile show(Path("show.json"));
  ASSERT_TRUE(show.open(QIODevice::WriteOnly | QIODevice::Truncate));
  show.write(R"({
  "format": "kadrin-show", "version": 1,
  "projectors": [ { "cyclusTime": 1500, "stepDelay": 700, "trayMode": 1 } ],
  "slides": [ { "tray": 0, "position": 1, "id": 4096 }, { "tray": 0, "position": 2, "id": 4097 } ],
  "tracks": [ { "events": [
    { "tray": 0, "position": 1, "start": 1000, "fadeInEnd": 1200, "fadeOutStart": 1800, "fadeOutEnd": 2000 },
    { "tray": 0, "position": 2, "start": 2500, "fadeInEnd": 2600, "fadeOutStart": 2900, "fadeOutEnd": 3000 },
    { "tray": 0, "position": 2, "start": 3200, "fadeInEnd": 3300, "fadeOutStart": 3700, "fadeOutEnd": 3800 } ] } ]
})");
  show.close();
  QFile damaged(Path("bilder/00001000.kdc"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("kein Bild, nur Text");
  damaged.close();

  struct {
    int At;
    const char* Slide;  // nullptr: no warning
    const char* Reason;
  } frames[] = {{500, nullptr, nullptr},
                {1500, "Dia A 1", "keine Dia-Bilddatei"},
                {2700, "Dia A 2", "fehlt"}};
  for (const auto& c : frames) {
    SCOPED_TRACE(c.At);
    const TRun r = Cli({"frame", Path("show.json"), "--at", QString::number(c.At), Path("f.png"),
                        "--picture-dir", Path("bilder")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QJsonArray w = r.Json()["warnings"].toArray();
    ASSERT_EQ(w.size(), c.Slide ? 1 : 0) << r.Out.toStdString();
    if (!c.Slide) continue;
    EXPECT_TRUE(w[0].toString().contains(c.Slide)) << w[0].toString().toStdString();
    EXPECT_TRUE(w[0].toString().contains(c.Reason)) << w[0].toString().toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.Err).contains(w[0].toString()));
  }

  // At the screen's size and at a size of the video's own, where the
  // slides' picture files stand in for the photos they lack.
  for (const QStringList& extra :
       {QStringList{Path("show.avi")}, QStringList{Path("show.mp4"), "--size", "320x240"}}) {
    SCOPED_TRACE(extra.join(' ').toStdString());
    const TRun r = Cli(QStringList{"render", Path("show.json")} + extra +
                       QStringList{"--fps", "5", "--to", "4000", "--picture-dir", Path("bilder")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QStringList slides;
    for (const QJsonValue& v : r.Json()["warnings"].toArray())
      if (v.toString().startsWith("Dia ")) slides << v.toString().left(7);
    EXPECT_EQ(slides, (QStringList{"Dia A 1", "Dia A 2"})) << r.Out.toStdString();
  }
}

// On a fresh installation the program's own picture folder does not exist
// yet: the first picture imported without --picture-dir makes it.
TEST_F(CliPictures, ImportIntoTheProgramsPictureFolderMakesIt) {
  const QString own = Path("data/Marwenke/Kadrin/Pictures");
  ASSERT_FALSE(QFileInfo::exists(Path("data")));
  const TRun r = Cli({"import-picture", Path("show.json"), "A", "1", Path("foto.png")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(QFileInfo(r.Json()["picture"].toString()).absolutePath(), own);
  EXPECT_TRUE(QFileInfo(r.Json()["picture"].toString()).isFile());
  // The picture is found there afterwards, from the settings alone.
  const TRun f = Cli({"frame", Path("show.json"), "--at", "2000", Path("f.png")});
  ASSERT_EQ(f.ExitCode, 0) << f.Err.toStdString();
  EXPECT_EQ(f.Json()["warnings"].toArray(), QJsonArray());
  EXPECT_EQ(QColor(QImage(Path("f.png")).pixel(48, 64)), QColor(Qt::red));
}

}  // namespace
