// Wave files whose header gives less data than follows it (a recording
// killed before it wrote its lengths) are read in full, with a warning; a
// chunk after the data is no such case.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "platform/wavefile.h"
#include "platform/wavesource.h"

namespace kadrin {
namespace {

void PutLe(QByteArray& B, int At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<char>(V >> (8 * i));
}

// 16-bit stereo at 44.1 kHz: the header claims Claimed bytes of data, Frames
// frames follow, then Tail.
QByteArray Wave(uint32_t Claimed, int Frames, const QByteArray& Tail = {}) {
  QByteArray b("RIFF....WAVEfmt ");
  b += QByteArray("\x10\0\0\0\x01\0\x02\0", 8);
  QByteArray rest(12, '\0');
  PutLe(rest, 0, 44100);
  PutLe(rest, 4, 44100 * 4);
  rest[8] = 4;
  rest[10] = 16;
  b += rest + "data....";
  PutLe(b, 4, Claimed + 36);
  PutLe(b, 40, Claimed);
  for (int i = 0; i < Frames * 2; ++i) {
    const int16_t s = static_cast<int16_t>(i * 37 % 20000);
    b.append(reinterpret_cast<const char*>(&s), 2);
  }
  return b + Tail;
}

QByteArray ListChunk() {
  QByteArray c("LIST....INFOISFT\x06\0\0\0kadrin", 26);
  PutLe(c, 4, 18);
  return c;
}

TEST(WaveHeader, LengthsBehindTheDataAreReadInFullWithAWarning) {
  QTemporaryDir dir;
  struct {
    const char* Name;
    QByteArray Data;
    int64_t Frames;  // -1: refused
    bool Warning;
  } cases[] = {
      {"no data claimed, 1000 frames there", Wave(0, 1000), 1000, true},
      {"400 frames claimed, 1000 there", Wave(1600, 1000), 1000, true},
      {"an odd byte after the last frame", Wave(0, 1000, "x"), 1000, true},
      {"lengths right", Wave(4000, 1000), 1000, false},
      {"a tag chunk after the data", Wave(4000, 1000, ListChunk()), 1000, false},
      {"more claimed than there (cut off)", Wave(8000, 1000), 1000, false},
      {"no data claimed and none there", Wave(0, 0), -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString name = dir.filePath(QStringLiteral("w.wav"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.Data);
    f.close();
    TWaveFile wave;
    try {
      wave.SetFileName(name);
    } catch (const EWaveError& e) {
      EXPECT_EQ(c.Frames, -1) << e.Message().toStdString();
      continue;
    }
    EXPECT_EQ(wave.DataLength(), c.Frames);
    EXPECT_EQ(wave.Warning().isEmpty(), !c.Warning) << wave.Warning().toStdString();
    if (c.Warning) {
      EXPECT_TRUE(wave.Warning().contains(name));
    }
    // The samples are the ones in the file, to the last.
    TWaveSource source;
    source.Open(name);
    std::vector<int32_t> out(2 * 1000);
    ASSERT_EQ(source.ReadStereo(out.data(), 1000), 1000);
    EXPECT_EQ(TWaveSource::To16(out[1999]), static_cast<int16_t>(1999 * 37 % 20000));
  }
}

}  // namespace
}  // namespace kadrin
