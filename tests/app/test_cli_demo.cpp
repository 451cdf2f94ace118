// kadrin-cli demo as a new user runs it: the show it writes loads back through
// the project reader with its slides, pictures, music, aux events and markers,
// it is the same on every run, a folder with other files in it stays as it
// was, and a frame in the middle of the show shows a picture. The commands
// take the project's settings from its layout file: picture folders,
// projector values, home mode and rates, with options winning over them.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <csignal>
#include <memory>
#include <set>
#include <vector>

#include "projectfile/projectfile.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"
#include "support/cli.h"

namespace {

namespace test = kadrin::test;
using test::TRun;
using namespace kadrin;

constexpr int32_t kLength = 85000;

// kadrin-cli with its settings and data below Dir.
TRun RunIn(const QTemporaryDir& Dir, const QStringList& Args) {
  test::TRunOptions o;
  o.Env = QProcessEnvironment::systemEnvironment();
  o.Env.insert("XDG_CONFIG_HOME", Dir.filePath("config"));
  o.Env.insert("XDG_DATA_HOME", Dir.filePath("data"));
  return test::RunCli(Args, o);
}

// The mean grey of an image; a black one gives 0.
int64_t MeanGrey(const QImage& Image) {
  int64_t sum = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) sum += qGray(Image.pixel(x, y));
  return Image.isNull() ? 0 : sum / (int64_t{Image.width()} * Image.height());
}

QByteArray Bytes(const QString& File) {
  QFile f(File);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CliDemo : public ::testing::Test {
 protected:
  // One demo for the whole suite: writing it synthesizes the music.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    const TRun r = Cli({"demo", Demo()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static QString Path(const QString& Name) { return dir_->filePath(Name); }
  static QString Demo() { return Path("demo"); }
  static TRun Cli(const QStringList& Args) { return RunIn(*dir_, Args); }

  // A copy of the demo project in Folder: the project file, and the demo's
  // layout file with Changes made in it unless Changes is null (no layout
  // file then).
  using TChanges = std::vector<std::array<QString, 3>>;  // section, name, value
  static QString CopyProject(const QString& Folder, const TChanges* Changes,
                             const QString& Name = "demo.kd5") {
    const QString dir = Path(Folder);
    EXPECT_TRUE(QDir().mkpath(dir));
    const QString project = dir + "/" + Name;
    QFile::remove(project);
    EXPECT_TRUE(QFile::copy(Demo() + "/demo.kd5", project));
    if (!Changes) return project;
    TIniFile layout;
    EXPECT_TRUE(TIniFile::Read(Demo() + "/demo.cfg", layout));
    for (const auto& [section, name, value] : *Changes) layout.SetValue(section, name, value);
    QString error;
    EXPECT_TRUE(layout.Write(TSettings::LayoutFileName(project), error)) << error.toStdString();
    return project;
  }
  // The slide on the screen at Ms (on projector A, B or C).
  static const TDia* SlideAt(const TShow& Show, int32_t Ms) {
    for (int t = 0; t < 3; ++t)
      for (int i = 0; i < Show.DiaTrack(t).Count(); ++i) {
        const TCue& cue = *Show.DiaTrack(t).Cue(i);
        if (cue.Dia && cue.FadeInEnd <= Ms && Ms < cue.FadeOutStart) return cue.Dia;
      }
    return nullptr;
  }

  static std::unique_ptr<QTemporaryDir> dir_;
};

std::unique_ptr<QTemporaryDir> CliDemo::dir_;

TEST_F(CliDemo, LoadsBackWithSlidesMusicAuxEventsAndMarkers) {
  TShow show;
  const TLoadResult r = LoadShow(show, Demo() + "/demo.kd5", true, 0, TProjectFileOptions{});
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.Failures, 0);
  EXPECT_EQ(r.MissingWaves, 0);

  // The project's layout file names the demo's picture folder, so the
  // program finds the slides' pictures when it opens the demo.
  TSettings settings;
  ASSERT_TRUE(settings.ReadLayoutFile(Demo() + "/demo.cfg"));
  EXPECT_EQ(settings.Path.PicPath, Demo() + "/Bilder");

  // Slides on projectors A, B and C, each with its picture file.
  TDia::SetPictureDir(Demo() + "/Bilder");
  int slides = 0;
  std::set<uint32_t> ids;
  for (int t = 0; t < kTrayCount; ++t)
    for (int p = 0; p < kTraySlots; ++p)
      if (const TDia* dia = show.Dias().GetDia(t, p)) {
        ++slides;
        EXPECT_LT(t, 3) << "tray " << t;
        EXPECT_FALSE(dia->PictureFileName().isEmpty()) << dia->ShortLabel().toStdString();
        ids.insert(dia->ID);
      }
  EXPECT_GE(slides, 12);
  EXPECT_EQ(ids.size(), static_cast<size_t>(slides));

  // Three slide tracks used, every slide shown once, some dissolves coupled.
  std::set<int> projectors, shown;
  int coupled = 0;
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = show.DiaTrack(t);
    EXPECT_EQ(track.Count() > 0, t < 3) << "track " << t;
    for (int i = 0; i < track.Count(); ++i) {
      const TCue& cue = *track.Cue(i);
      ASSERT_NE(cue.Dia, nullptr);
      projectors.insert(cue.Dia->Tray());
      shown.insert(static_cast<int>(cue.Dia->ID));
      EXPECT_LE(cue.FadeOutEnd, kLength);
      if (track.IsConnected(i)) {
        ++coupled;
        EXPECT_EQ(cue.Start, track.Cue(i - 1)->FadeOutStart);
        EXPECT_EQ(track.Cue(i - 1)->FadeOutEnd, cue.FadeInEnd);
      }
    }
  }
  EXPECT_EQ(projectors, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(shown.size(), ids.size());
  EXPECT_GE(coupled, 2);
  // Somewhere mid-show a slide is up.
  const auto states = show.StateAt(kLength / 2);
  EXPECT_GT(states[0].Brightness + states[1].Brightness + states[2].Brightness, 0);

  // The music: one sample over the whole show, its wave 44.1 kHz stereo and
  // not silent in the middle.
  ASSERT_EQ(show.AudioTrack(0).GetCount(), 1);
  const TSample& music = *show.AudioTrack(0).Sample(0);
  EXPECT_EQ(music.StartTime(), 0);
  EXPECT_EQ(music.EndTime(), kLength);
  SF_INFO info{};
  SNDFILE* wave = sf_open(QFile::encodeName(music.FileName()).constData(), SFM_READ, &info);
  ASSERT_NE(wave, nullptr) << music.FileName().toStdString();
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.frames, int64_t{kLength} * 441 / 10);
  std::vector<short> middle(2 * 44100);
  sf_seek(wave, info.frames / 2, SEEK_SET);
  ASSERT_EQ(sf_readf_short(wave, middle.data(), 44100), 44100);
  sf_close(wave);
  double sum = 0;
  for (const short s : middle) sum += double(s) * s;
  EXPECT_GT(std::sqrt(sum / middle.size()), 1000.0);

  // Relays on and off, a dimmer ramp, named markers.
  const TAuxList& aux = show.AuxList();
  EXPECT_EQ(aux.RelayStateAt(500), 0);
  EXPECT_NE(aux.RelayStateAt(kLength / 2), 0);
  EXPECT_EQ(aux.RelayStateAt(kLength), 0);
  EXPECT_EQ(aux.DimmerLevelAt(500, 0), 0);
  EXPECT_GT(aux.DimmerLevelAt(kLength / 2, 0), 0);
  EXPECT_GE(show.AuxTrack(0).Count(), 4);
  ASSERT_GE(show.Markers().Count(), 3);
  for (int i = 0; i < show.Markers().Count(); ++i)
    EXPECT_FALSE(show.Markers()[i].Name.isEmpty()) << i;
}

TEST_F(CliDemo, TwoRunsGiveTheSameShow) {
  const QString again = Path("again");
  const TRun r = Cli({"demo", again});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const TRun first = Cli({"dump", Demo() + "/demo.kd5"});
  const TRun second = Cli({"dump", again + "/demo.kd5"});
  ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
  ASSERT_EQ(second.ExitCode, 0) << second.Err.toStdString();
  // Paths in the show name their own folder.
  EXPECT_EQ(QString::fromUtf8(first.Out).replace(Demo(), "DIR"),
            QString::fromUtf8(second.Out).replace(again, "DIR"));
  const QStringList files = QDir(Demo() + "/Bilder").entryList(QDir::Files);
  EXPECT_EQ(QDir(again + "/Bilder").entryList(QDir::Files), files);
  for (const QString& name : files + QStringList{"../demo.wav"})
    EXPECT_TRUE(Bytes(Demo() + "/Bilder/" + name) == Bytes(again + "/Bilder/" + name))
        << name.toStdString();
}

// Without the suite's demo: only this test's own runs.
TEST(CliDemoFolder, FolderWithOtherFilesIsLeftAloneUnlessForced) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto cli = [&dir](const QStringList& Args) { return RunIn(dir, Args); };
  const QString folder = dir.filePath("busy");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile letter(folder + "/brief.txt");
  ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
  letter.write("Liebe Grüße");
  letter.close();

  TRun r = cli({"demo", folder});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"brief.txt"});

  // Below a plain file no folder can be made.
  r = cli({"demo", folder + "/brief.txt/demo"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
  EXPECT_EQ(Bytes(folder + "/brief.txt"), QByteArray("Liebe Grüße"));

  r = cli({"demo", folder, "--force"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_TRUE(QFile::exists(folder + "/demo.kd5"));
  EXPECT_EQ(Bytes(folder + "/brief.txt"), QByteArray("Liebe Grüße"));
}

// A disk that fills up part-way, here through the system's limit on the size
// of the files the program writes: the demo fails with one German line, no
// image library text, and takes back every file it wrote.
TEST(CliDemoFolder, FullDiskLeavesNoHalfDemo) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString busy = dir.filePath("busy");
  ASSERT_TRUE(QDir().mkpath(busy));
  QFile letter(busy + "/brief.txt");
  ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
  letter.write("Liebe Grüße");
  letter.close();

  struct TCase {
    const char* Name;
    rlim_t Limit;
    QStringList Args;
  };
  // The pictures are 100 to 200 kB, the music several MB.
  const TCase cases[] = {
      {"first picture", 100'000, {"demo", dir.filePath("neu1")}},
      {"a later picture", 170'000, {"demo", dir.filePath("neu2")}},
      {"the music", 1'000'000, {"demo", dir.filePath("neu3")}},
      {"into a forced folder", 170'000, {"demo", busy, "--force"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    p.setProcessEnvironment(env);
    const rlim_t limit = c.Limit;
    p.setChildProcessModifier([limit] {
      const rlimit l{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &l);
      // Told by the failing write instead of killed.
      ::signal(SIGXFSZ, SIG_IGN);
    });
    p.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli"), c.Args);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("kadrin-cli: ")) << err.toStdString();
    EXPECT_FALSE(err.contains("libpng", Qt::CaseInsensitive)) << err.toStdString();
    EXPECT_TRUE(err.contains("geschrieben") || err.contains("schreiben")) << err.toStdString();
    const QString folder = c.Args[1];
    if (folder == busy)
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList{"brief.txt"});
    else
      EXPECT_FALSE(QFileInfo::exists(folder));
  }
  EXPECT_EQ(Bytes(busy + "/brief.txt"), QByteArray("Liebe Grüße"));
}

TEST_F(CliDemo, FrameMidShowShowsAPicture) {
  const TRun r = Cli({"frame", Demo() + "/demo.kd5", "--at", QString::number(kLength / 2),
                      Path("mitte.png"), "--picture-dir", Demo() + "/Bilder"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QImage frame(Path("mitte.png"));
  ASSERT_FALSE(frame.isNull());
  int64_t sum = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) sum += qGray(frame.pixel(x, y));
  EXPECT_GT(sum / (frame.width() * frame.height()), 40);
}

// The demo's layout file names its picture folder: a frame and a video of the
// demo show its pictures without being told where they are, and warn of
// nothing.
TEST_F(CliDemo, TheLayoutFileNamesThePictureFolder) {
  TRun r = Cli({"frame", Demo() + "/demo.kd5", "--at", QString::number(kLength / 2),
                Path("ohne-option.png")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["warnings"].toArray(), QJsonArray());
  EXPECT_GT(r.Json()["visible"].toInt(), 0);
  EXPECT_GT(MeanGrey(QImage(Path("ohne-option.png"))), 40);

  r = Cli({"render", Demo() + "/demo.kd5", Path("mitte.avi"), "--from",
           QString::number(kLength / 2), "--to", QString::number(kLength / 2 + 1000)});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["warnings"].toArray(), QJsonArray());
}

// A slide whose picture file is gone stays dark: the summary says so once for
// the slide, however many frames show it, naming the slide and the file.
TEST_F(CliDemo, AMissingPictureIsOneWarningPerSlide) {
  TShow show;
  ASSERT_TRUE(LoadShow(show, Demo() + "/demo.kd5", true, 0, TProjectFileOptions{}).Ok);
  const int32_t at = kLength / 2;
  const TDia* dia = SlideAt(show, at);
  ASSERT_NE(dia, nullptr);
  const QString pictures = Path("luecke/Bilder");
  ASSERT_TRUE(QDir().mkpath(pictures));
  for (const QString& name : QDir(Demo() + "/Bilder").entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(Demo() + "/Bilder/" + name, pictures + "/" + name));
  const QString missing = QStringLiteral("%1.kdc").arg(dia->ID, 8, 16, QLatin1Char('0'));
  ASSERT_TRUE(QFile::remove(pictures + "/" + missing));
  const TChanges changes{{"Path", "PicPath", pictures}};
  const QString project = CopyProject("luecke", &changes);

  const TRun r = Cli({"render", project, Path("luecke.avi"), "--from", QString::number(at - 1000),
                      "--to", QString::number(at + 1000), "--fps", "5"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_GE(r.Json()["videoFrames"].toInt(), 10);
  QStringList dark;
  for (const QJsonValue& w : r.Json()["warnings"].toArray())
    if (w.toString().contains("dunkel")) dark << w.toString();
  ASSERT_EQ(dark.size(), 1) << dark.join('\n').toStdString();
  const QString slide =
      QStringLiteral("Dia %1 %2").arg(TrayLetter(dia->Tray())).arg(dia->Position());
  EXPECT_TRUE(dark[0].startsWith(slide)) << dark[0].toStdString();
  EXPECT_TRUE(dark[0].contains(pictures + "/" + missing)) << dark[0].toStdString();
}

// The projector values and the home mode of a project's layout file time its
// show in every command, against the same project without one; a .json show
// keeps its own.
TEST_F(CliDemo, TheLayoutFileTimesTheProjectors) {
  TChanges changes{{"AVHardware", "HomeMode", "2"}};
  for (const char* p : {"Projector00", "Projector01", "Projector02"}) {
    changes.push_back({p, "CyclusTime", "2500"});
    changes.push_back({p, "TrayMode", "0"});
  }
  const QString with = CopyProject("mit-layout", &changes);
  const QString without = CopyProject("ohne-layout", nullptr);
  // The same show as .json, once bare and once with the layout file beside it.
  const QString bareJson = Path("ohne-layout/demo.json");
  ASSERT_EQ(Cli({"convert", without, bareJson}).ExitCode, 0);
  CopyProject("json-mit-layout", &changes, "demo.kd5");
  const QString json = Path("json-mit-layout/demo.json");
  ASSERT_TRUE(QFile::copy(bareJson, json));

  const QString at = QString::number(kLength / 2);
  struct TCase {
    QStringList Args;  // SHOW stands for the show
  };
  const std::vector<TCase> cases{
      {{"state", "SHOW", "--at", at}}, {{"compile", "SHOW"}}, {{"dump", "SHOW"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const auto run = [&](const QString& Show) {
      QStringList args = c.Args;
      args.replaceInStrings(QRegularExpression("^SHOW$"), Show);
      const TRun r = Cli(args);
      EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
      return r.Out;
    };
    EXPECT_NE(run(with), run(without));
    EXPECT_EQ(run(json), run(bareJson));
  }
  const QJsonObject dump = Cli({"dump", with}).Json();
  EXPECT_EQ(dump["homeMode"].toInt(), 2);
  EXPECT_EQ(dump["projectors"].toArray()[0].toObject()["cyclusTime"].toInt(), 2500);
  EXPECT_EQ(dump["projectors"].toArray()[3].toObject()["cyclusTime"].toInt(), 1500);
}

// Options on the command line win over the layout file.
TEST_F(CliDemo, OptionsWinOverTheLayoutFile) {
  const TChanges changes{{"Audio", "SampleFreq", "48000"}};
  const QString project = CopyProject("optionen", &changes);
  ASSERT_TRUE(QDir().mkpath(Path("leer")));
  const QString at = QString::number(kLength / 2);

  TRun r = Cli({"frame", project, "--at", at, Path("leer.png"), "--picture-dir", Path("leer")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_FALSE(r.Json()["warnings"].toArray().isEmpty());
  EXPECT_EQ(MeanGrey(QImage(Path("leer.png"))), 0);

  r = Cli({"mixdown", project, Path("projekt.wav"), "--to", "500"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["sampleRate"].toInt(), 48000);
  r = Cli({"mixdown", project, Path("option.wav"), "--to", "500", "--rate", "44100"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["sampleRate"].toInt(), 44100);
}

}  // namespace
