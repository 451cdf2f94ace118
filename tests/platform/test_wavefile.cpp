/*
 * Checks TWaveFile, which reads a sound file and hands out 16-bit stereo frames after applying
 * start and end positions, cuts, gain ramps and, where set, a new output rate. The reference
 * output is built independently from libsndfile's plain decoding (DecodeAll) and compared frame by
 * frame. TProbeWave supplies its gains at the moment the reader asks for them and counts the
 * callbacks. SetFileName comes first and resets cuts and positions, the setters follow, and
 * OpenRead asks for gains once; Read, SetPosition and BytesToRead then act on the open reader, and
 * each reposition asks for gains again.
 */
#include "platform/wavefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "platform/test_wavesignal.h"

namespace kadrin {
namespace {

using namespace wavetest;

// Hands in its gains whenever the reader asks, as an audio event does, and
// counts the callbacks.
class TProbeWave : public TWaveFile {
 public:
  // Handed over unchanged through SetPlaybackGains on every GainsNeeded call.
  std::vector<TPlaybackGain> GainsToGive;
  int GainsAsked = 0;
  int RegionsTold = 0;

 protected:
  // OpenRead triggers this once, and every SetPosition triggers it again: one open plus seven
  // seeks gives the eight calls checked later.
  void GainsNeeded() override {
    ++GainsAsked;
    SetPlaybackGains(GainsToGive);
  }
  void RegionsChanged() override { ++RegionsTold; }
};

// Reads to the end in uneven pieces, so that block edges fall everywhere.
std::vector<int16_t> ReadAll(TWaveFile& W, int64_t Limit = INT64_MAX) {
  // With Limit 700 the pieces are 1, 7 and then min(1000, 692), which is 692, for 700 frames in
  // total. out holds interleaved samples, so its frame count is size / 2.
  static const int64_t kPieces[] = {1, 7, 1000, 4097, 333, 8192};
  std::vector<int16_t> out;
  std::vector<int16_t> buf(2 * 8192);
  for (int i = 0; static_cast<int64_t>(out.size()) / 2 < Limit; ++i) {
    const int64_t want = std::min(kPieces[i % 6], Limit - static_cast<int64_t>(out.size()) / 2);
    const int64_t got = W.Read(buf.data(), want);
    EXPECT_LE(got, want);
    if (got <= 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + 2 * got);
  }
  return out;
}

// Gains are interpolated linearly from the last point at or before P to the next point. Before the
// first point the first value holds, and from the last point on the last value holds. With two
// points at one position, the later one is chosen, so b.Position is always greater than P and the
// division is never by zero. For example, with points (0, 0) and (10000, 32768), P = 5000 gives
// 16384.
int64_t GainAt(const std::vector<TPlaybackGain>& G, int64_t P, bool Left) {
  if (G.empty()) return kUnityGain;
  auto v = [Left](const TPlaybackGain& X) -> int64_t { return Left ? X.Left : X.Right; };
  int64_t i = -1;
  for (size_t k = 0; k < G.size(); ++k)
    if (G[k].Position <= P) i = static_cast<int64_t>(k);
  if (i < 0) return v(G.front());
  if (i + 1 == static_cast<int64_t>(G.size())) return v(G.back());
  const TPlaybackGain& a = G[i];
  const TPlaybackGain& b = G[i + 1];
  return v(a) + (v(b) - v(a)) * (P - a.Position) / (b.Position - a.Position);
}

int16_t ApplyGain(int64_t Sample32, int64_t Gain) {
  // sample/65536 × gain/16384, rounded half up, saturated.
  const int64_t v = (Sample32 * Gain + (int64_t{1} << 29)) >> 30;
  return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// The expected output at the file's own rate, from libsndfile's plain decoding.
std::vector<int16_t> Expected(const QString& Name, int64_t Start, int64_t End,
                              const std::vector<TCutRegion>& Cuts,
                              const std::vector<TPlaybackGain>& Gains) {
  // p counts output frames, not file frames, so gain positions are measured after cuts. Mono is
  // used for both sides. With more than two channels, each side is averaged with the extra
  // channels: for quad, left is (x0 + x2 + x3) / 3, with the division truncating.
  int ch = 0;
  const std::vector<int32_t> all = DecodeAll(Name, &ch);
  const int64_t frames = static_cast<int64_t>(all.size()) / ch;
  std::vector<int16_t> out;
  int64_t p = 0;
  for (int64_t f = Start; f < std::min(End, frames); ++f) {
    // Cuts of zero or negative length remove nothing.
    const bool cut = std::any_of(Cuts.begin(), Cuts.end(), [f](const TCutRegion& c) {
      return c.Length > 0 && f >= c.Start && f < c.Start + c.Length;
    });
    if (cut) continue;
    const int32_t* x = &all[f * ch];
    int64_t l = x[0], r = ch > 1 ? x[1] : x[0];
    if (ch > 2) {
      int64_t rest = 0;
      for (int c = 2; c < ch; ++c) rest += x[c];
      l = (l + rest) / (ch - 1);
      r = (r + rest) / (ch - 1);
    }
    out.push_back(ApplyGain(l, GainAt(Gains, p, true)));
    out.push_back(ApplyGain(r, GainAt(Gains, p, false)));
    ++p;
  }
  return out;
}

// Index of the first differing stereo frame, or −1.
int64_t FirstDiff(const std::vector<int16_t>& A, const std::vector<int16_t>& B, int64_t From = 0,
                  int Tolerance = 0) {
  // B is read from frame From onward, and n is limited by both lengths, so a shorter A compares
  // only its own frames. The result is a frame index into A, and Tolerance is in sample steps.
  const size_t n = std::min(A.size(), B.size() - std::min(B.size(), size_t(2 * From)));
  for (size_t i = 0; i < n; ++i)
    if (std::abs(A[i] - B[2 * From + i]) > Tolerance) return static_cast<int64_t>(i / 2);
  return -1;
}

class WaveFileTest : public ::testing::Test {
 protected:
  QString Path(const QString& Name) const { return dir.filePath(Name); }
  // Each test has its own temporary folder. Without a Signal, the file holds Noise.
  QString Make(const QString& Name, int Format, int Rate, int Channels, int64_t Frames,
               std::function<double(int64_t, int)> Signal = Noise) {
    const QString p = Path(Name);
    EXPECT_TRUE(WriteSignal(p, {Format, Rate, Channels, Frames, std::move(Signal)}))
        << Name.toStdString();
    return p;
  }
  QTemporaryDir dir;
};

struct TSameRateCase {
  const char* Name;
  int Format;
  int Channels;
  int64_t Start, End;  // End −1: whole file
  std::vector<TCutRegion> Cuts;
  std::vector<TPlaybackGain> Gains;
};

TEST_F(WaveFileTest, ReadsAtTheFileRateExactlyThroughCutsAndGains) {
  const int64_t kFrames = 20000;
  // The cases cover a cut at frame 0, a cut of 4096 frames at 4096, a gain point before frame 0,
  // and the long16 points at ±2^31, where a 32768 gain difference times an offset near 2^31 stays
  // far inside int64.
  const std::vector<TSameRateCase> cases = {
      {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0, -1, {}, {}},
      {"u8.wav",
       SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
       1,
       0,
       -1,
       {{5000, 3000}},
       {{0, 0, 0}, {10000, 32768, 16384}}},
      {"pcm24.wav",
       SF_FORMAT_WAV | SF_FORMAT_PCM_24,
       2,
       1000,
       19000,
       {{0, 1500}, {9000, 4097}},
       {{-100, 20000, 30000}, {3000, 0, 32768}, {3000, 16384, 16384}, {12000, 5000, 100}}},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 0, -1, {}, {{0, 8192, 24576}}},
      {"flac16.flac",
       SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
       2,
       0,
       -1,
       {{100, 100}, {4096, 4096}, {19990, 100}},
       {{0, 32768, 0}, {15000, 0, 32768}}},
      {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 333, -1, {{2000, 777}}, {}},
      {"quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 0, -1, {}, {}},
      {"pcm16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 0, 5000, {}, {{4999, 100, 200}}},
      // 16-bit PCM takes the block path: steep and long ramps, steps (two
      // points at one place), gains above unity that clip, a cut.
      {"ramps16.wav",
       SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       2,
       0,
       -1,
       {{3000, 500}},
       {{0, 0, 0},
        {7, 32768, 1},
        {8, 100, 200},
        {5000, 32768, 32768},
        {5000, 0, 16384},
        {12001, 16384, 16383},
        {19000, 16383, 1}}},
      {"mono16.wav",
       SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       1,
       10,
       19990,
       {},
       {{100, 16384, 8000}, {15000, 20000, 32768}}},
      {"level16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0, -1, {}, {{0, 30000, 12000}}},
      // A piece longer than 2^30 frames, worked out frame by frame.
      {"long16.wav",
       SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       2,
       0,
       -1,
       {},
       {{-(int64_t{1} << 31), 0, 32768}, {int64_t{1} << 31, 32768, 0}}},
  };
  for (const TSameRateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every file is written at 44100, the default output rate, so no rate conversion takes place
    // here.
    const QString name = Make(c.Name, c.Format, 44100, c.Channels, kFrames);
    TProbeWave w;
    w.SetFileName(name);
    ASSERT_GE(w.DataLength(), kFrames);  // ADPCM pads its last block
    const int64_t end = c.End < 0 ? w.DataLength() : c.End;
    // The end is set before the start because the start is clamped to the end, as the cut test
    // shows.
    w.SetEndPosition(end);
    w.SetStartPosition(c.Start);
    w.SetCuts(c.Cuts);
    w.GainsToGive = c.Gains;

    // Built with the same gains TProbeWave hands over when OpenRead asks for them.
    const std::vector<int16_t> expected = Expected(name, c.Start, end, c.Cuts, c.Gains);
    w.OpenRead();
    EXPECT_EQ(w.GainsAsked, 1);
    ASSERT_EQ(w.OutputLength() * 2, static_cast<int64_t>(expected.size()));
    // Four bytes per output frame: two sides of 16 bits each.
    EXPECT_EQ(w.BytesToRead(), w.OutputLength() * 4);
    const std::vector<int16_t> got = ReadAll(w);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(FirstDiff(got, expected), -1);
    EXPECT_EQ(w.BytesToRead(), 0);
    int16_t spare[2];
    // Reading past the end returns 0 frames.
    EXPECT_EQ(w.Read(spare, 1), 0);

    // Repositioning lands on the frame, wherever it falls.
    const int64_t len = w.OutputLength();
    // The seek positions include both sides of 4096, the last frame, and len itself, where nothing
    // is left to read.
    for (int64_t k :
         {int64_t{0}, int64_t{1}, int64_t{4095}, int64_t{4096}, len / 3, len - 1, len}) {
      w.SetPosition(k);
      EXPECT_EQ(w.Position(), k);
      EXPECT_EQ(w.BytesToRead(), (len - k) * 4);
      const std::vector<int16_t> part = ReadAll(w, 700);
      EXPECT_EQ(static_cast<int64_t>(part.size()) / 2, std::min<int64_t>(700, len - k));
      EXPECT_EQ(FirstDiff(part, expected, k), -1) << "after SetPosition(" << k << ")";
    }
    EXPECT_EQ(w.GainsAsked, 8);
  }
}

TEST_F(WaveFileTest, SixteenBitFileIsDeliveredBitIdentical) {
  // Full-scale extremes included: no rounding step may move them.
  const QString name =
      Make("edges.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3000, [](int64_t F, int C) {
        // The sum is non-negative, so % gives 0..65535 and v spans the full 16-bit range. Every
        // fifth frame puts 32767 on the left and −32768 on the right.
        const int64_t v = (F * 7919 + C * 104729) % 65536 - 32768;
        return (F % 5 == 0 ? (C ? -32768 : 32767) : v) / 32768.0;
      });
  SF_INFO info{};
  // The reference is libsndfile's own 16-bit read, with no cuts, gains or positions, which must
  // match bit for bit.
  SNDFILE* f = sf_open(QFile::encodeName(name).constData(), SFM_READ, &info);
  ASSERT_TRUE(f);
  std::vector<int16_t> direct(2 * 3000);
  ASSERT_EQ(sf_readf_short(f, direct.data(), 3000), 3000);
  sf_close(f);
  TWaveFile w;
  w.SetFileName(name);
  w.OpenRead();
  EXPECT_EQ(ReadAll(w), direct);
}

struct TRateCase {
  int Rate;
  int Channels;
  int Format;
  // The rates 48000, 22050 and 32000 qualify, while 11111 does not, so its seek checks are
  // skipped.
  bool GridAligned;  // both rates meet on a short grid: seeks are sample-exact
};

TEST_F(WaveFileTest, ConvertsTheRateWithoutDriftAndSeeksOntoTheSameFrames) {
  const std::vector<TRateCase> cases = {
      {48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
      {22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
      {32000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true},
      {11111, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
  };
  for (const TRateCase& c : cases) {
    SCOPED_TRACE(c.Rate);
    // A sine whose period is 50 source frames, so that a cut of whole
    // periods keeps it continuous in the played data.
    const double freq = c.Rate / 50.0;
    const double amp = 0.4;
    const int64_t frames = c.Rate / 2;
    const TCutRegion cut{c.Rate / 10, 50 * 37};
    const int64_t reduced = frames - cut.Length;
    const bool flac = (c.Format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    const QString file = QString("sine%1.%2").arg(c.Rate).arg(flac ? "flac" : "wav");
    const QString name = Make(file, c.Format, c.Rate, c.Channels, frames,
                              [&](int64_t F, int) { return Sine(freq, c.Rate, amp, F); });
    TProbeWave w;
    w.SetFileName(name);
    w.SetCuts({cut});
    // Left rises from half to one and a half, right stays at unity.
    w.GainsToGive = {{0, 8192, 16384}, {reduced, 24576, 16384}};
    w.OpenRead();

    // For 48000: 22150 × 44100 / 48000 is 20350.3125, which rounds to 20350.
    const int64_t len = std::llround(reduced * 44100.0 / c.Rate);
    EXPECT_EQ(w.OutputLength(), len);
    const std::vector<int16_t> all = ReadAll(w);
    ASSERT_EQ(static_cast<int64_t>(all.size()) / 2, len);
    EXPECT_EQ(w.BytesToRead(), 0);

    // Away from the abrupt start and end (the filter rings for some 60 source
    // frames) the output is the ideal signal.
    double worst = 0;
    // For 48000, 60 × 44100 / 48000 gives 55 output frames.
    const int64_t margin = 60 * 44100 / c.Rate;
    for (int64_t j = margin; j < len - margin; ++j) {
      const double t = j / 44100.0;
      const double p = t * c.Rate;
      // Because the cut removes whole periods, the ideal sine keeps its phase from output time t
      // alone.
      const double ideal = 32768.0 * amp * std::sin(2.0 * M_PI * freq * t);
      const double gainL = (8192.0 + 16384.0 * p / reduced) / 16384.0;
      worst = std::max(worst, std::abs(all[2 * j] - ideal * gainL));
      worst = std::max(worst, std::abs(all[2 * j + 1] - ideal));
    }
    EXPECT_LT(worst, 6.0);

    if (!c.GridAligned) continue;
    for (int64_t k : {int64_t{1}, int64_t{146}, int64_t{1000}, int64_t{5001}, len / 2, len - 10}) {
      w.SetPosition(k);
      EXPECT_EQ(w.BytesToRead(), (len - k) * 4);
      const std::vector<int16_t> part = ReadAll(w, 300);
      EXPECT_EQ(static_cast<int64_t>(part.size()) / 2, std::min<int64_t>(300, len - k));
      // A tolerance of 1 allows one step of rounding difference from the resampler after a seek.
      EXPECT_EQ(FirstDiff(part, all, k, 1), -1) << "after SetPosition(" << k << ")";
    }
  }
}

TEST_F(WaveFileTest, UnusableFilesLeaveTheObjectEmpty) {
  const QString good = Make("gut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1000);
  const QString text = Path("text.wav");
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Dies ist keine Wave-Datei, nur Text.\n");
  }
  const QString empty = Make("leer.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0);
  const QString cut = Path("kurz.wav");
  ASSERT_TRUE(QFile::copy(good, cut));
  // Cutting the file to 30 bytes leaves only part of the header.
  ASSERT_EQ(truncate(QFile::encodeName(cut).constData(), 30), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("ordner.wav"));

  for (const QString& bad : {Path("fehlt.wav"), text, empty, cut, Path("ordner.wav")}) {
    SCOPED_TRACE(bad.toStdString());
    TProbeWave w;
    // The object first holds a good file and cuts, so the checks below prove that a failure clears
    // the previous state.
    w.SetFileName(good);
    w.SetCuts({{10, 10}});
    try {
      w.SetFileName(bad);
      ADD_FAILURE() << "no error";
    } catch (const EWaveError& e) {
      EXPECT_TRUE(e.Message().contains(bad)) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("Die Datei „")));
    }
    EXPECT_TRUE(w.Empty());
    EXPECT_TRUE(w.FileName().isEmpty());
    EXPECT_EQ(w.DataLength(), 0);
    EXPECT_EQ(w.Format(), TWaveFormat{});
    EXPECT_TRUE(w.Cuts().empty());
    EXPECT_TRUE(w.PlayRegions().empty());
    EXPECT_TRUE(w.Envelope().empty());
    EXPECT_EQ(w.OutputLength(), 0);
    EXPECT_THROW(w.OpenRead(), EWaveError);
    EXPECT_FALSE(w.IsOpen());
  }
}

TEST_F(WaveFileTest, DamagedDataIsReadAsFarAsItGoes) {
  // A WAV cut short inside its data plays the frames that are there.
  const QString full = Make("voll.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 10000);
  const QString shortened = Path("abgerissen.wav");
  ASSERT_TRUE(QFile::copy(full, shortened));
  // The test takes the header to be 44 bytes, followed by 4000 whole 4-byte frames and half of one
  // more. Only the whole frames count.
  ASSERT_EQ(truncate(QFile::encodeName(shortened).constData(), 44 + 4 * 4000 + 2), 0);
  TWaveFile w;
  w.SetFileName(shortened);
  EXPECT_EQ(w.DataLength(), 4000);
  w.OpenRead();
  EXPECT_EQ(FirstDiff(ReadAll(w), Expected(full, 0, 4000, {}, {})), -1);

  // Garbage in the middle of a FLAC stream: whatever comes out stays within
  // the announced length, at either output rate, and nothing breaks.
  const QString flac = Make("kaputt.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 30000);
  {
    QFile f(flac);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    f.seek(size / 3);
    // The middle third is overwritten with a constant byte.
    f.write(QByteArray(static_cast<int>(size / 3), '\xA5'));
  }
  // The file is read at its own rate and at a converted one.
  for (int32_t rate : {44100, 48000}) {
    TWaveFile d;
    try {
      d.SetFileName(flac);
      d.SetOutputRate(rate);
      d.OpenRead();
    } catch (const EWaveError&) {
      continue;  // refusing the file is fine too
    }
    EXPECT_LE(static_cast<int64_t>(ReadAll(d).size()) / 2, d.OutputLength());
    EXPECT_EQ(d.BytesToRead(), 0);
  }
}

TEST_F(WaveFileTest, CutsAreRepairedAndPlayRegionsFollow) {
  const QString name = Make("cuts.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1000);
  TProbeWave w;
  w.SetFileName(name);
  const int told = w.RegionsTold;
  // Zero and negative lengths are dropped. (120, 100) and (100, 50) merge into 100..220. (310, 5)
  // and (300, 10) merge into 300..315. (−10, 30) is clipped to 0..20, (980, 100) is clipped to
  // 980..1000, and (1005, 10) lies past the end. The cuts sum to 20 + 120 + 15 + 20 = 175, which
  // leaves 825 frames.
  w.SetCuts({{500, 0},
             {120, 100},
             {100, 50},
             {310, 5},
             {300, 10},
             {-10, 30},
             {980, 100},
             {1005, 10},
             {700, -3}});
  EXPECT_EQ(w.Cuts(), (std::vector<TCutRegion>{{0, 20}, {100, 120}, {300, 15}, {980, 20}}));
  EXPECT_EQ(w.CutLength(), 175);
  EXPECT_EQ(w.PlayRegions(), (std::vector<TPlayRegion>{{20, 80}, {220, 80}, {315, 665}}));
  EXPECT_EQ(w.OutputLength(), 825);

  // In and out points inside cuts, and the clamps on both.
  w.SetStartPosition(110);
  w.SetEndPosition(400);
  EXPECT_EQ(w.PlayRegions(), (std::vector<TPlayRegion>{{220, 80}, {315, 85}}));
  // The start is clamped to the end at 400, which leaves nothing to play.
  w.SetStartPosition(5000);
  EXPECT_EQ(w.StartPosition(), 400);
  EXPECT_TRUE(w.PlayRegions().empty());
  w.SetStartPosition(-5);
  w.SetEndPosition(-5);
  EXPECT_EQ(w.EndPosition(), 0);
  w.SetEndPosition(99999);
  EXPECT_EQ(w.EndPosition(), 1000);
  // SetCuts plus the six setter calls each report a change once.
  EXPECT_EQ(w.RegionsTold, told + 7);

  // A new file starts over: no cuts, the whole file.
  w.SetFileName(name);
  EXPECT_TRUE(w.Cuts().empty());
  EXPECT_EQ(w.StartPosition(), 0);
  EXPECT_EQ(w.EndPosition(), 1000);
  EXPECT_EQ(w.PlayRegions(), (std::vector<TPlayRegion>{{0, 1000}}));
}

TEST_F(WaveFileTest, EnvelopeIsSortedAndClipped) {
  const QString name = Make("env.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 777);
  TWaveFile w;
  w.SetFileName(name);
  EXPECT_EQ(w.Format(), (TWaveFormat{22050, 2, 16}));
  // The default envelope has two points, at 0 and at the file length, both at level 16384.
  EXPECT_EQ(w.Envelope(), (std::vector<TEnvelopePoint>{{0, 16384, false}, {777, 16384, false}}));
  w.SetEnvelope(
      {{500, 100, false}, {-20, 40000, true}, {200, 1, false}, {200, 2, true}, {100, -7, false}});
  EXPECT_EQ(
      w.Envelope(),
      (std::vector<TEnvelopePoint>{
          {0, 32768, true}, {100, 0, false}, {200, 1, false}, {200, 2, true}, {500, 100, false}}));
  w.ResetEnvelope();
  EXPECT_EQ(w.Envelope().size(), 2u);
  EXPECT_EQ(w.Envelope().back().Position, 777);
}

TEST_F(WaveFileTest, AssignCopiesTheWaveButNotTheReadingState) {
  const QString name = Make("copy.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 5000);
  TWaveFile a;
  a.SetFileName(name);
  a.SetCuts({{1000, 500}});
  a.SetStartPosition(100);
  a.SetEndPosition(4000);
  a.SetEnvelope({{0, 100, false}, {4000, 200, true}});
  a.OpenRead();
  a.SetPosition(300);

  TProbeWave b;
  // AssignWave copies the file, its format, cuts, play regions and envelope, firing RegionsChanged
  // once. It does not open the reader or copy the position.
  b.AssignWave(a);
  EXPECT_EQ(b.FileName(), a.FileName());
  EXPECT_EQ(b.Format(), a.Format());
  EXPECT_EQ(b.DataLength(), 5000);
  EXPECT_EQ(b.Cuts(), a.Cuts());
  EXPECT_EQ(b.PlayRegions(), a.PlayRegions());
  EXPECT_EQ(b.Envelope(), a.Envelope());
  EXPECT_EQ(b.RegionsTold, 1);
  EXPECT_FALSE(b.IsOpen());
  EXPECT_EQ(b.Position(), 0);

  // A position set while closed is where reading starts.
  b.SetPosition(300);
  b.OpenRead();
  EXPECT_EQ(b.Position(), 300);
  // Both objects read 500 frames from frame 300.
  EXPECT_EQ(ReadAll(b, 500), ReadAll(a, 500));
  b.CloseRead();
  EXPECT_EQ(b.BytesToRead(), 0);
  b.OpenRead();
  // After a close, the next open starts at 0 again.
  EXPECT_EQ(b.Position(), 0);
}

}  // namespace
}  // namespace kadrin
