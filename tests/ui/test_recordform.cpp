// The wave recorder window: its controls and states fed by hand, and against
// the sound server's sine source the whole way from the record button to the
// sample at the locator, heard in a mixdown and taken back by one undo.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <vector>

#include "audio/audiodevices.h"
#include "playback/mixdown.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/audiotrack.h"
#include "show/sample.h"
#include "show/show.h"
#include "support/signalshow.h"
#include "ui/playback/recordform.h"
#include "ui/scripted_form.h"
#include "ui/timeline/arranger.h"
#include "ui/widgets/led.h"

namespace kadrin {
namespace {

struct TRecWave {
  int64_t frames = -1;
  int rate = 0;
  std::vector<int16_t> data;  // interleaved stereo
  // RMS of the left channel over frames [From, To).
  double Rms(int64_t From, int64_t To) const {
    double sum = 0;
    for (int64_t i = From; i < To; ++i) sum += double(data[size_t(i * 2)]) * data[size_t(i * 2)];
    return To > From ? std::sqrt(sum / double(To - From)) : 0;
  }
};

TRecWave ReadRecWave(const QString& File) {
  TRecWave w;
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

bool PumpUntil(const std::function<bool()>& Done, int Ms) {
  QElapsedTimer t;
  t.start();
  while (!Done() && t.elapsed() < Ms) {
    QApplication::processEvents();
    QTest::qWait(5);
  }
  return Done();
}

// Frames of a square wave at Level on both channels.
void FeedLevel(TRecorder& R, int Frames, int16_t Level) {
  std::vector<int16_t> v;
  for (int i = 0; i < Frames; ++i) {
    const int16_t s = static_cast<int16_t>(i % 2 ? Level : -Level);
    v.push_back(s);
    v.push_back(s);
  }
  R.Feed(reinterpret_cast<const uint8_t*>(v.data()), static_cast<int64_t>(v.size() * 2));
}

template <typename W>
W* Child(QWidget& Form, const char* Name) {
  W* w = Form.findChild<W*>(QString::fromLatin1(Name));
  EXPECT_NE(w, nullptr) << Name;
  return w;
}

void Click(QWidget& Form, const char* Name) {
  auto* b = Child<QAbstractButton>(Form, Name);
  ASSERT_TRUE(b->isEnabled()) << Name;
  // Near the left end: a check box or radio button is hit on its mark and text.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(std::min(8, b->width() / 2), b->height() / 2));
}

// --- The window fed by hand, without a sound card ---

class RecordForm : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    file = dir.filePath(QStringLiteral("aufnahme.wav"));
  }
  // A window whose "File" names File and whose input is fed by the test.
  std::unique_ptr<TRecordForm> Make(const QByteArray& Device = {}, int Db = -90,
                                    bool AutoStart = false) {
    auto f = std::make_unique<TRecordForm>(Device, Db, AutoStart);
    f->AskFileName = [this] { return dir.filePath(QStringLiteral("aufnahme")); };
    f->ShowMessage = [this](const QString& Text) { messages << Text; };
    f->Recorder().ExternalInput = true;
    f->show();
    return f;
  }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
  // Which of the buttons are enabled, in the order Start, Stop, Exit, File, Insert.
  static QString States(QWidget& F) {
    QString s;
    for (const char* n : {"BtnStart", "BtnStop", "BtnExit", "BtnFile", "BtnInsert"})
      s += Child<QPushButton>(F, n)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
  }

  QTemporaryDir dir;
  QString file;
  QStringList messages;
};

TEST_F(RecordForm, CaptionsNamesAndThresholdSlider) {
  auto f = Make({}, -72);
  EXPECT_EQ(f->windowTitle(), QStringLiteral(" KADRIN Wave-Recorder"));
  EXPECT_EQ(Child<QPushButton>(*f, "BtnFile")->text(), QStringLiteral("Datei..."));
  EXPECT_EQ(Child<QPushButton>(*f, "BtnInsert")->text(), QStringLiteral("In Projekt einfügen"));
  EXPECT_EQ(Child<QPushButton>(*f, "BtnExit")->text(), QStringLiteral("Beenden"));
  EXPECT_EQ(Child<QCheckBox>(*f, "CBAutoStart")->text(), QStringLiteral("  Auto Start bei "));
  for (QWidget* w : f->findChildren<QWidget*>()) {
    if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QSlider*>(w) &&
        w->objectName().isEmpty())
      continue;
    if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
    EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  }
  // The slider's ends by key: -90 dB and -24 dB, and the threshold they give.
  auto* slider = Child<QSlider>(*f, "AutoSlider");
  auto* label = Child<QLabel>(*f, "LblThreshold");
  const struct {
    Qt::Key key;
    int db;
    const char* text;
    int32_t threshold;
  } cases[] = {{Qt::Key_Home, -90, "- 90 dB", 1}, {Qt::Key_End, -24, "- 24 dB", 2067}};
  EXPECT_EQ(label->text(), QStringLiteral("- 72 dB"));
  EXPECT_EQ(f->Recorder().Threshold(), 8);
  for (const auto& c : cases) {
    slider->setFocus();
    QTest::keyClick(slider, c.key);
    EXPECT_EQ(f->ThresholdDb(), c.db);
    EXPECT_EQ(label->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(f->Recorder().Threshold(), c.threshold);
  }
}

TEST_F(RecordForm, ButtonStatesThroughATake) {
  auto f = Make();
  TRecorder& r = f->Recorder();
  auto* led = Child<TLed>(*f, "RecLed");
  EXPECT_EQ(States(*f), QStringLiteral("00110"));  // idle: only Exit and File
  Click(*f, "BtnFile");
  ASSERT_TRUE(r.Monitoring());
  EXPECT_EQ(Child<QLabel>(*f, "LblFileName")->text(), file.toUpper());
  EXPECT_EQ(States(*f), QStringLiteral("10110"));
  Click(*f, "BtnStart");
  EXPECT_TRUE(led->On());
  EXPECT_EQ(States(*f), QStringLiteral("01000"));
  EXPECT_FALSE(Child<QGroupBox>(*f, "SampleRateGroup")->isEnabled());
  FeedLevel(r, 4410, 3000);  // 100 ms: not enough to insert
  Click(*f, "BtnStop");
  EXPECT_FALSE(led->On());
  EXPECT_EQ(States(*f), QStringLiteral("10110"));
  Click(*f, "BtnStart");
  FeedLevel(r, 441, 3000);
  Click(*f, "BtnStop");
  EXPECT_EQ(States(*f), QStringLiteral("10111"));
  QTest::qWait(2 * TRecordForm::kTimerMs + 50);
  EXPECT_EQ(Child<QLabel>(*f, "PanelTime")->text(), QStringLiteral(" 0:00"));
  EXPECT_TRUE(Child<QLabel>(*f, "PanelFree")->text().endsWith(QLatin1String(" MB")));
  Click(*f, "BtnInsert");
  EXPECT_TRUE(f->InsertChosen());
  EXPECT_EQ(f->RecordedFile(), file);
  EXPECT_EQ(ReadRecWave(file).frames, 4410 + 441);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RecordForm, AutoStartWhenTheInputGetsLouderThanTheThreshold) {
  auto f = Make({}, -24, true);  // threshold 2067
  TRecorder& r = f->Recorder();
  Click(*f, "BtnFile");
  EXPECT_TRUE(r.AutoStartArmed());
  FeedLevel(r, 1000, 2000);
  EXPECT_FALSE(Child<TLed>(*f, "RecLed")->On());
  FeedLevel(r, 1000, 2100);
  EXPECT_TRUE(Child<TLed>(*f, "RecLed")->On());
  EXPECT_EQ(States(*f), QStringLiteral("01000"));
  Click(*f, "BtnStop");
  // Checking the box again arms it again.
  auto* box = Child<QCheckBox>(*f, "CBAutoStart");
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  EXPECT_FALSE(r.AutoStart());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  EXPECT_TRUE(r.AutoStartArmed());
  FeedLevel(r, 100, 3000);
  EXPECT_TRUE(r.Recording());
  Click(*f, "BtnStop");
  Click(*f, "BtnExit");
  EXPECT_FALSE(f->InsertChosen());
  EXPECT_EQ(ReadRecWave(file).frames, 1100);
}

TEST_F(RecordForm, EdgeCases) {
  const struct {
    const char* what;
    QByteArray device;
    int feedFrames;      // recorded before the input stops delivering (-1: it never stops)
    bool keptFile;       // a file is left
    bool cardMessage;    // "Die Soundkarte sendet keine Daten !"
    bool insertEnabled;  // afterwards
  } cases[] = {
      // Closing right after choosing a file deletes the empty recording.
      {"closed at once", {}, -1, false, false, false},
      // An input that stops delivering: the message, the take so far kept.
      {"input stops", {}, 22050, true, true, true},
      {"input never delivers", {}, 0, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    QFile::remove(file);
    auto f = Make(c.device);
    f->StallMs = f->StartMs = 600;
    Click(*f, "BtnFile");
    if (c.feedFrames >= 0) {
      Click(*f, "BtnStart");
      if (c.feedFrames > 0) FeedLevel(f->Recorder(), c.feedFrames, 5000);
      EXPECT_TRUE(PumpUntil([&] { return !f->Recorder().Monitoring(); }, 3000));
      EXPECT_EQ(Child<QPushButton>(*f, "BtnInsert")->isEnabled(), c.insertEnabled);
      EXPECT_FALSE(Child<QPushButton>(*f, "BtnStart")->isEnabled());  // idle
      if (c.insertEnabled) {
        Click(*f, "BtnInsert");
        EXPECT_TRUE(f->InsertChosen());
      }
    }
    f->close();
    f.reset();
    EXPECT_EQ(QFileInfo::exists(file), c.keptFile);
    if (c.keptFile) {
      EXPECT_EQ(ReadRecWave(file).frames, c.feedFrames);
    }
    EXPECT_EQ(Files().size(), c.keptFile ? 1 : 0) << Files().join(' ').toStdString();
    EXPECT_EQ(messages.contains(QStringLiteral("Die Soundkarte sendet keine Daten !")),
              c.cardMessage)
        << messages.join('\n').toStdString();
  }
}

TEST_F(RecordForm, NoFortyEightKilohertzFromADeviceThatCannot) {
  auto f = Make(QByteArrayLiteral("kein_geraet"));
  auto* rate48 = Child<QRadioButton>(*f, "Rate48");
  EXPECT_FALSE(rate48->isEnabled());
  QTest::mouseClick(rate48, Qt::LeftButton, {}, QPoint(8, rate48->height() / 2));
  EXPECT_TRUE(Child<QRadioButton>(*f, "Rate44")->isChecked());
  EXPECT_EQ(f->Recorder().SampleRate(), 44100);
}

// --- From the record button, against the sound server's sine source ---

const QByteArray kSineSource = QByteArrayLiteral("kadrin_sine");

class RecordFormSine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (int i = 1;; ++i) {
      const QByteArray id = InputDeviceId(i);
      if (id.isEmpty()) break;
      if (id == kSineSource) device = i;
    }
    if (device < 0)
      GTEST_SKIP() << "no PulseAudio server with the source kadrin_sine reachable "
                      "(scripts/test starts one)";
  }
  QTemporaryDir dir;
  int device = -1;
};

// The record button goes with the level meters: only on the sound card's
// clock, and never while the show plays.
TEST(RecordButton, OnlyOnTheSoundCardsClockAndNotWhilePlaying) {
  test::TScriptedForm form;
  auto* record = form.findChild<QToolButton*>(QStringLiteral("BtnRecord"));
  for (const int mode : {0, 1, 2, 0}) {
    SCOPED_TRACE(mode);
    form.Settings().General.GlobalMode = mode;
    form.ApplySettings();
    // Mode 0 falls back to the internal clock when there is no sound card.
    const bool hdr = form.Player().Transport().Mode() == TTimeSource::Hdr;
    if (mode != 0) {
      EXPECT_FALSE(hdr);
    }
    EXPECT_EQ(record->isEnabled(), hdr);
  }
  form.Settings().General.GlobalMode = 2;  // the internal clock needs no sound card
  form.ApplySettings();
  ASSERT_TRUE(form.StartPlay());
  form.StopPlay();
  EXPECT_FALSE(record->isEnabled());
}

// Records about a second of the 440 Hz sine at each rate through the window
// and puts it into a show at 44.1 kHz at the locator; track A is taken
// there in the second case, so the recording goes onto B.
TEST_F(RecordFormSine, RecordInsertHearAndUndo) {
  const struct {
    int32_t rate;
    bool trackATaken;
    int track;
  } cases[] = {{44100, false, 0}, {48000, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    test::TScriptedForm form;
    form.Settings().Audio.DeviceIDRec = device;
    form.Settings().Audio.RecAutoLevel = -60;
    form.ApplySettings();
    if (c.trackATaken) {
      const QString noise = dir.filePath(QStringLiteral("belegt.wav"));
      test::WriteNoise(noise, 44100 * 5, 3, 44100, 0);  // silent, only in the way
      TSample spare;
      spare.SetFileName(noise);
      ASSERT_TRUE(form.Show().AudioTrack(0).AddSample(spare));
    }
    form.Arranger().CommitLocator(2000);
    const QString file = dir.filePath(QStringLiteral("take%1.wav").arg(c.rate));
    int shown = 0;
    form.recordForm = [&](TRecordForm& f) {
      ++shown;
      EXPECT_EQ(f.ThresholdDb(), -60);
      auto* slider = Child<QSlider>(f, "AutoSlider");
      slider->setFocus();
      QTest::keyClick(slider, Qt::Key_End);  // kept in the settings on closing
      f.Recorder().FrameLimit = c.rate;      // a second
      if (c.rate == 48000) Click(f, "Rate48");
      form.fileNames = {file};
      Click(f, "BtnFile");
      ASSERT_TRUE(f.Recorder().Monitoring());
      Click(f, "BtnStart");
      // The frame limit ends the take by itself.
      ASSERT_TRUE(PumpUntil([&] { return !f.Recorder().Recording(); }, 15000));
      EXPECT_FALSE(Child<TLed>(f, "RecLed")->On());
      Click(f, "BtnInsert");
    };
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("BtnRecord")), Qt::LeftButton);
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();

    // The file: the chosen rate, about a second, the sine in it.
    const TRecWave take = ReadRecWave(file);
    EXPECT_EQ(take.rate, c.rate);
    EXPECT_EQ(take.frames, c.rate);
    EXPECT_GT(take.Rms(0, take.frames), 8000);

    // The sample at the locator, at the show's rate.
    TAudioTrack& track = form.Show().AudioTrack(c.track);
    ASSERT_EQ(track.GetCount(), 1);
    const TSample& s = *track.Sample(0);
    EXPECT_EQ(s.StartTime(), 2000);
    EXPECT_EQ(s.Format().SampleRate, 44100);
    EXPECT_NEAR(s.EndTime() - s.StartTime(), take.frames * 1000 / c.rate, 2);
    if (c.rate != 44100) {
      EXPECT_NE(s.FileName(), file);  // the converted copy
    }

    // Heard in a mixdown from the locator on, silent before it.
    TMixdown mix(form.Show());
    const QString mixed = dir.filePath(QStringLiteral("mix%1.wav").arg(c.rate));
    ASSERT_TRUE(mix.MixAll(mixed, 0, 3000).Ok);
    const TRecWave m = ReadRecWave(mixed);
    ASSERT_GE(m.frames, 44100 * 3 - 10);
    EXPECT_LT(m.Rms(0, 44100 * 19 / 10), 10);
    // At unity gain the sine comes through at the level it was recorded with.
    EXPECT_NEAR(m.Rms(44100 * 21 / 10, 44100 * 29 / 10), take.Rms(0, take.frames), 300);

    // One undo takes the insert back whole.
    form.MenuAction(QStringLiteral("Rueckgaengig1"))->trigger();
    EXPECT_EQ(form.Show().AudioTrack(c.track).GetCount(), 0);
    EXPECT_EQ(form.Show().AudioTrack(0).GetCount(), c.trackATaken ? 1 : 0);
    EXPECT_EQ(form.Settings().Audio.RecAutoLevel, -24);
  }
}

}  // namespace
}  // namespace kadrin
