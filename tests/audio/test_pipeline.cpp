/*
 * Tests the path from a mixed show to a wave file: a TMixer wired to a TMixShow is driven by a
 * TTrigger into a TWaveWriter, and the file is read back with libsndfile. The first test mixes the
 * same show twice, once directly through test::MixAll as a reference and once through the trigger,
 * so the file must equal the direct mix sample for sample. Other tests cover cancelling, targets
 * that fail on opening or while writing (both must leave the folder as it was), a TRingBuffer fed
 * by a gated counting stage, and edits made from the test thread while the trigger's mix runs.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "audio/mixer.h"
#include "audio/ringbuffer.h"
#include "audio/trigger.h"
#include "audio/wavewriter.h"
#include "mixfixture.h"

namespace kadrin {
namespace {

using test::TMixShow;

// Returns all frames as interleaved 16-bit samples and sets Rate; if the file cannot be opened it
// returns an empty vector and leaves Rate untouched, which is why callers start it at 0.
std::vector<int16_t> ReadWave(const QString& Name, int32_t& Rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(Name).constData(), SFM_READ, &info);
  if (!f) return {};
  // Frames times channels values, e.g. 16000 stereo frames give 32000 samples.
  std::vector<int16_t> data(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(f, data.data(), info.frames);
  sf_close(f);
  Rate = info.samplerate;
  return data;
}

// Three tracks of ramps and levels over 2 s, with a gap and a fade.
void BuildShow(TMixShow& Show) {
  Show.Place(
      {.Track = 0, .StartMs = 0, .LengthMs = 900, .Left = -3000, .Right = 3000, .Ramp = true});
  Show.Place({.Track = 0, .StartMs = 1100, .LengthMs = 800, .Left = 2000, .Right = 100});
  TSample& faded =
      Show.Place({.Track = 2, .StartMs = 333, .LengthMs = 1500, .Left = 9000, .Right = -9000});
  // The fade is set and then the gain curve rebuilt, the same pairing the edit test uses after
  // each change to a sample.
  faded.SetFadeInEnd(800);
  faded.RebuildGainCurve();
  Show.Place({.Track = 5, .StartMs = 1, .LengthMs = 1990, .Left = 20000, .Right = -20000});
}

QStringList Entries(const QString& Dir) {
  // Hidden files are listed too, so a side file left beside a target shows up in the before and
  // after comparisons.
  return QDir(Dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(Pipeline, MixdownWritesTheMixersFramesAndReportsProgress) {
  TMixShow show;
  BuildShow(show);
  TMixer reference;
  reference.SetSampleRate(8000);
  reference.SetEnd(2000);
  show.Wire(reference);
  reference.Open();
  reference.Start();
  const std::vector<int16_t> expected = test::MixAll(reference, 8820);
  reference.Close();
  // 2000 ms at 8000 Hz is 16000 stereo frames, i.e. 32000 samples.
  ASSERT_EQ(expected.size(), 2u * 16000);

  TMixer mixer;
  mixer.SetSampleRate(8000);
  mixer.SetEnd(2000);
  show.Wire(mixer);
  const QString target = show.Dir() + "/mix.wav";
  TWaveWriter writer(target);
  TTrigger trigger;
  trigger.SetInput(&mixer);
  trigger.SetSink(&writer);
  // With 4-byte frames (16-bit stereo, as the byte count below implies) 1234 becomes 1232, i.e.
  // 308 frames per buffer.
  trigger.BufferSize = 1234;  // not a multiple of the frame: rounded down
  std::vector<int64_t> progress;
  trigger.OnProgress = [&](int64_t Ms) { progress.push_back(Ms); };
  trigger.Run();
  const TTriggerResult result = trigger.Wait();
  ASSERT_EQ(result.End, TTriggerEnd::Finished) << result.Error.toStdString();
  // Only the sample data counts: 16000 frames × 4 bytes = 64000.
  EXPECT_EQ(result.Bytes, 16000 * 4);
  int32_t rate = 0;
  EXPECT_EQ(ReadWave(target, rate), expected);
  EXPECT_EQ(rate, 8000);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // Progress is in milliseconds, rises, and ends exactly at the mixer's end of 2000.
  EXPECT_EQ(progress.back(), 2000);
  // The trigger opened the mixer; after Wait it must be closed again.
  EXPECT_FALSE(mixer.Opened());
}

TEST(Pipeline, CancelStopsAtOnceAndRemovesTheUnfinishedFile) {
  TMixShow show;
  BuildShow(show);
  TMixer mixer;
  mixer.SetSampleRate(8000);  // open end: it would run for weeks
  show.Wire(mixer);
  const QString target = show.Dir() + "/cancelled.wav";
  const QStringList before = Entries(show.Dir());
  TWaveWriter writer(target);
  TTrigger trigger;
  trigger.SetInput(&mixer);
  trigger.SetSink(&writer);
  std::atomic<int> calls{0};
  trigger.OnProgress = [&](int64_t) {
    // Cancel is called from inside the progress callback; exactly 20 calls are expected, so no
    // progress may be reported once cancelled.
    if (++calls == 20) trigger.Cancel();
  };
  trigger.Run();
  const TTriggerResult result = trigger.Wait();
  EXPECT_EQ(result.End, TTriggerEnd::Cancelled);
  EXPECT_EQ(calls, 20);
  EXPECT_FALSE(QFileInfo::exists(target));
  // Not only the target but any side file must be gone: the listing must equal the one taken
  // before the writer existed.
  EXPECT_EQ(Entries(show.Dir()), before);
}

// A failure on opening (a missing folder) and one while writing (the file
// size limit, which the system reports like a full disk).
TEST(Pipeline, FailingTargetGivesTheReasonAndLeavesNoFile) {
  // Folder goes between the show's folder and the file name; Reason is a text the error must
  // contain.
  struct TCase {
    const char* Folder;
    bool LimitSize;
    const char* Reason;
  };
  // The first case names a folder that does not exist; the second caps the file size at 20000
  // bytes, below the 64000 data bytes of the 2 s mix.
  for (const TCase& c : {TCase{"missing/", false, "Datei oder Ordner nicht gefunden"},
                         TCase{"", true, "Die Datei ist zu groß"}}) {
    SCOPED_TRACE(c.Reason);
    TMixShow show;
    BuildShow(show);
    TMixer mixer;
    mixer.SetSampleRate(8000);
    mixer.SetEnd(2000);
    show.Wire(mixer);
    const QString target = show.Dir() + "/" + c.Folder + "out.wav";
    const QStringList before = Entries(show.Dir());
    TWaveWriter writer(target);
    TTrigger trigger;
    trigger.SetInput(&mixer);
    trigger.SetSink(&writer);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, passing the size limit makes the write fail with an error instead of
    // ending the process; the limit and handler are restored after each case.
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    if (c.LimitSize) {
      rlimit small = old;
      small.rlim_cur = 20000;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    QString error;
    // The failure may come as an EAudioError thrown by Run or as a Failed result from Wait; both
    // paths feed the same checks.
    try {
      trigger.Run();
      const TTriggerResult result = trigger.Wait();
      EXPECT_EQ(result.End, TTriggerEnd::Failed);
      error = result.Error;
    } catch (const EAudioError& e) {
      error = e.Message();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(error.contains(target)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.Reason))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(Entries(show.Dir()), before);
    EXPECT_FALSE(mixer.Opened());
  }
}

// Counts 16-bit words from 0 up to Total, in requests of a varying size; the
// gate holds the first request back until the test opens it.
class TCounter : public TAudioStage {
 public:
  explicit TCounter(int64_t Total) : total_(Total) {}
  TAudioFormat Format() const override { return {8000, 2, 16}; }
  bool Fill(TAudioBuffer& Buffer) override {
    gate_.wait(false);
    // Capacity is rounded down to whole 4-byte frames of two words each, e.g. 1000 bytes give 500
    // words, and never past Total.
    const int64_t words = std::min<int64_t>(Buffer.Capacity / 4 * 2, total_ - next_);
    auto* out = reinterpret_cast<int16_t*>(Buffer.Data);
    for (int64_t i = 0; i < words; ++i) out[i] = static_cast<int16_t>(next_++);
    // Length is in bytes, two per word.
    Buffer.Length = words * 2;
    // True while words remain; the call that writes the last word returns false.
    return next_ < total_;
  }
  // Each opening closes the gate again, so the first request is held until Release.
  void Open() override { gate_ = false; }
  void Release() {
    gate_ = true;
    gate_.notify_all();
  }

 private:
  int64_t total_;
  int64_t next_ = 0;
  std::atomic<bool> gate_{false};
};

TEST(Pipeline, RingBufferDeliversInOrderAndReportsUnderrun) {
  constexpr int64_t kWords = 200000;
  TCounter source(kWords);
  TRingBuffer ring;
  ring.SetInput(&source);
  ring.BufferSize = 1000;
  // Four buffers of 1000 bytes, i.e. 250 frames each.
  ring.NumBuffers = 4;
  ring.Open();
  ring.Start();
  std::vector<int16_t> chunk(600);
  // The reader thread is held at its first request: nothing there yet.
  EXPECT_EQ(ring.Read(reinterpret_cast<uint8_t*>(chunk.data()), 400), 0);
  // The empty read counts as one underrun.
  EXPECT_EQ(ring.Underruns(), 1);
  source.Release();

  std::vector<int16_t> got;
  int64_t size = 3;
  while (!ring.Ended()) {
    // Sizes run 22, 155, 1086, ..., mixing odd byte counts that Read must cut down to whole
    // frames.
    size = size * 7 % 1200 + 1;  // odd sizes too: whole frames only
    const int64_t n = ring.Read(reinterpret_cast<uint8_t*>(chunk.data()), size);
    EXPECT_EQ(n % 4, 0);
    got.insert(got.end(), chunk.begin(), chunk.begin() + n / 2);
    // Nothing ready yet: let the reader thread fill.
    if (n == 0) std::this_thread::yield();
  }
  // Reading past the end is no underrun.
  const int64_t underruns = ring.Underruns();
  EXPECT_EQ(ring.Read(reinterpret_cast<uint8_t*>(chunk.data()), 400), 0);
  EXPECT_EQ(ring.Underruns(), underruns);
  ring.Stop();
  ring.Close();
  // All 200000 words must arrive once each and in order.
  ASSERT_EQ(static_cast<int64_t>(got.size()), kWords);
  for (int64_t i = 0; i < kWords; ++i)
    ASSERT_EQ(got[static_cast<size_t>(i)], static_cast<int16_t>(i));
}

// Tracks of constant levels 100, 200, 400, 800 (right = −left): every frame
// of any mix is a subset sum, whatever the edits did meanwhile.
TEST(Pipeline, EditingWhileTheMixRunsKeepsTheMixWellFormed) {
  TMixShow show;
  // Each track t gets 10 samples of 2000 ms every 3000 ms, offset by t × 100 ms, leaving a 1 s gap
  // after each.
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 10; ++k)
      show.Place({.Track = t,
                  .StartMs = k * 3000 + t * 100,
                  .LengthMs = 2000,
                  .Left = static_cast<int16_t>(100 << t),
                  .Right = static_cast<int16_t>(-(100 << t))});
  TMixer mixer;
  mixer.SetSampleRate(8000);
  mixer.SetEnd(30000);
  mixer.SetDetectPeaks(true);
  show.Wire(mixer);
  const QString target = show.Dir() + "/race.wav";
  TWaveWriter writer(target);
  TTrigger trigger;
  trigger.SetInput(&mixer);
  trigger.SetSink(&writer);
  trigger.BufferSize = 400;
  std::atomic<bool> done{false};
  trigger.OnProgress = [&](int64_t Ms) {
    if (Ms >= 30000) done = true;
  };
  trigger.Run();
  int edits = 0;
  std::vector<int16_t> peaks(8);
  std::map<TSample*, bool> movedRight;
  // Edits run until the trigger stops or progress has reached the end at 30000 ms.
  while (trigger.Running() && !done) {
    TAudioTrack& track = show.Track(edits % 4);
    TSample* s = track.Sample(edits / 4 % 10);
    // Every third edit toggles the mute, the others shift the sample.
    if (edits % 3 == 0) {
      s->SetMuted(!s->Muted());
    } else {
      // Each sample goes right and back again, so it never leaves its place
      // in the 1 s gaps (nor runs into time 0, where the fades would move).
      bool& right = movedRight[s];
      s->ShiftBy(right ? -50 : 50);
      right = !right;
    }
    s->RebuildGainCurve();
    mixer.Update();
    // Peaks are read while the mix runs, at a position that moves with each edit.
    mixer.GetPeaks(edits * 7 % 30000, peaks.data(), 8);
    ++edits;
  }
  const TTriggerResult result = trigger.Wait();
  ASSERT_EQ(result.End, TTriggerEnd::Finished) << result.Error.toStdString();
  EXPECT_GT(edits, 10);
  int32_t rate = 0;
  const std::vector<int16_t> out = ReadWave(target, rate);
  // 30 s at 8000 Hz is 240000 stereo frames.
  ASSERT_EQ(out.size(), 2u * 240000);
  for (size_t i = 0; i < out.size(); i += 2) {
    ASSERT_EQ(out[i] % 100, 0) << "frame " << i / 2;
    // A sum of whole levels from 100, 200, 400, 800 is a multiple of 100 between 0 and 1500, and
    // the right channel is its negative.
    ASSERT_TRUE(out[i] >= 0 && out[i] <= 1500) << "frame " << i / 2;
    ASSERT_EQ(out[i + 1], -out[i]) << "frame " << i / 2;
  }
}

}  // namespace
}  // namespace kadrin
