// The arranger's commands beyond the track panels: the chef button, new
// samples from the audio source with the sample-rate question, waveforms
// built with progress, and the headers shown from the show.

#include <sndfile.h>

#include <QFileInfo>
#include <QRegularExpression>

#include "platform/wavepeaks.h"
#include "settings/inifile.h"
#include "show/audiotrack.h"
#include "show/auxtrack.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "show/sample.h"
#include "show/undo.h"
#include "ui/arranger_fixture.h"
#include "ui/timeline/audiopanel.h"

namespace kadrin {
namespace {

using test::TArrangerFixture;

// Seconds of a quiet square wave at Rate, stereo.
QString WriteWave(const QString& Name, int Rate, int Seconds) {
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(QFile::encodeName(Name).constData(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << Name.toStdString();
  if (!file) return Name;
  std::vector<int16_t> data(static_cast<size_t>(2 * Rate * Seconds));
  for (size_t i = 0; i < data.size(); ++i) data[i] = (i / 100) % 2 ? 3000 : -3000;
  sf_writef_short(file, data.data(), Rate * Seconds);
  sf_close(file);
  return Name;
}

TDia* PutSlide(TShow& Show, int Tray, int Pos, bool Fixed = false) {
  auto* d = new TDia(0);
  d->Fixed = Fixed;
  Show.Dias().SetDia(Tray, Pos, d);
  return d;
}

TEST(ArrangerChef, PlansTheTraysAfterTheQuestion) {
  const struct {
    const char* what;
    int answer;
    int saves;
    bool planned;
  } cases[] = {
      {"Yes saves first", QMessageBox::Yes, 1, true},
      {"No plans without saving", QMessageBox::No, 0, true},
      {"Cancel leaves all", QMessageBox::Cancel, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TArrangerFixture f;
    TDia* pool = PutSlide(f.show, -1, 0);
    TDia* loose = PutSlide(f.show, 2, 5);
    TDia* fixed = PutSlide(f.show, 1, 3, true);
    f.AddCue(0, 10000, 20000)->Dia = pool;
    f.AddCue(1, 30000, 40000)->Dia = loose;
    f.form.BuildAllCueLists();
    QSignalSpy saves(&f.form, &TArrangerForm::OnSaveRequested);
    f.form.answer = c.answer;
    QTest::mouseClick(f.form.findChild<QWidget*>("ChefButton"), Qt::LeftButton);
    ASSERT_EQ(f.form.asked.size(), 1u);
    EXPECT_EQ(f.form.asked[0], GetText(292));
    EXPECT_EQ(saves.count(), c.saves);
    EXPECT_EQ(f.show.Dias().GetDia(1, 3), fixed);
    EXPECT_TRUE(f.form.told.empty());
    if (!c.planned) {
      EXPECT_EQ(pool->Tray(), -1);
      EXPECT_EQ(f.show.Dias().GetDia(2, 5), loose);
      EXPECT_EQ(f.show.Undo().Count(), 0);
      continue;
    }
    // The pool slide goes to A; the loose one to B, where nothing plays.
    EXPECT_EQ(f.show.Dias().GetDia(0, 1), pool);
    EXPECT_EQ(f.show.Dias().GetDia(1, 1), loose);
    EXPECT_EQ(f.show.CueList(0).Count(), 1);
    EXPECT_EQ(f.show.CueList(1).Count(), 1);
    EXPECT_EQ(f.show.CueList(2).Count(), 0);
    EXPECT_TRUE(f.show.Modified());
    // One undo step puts every slide back.
    ASSERT_EQ(f.show.Undo().Count(), 1);
    f.show.Undo().Undo();
    EXPECT_EQ(f.show.Dias().GetDia(2, 5)->ID, loose->ID);
    EXPECT_EQ(f.show.Dias().GetDia(-1, 0)->ID, pool->ID);
  }
}

TEST(ArrangerChef, TellsHowManySlidesFoundNoPlace) {
  TArrangerFixture f;
  TArrangerForm::TEventDefaults d;
  d.projectors = {true};
  f.form.SetEventDefaults(d);
  for (int k = 1; k < 251; ++k)
    if (k % 81 != 0) PutSlide(f.show, 0, k, true);
  f.AddCue(0, 10000, 20000)->Dia = PutSlide(f.show, -1, 0);
  f.AddCue(1, 10000, 20000)->Dia = PutSlide(f.show, -1, 1);
  f.form.answer = QMessageBox::No;
  QTest::mouseClick(f.form.findChild<QWidget*>("ChefButton"), Qt::LeftButton);
  EXPECT_EQ(f.form.told, std::vector<QString>{QStringLiteral("2 ") + GetText(301)});
}

struct TWaveDir {
  QTemporaryDir dir;
  QString tone44 = WriteWave(dir.filePath("ton44.wav"), 44100, 1);
  QString tone48 = WriteWave(dir.filePath("ton48.wav"), 48000, 1);
};

TEST(ArrangerAudioSource, ANewSampleIsDraggedFromTheChosenFile) {
  TWaveDir w;
  TArrangerFixture f;
  f.show.Track(0).Clear();
  f.form.waveAnswers = {w.tone44};
  f.form.dropOn = f.Panel(0);
  f.form.dropAt = QPoint(f.X(0, 10000), 25);
  QTest::mousePress(f.form.AudioQuelle(), Qt::LeftButton);
  EXPECT_TRUE(f.form.asked.empty());
  ASSERT_EQ(f.show.AudioTrack(0).GetCount(), 1);
  const TSample* s = f.show.AudioTrack(0).Sample(0);
  EXPECT_EQ(s->Title, QStringLiteral("TON44.WAV"));
  EXPECT_EQ(s->StartTime(), 10000);
  EXPECT_EQ(s->EndTime(), 11000);
  EXPECT_EQ(s->Group, 0);
  EXPECT_FALSE(s->Selected);
  EXPECT_FALSE(s->Frozen);
  EXPECT_FALSE(s->Muted());
  // The track shows no waveforms.
  EXPECT_FALSE(s->ShowWaveform);
  EXPECT_EQ(f.form.gestures.size(), 1u);
  // Another, where the first one stands, is refused.
  f.form.waveAnswers = {w.tone44};
  f.form.dropAt = QPoint(f.X(0, 10200), 25);
  QTest::mousePress(f.form.AudioQuelle(), Qt::LeftButton);
  EXPECT_FALSE(f.form.accepted);
  EXPECT_EQ(f.show.AudioTrack(0).GetCount(), 1);
  // Only audio tracks take it.
  f.form.waveAnswers = {w.tone44};
  f.form.dropOn = f.Panel(8);
  f.form.dropAt = QPoint(f.X(8, 30000), 25);
  QTest::mousePress(f.form.AudioQuelle(), Qt::LeftButton);
  EXPECT_FALSE(f.form.accepted);
}

TEST(ArrangerAudioSource, ARateOtherThanTheShowsIsConvertedOnRequest) {
  TWaveDir w;
  const QString converted = w.dir.filePath("ton48_44100.wav");
  const QString nowhere = w.dir.filePath("weg/da.wav");
  const struct {
    const char* what;
    int answer;
    std::vector<QString> files;
    std::vector<int> told;  // texts
    bool dragged;
  } cases[] = {
      {"No drags nothing", QMessageBox::No, {w.tone48}, {}, false},
      {"no name for the copy", QMessageBox::Yes, {w.tone48}, {}, false},
      {"the same name is refused", QMessageBox::Yes, {w.tone48, w.tone48, converted}, {140}, true},
      {"a failed conversion", QMessageBox::Yes, {w.tone48, nowhere}, {141}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(converted);
    TArrangerFixture f;
    f.form.SetSampleFreq(44100);
    f.form.answer = c.answer;
    f.form.waveAnswers = c.files;
    f.form.dropOn = f.Panel(0);
    f.form.dropAt = QPoint(f.X(0, 5000), 25);
    QTest::mousePress(f.form.AudioQuelle(), Qt::LeftButton);
    ASSERT_EQ(f.form.asked.size(), 1u);
    EXPECT_EQ(f.form.asked[0], GetText(138) + "\n" + GetText(139));
    ASSERT_EQ(f.form.told.size(), c.told.size());
    for (size_t i = 0; i < c.told.size(); ++i)
      EXPECT_TRUE(f.form.told[i].startsWith(GetText(c.told[i]))) << f.form.told[i].toStdString();
    EXPECT_EQ(f.form.drags, c.dragged ? 1 : 0);
    EXPECT_TRUE(f.form.StatusPanel(0)->text().isEmpty());
    ASSERT_EQ(f.show.AudioTrack(0).GetCount(), c.dragged ? 1 : 0);
    if (!c.dragged) continue;
    // The copy plays at the show's rate, as long as the original.
    const TSample* s = f.show.AudioTrack(0).Sample(0);
    EXPECT_EQ(s->FileName(), converted);
    EXPECT_EQ(s->Format().SampleRate, 44100);
    EXPECT_EQ(s->EndTime() - s->StartTime(), 1000);
    EXPECT_EQ(s->Title, QStringLiteral("TON48_44100.WAV"));
  }
  // A cancelled dialog, or a file that is no sound, drags nothing either.
  TArrangerFixture f;
  QTest::mousePress(f.form.AudioQuelle(), Qt::LeftButton);
  f.form.waveAnswers = {w.dir.filePath("nichts.wav")};
  QTest::mousePress(f.form.AudioQuelle(), Qt::LeftButton);
  EXPECT_EQ(f.form.told.size(), 1u);
  EXPECT_EQ(f.form.drags, 0);
}

TEST(ArrangerWaveform, BuiltWithProgressWhenSwitchedOn) {
  QTemporaryDir dir;
  // Long enough that its peaks take a while.
  const QString file = WriteWave(dir.filePath("lang.wav"), 44100, 30);
  TWavePeaks peaks(dir.filePath("peaks"));
  TArrangerFixture f;
  f.form.SetWavePeaks(&peaks);
  static_cast<TAudioPanel*>(f.Panel(0))->SetWaveForm(true);
  f.form.waveAnswers = {file};
  f.form.dropOn = f.Panel(0);
  f.form.dropAt = QPoint(f.X(0, 1000), 25);
  QTest::mousePress(f.form.AudioQuelle(), Qt::LeftButton);
  ASSERT_EQ(f.show.AudioTrack(0).GetCount(), 1);
  TSample* s = f.show.AudioTrack(0).Sample(0);
  EXPECT_TRUE(s->ShowWaveform);
  // Built in the background; the status bar tells how far.
  ASSERT_EQ(f.form.PendingWaveforms(), 1);
  const QRegularExpression progress(QStringLiteral("^\\d{1,3}% ") + GetText(129) + "$");
  EXPECT_TRUE(progress.match(f.form.StatusPanel(0)->text()).hasMatch())
      << f.form.StatusPanel(0)->text().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.form.PendingWaveforms() == 0; }, 30000));
  EXPECT_TRUE(f.form.StatusPanel(0)->text().isEmpty());

  // The menu switches it off and on again; on, it is built (here from the cache).
  for (bool on : {false, true}) {
    QTest::mousePress(f.Panel(0), Qt::RightButton, {}, QPoint(f.X(0, 5000), 25));
    f.form.SamplePopup()->hide();
    f.form.PopupItem("WaveDisplay")->trigger();
    EXPECT_EQ(s->ShowWaveform, on);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.form.PendingWaveforms() == 0; }, 30000));
  EXPECT_TRUE(peaks.Ready(file));
}

TEST(ArrangerHeaders, ShowTheTracksOfALoadedShow) {
  TArrangerFixture f;
  f.show.AudioTrack(0).SetTitle(QStringLiteral("Musik"));
  f.show.AudioTrack(0).SetVolume(8192);
  f.show.AudioTrack(0).SetMuted(true);
  f.show.DiaTrack(2).SetTitle(QStringLiteral("Links"));
  f.show.AuxTrack(1).SetInActive(true);
  f.show.SetModified(false);
  f.form.LoadView(TIniFile());
  auto* audio = static_cast<TAudioStatusPanel*>(f.form.Header(0));
  EXPECT_EQ(audio->Title(), QStringLiteral("Musik"));
  EXPECT_EQ(audio->Volume(), 8192);
  EXPECT_TRUE(audio->Muted());
  // A track without a title keeps the header's name.
  EXPECT_EQ(f.form.Header(1)->Title(), GetText(266) + QStringLiteral(" B"));
  EXPECT_EQ(f.form.Header(10)->Title(), QStringLiteral("Links"));
  EXPECT_TRUE(static_cast<TSelectStatusPanel*>(f.form.Header(25))->InActive());
  EXPECT_FALSE(static_cast<TSelectStatusPanel*>(f.form.Header(24))->InActive());
  // Showing it is no edit.
  EXPECT_FALSE(f.show.Modified());
  EXPECT_TRUE(f.form.gestures.empty());
}

// A recording put in at the locator: on the first audio track with room
// there, as one step; a file at another rate goes in as a copy at the show's
// rate under a free name, without a question; no room anywhere is told.
TEST(ArrangerAudioSource, AWaveFileInsertedAtTheLocator) {
  TWaveDir w;
  // The copy's first name is taken already.
  WriteWave(w.dir.filePath("ton48_44100.wav"), 48000, 1);
  const struct {
    const char* what;
    bool fortyEight;
    int takenTracks;  // tracks A.. with a sample over the locator
    int track;        // where it goes, -1: nowhere
  } cases[] = {{"free", false, 0, 0},
               {"A and B taken", false, 2, 2},
               {"converted", true, 1, 1},
               {"no room", false, 8, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TArrangerFixture f;
    for (int t = 0; t < kAudioTracks; ++t) f.show.Track(t).Clear();
    for (int t = 0; t < c.takenTracks; ++t) {
      TSample s;
      s.SetFileName(w.tone44);
      s.ShiftBy(9500);
      ASSERT_TRUE(f.show.AudioTrack(t).AddSample(s));
    }
    f.form.MoveLocator(10000);
    const int track = f.form.InsertWaveAtLocator(c.fortyEight ? w.tone48 : w.tone44);
    EXPECT_EQ(track, c.track);
    EXPECT_TRUE(f.form.asked.empty());
    EXPECT_TRUE(f.form.waveSaves.empty());
    if (track < 0) {
      EXPECT_EQ(f.form.told.size(), 1u);
      EXPECT_TRUE(f.form.gestures.empty());
      continue;
    }
    EXPECT_TRUE(f.form.told.empty());
    EXPECT_EQ(f.form.gestures, std::vector<QString>{QStringLiteral("Aufnahme einfügen")});
    ASSERT_EQ(f.show.AudioTrack(track).GetCount(), 1);
    const TSample& s = *f.show.AudioTrack(track).Sample(0);
    EXPECT_EQ(s.StartTime(), 10000);
    EXPECT_EQ(s.EndTime(), 11000);
    EXPECT_EQ(s.Format().SampleRate, 44100);
    EXPECT_EQ(QFileInfo(s.FileName()).fileName(),
              c.fortyEight ? QStringLiteral("ton48_44100-2.wav") : QStringLiteral("ton44.wav"));
    f.show.Undo().Undo();
    EXPECT_EQ(f.show.AudioTrack(track).GetCount(), 0);
  }
}

}  // namespace
}  // namespace kadrin
