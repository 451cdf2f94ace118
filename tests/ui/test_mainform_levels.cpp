// The main window's displays around the sound: the mode names in the
// arranger's status bar, the snap buttons, and while the sound card plays
// (the test services' null sink) the level meters, the spectrum, the audio
// headers' peaks and the "OVER" indicator with its two ways back.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "audio/audiooutput.h"
#include "audio/frequencybands.h"
#include "audio/wavewriter.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/audiotrack.h"
#include "show/show.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/statuspanel.h"
#include "ui/widgets/analyzer.h"
#include "ui/widgets/levelmeter.h"

namespace kadrin {
namespace {

struct TLevelsFixture {
  QTemporaryDir dir;
  TMainForm form;
  int files = 0;

  TLevelsFixture() {
    form.show();
    form.StartUp();
  }
  ~TLevelsFixture() {
    form.StopPlay();
    form.Show().SetModified(false);
    form.close();
  }
  QToolButton* Button(const char* Name) {
    return form.findChild<QToolButton*>(QString::fromLatin1(Name));
  }
  TLevelMeter* Meter(const char* Name) {
    return form.findChild<TLevelMeter*>(QString::fromLatin1(Name));
  }
  TAudioStatusPanel* Header(int Track) {
    return static_cast<TAudioStatusPanel*>(form.Arranger().Header(Track));
  }
  bool OverRed() {
    return Button("BtnOver")->palette().color(QPalette::ButtonText) == QColor(Qt::red);
  }
  TTransport& Transport() { return form.Player().Transport(); }

  TSpectrum* Spectrum() { return form.findChild<TSpectrum*>(QStringLiteral("Spectrum")); }
  QFrame* SpectrumPanel() { return form.findChild<QFrame*>(QStringLiteral("SpectrumPanel")); }
  QAction* SpectrumEntry() { return form.findChild<QAction*>(QStringLiteral("SpektrumAnalyzer1")); }

  // A constant level on both sides, at the show's rate; or a sine of Hz
  // with that amplitude.
  void Place(int Track, int32_t StartMs, int32_t LengthMs, int16_t Level, double Hz = 0) {
    const QString name = dir.filePath(QStringLiteral("s%1.wav").arg(files++));
    const TAudioFormat format{form.Settings().Audio.SampleFreq, 2, 16};
    std::vector<int16_t> pcm(static_cast<size_t>(int64_t{LengthMs} * format.SampleRate / 1000 * 2),
                             Level);
    for (size_t i = 0; Hz > 0 && i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>(std::lround(
          Level * std::sin(2 * std::numbers::pi * Hz * double(i / 2) / format.SampleRate)));
    TWaveWriter w(name);
    w.Open(format);
    w.Write(reinterpret_cast<const uint8_t*>(pcm.data()), static_cast<int64_t>(pcm.size() * 2));
    w.Finish();
    TSample s;
    s.SetFileName(name);
    s.SetStartTime(StartMs);
    s.SetFadeInEnd(StartMs);
    s.SetFadeOutStart(kFarFade);
    ASSERT_TRUE(form.Show().AudioTrack(Track).AddSample(s));
  }

  // On the sound card's clock with a short queue.
  void PlayOnTheSoundCard(bool TrackLevels) {
    form.Settings().General.GlobalMode = 0;
    form.Settings().Audio.PreRollSize = 3;
    form.Settings().Audio.ShowTrackVolume = TrackLevels;
    form.ApplySettings();
  }
  void Start() {
    QTest::mouseClick(Button("BtnStart"), Qt::LeftButton);
    ASSERT_TRUE(Transport().Playing());
  }
};

TEST(MainFormLevels, StatusBarNamesTheTimeSourceAndTheSignal) {
  TLevelsFixture f;
  // Without a sound card the hard-disk mode runs on the internal clock.
  const char* hdr = TAudioOutput::HasDevice() ? "HDR" : "INT";
  const struct {
    int globalMode, cueSignalMode;
    const char *panel5, *panel6;
  } cases[] = {
      {0, 0, hdr, "Tonlink"},      {1, 1, "EXT", "digital Tonlink"}, {2, 2, "INT", "Varilink"},
      {3, 0, "solant", "Tonlink"}, {0, 2, hdr, "Varilink"},
  };
  for (const auto& c : cases) {
    f.form.Settings().General.GlobalMode = c.globalMode;
    f.form.Settings().General.CueSignalMode = c.cueSignalMode;
    f.form.ApplySettings();
    EXPECT_EQ(f.form.Arranger().StatusPanel(5)->text(), QString::fromLatin1(c.panel5))
        << c.globalMode;
    EXPECT_EQ(f.form.Arranger().StatusPanel(6)->text(), QString::fromLatin1(c.panel6))
        << c.cueSignalMode;
  }
}

TEST(MainFormLevels, SnapButtonsSetTheSettingsAndThePanels) {
  TLevelsFixture f;
  f.form.Settings().Display = TDisplayValues{};
  f.form.ApplySettings();
  QToolButton* magnet = f.Button("BtnLocatorMagnet");
  QToolButton* grid = f.Button("BtnEventGitter");
  ASSERT_TRUE(magnet->isEnabled());
  ASSERT_TRUE(grid->isEnabled());
  EXPECT_FALSE(magnet->isChecked());
  EXPECT_FALSE(grid->isChecked());

  // A sample whose start the locator can snap to.
  f.Place(0, 10000, 1000, 1000);
  auto* audio = static_cast<TAudioPanel*>(f.form.Arranger().TrackPanel(0));
  const auto nearStart = static_cast<int32_t>(audio->TimeToPixel(10000)) + 1;
  int32_t t = 0;
  EXPECT_FALSE(audio->SnapPixel(nearStart, t));

  QTest::mouseClick(magnet, Qt::LeftButton);
  EXPECT_TRUE(f.form.Settings().Display.SnapToMarker);
  EXPECT_TRUE(f.form.Settings().Display.SnapToEvent);
  EXPECT_TRUE(audio->SnapPixel(nearStart, t));
  EXPECT_EQ(t, 10000);
  QTest::mouseClick(grid, Qt::LeftButton);
  EXPECT_TRUE(f.form.Settings().Display.DrawGrid);
  EXPECT_TRUE(f.form.Settings().Display.SnapToGrid);
  for (int i = 0; i < kAllTracks; ++i) {
    const TMediaPanel* p = f.form.Arranger().TrackPanel(i);
    EXPECT_TRUE(p->SnapToMarker() && p->SnapToEvent() && p->DrawGrid() && p->SnapToGrid()) << i;
  }

  QTest::mouseClick(magnet, Qt::LeftButton);
  QTest::mouseClick(grid, Qt::LeftButton);
  EXPECT_FALSE(f.form.Settings().Display.SnapToMarker || f.form.Settings().Display.SnapToEvent ||
               f.form.Settings().Display.DrawGrid || f.form.Settings().Display.SnapToGrid);
  EXPECT_FALSE(audio->SnapPixel(nearStart, t));
  for (int i = 0; i < kAllTracks; ++i) {
    const TMediaPanel* p = f.form.Arranger().TrackPanel(i);
    EXPECT_FALSE(p->SnapToMarker() || p->SnapToEvent() || p->DrawGrid() || p->SnapToGrid()) << i;
  }

  // Settings from elsewhere (the dialog, a project) show on the buttons.
  f.form.Settings().Display.SnapToMarker = true;
  f.form.Settings().Display.DrawGrid = true;
  f.form.ApplySettings();
  EXPECT_TRUE(magnet->isChecked());
  EXPECT_TRUE(grid->isChecked());
}

// Plays in real time.
TEST(MainFormLevelsPlay, MetersFollowTheSoundAndClearAtTheStop) {
  for (const bool trackLevels : {true, false}) {
    SCOPED_TRACE(trackLevels ? "with track levels" : "without track levels");
    TLevelsFixture f;
    f.PlayOnTheSoundCard(trackLevels);
    if (f.Transport().Mode() != TTimeSource::Hdr) GTEST_SKIP() << "no sound card";
    f.Place(0, 0, 5000, 20000);
    f.Start();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return f.Meter("LevelMeterLeft")->LitPerMille() > 500 &&
                 f.Meter("LevelMeterRight")->LitPerMille() > 500;
        },
        5000));
    if (trackLevels) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return f.Header(0)->Peak() >= 20000; }, 3000));
      EXPECT_FALSE(f.Header(0)->Meter()->isHidden());
    } else {
      QTest::qWait(300);
      EXPECT_EQ(f.Header(0)->Peak(), 0);
    }
    EXPECT_EQ(f.Header(1)->Peak(), 0);  // a track without sound
    QTest::mouseClick(f.Button("BtnStop"), Qt::LeftButton);
    EXPECT_EQ(f.Meter("LevelMeterLeft")->LitPerMille(), 0);
    EXPECT_EQ(f.Meter("LevelMeterRight")->LitPerMille(), 0);
    EXPECT_EQ(f.Header(0)->Peak(), 0);
    EXPECT_TRUE(f.Header(0)->Meter()->isHidden());
  }
}

TEST(MainFormLevels, DisplayPanelFollowsTheModeAndTheSpectrumTheSetting) {
  TLevelsFixture f;
  // Without a sound card the hard-disk mode runs on the internal clock.
  const bool card = TAudioOutput::HasDevice();
  const struct {
    int globalMode;
    bool setting;
    bool shown;
  } cases[] = {
      {0, true, card}, {0, false, false}, {1, true, false}, {2, true, false}, {3, true, false},
  };
  for (const auto& c : cases) {
    f.form.Settings().General.GlobalMode = c.globalMode;
    f.form.Settings().Audio.SpectrumVisible = c.setting;
    f.form.ApplySettings();
    EXPECT_EQ(!f.SpectrumPanel()->isHidden(), c.shown) << c.globalMode << c.setting;
    EXPECT_EQ(f.SpectrumEntry()->isVisible(), c.globalMode == 0 && card) << c.globalMode;
    // The level meters go with the sound card, the timecode LED with the
    // controller's timecode; the remote peer starts and stops.
    EXPECT_EQ(!f.form.findChild<QWidget*>("LevelPanel")->isHidden(), c.globalMode == 0 && card);
    for (const char* name : {"TimeCodeLed", "TimeCodeLabel"})
      EXPECT_EQ(!f.form.findChild<QWidget*>(name)->isHidden(), c.globalMode == 1) << name;
    for (const char* name : {"BtnStart", "BtnStop"})
      EXPECT_EQ(f.form.findChild<QToolButton*>(name)->isEnabled(), c.globalMode != 3) << name;
  }
  if (!card) return;
  // The "Fenster" entry shows and hides it and remembers that.
  f.form.Settings().General.GlobalMode = 0;
  f.form.ApplySettings();
  for (const bool on : {false, true}) {
    f.SpectrumEntry()->setChecked(!on);
    f.SpectrumEntry()->trigger();
    EXPECT_EQ(!f.SpectrumPanel()->isHidden(), on);
    EXPECT_EQ(f.form.Settings().Audio.SpectrumVisible, on);
  }
}

// Plays in real time.
TEST(MainFormLevelsPlay, SpectrumFollowsTheSoundWhileShownAndClearsAtTheStop) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    TLevelsFixture f;
    f.form.Settings().Audio.SpectrumVisible = shown;
    f.PlayOnTheSoundCard(false);
    if (f.Transport().Mode() != TTimeSource::Hdr) GTEST_SKIP() << "no sound card";
    f.Place(0, 0, 5000, 20000, 1000);
    f.Start();
    const auto loudest = [&] {
      const auto levels = f.Spectrum()->Levels();
      return levels.empty() ? 0.0f : *std::max_element(levels.begin(), levels.end());
    };
    if (shown) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return loudest() > 0.7f; }, 5000));
      // In the band of 1 kHz: what is heard, not some other noise.
      const auto levels = f.Spectrum()->Levels();
      const auto band =
          static_cast<int>(std::log(1000 / kSpectrumLowHz) /
                           std::log(kSpectrumHighHz / kSpectrumLowHz) * kSpectrumBands);
      EXPECT_EQ(std::max_element(levels.begin(), levels.end()) - levels.begin(), band);
    } else {
      // The meters move, the hidden spectrum is left alone.
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return f.Meter("LevelMeterLeft")->LitPerMille() > 500; }, 5000));
      EXPECT_EQ(loudest(), 0.0f);
    }
    QTest::mouseClick(f.Button("BtnStop"), Qt::LeftButton);
    EXPECT_EQ(loudest(), 0.0f);
    for (const float p : f.Spectrum()->Peaks()) EXPECT_EQ(p, 0.0f);
  }
}

// Plays in real time.
TEST(MainFormLevelsPlay, OverShowsALimitedMixUntilTheUserTakesItBack) {
  struct {
    const char* how;
    bool clearsPanel;
    std::function<void(TLevelsFixture&)> click;
  } const cases[] = {
      {"OVER", false,
       [](TLevelsFixture& f) { QTest::mouseClick(f.Button("BtnOver"), Qt::LeftButton); }},
      {"status panel 0", true,
       [](TLevelsFixture& f) {
         QTest::mouseClick(f.form.Arranger().StatusPanel(0), Qt::LeftButton, {}, QPoint(5, 5));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TLevelsFixture f;
    f.PlayOnTheSoundCard(true);
    if (f.Transport().Mode() != TTimeSource::Hdr) GTEST_SKIP() << "no sound card";
    // Two loud tracks together go beyond full scale for 300 ms; one plays on.
    f.Place(0, 0, 300, 30000);
    f.Place(1, 0, 300, 30000);
    f.Place(1, 300, 5000, 1000);
    // Not playing, a click into the panel leaves its text alone.
    f.form.Arranger().StatusPanel(0)->setText(QStringLiteral("Hinweis"));
    c.click(f);
    EXPECT_EQ(f.form.Arranger().StatusPanel(0)->text(), QStringLiteral("Hinweis"));

    f.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.OverRed(); }, 5000));
    f.form.Arranger().StatusPanel(0)->setText(QStringLiteral("Hinweis"));
    c.click(f);
    EXPECT_FALSE(f.Transport().Overload());
    EXPECT_FALSE(f.OverRed());
    EXPECT_EQ(f.form.Arranger().StatusPanel(0)->text().isEmpty(), c.clearsPanel);
    // The limited stretch lies behind the mixer: nothing raises it again.
    QTest::qWait(300);
    EXPECT_FALSE(f.OverRed());
    QTest::mouseClick(f.Button("BtnStop"), Qt::LeftButton);
  }
}

// Plays in real time.
TEST(MainFormLevelsPlay, StartingAgainTakesBackTheOverShownBefore) {
  TLevelsFixture f;
  f.PlayOnTheSoundCard(true);
  if (f.Transport().Mode() != TTimeSource::Hdr) GTEST_SKIP() << "no sound card";
  f.Place(0, 0, 300, 30000);
  f.Place(1, 0, 300, 30000);
  f.Place(0, 2000, 3000, 1000);
  f.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.OverRed(); }, 5000));
  QTest::mouseClick(f.Button("BtnStop"), Qt::LeftButton);
  EXPECT_TRUE(f.OverRed());  // the user has not seen it yet
  f.form.UserMoveLocator(2000);
  f.Start();
  EXPECT_FALSE(f.OverRed());
  QTest::qWait(300);
  EXPECT_FALSE(f.OverRed());
}

}  // namespace
}  // namespace kadrin
