/*
 * Tests ConvertWaveRate, which converts a wave file to another sample rate, reports progress in
 * percent and gives an error text on failure. Sine files are written and read back with
 * libsndfile; the length is checked by the frame count and the pitch by counting rising zero
 * crossings. The failure test makes sure that a missing source, an unreadable source and a target
 * in a missing folder each return false with a message and leave no target and no other file
 * behind.
 */
#include "audio/rateconvert.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kadrin {
namespace {

// A sine of Hz at Rate, Channels channels, Frames long.
QString WriteSine(const QString& Name, int Rate, int Channels, int Frames, double Hz) {
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = Channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(Name).constData(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr);
  if (!f) return Name;
  // Frames × Channels values; every channel of a frame gets the same sample.
  std::vector<short> data(static_cast<size_t>(Frames * Channels));
  for (int i = 0; i < Frames; ++i)
    for (int c = 0; c < Channels; ++c)
      data[static_cast<size_t>(i * Channels + c)] =
          static_cast<short>(12000 * std::sin(2 * M_PI * Hz * i / Rate));
  sf_writef_short(f, data.data(), Frames);
  sf_close(f);
  return Name;
}

struct TRead {
  SF_INFO info{};
  std::vector<short> data;
};

TRead ReadAll(const QString& Name) {
  TRead r;
  SNDFILE* f = sf_open(QFile::encodeName(Name).constData(), SFM_READ, &r.info);
  if (!f) return r;
  r.data.resize(static_cast<size_t>(r.info.frames * r.info.channels));
  sf_readf_short(f, r.data.data(), r.info.frames);
  sf_close(f);
  return r;
}

// Zero crossings upwards per second tell the pitch survived the conversion.
int RisingCrossings(const TRead& R) {
  int n = 0;
  for (sf_count_t i = 1; i < R.info.frames; ++i)
    if (R.data[static_cast<size_t>((i - 1) * 2)] < 0 && R.data[static_cast<size_t>(i * 2)] >= 0)
      ++n;
  return n;
}

TEST(RateConvert, ConvertsBetweenTheShowRates) {
  QTemporaryDir dir;
  struct TCase {
    int from, to, channels;
  };
  for (const TCase c : {TCase{44100, 48000, 2}, TCase{48000, 44100, 2}, TCase{44100, 48000, 1}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " ch " << c.channels);
    // One second of 441 Hz: c.from frames at rate c.from.
    const QString source = WriteSine(dir.filePath("in.wav"), c.from, c.channels, c.from, 441);
    const QString target = dir.filePath("out.wav");
    std::vector<int> progress;
    QString error;
    ASSERT_TRUE(ConvertWaveRate(
        source, target, c.to, [&](int P) { progress.push_back(P); }, &error))
        << error.toStdString();
    const TRead r = ReadAll(target);
    EXPECT_EQ(r.info.samplerate, c.to);
    // Mono input comes out as stereo as well.
    EXPECT_EQ(r.info.channels, 2);
    // One second stays one second.
    EXPECT_EQ(r.info.frames, c.to);
    // One second at 441 Hz gives 441 rising crossings, give or take two at the edges.
    EXPECT_NEAR(RisingCrossings(r), 441, 2);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
  }
}

TEST(RateConvert, FailureLeavesNoTarget) {
  QTemporaryDir dir;
  const QString good = WriteSine(dir.filePath("good.wav"), 44100, 2, 4410, 441);
  QFile junk(dir.filePath("junk.wav"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // Starts with a RIFF tag but holds no valid wave.
  junk.write("RIFF but no wave at all");
  junk.close();
  struct TCase {
    QString source, target;
  };
  for (const TCase& c : {TCase{dir.filePath("missing.wav"), dir.filePath("a.wav")},
                         TCase{junk.fileName(), dir.filePath("b.wav")},
                         TCase{good, dir.filePath("no/such/folder/c.wav")}}) {
    SCOPED_TRACE(c.source.toStdString());
    QString error;
    // The progress callback may be null.
    EXPECT_FALSE(ConvertWaveRate(c.source, c.target, 48000, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(c.target));
  }
  // Only the two sources are left: no side file either.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

}  // namespace
}  // namespace kadrin
