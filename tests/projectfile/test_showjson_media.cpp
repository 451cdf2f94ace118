// Audio and aux tracks in the JSON show format, on real wave files.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/test_wavesignal.h"
#include "projectfile/showjson.h"
#include "show/show.h"

namespace kadrin {
namespace {

// Every test gets a fresh temporary folder holding tone.wav, so sample entries can name a real
// wave file either by full path or relative to that folder; QTemporaryDir removes the folder when
// the fixture is destroyed.
class ShowJsonMedia : public ::testing::Test {
 protected:
  // Writes a mono file of 96000 frames at 48000 frames per second, that is two seconds, from
  // wavetest::Sine evaluated per frame index with the channel ignored; a failure here stops the
  // test before its body runs.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    wavetest::TSignalFile tone;
    tone.Rate = 48000;
    tone.Channels = 1;
    tone.Frames = 96000;
    tone.Signal = [](int64_t f, int) { return wavetest::Sine(440, 48000, 0.5, f); };
    ASSERT_TRUE(wavetest::WriteSignal(dir.filePath("tone.wav"), tone));
  }
  // Reads with the temporary folder as the base for relative file names and returns "ok" or the
  // error text, so an ASSERT_EQ against "ok" prints the reason when loading fails.
  QByteArray Load(const QByteArray& json, TShow& show, QString& error) {
    return ShowFromJson(json, show, error, dir.path()) ? QByteArray("ok") : error.toUtf8();
  }
  QTemporaryDir dir;
};

// Writes a show holding one sample with cuts, fades and an envelope plus two aux cues, reads it
// back and requires a second write to give the same bytes, then checks single values, the gain
// curve and the aux list built on loading.
TEST_F(ShowJsonMedia, SamplesAndAuxEventsRoundTrip) {
  TShow show;
  TAudioTrack& audio = show.AudioTrack(2);
  audio.SetVolume(8192);
  audio.SetPanning(-1000);
  audio.SetTitle(QStringLiteral("Musik"));
  TSample sample;
  sample.SetFileName(dir.filePath("tone.wav"));
  // A cut is {start, length} in frames, so this one takes frames 24000 to 28799 out of the sample.
  sample.SetCuts({{24000, 4800}});
  sample.SetStartPosition(480);
  sample.SetEndPosition(90000);
  sample.SetStartTime(5000);
  sample.SetFadeInEnd(5500);
  sample.SetFadeOutStart(6000);
  sample.SetEnvelope({{0, 16384, false}, {48000, 8000, false}, {96000, 20000, false}});
  sample.Title = QStringLiteral("Ton");
  sample.Group = 3;
  sample.ShowWaveform = true;
  ASSERT_TRUE(audio.AddSample(sample));

  TAuxCue cue;
  cue.SetTime(2000);
  cue.Title = QStringLiteral("Licht");
  cue.RelayMask = (1 << RelayBit(0)) | (1 << RelayBit(11));
  cue.DimmerMask = 0x8001;
  cue.Level = 750;
  cue.Rate = 4;
  ASSERT_TRUE(show.AuxTrack(1).Add(cue));
  // The second cue reuses the first cue's title and masks, and only its time, command and active
  // flag differ.
  cue.SetTime(9000);
  cue.Command = 0;
  cue.Active = false;
  ASSERT_TRUE(show.AuxTrack(1).Add(cue));
  show.AuxTrack(3).SetInActive(true);

  const QByteArray json = ShowToJson(show);
  TShow copy;
  QString error;
  // No base folder is passed here, and the read still succeeds because the sample was given its
  // full path.
  ASSERT_TRUE(ShowFromJson(json, copy, error)) << error.toStdString();
  EXPECT_EQ(ShowToJson(copy), json);

  const TSample* s = copy.AudioTrack(2).Sample(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->StartPosition(), 480);
  EXPECT_EQ(s->EndPosition(), 90000);
  EXPECT_EQ(s->Cuts(), (std::vector<TCutRegion>{{24000, 4800}}));
  EXPECT_EQ(s->EndTime(), sample.EndTime());
  EXPECT_EQ(s->GainCurve(), audio.Sample(0)->GainCurve());
  EXPECT_EQ(copy.AudioTrack(2).Volume(), 8192);
  // cue.RelayMask still holds the first cue's bits, because only time, command and active were
  // changed; further down, at 3000 the cue at 2000 is in force and the one at 9000 not yet.
  EXPECT_EQ(copy.AuxTrack(1).Element(0)->RelayMask, cue.RelayMask);
  EXPECT_TRUE(copy.AuxTrack(3).InActive());
  // The aux list is built: relays A and O are on after the first event.
  EXPECT_EQ(copy.AuxList().RelayStateAt(3000), cue.RelayMask);
}

TEST_F(ShowJsonMedia, RelativeWavePathsAndDefaults) {
  TShow show;
  QString error;
  ASSERT_EQ(
      Load(R"({"audioTracks": [{"samples": [{"file": "tone.wav", "start": 1000}]}]})", show, error),
      "ok");
  const TSample* s = show.AudioTrack(0).Sample(0);
  ASSERT_NE(s, nullptr);
  // A relative name is resolved against the folder handed to ShowFromJson.
  EXPECT_EQ(s->FileName(), QDir(dir.path()).filePath("tone.wav"));
  // Without a title, the file name in capitals is used.
  EXPECT_EQ(s->Title, QStringLiteral("TONE.WAV"));
  // This is the start of 1000 plus 96000 frames at 48000 per second, so 1000 + 2000.
  EXPECT_EQ(s->EndTime(), 3000);  // two seconds of file
  // With no fades given, the fade-in ends at the start and the fade-out begins at the end.
  EXPECT_EQ(s->FadeInEnd(), 1000);
  EXPECT_EQ(s->FadeOutStart(), 3000);
}

// Each input must be refused, and the error must contain the path to the faulty entry; for a whole
// entry, such as an overlapping sample or too many tracks, the path stops at that entry.
TEST_F(ShowJsonMedia, BadMediaInputNamesThePlace) {
  struct Case {
    const char* json;
    const char* place;
  };
  // In the third case the first sample runs from 0 to 2000 and the second starts at 1999; in the
  // last case the two events are only 20 apart.
  const Case cases[] = {
      {R"({"audioTracks": [{"samples": [{"file": "fehlt.wav", "start": 0}]}]})",
       "audioTracks[0].samples[0].file"},
      {R"({"audioTracks": [{"samples": [{"start": 0}]}]})", "audioTracks[0].samples[0].file"},
      {R"({"audioTracks": [{}, {"samples": [{"file": "tone.wav", "start": 0},
                                            {"file": "tone.wav", "start": 1999}]}]})",
       "audioTracks[1].samples[1]"},
      {R"({"audioTracks": [{"samples": [{"file": "tone.wav", "start": 0, "cuts": [[5, -1]]}]}]})",
       "audioTracks[0].samples[0].cuts[0]"},
      {R"({"audioTracks": [{"samples": [{"file": "tone.wav", "start": 0,
                                         "envelope": [[0, 40000]]}]}]})",
       "audioTracks[0].samples[0].envelope[0]"},
      {R"({"audioTracks": [{"volume": 40000}]})", "audioTracks[0].volume"},
      {R"({"audioTracks": [{}, {}, {}, {}, {}, {}, {}, {}, {}]})", "audioTracks"},
      {R"({"auxTracks": [{"events": [{"time": 0, "relays": "AD"}]}]})",
       "auxTracks[0].events[0].relays"},
      {R"({"auxTracks": [{"events": [{"time": 0, "dimmers": "Q"}]}]})",
       "auxTracks[0].events[0].dimmers"},
      {R"({"auxTracks": [{"events": [{"time": 0, "rate": 61}]}]})", "auxTracks[0].events[0].rate"},
      {R"({"auxTracks": [{"events": [{"time": 100}, {"time": 120}]}]})", "auxTracks[0].events[1]"},
  };
  for (const Case& c : cases) {
    TShow show;
    QString error;
    EXPECT_NE(Load(c.json, show, error), "ok") << c.json;
    EXPECT_TRUE(error.contains(QLatin1String(c.place))) << c.json << " -> " << error.toStdString();
  }
}

// Unlike the refused inputs above, unsorted or overlapping cuts and unsorted envelope points are
// accepted and put in order.
TEST_F(ShowJsonMedia, DamagedCutsAndEnvelopesAreRepaired) {
  TShow show;
  QString error;
  ASSERT_EQ(Load(R"({"audioTracks": [{"samples": [{"file": "tone.wav", "start": 0,
      "cuts": [[90000, 50000], [1000, 500], [1200, 600]],
      "envelope": [[96000, 1000], [0, 2000], [48000, 3000]]}]}]})",
                 show, error),
            "ok");
  // [1000,500] and [1200,600] cover 1000..1500 and 1200..1800, so they join into {1000,800};
  // [90000,50000] would end at 140000 and is cut back to the file end at 96000.
  const TSample* s = show.AudioTrack(0).Sample(0);
  // Overlapping cuts merge, a cut past the end is clipped, points are sorted.
  EXPECT_EQ(s->Cuts(), (std::vector<TCutRegion>{{1000, 800}, {90000, 6000}}));
  ASSERT_EQ(s->Envelope().size(), 3u);
  EXPECT_EQ(s->Envelope()[0].Position, 0);
  EXPECT_EQ(s->Envelope()[2].Position, 96000);
  EXPECT_EQ(s->ReducedLength(), 96000 - 800 - 6000);
}

}  // namespace
}  // namespace kadrin
