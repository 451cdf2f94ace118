/*
 * Checks TWavePeaks, which computes per-side minimum and maximum peaks for blocks of kBlockFrames
 * frames after Request, keeps them in a cache folder, and fills display columns through Fill. Fill
 * uses the stored blocks when a column spans at least a block and otherwise reads the file
 * directly, reporting which it did through its last argument. Results are compared with Scan, the
 * minimum and maximum over libsndfile's decoding rounded to 16 bits. Request, then Wait, must come
 * before Fill. ComputeCount tells whether the peaks were computed anew or loaded from the cache,
 * and Release drops a file.
 */
#include "platform/wavepeaks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/test_wavesignal.h"
#include "platform/wavefile.h"

namespace kadrin {
namespace {

using namespace wavetest;

constexpr int64_t K = TWavePeaks::kBlockFrames;

class WavePeaksTest : public ::testing::Test {
 protected:
  // Amp scales the noise, so a rewritten file differs in content.
  QString Make(const QString& Name, int Format, int Channels, int64_t Frames, double Amp = 1.0) {
    const QString p = dir.filePath(Name);
    EXPECT_TRUE(WriteSignal(p, {Format, 44100, Channels, Frames,
                                [Amp](int64_t F, int C) { return Noise(F, C) * Amp; }}));
    return p;
  }
  // Minimum and maximum per side over frames [A, B) of libsndfile's own decoding.
  static TPeakColumn Scan(const QString& Name, int64_t A, int64_t B) {
    int ch = 0;
    const std::vector<int32_t> all = DecodeAll(Name, &ch);
    // Minimum starts at 32767 and maximum at −32768, so the first frame sets both. Mono feeds both
    // sides.
    TPeakColumn col{{32767, 32767}, {-32768, -32768}};
    for (int64_t f = A; f < B; ++f) {
      for (int side = 0; side < 2; ++side) {
        const int16_t v = Round16(all[f * ch + (ch == 1 ? 0 : side)]);
        col.Min[side] = std::min(col.Min[side], v);
        col.Max[side] = std::max(col.Max[side], v);
      }
    }
    return col;
  }
  std::vector<TPeakColumn> Columns(const TWavePeaks& P, const QString& Name, int64_t From,
                                   int64_t To, int N, bool ExpectDirect) {
    std::vector<TPeakColumn> cols(N);
    // direct starts opposite to the expected value, so the check proves Fill set it.
    bool direct = !ExpectDirect;
    EXPECT_TRUE(P.Fill(Name, From, To, cols.data(), N, &direct));
    EXPECT_EQ(direct, ExpectDirect);
    return cols;
  }
  QString CacheDir() const { return dir.filePath("peaks"); }
  QTemporaryDir dir;
};

TEST_F(WavePeaksTest, ColumnsMatchADirectScanOfTheFile) {
  // That is 120 blocks, giving 40 columns of three blocks each.
  const int64_t frames = 3 * K * 40;
  const QString stereo = Make("stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, frames);
  const QString mono = Make("mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, frames);
  TWavePeaks peaks(CacheDir());
  // Before Request, Fill returns false.
  EXPECT_FALSE(peaks.Fill(stereo, 0, frames, nullptr, 0));  // not requested yet
  EXPECT_EQ(peaks.Progress(stereo), 0);
  for (const QString& name : {stereo, mono}) {
    SCOPED_TRACE(name.toStdString());
    peaks.Request(name);
    ASSERT_TRUE(peaks.Wait(name, 20000));
    EXPECT_TRUE(peaks.Ready(name));
    EXPECT_EQ(peaks.Progress(name), 100);

    // From the stored blocks: three whole blocks per column.
    std::vector<TPeakColumn> cols = Columns(peaks, name, 0, frames, 40, false);
    for (int c = 0; c < 40; ++c) EXPECT_EQ(cols[c], Scan(name, c * 3 * K, (c + 1) * 3 * K)) << c;
    // A range running past the end leaves the columns beyond it at 0.
    cols = Columns(peaks, name, frames - 2 * K, frames + 2 * K, 4, false);
    EXPECT_EQ(cols[1], Scan(name, frames - K, frames));
    EXPECT_EQ(cols[2], TPeakColumn{});
    EXPECT_EQ(cols[3], TPeakColumn{});

    // Finer than a block: the file is read directly.
    cols = Columns(peaks, name, 1000, 2000, 100, true);
    for (int c = 0; c < 100; ++c) EXPECT_EQ(cols[c], Scan(name, 1000 + 10 * c, 1010 + 10 * c)) << c;
    // More columns than frames: every column shows at least its first frame.
    cols = Columns(peaks, name, 5000, 5010, 40, true);
    // With 10 frames over 40 columns, c / 4 gives four columns to each frame.
    for (int c = 0; c < 40; ++c) EXPECT_EQ(cols[c], Scan(name, 5000 + c / 4, 5001 + c / 4)) << c;
  }
  peaks.Release(mono);
  EXPECT_FALSE(peaks.Ready(mono));
  EXPECT_TRUE(peaks.Ready(stereo));
}

TEST_F(WavePeaksTest, CacheIsReusedAndRebuiltWhenStaleOrDamaged) {
  // The 17 extra frames leave a partial block at the end.
  const int64_t frames = 20 * K + 17;
  const QString name = Make("cached.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, frames);
  std::vector<TPeakColumn> first;
  QString cacheFile;
  {
    TWavePeaks a(CacheDir());
    a.Request(name);
    ASSERT_TRUE(a.Wait(name, 20000));
    EXPECT_EQ(a.ComputeCount(), 1);
    first = Columns(a, name, 0, frames, 10, false);
    cacheFile = a.CacheFileName(name);
    EXPECT_TRUE(QFile::exists(cacheFile));
  }
  {
    TWavePeaks b(CacheDir());
    b.Request(name);
    ASSERT_TRUE(b.Wait(name, 20000));
    // A second object on the same cache folder loads the peaks instead of computing them.
    EXPECT_EQ(b.ComputeCount(), 0);
    EXPECT_EQ(Columns(b, name, 0, frames, 10, false), first);
  }

  // Each damage is applied to the cache file, and a new object must recompute and give the same
  // columns as before. The open puts the position at 0, so "wrong magic" overwrites the first
  // byte.
  const std::vector<std::pair<const char*, std::function<void(QFile&)>>> damages = {
      {"cut short", [](QFile& F) { F.resize(F.size() - 2); }},
      {"wrong magic", [](QFile& F) { F.write("X"); }},
      {"minimum above maximum",
       [](QFile& F) {
         F.seek(F.size() - 4);
         F.write(QByteArray("\xff\x7f\x00\x80", 4));
       }},
      {"empty", [](QFile& F) { F.resize(0); }},
  };
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    {
      QFile f(cacheFile);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      damage(f);
    }
    TWavePeaks c(CacheDir());
    c.Request(name);
    ASSERT_TRUE(c.Wait(name, 20000));
    EXPECT_EQ(c.ComputeCount(), 1);
    EXPECT_EQ(Columns(c, name, 0, frames, 10, false), first);
  }

  // A changed file is computed afresh, even by an object that holds its old data.
  TWavePeaks d(CacheDir());
  d.Request(name);
  ASSERT_TRUE(d.Wait(name, 20000));
  EXPECT_EQ(d.ComputeCount(), 0);
  // The file is rewritten with one block more at a quarter of the amplitude. The object that
  // already holds its peaks must notice the change and compute again.
  Make("cached.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, frames + K, 0.25);
  d.Request(name);
  ASSERT_TRUE(d.Wait(name, 20000));
  EXPECT_EQ(d.ComputeCount(), 1);
  // Three columns over 21 blocks give 7 blocks per column.
  const std::vector<TPeakColumn> changed = Columns(d, name, 0, 21 * K, 3, false);
  EXPECT_EQ(changed[0], Scan(name, 0, 7 * K));
  EXPECT_NE(changed, std::vector<TPeakColumn>(first.begin(), first.begin() + 3));
}

TEST_F(WavePeaksTest, UnreadableFileReportsItsError) {
  const QString missing = dir.filePath("weg.wav");
  TWavePeaks peaks(CacheDir());
  peaks.Request(missing);
  // A missing file makes Wait return false, and Fill then throws an error that names the file.
  EXPECT_FALSE(peaks.Wait(missing, 20000));
  EXPECT_FALSE(peaks.Ready(missing));
  EXPECT_EQ(peaks.Progress(missing), 0);
  TPeakColumn col;
  try {
    peaks.Fill(missing, 0, 100, &col, 1);
    ADD_FAILURE() << "no error";
  } catch (const EWaveError& e) {
    EXPECT_TRUE(e.Message().contains("weg.wav")) << e.Message().toStdString();
  }
}

}  // namespace
}  // namespace kadrin
