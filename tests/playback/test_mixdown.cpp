// The mixdown: its lengths and parts, its frames against the mixer and the
// encoders it is made of, libltc on its timecode, and its failures.

#include <ltc.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <atomic>

#include "audio/mixer.h"
#include "controller/digitalenc.h"
#include "controller/kdx3list.h"
#include "controller/timecodeenc.h"
#include "playback/mixdown.h"
#include "playback/mixdownshow.h"

namespace kadrin {
namespace {

using test::ReadFrames;
using test::TMixdownShow;

// 8820 frames at 44.1 kHz is 200 ms; byte sizes below are frames * 4 for 16-bit stereo.
constexpr int kBufferFrames = 8820;  // 200 ms

// What playback would send to the sound card from From to To: the mixer's
// buffers with the encoders applied to each.
std::vector<int16_t> Reference(TShow& Show, int32_t From, int32_t To, bool Digital, bool Timecode) {
  // Builds the expected output independently of TMixdown, from the mixer and the encoders used for
  // playback.
  TMixer mixer;
  mixer.SetBufferSize(kBufferFrames * 4);
  mixer.SetPosition(From);
  mixer.SetEnd(To);
  for (int t = 0; t < kAudioTracks; ++t)
    if (Show.AudioTrack(t).GetCount() > 0) mixer.Tracks.push_back(&Show.AudioTrack(t));
  TKdx3List list(Show);
  TDigitalEncoder digital;
  TTimecodeEncoder timecode;
  // Both encoders start at From so their signals line up with the mixed span.
  EXPECT_TRUE(digital.Start(From, list));
  EXPECT_TRUE(timecode.Start(From, &Show.Markers()));
  mixer.Open();
  mixer.Start();
  std::vector<int16_t> out, buffer(2 * kBufferFrames);
  bool more = true;
  while (more) {
    // Length starts at 0 and Fill sets it to the bytes written; the last buffer may be short, and
    // its frames are still kept even when Fill returns false.
    TAudioBuffer b{reinterpret_cast<uint8_t*>(buffer.data()), kBufferFrames * 4, 0};
    more = mixer.Fill(b);
    const int frames = static_cast<int>(b.Length / 4);
    // Both encoders change the buffer in place; the timecode goes into bit 0 of the right channel,
    // which the libltc test reads.
    if (Digital) digital.Encode(buffer.data(), frames);
    if (Timecode) timecode.Encode(buffer.data(), frames);
    // Two 16-bit values per stereo frame.
    out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * frames);
  }
  mixer.Stop();
  mixer.Close();
  return out;
}

// Hidden files are listed too, so a leftover temporary file would show up.
QStringList Entries(const QString& Dir) {
  return QDir(Dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The table fits this rule: the later of the last unmuted sample's end and the last slide's end
// plus 5 s (10 s with either homing mode), rounded up to a multiple of 200 ms. For example 61234
// becomes 61400, 58000 + 5000 gives 63000, 20100 + 10000 = 30100 becomes 30200, and the muted
// sample ending at 90 s never counts.
TEST(MixdownRules, ShowEndTakesSamplesSlidesAndHoming) {
  struct TCase {
    int32_t SampleEnd;  // 0: no sample
    bool MutedLater;    // a muted sample ending at 90 s
    int32_t SlideEnd;   // 0: no slide
    uint8_t Home;
    int32_t Expected;
  };
  for (const TCase& c :
       {TCase{61234, false, 50000, kHomeOff, 61400}, TCase{61234, true, 50000, kHomeOff, 61400},
        TCase{61234, false, 58000, kHomeOff, 63000}, TCase{61234, false, 58000, kHomeEach, 68000},
        TCase{0, false, 20100, kHomeAll, 30200}, TCase{0, false, 0, kHomeOff, 0},
        TCase{61200, false, 0, kHomeOff, 61200}}) {
    SCOPED_TRACE(c.SampleEnd);
    SCOPED_TRACE(c.SlideEnd);
    TMixdownShow s;
    if (c.SampleEnd > 0) s.AddSample(2, c.SampleEnd - 234, 234);
    if (c.MutedLater) s.AddSample(5, 89000, 1000, true);
    if (c.Home != kHomeOff) s.Show.ApplySettings(s.Show.ProjectorSettings(), c.Home);
    if (c.SlideEnd > 0) s.AddSlide(c.SlideEnd - 3000, c.SlideEnd - 1000, c.SlideEnd);
    EXPECT_EQ(TMixdown::ShowEnd(s.Show), c.Expected);
  }
}

TEST(MixdownRules, MarkerPartsAndTheirNames) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int32_t, int32_t>> Markers;  // time, flags
    int32_t End;
    std::vector<TMixdownRange> Parts;
  };
  // Flag 1 begins a part, which runs to the next begin or end marker, else to the show end; flag 4
  // counts as neither. The first case traces to 10000–20000, 20000–30000 (closed by the end
  // marker) and 40000–50000.
  const std::vector<TCase> cases{
      {"example",
       {{10000, 1}, {20000, 1}, {30000, 2}, {40000, 1}},
       50000,
       {{10000, 20000}, {20000, 30000}, {40000, 50000}}},
      {"no begin marker", {{10000, 2}, {20000, 4}}, 50000, {}},
      {"begin after the show end", {{60000, 1}}, 50000, {}},
      {"end marker where the next begins",
       {{0, 1}, {5000, 2}, {5000, 1}},
       9000,
       {{0, 5000}, {5000, 9000}}},
      {"end markers only after a begin count",
       {{1000, 2}, {2000, 1}, {3000, 2}, {4000, 2}},
       8000,
       {{2000, 3000}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMarkerList markers;
    for (const auto& [time, flags] : c.Markers) {
      TMarker m;
      m.Time = time;
      m.Flags = flags;
      markers.Add(m);
    }
    EXPECT_EQ(TMixdown::MarkerParts(markers, c.End), c.Parts);
  }

  struct TName {
    const char* Chosen;
    int Part;
    const char* File;
  };
  // Only the suffix of the file name itself goes, not dots in folders or earlier dots; then a
  // two-digit part number and upper-case ".WAV", so "x.y.wav" part 12 gives "x.y12.WAV".
  for (const TName& n :
       {TName{"show.wav", 1, "show01.WAV"}, TName{"show.wav", 2, "show02.WAV"},
        TName{"/a/b.c/Show", 3, "/a/b.c/Show03.WAV"}, TName{"x.y.wav", 12, "x.y12.WAV"}})
    EXPECT_EQ(TMixdown::PartFileName(n.Chosen, n.Part), n.File);
}

// The range runs from the earliest start to the latest end of selected unmuted samples: 1000 to
// 4000 + 700 = 4700; the muted one at 200 and the unselected one at 9000 are left out.
TEST(MixdownRules, SelectedRangeSpansSelectedUnmutedSamples) {
  TMixdownShow s;
  s.AddSample(0, 1000, 500, false, true);
  s.AddSample(3, 4000, 700, false, true);
  s.AddSample(4, 200, 300, true, true);      // muted
  s.AddSample(5, 9000, 1000, false, false);  // not selected
  TMixdownRange range;
  ASSERT_TRUE(TMixdown::SelectedRange(s.Show, range));
  EXPECT_EQ(range, (TMixdownRange{1000, 4700}));
  s.Show.AudioTrack(0).Sample(0)->Selected = false;
  s.Show.AudioTrack(3).Sample(0)->Selected = false;
  // With nothing selected the call returns false.
  EXPECT_FALSE(TMixdown::SelectedRange(s.Show, range));
}

// The file holds exactly what playback would send: without a signal the
// mixer's frames, with one the encoders' bit 0 on top of them and nothing
// else changed.
TEST(Mixdown, FileIsTheMixWithTheSignalsInBitZero) {
  TMixdownShow s;
  s.AddSample(0, 300, 1700);
  s.AddSample(1, 1000, 1234);
  s.AddSlide(500, 1200, 1500);
  s.Show.BuildAuxList();
  // The slide ends at 1500; 1500 + 5000 = 6500, rounded up to the next multiple of 200 ms.
  const int32_t end = TMixdown::ShowEnd(s.Show);
  ASSERT_EQ(end, 6600);  // the slide's end + 5 s
  const std::vector<int16_t> plain = Reference(s.Show, 0, end, false, false);
  // 6600 ms is 291060 frames, 582120 values.
  ASSERT_EQ(plain.size(), size_t{2} * 6600 * 441 / 10);

  TMixdown mixdown(s.Show);
  TMixdownResult r = mixdown.MixAll(s.Path("plain.wav"));
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  ASSERT_EQ(r.Files.size(), 1u);
  EXPECT_EQ(r.Files[0].Frames, 6600 * 441 / 10);
  EXPECT_EQ(ReadFrames(s.Path("plain.wav")), plain);

  mixdown.Signal = TMixdownSignal::Digital;
  mixdown.Timecode = true;
  // A part from 1000 to 4000 ms with both the digital signal and timecode on.
  r = mixdown.MixAll(s.Path("signal.wav"), 1000, 4000);
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  const std::vector<int16_t> signal = ReadFrames(s.Path("signal.wav"));
  EXPECT_EQ(signal, Reference(s.Show, 1000, 4000, true, true));
  const std::vector<int16_t> part = Reference(s.Show, 1000, 4000, false, false);
  ASSERT_EQ(signal.size(), part.size());
  size_t changed = 0;
  for (size_t i = 0; i < part.size(); ++i) {
    // OR with 1 hides bit 0, so every value must agree with the plain mix above bit 0.
    ASSERT_EQ(signal[i] | 1, part[i] | 1) << i;
    changed += signal[i] != part[i];
  }
  EXPECT_GT(changed, part.size() / 8);  // both signals are really there
}

// libltc reads the right channel the way a player would.
TEST(Mixdown, LibltcDecodesTheTimecodeFromTheStartTime) {
  TMixdownShow s;
  s.AddSample(0, 0, 9000);
  TMixdown mixdown(s.Show);
  mixdown.Timecode = true;
  // One second before the hour, so the timecode crosses into the next hour; 3599000 / 40 is 89975
  // frames at 25 frames per second.
  constexpr int32_t kFrom = 3600000 - 1000, kTo = kFrom + 4000;
  const TMixdownResult r = mixdown.MixAll(s.Path("tc.wav"), kFrom, kTo);
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  const std::vector<int16_t> b = ReadFrames(s.Path("tc.wav"));
  const size_t frames = b.size() / 2;
  ASSERT_EQ(frames, 4u * 44100);
  std::vector<ltcsnd_sample_t> audio(frames);
  // Bit 0 of the right channel (odd index) becomes an 8-bit level above or below libltc's midpoint
  // of 128.
  for (size_t f = 0; f < frames; ++f) audio[f] = (b[2 * f + 1] & 1) ? 228 : 28;
  // 1764 audio frames per timecode frame (44100 / 25); room for 128 decoded frames.
  LTCDecoder* decoder = ltc_decoder_create(1764, 128);
  ASSERT_NE(decoder, nullptr);
  // Position 0 makes off_start count from the file's first frame.
  ltc_decoder_write(decoder, audio.data(), audio.size(), 0);
  LTCFrameExt frame;
  int decoded = 0;
  while (ltc_decoder_read(decoder, &frame)) {
    // The decoder learns the bit rate from the first frame's cells.
    if (frame.off_start < 1764 / 2) continue;
    SMPTETimecode tc;
    ltc_frame_to_time(&tc, &frame.ltc, 0);
    // Converts the decoded time into a frame count at 25 frames per second.
    const int64_t total = tc.frame + 25 * (tc.secs + 60 * (tc.mins + 60 * int64_t{tc.hours}));
    // A frame decoded at off_start n should carry 89975 plus n / 1764 rounded to nearest; a start
    // at 1764 gives 89976.
    EXPECT_EQ(total, kFrom / 40 + (frame.off_start + 1764 / 2) / 1764)
        << "frame at sample " << frame.off_start;
    ++decoded;
  }
  ltc_decoder_free(decoder);
  EXPECT_GE(decoded, 98);  // 100 frames in 4 s, less the first
}

TEST(Mixdown, MarkerMixdownWritesOneFilePerPart) {
  TMixdownShow s;
  s.AddSample(0, 0, 5000);
  // Show end 5000 with parts 1000–2000, 2000–3000 and 4000–5000; the end marker at 3000 closes the
  // second part.
  for (const auto& [time, flags] : {std::pair{1000, 1}, {2000, 1}, {3000, 2}, {4000, 1}})
    s.AddMarker(time, flags);
  TMixdown mixdown(s.Show);
  std::vector<QString> started;
  // OnPart reports each file name before its part is mixed, in part order.
  mixdown.OnPart = [&](int, const QString& Name, const TMixdownRange&) { started.push_back(Name); };
  const TMixdownResult r = mixdown.MixMarkers(s.Path("show.wav"));
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  ASSERT_EQ(r.Files.size(), 3u);
  const std::vector<int16_t> whole = Reference(s.Show, 0, 5000, false, false);
  const std::vector<TMixdownRange> expected{{1000, 2000}, {2000, 3000}, {4000, 5000}};
  for (size_t i = 0; i < 3; ++i) {
    const QString name = s.Path(QString::asprintf("show%02d.WAV", static_cast<int>(i) + 1));
    EXPECT_EQ(r.Files[i].FileName, name);
    EXPECT_EQ(started[i], name);
    EXPECT_EQ((TMixdownRange{r.Files[i].From, r.Files[i].To}), expected[i]);
    // Samples are noise, so each part is the show's audio of its span.
    const auto at = whole.begin() + 2 * expected[i].From * 441 / 10;
    EXPECT_EQ(ReadFrames(name), std::vector<int16_t>(at, at + 2 * 44100));
  }
}

// Each case has nothing to mix; the result is still Ok, with no files, a message saying why, and
// the folder unchanged.
TEST(Mixdown, NothingToMixWritesNothingAndSaysSo) {
  struct TCase {
    const char* Name;
    std::function<TMixdownResult(TMixdown&, const QString&)> Run;
    bool WithSample;
    const char* Says;
  };
  const std::vector<TCase> cases{
      {"empty show", [](TMixdown& m, const QString& f) { return m.MixAll(f); }, false,
       "keine Länge"},
      {"no begin marker", [](TMixdown& m, const QString& f) { return m.MixMarkers(f); }, true,
       "Kein Marker"},
      {"nothing selected", [](TMixdown& m, const QString& f) { return m.MixSelected(f); }, true,
       "Keine ausgewählten"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMixdownShow s;
    if (c.WithSample) s.AddSample(0, 0, 400);
    const QStringList before = Entries(s.Dir());
    TMixdown mixdown(s.Show);
    const TMixdownResult r = c.Run(mixdown, s.Path("out.wav"));
    EXPECT_TRUE(r.Ok);
    EXPECT_TRUE(r.Files.empty());
    EXPECT_TRUE(r.Message.contains(QString::fromUtf8(c.Says))) << r.Message.toStdString();
    EXPECT_EQ(Entries(s.Dir()), before);
  }
}

// With a signal on, only 44100 Hz is accepted; the refusal names that rate and creates no file.
TEST(Mixdown, SignalsAtAnotherRateAreRefused) {
  TMixdownShow s;
  s.AddSample(0, 0, 400);
  TMixdown mixdown(s.Show);
  mixdown.SampleRate = 48000;
  mixdown.Signal = TMixdownSignal::Varilink;
  const TMixdownResult refused = mixdown.MixAll(s.Path("out.wav"));
  EXPECT_FALSE(refused.Ok);
  EXPECT_TRUE(refused.Message.contains("44100 Hz")) << refused.Message.toStdString();
  EXPECT_FALSE(QFileInfo::exists(s.Path("out.wav")));
  // Without a signal the rate is the mixer's.
  mixdown.Signal = TMixdownSignal::None;
  ASSERT_TRUE(mixdown.MixAll(s.Path("out.wav")).Ok);
  int rate = 0;
  // 400 ms at 48 kHz is 19200 frames, 38400 values.
  EXPECT_EQ(ReadFrames(s.Path("out.wav"), &rate).size(), 2u * 400 * 48);
  EXPECT_EQ(rate, 48000);
}

// A sample file gone since loading plays silence with one warning naming it.
TEST(Mixdown, VanishedSampleFileIsSilenceAndOneWarning) {
  TMixdownShow s;
  const QString gone = s.AddSample(0, 0, 600).FileName();
  s.AddSample(1, 200, 600);
  // Built in a separate show that shares only the second sample's file, so the expected mix has
  // silence where the removed sample was.
  const std::vector<int16_t> withoutIt = [&] {
    TMixdownShow other;
    other.AddSample(1, 200, 600, false, false, s.Show.AudioTrack(1).Sample(0)->FileName());
    return Reference(other.Show, 0, 800, false, false);
  }();
  ASSERT_TRUE(QFile::remove(gone));
  TMixdown mixdown(s.Show);
  QStringList told;
  mixdown.OnWarning = [&](const QString& Text) { told.append(Text); };
  const TMixdownResult r = mixdown.MixAll(s.Path("out.wav"));
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  // Exactly one warning, passed both to OnWarning and into the result, and it names the missing
  // file.
  ASSERT_EQ(r.Warnings.size(), 1);
  EXPECT_EQ(told, r.Warnings);
  EXPECT_TRUE(r.Warnings[0].contains(QFileInfo(gone).fileName())) << r.Warnings[0].toStdString();
  EXPECT_EQ(ReadFrames(s.Path("out.wav")), withoutIt);
}

TEST(Mixdown, CancelAndFailureLeaveNoFile) {
  TMixdownShow s;
  s.AddSample(0, 0, 3000);
  TMixdown mixdown(s.Show);
  int buffers = 0;
  mixdown.OnProgress = [&](int32_t) {
    // Cancel is called from the third progress call; no fourth call follows, and no partial file
    // remains.
    if (++buffers == 3) mixdown.Cancel();
  };
  const QStringList before = Entries(s.Dir());
  const TMixdownResult cancelled = mixdown.MixAll(s.Path("out.wav"));
  EXPECT_FALSE(cancelled.Ok);
  EXPECT_TRUE(cancelled.Cancelled);
  EXPECT_EQ(buffers, 3);
  EXPECT_TRUE(cancelled.Files.empty());
  EXPECT_EQ(Entries(s.Dir()), before);

  // A target below a plain file: the reason names the file.
  mixdown.OnProgress = nullptr;
  // "s0.wav" is the noise file AddSample wrote, so the target's parent is a plain file, not a
  // folder.
  const QString target = s.Path("s0.wav/out.wav");
  const TMixdownResult failed = mixdown.MixAll(target);
  EXPECT_FALSE(failed.Ok);
  EXPECT_FALSE(failed.Cancelled);
  EXPECT_TRUE(failed.Message.contains(target)) << failed.Message.toStdString();
  EXPECT_TRUE(failed.Message.contains("kein Ordner")) << failed.Message.toStdString();
  EXPECT_EQ(Entries(s.Dir()), before);
}

}  // namespace
}  // namespace kadrin
