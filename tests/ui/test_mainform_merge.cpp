// The main window's mixdown commands from the menu: the files they write,
// read back with libsndfile and ffprobe, the save dialog cancelled, nothing
// to mix, and "Abbrechen" pressed in the real progress dialog.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>

#include <unistd.h>

#include "platform/markerlist.h"
#include "playback/mixdown.h"
#include "show/show.h"
#include "support/cli.h"
#include "support/signalshow.h"
#include "ui/scripted_form.h"
#include "ui/shell/mainform.h"
#include "ui/shell/videooptions.h"
#include "ui/timeline/arranger.h"

namespace kadrin {
namespace {

// The main window with a user who names the files and reads the results.
class TMergeForm : public test::TScriptedForm {
 public:
  QStringList filters, reports;
  int failures = 0;

 protected:
  QString AskSaveFileName(const QString& Title, const QString& Filter,
                          const QString& Current) override {
    filters << Filter;
    return TScriptedForm::AskSaveFileName(Title, Filter, Current);
  }

 private:
  void ReportMergeResult(const QString& Text, bool Failed) override {
    reports << Text;
    failures += Failed;
  }
};

// Watches for the progress dialog while a command runs; presses "Abbrechen"
// in it when asked to.
class TProgressWatch {
 public:
  explicit TProgressWatch(bool Cancel) : cancel_(Cancel) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  bool seen = false;
  bool appModal = false;
  bool stayedAfterCancel = false;
  QString title, label;

 private:
  void Look() {
    auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    if (!seen) {
      seen = true;
      appModal = d->windowModality() == Qt::ApplicationModal;
      title = d->windowTitle();
      label = d->labelText();
    }
    if (!cancel_ || clicked_) return;
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Abbrechen")) {
        clicked_ = true;
        QTest::mouseClick(b, Qt::LeftButton);
        // The worker cannot have ended yet (that is told through the event
        // loop): the dialog must still stand in the show's way.
        stayedAfterCancel = d->isVisible() && !b->isEnabled();
      }
  }
  bool cancel_;
  bool clicked_ = false;
  QTimer timer_;
};

struct TWave {
  int64_t frames = -1;
  int rate = 0;
  std::vector<int16_t> data;
};

TWave ReadWave(const QString& File) {
  TWave w;
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(File).constData(), SFM_READ, &info);
  if (!f) return w;
  w.frames = info.frames;
  w.rate = info.samplerate;
  w.data.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(f, w.data.data(), info.frames);
  sf_close(f);
  return w;
}

constexpr int64_t FramesOf(int32_t Ms) {
  return int64_t{Ms} * 441 / 10;
}

class MainFormMerge : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    form.Settings().General.CueSignalMode = 0;
    form.Settings().AVHardware.TcBit16 = false;
    // The video's choices as they come.
    form.videoOptions = [](TVideoOptionsDialog& D) {
      QTest::mouseClick(D.OkButton(), Qt::LeftButton);
    };
  }

  // A sample of LengthMs of noise at StartMs; one file per length.
  TSample& AddSample(int Track, int32_t StartMs, int32_t LengthMs) {
    const QString file = dir.filePath(QStringLiteral("n%1.wav").arg(LengthMs));
    if (!QFileInfo::exists(file)) test::WriteNoise(file, FramesOf(LengthMs), 7u + LengthMs);
    TSample spare;
    spare.SetFileName(file);
    spare.SetStartTime(StartMs);
    spare.SetFadeInEnd(StartMs);
    spare.SetFadeOutStart(kFarFade);
    TAudioTrack& track = form.Show().AudioTrack(Track);
    EXPECT_TRUE(track.AddSample(spare));
    return *track.Sample(track.IndexAt(StartMs));
  }

  void AddMarker(int32_t Time, int32_t Flags) {
    TMarker m;
    m.Time = Time;
    m.Flags = Flags;
    form.Show().Markers().Add(m);
  }

  QString Out(const QString& Name) const { return dir.filePath("out/" + Name); }
  QStringList OutFiles() const {
    return QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // Runs the menu entry with FileName given in the save dialog.
  void Merge(const char* Action, const QString& FileName, bool Cancel = false) {
    form.fileNames = {FileName};
    TProgressWatch watch(Cancel);
    form.MenuAction(QString::fromLatin1(Action))->trigger();
    EXPECT_TRUE(form.fileNames.empty());
    EXPECT_EQ(form.reports.size(), 1) << form.reports.join('\n').toStdString();
    EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();
    progressSeen = watch.seen;
    progressAppModal = watch.appModal;
    progressTitle = watch.title;
    progressStayed = watch.stayedAfterCancel;
  }

  QTemporaryDir dir;
  TMergeForm form;
  bool progressSeen = false, progressAppModal = false, progressStayed = false;
  QString progressTitle;
};

// Whole show, selected samples and markers: the files have the lengths of
// their show ranges at the mixer's rate; the whole show carries the control
// signal and timecode the settings ask for, as the engine mixes them.
TEST_F(MainFormMerge, WaveMixdownsWriteTheirRanges) {
  AddSample(0, 0, 1500);
  AddSample(1, 2000, 700).Selected = true;
  AddSample(2, 2500, 700).Selected = true;  // selection: 2000..3200
  AddMarker(200, kMarkerWaveBegin);
  AddMarker(1200, kMarkerWaveBegin);
  AddMarker(2000, kMarkerWaveEnd);
  AddMarker(2600, kMarkerWaveBegin);  // runs to the show end
  ASSERT_EQ(TMixdown::ShowEnd(form.Show()), 3200);

  // The engine's own mix of the whole show as the settings ask for it.
  const auto reference = [&](TMixdownSignal Signal, bool Timecode) {
    TMixdown m(form.Show());
    m.Signal = Signal;
    m.Timecode = Timecode;
    EXPECT_TRUE(m.MixAll(dir.filePath("reference.wav")).Ok);
    return ReadWave(dir.filePath("reference.wav")).data;
  };

  struct TCase {
    const char* what;
    const char* action;
    int cueSignalMode;
    bool tcBit16;
    QStringList files;
    std::vector<int32_t> lengths;  // ms
  };
  const TCase cases[] = {
      {"whole show, no signal", "MergeArrangementCueTc1", 0, false, {"a.wav"}, {3200}},
      {"whole show, digital and timecode", "MergeArrangementCueTc1", 1, true, {"b.wav"}, {3200}},
      {"selected samples", "MergeSelectedSamples1", 1, true, {"c.wav"}, {1200}},
      {"markers",
       "MergeArrangementMarker1",
       1,
       true,
       {"d01.WAV", "d02.WAV", "d03.WAV"},
       {1000, 800, 600}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    form.reports.clear();
    form.Settings().General.CueSignalMode = c.cueSignalMode;
    form.Settings().AVHardware.TcBit16 = c.tcBit16;
    const QString chosen = QString::fromLatin1(c.action) == QLatin1String("MergeArrangementMarker1")
                               ? Out("d")  // no extension: ".wav" is added, then cut off again
                               : Out(c.files[0]);
    Merge(c.action, chosen);
    EXPECT_EQ(form.filters.last(), QStringLiteral("Wave-Dateien (*.wav)"));
    EXPECT_EQ(form.failures, 0);
    for (int i = 0; i < c.files.size(); ++i) {
      const TWave w = ReadWave(Out(c.files[i]));
      EXPECT_EQ(w.frames, FramesOf(c.lengths[static_cast<size_t>(i)])) << c.files[i].toStdString();
      EXPECT_EQ(w.rate, 44100);
      EXPECT_TRUE(form.reports.value(0).contains(c.files[i]))
          << form.reports.value(0).toStdString();
    }
  }
  const std::vector<int16_t> plain = reference(TMixdownSignal::None, false);
  EXPECT_EQ(ReadWave(Out("a.wav")).data, plain);
  const std::vector<int16_t> signal = reference(TMixdownSignal::Digital, true);
  EXPECT_NE(signal, plain);
  EXPECT_EQ(ReadWave(Out("b.wav")).data, signal);
  EXPECT_EQ(OutFiles(), (QStringList{"a.wav", "b.wav", "c.wav", "d01.WAV", "d02.WAV", "d03.WAV"}));
}

// A cancelled save dialog, and nothing to mix, start nothing; the status bar
// says why nothing happened.
TEST_F(MainFormMerge, NothingChosenOrNothingToMixWritesNothing) {
  QLabel* status = form.Arranger().StatusPanel(0);
  for (const char* action : {"MergeArrangementCueTc1", "MergeSelectedSamples1",
                             "MergeArrangementMarker1", "MergeToAvi1"}) {
    SCOPED_TRACE(action);
    form.MenuAction(QString::fromLatin1(action))->trigger();  // empty show: no dialog
    EXPECT_FALSE(status->text().isEmpty());
  }
  EXPECT_TRUE(form.filters.isEmpty());

  AddSample(0, 0, 1500).Selected = true;
  AddMarker(200, kMarkerWaveBegin);
  for (const char* action : {"MergeArrangementCueTc1", "MergeSelectedSamples1",
                             "MergeArrangementMarker1", "MergeToAvi1"}) {
    SCOPED_TRACE(action);
    form.fileNames = {QString()};
    TProgressWatch watch(false);
    form.MenuAction(QString::fromLatin1(action))->trigger();
    EXPECT_TRUE(form.fileNames.empty());
    EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();
    EXPECT_FALSE(watch.seen);
  }
  EXPECT_EQ(form.filters.size(), 4);
  EXPECT_TRUE(form.reports.isEmpty());
  EXPECT_TRUE(OutFiles().isEmpty());
}

// While the show plays nothing is mixed and no dialog comes.
TEST_F(MainFormMerge, NotWhilePlaying) {
  AddSample(0, 0, 1500).Selected = true;
  AddMarker(200, kMarkerWaveBegin);
  form.Settings().General.GlobalMode = 2;  // the internal clock plays without a sound card
  form.ApplySettings();
  ASSERT_TRUE(form.StartPlay());
  QLabel* status = form.Arranger().StatusPanel(0);
  for (const char* action : {"MergeArrangementCueTc1", "MergeSelectedSamples1",
                             "MergeArrangementMarker1", "MergeToAvi1"}) {
    SCOPED_TRACE(action);
    status->clear();
    form.MenuAction(QString::fromLatin1(action))->trigger();
    EXPECT_TRUE(status->text().contains(QStringLiteral("Wiedergabe")))
        << status->text().toStdString();
  }
  form.StopPlay();
  EXPECT_TRUE(form.filters.isEmpty());
  EXPECT_TRUE(form.reports.isEmpty());
  EXPECT_TRUE(OutFiles().isEmpty());
}

// "Abbrechen" in the modal progress dialog stops a long mixdown; neither the
// target nor a side file is left.
TEST_F(MainFormMerge, CancelInTheProgressDialogLeavesNoFile) {
  AddSample(0, 0, 1500);
  AddSample(0, 600000, 1500);  // ten minutes of show
  for (const char* action : {"MergeArrangementCueTc1", "MergeToAvi1"}) {
    SCOPED_TRACE(action);
    form.reports.clear();
    const bool video = QString::fromLatin1(action) == QLatin1String("MergeToAvi1");
    Merge(action, Out(video ? "lang.mp4" : "lang.wav"), true);
    EXPECT_TRUE(progressSeen);
    EXPECT_TRUE(progressAppModal);
    EXPECT_TRUE(progressStayed);
    EXPECT_FALSE(progressTitle.isEmpty());
    EXPECT_EQ(form.failures, 0);
    EXPECT_TRUE(form.reports.value(0).startsWith(QStringLiteral("Abgebrochen")))
        << form.reports.value(0).toStdString();
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(' ').toStdString();
  }
}

// The engine's reasons and warnings reach the user: a vanished sample file is
// told once for all parts, a target that cannot be written and signals at a
// rate they do not exist for are failures.
TEST_F(MainFormMerge, ReasonsAndWarningsReachTheUser) {
  AddSample(0, 0, 1500);
  const QString gone = AddSample(1, 0, 1000).FileName();
  ASSERT_TRUE(QFile::remove(gone));
  AddMarker(200, kMarkerWaveBegin);
  AddMarker(600, kMarkerWaveBegin);
  const QString goneName = QFileInfo(gone).fileName();

  Merge("MergeArrangementMarker1", Out("teil.wav"));
  EXPECT_EQ(form.failures, 0);
  const QString report = form.reports.value(0);
  EXPECT_TRUE(report.contains(QStringLiteral("Hinweise:"))) << report.toStdString();
  EXPECT_EQ(report.count(goneName), 1) << report.toStdString();
  EXPECT_EQ(OutFiles(), (QStringList{"teil01.WAV", "teil02.WAV"}));

  struct TCase {
    const char* what;
    QString file;
    int sampleFreq;
    int cueSignalMode;
    const char* reasonHas;
  };
  const TCase cases[] = {
      {"a folder that is a file", Out("teil01.WAV/x.wav"), 44100, 0, "teil01.WAV"},
      {"signal at 48 kHz", Out("x.wav"), 48000, 2, "44100"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    form.reports.clear();
    form.failures = 0;
    form.Settings().Audio.SampleFreq = c.sampleFreq;
    form.Settings().General.CueSignalMode = c.cueSignalMode;
    Merge("MergeArrangementCueTc1", c.file);
    EXPECT_EQ(form.failures, 1);
    EXPECT_TRUE(form.reports.value(0).contains(QLatin1String(c.reasonHas)))
        << form.reports.value(0).toStdString();
    EXPECT_EQ(OutFiles(), (QStringList{"teil01.WAV", "teil02.WAV"}));
  }
}

// The video: the format, size and frame rate chosen in the dialog reach a
// file ffprobe reads, with a picture and a sound stream of the show's
// length. The dialog offers the last choices again while "AviRate" stays.
TEST_F(MainFormMerge, VideoHasTheFormatSizeAndRateChosen) {
  AddSample(0, 0, 1900);  // the show ends at 2000
  form.Settings().AVHardware.AviRate = 2;
  struct TCase {
    const char* what;
    QString name, file;
    bool avi;
    int sizeSteps;  // down in the size list from the virtual screen's size
    int rate;
    int width, height;
    const char* video;
    const char* audio;
    const char* filter;
  };
  const TCase cases[] = {
      {"AVI, Motion JPEG", "film", "film.avi", true, 0, 4, 192, 128, "mjpeg", "pcm_s16le",
       "AVI-Dateien (*.avi)"},
      {"MP4 from a name with .avi", "klein.avi", "klein.mp4", false, 2, 5, 1280, 720, "h264", "aac",
       "MP4-Videos (*.mp4)"},
  };
  int startRate = 2;
  bool startAvi = false;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    form.reports.clear();
    form.videoOptions = [&](TVideoOptionsDialog& D) {
      EXPECT_EQ(D.RateSpin()->value(), startRate);
      EXPECT_EQ(D.AviButton()->isChecked(), startAvi);
      // On the round button: the rest of the row is no part of it.
      QRadioButton* button = c.avi ? D.AviButton() : D.Mp4Button();
      QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
      D.SizeBox()->setFocus();
      QTest::keyClick(D.SizeBox(), Qt::Key_Home);
      for (int i = 0; i < c.sizeSteps; ++i) QTest::keyClick(D.SizeBox(), Qt::Key_Down);
      D.RateSpin()->setFocus();
      QTest::keyClick(D.RateSpin(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(D.RateSpin(), QString::number(c.rate));
      QTest::mouseClick(D.OkButton(), Qt::LeftButton);
    };
    Merge("MergeToAvi1", Out(c.name));
    startRate = c.rate;
    startAvi = c.avi;
    EXPECT_EQ(form.filters.last(), QString::fromUtf8(c.filter));
    EXPECT_EQ(form.failures, 0) << form.reports.value(0).toStdString();
    ASSERT_TRUE(OutFiles().contains(c.file)) << OutFiles().join(' ').toStdString();
    const test::TRun run =
        test::RunProgram("ffprobe", {"-v", "error", "-count_frames", "-show_streams",
                                     "-show_format", "-of", "json", Out(c.file)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QJsonObject probe = run.Json();
    EXPECT_NEAR(probe["format"]["duration"].toString().toDouble(), 2.0, 0.05);
    QStringList types;
    for (const QJsonValue s : probe["streams"].toArray()) {
      types << s["codec_type"].toString();
      if (s["codec_type"].toString() == QLatin1String("video")) {
        EXPECT_EQ(s["codec_name"].toString(), c.video);
        EXPECT_EQ(s["width"].toInt(), c.width);
        EXPECT_EQ(s["height"].toInt(), c.height);
        EXPECT_EQ(s["r_frame_rate"].toString(), QStringLiteral("%1/1").arg(c.rate));
        EXPECT_EQ(s["nb_read_frames"].toString().toInt(), 2 * c.rate);
      } else {
        EXPECT_EQ(s["codec_name"].toString(), c.audio);
        EXPECT_EQ(s["sample_rate"].toString().toInt(), 44100);
      }
    }
    types.sort();
    EXPECT_EQ(types, (QStringList{"audio", "video"}));
  }
  EXPECT_EQ(form.Settings().AVHardware.AviRate, 2);

  // A new "AviRate" is the rate offered next; Abbrechen in the dialog asks
  // for no file and writes nothing.
  form.Settings().AVHardware.AviRate = 3;
  int offered = 0;
  form.videoOptions = [&](TVideoOptionsDialog& D) {
    offered = D.RateSpin()->value();
    QTest::mouseClick(D.CancelButton(), Qt::LeftButton);
  };
  const int asked = static_cast<int>(form.filters.size());
  form.reports.clear();
  form.MenuAction("MergeToAvi1")->trigger();
  EXPECT_EQ(offered, 3);
  EXPECT_EQ(form.filters.size(), asked);
  EXPECT_TRUE(form.reports.isEmpty());
  EXPECT_EQ(OutFiles(), (QStringList{"film.avi", "klein.mp4"}));
}

// A folder the video cannot be written into: the German reason, and neither
// the video nor a side file.
TEST_F(MainFormMerge, VideoIntoAFolderThatIsNotWritable) {
  AddSample(0, 0, 900);
  const QString folder = dir.filePath("out");
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  // The superuser writes anywhere but into the kernel's sysfs.
  const bool super = QFileInfo(folder).isWritable() || ::geteuid() == 0;
  const QString target = super ? QStringLiteral("/sys/kadrin-film.mp4") : Out("film.mp4");
  Merge("MergeToAvi1", target);
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(form.failures, 1);
  const QString report = form.reports.value(0);
  EXPECT_TRUE(report.contains(QStringLiteral("kann nicht geschrieben werden")))
      << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("Keine Berechtigung"))) << report.toStdString();
  EXPECT_TRUE(OutFiles().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
}  // namespace kadrin
