// Headers that claim impossible lengths are refused before any arithmetic on
// them can overflow (found by the wave fuzzer).

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/wavefile.h"

namespace kadrin {
namespace {

TEST(WaveFileHostile, FlacHeaderWithAnAbsurdLengthIsRefused) {
  const QByteArray bytes = QByteArray::fromBase64(
      "ZkxhQwAAACIQABAAAAJoAAJoAfQBcAAAAAAiEAAQAAACaAACaAH0AXAAAAGQDG10IBAAAAABBAEAYB8AAIA+AAACRrp"
      "mdG1FIG10KRAAAAABYwAEEgIgumZ0bUUgbXQpEAAAAAED");
  QTemporaryDir dir;
  const QString name = dir.filePath("hostile.flac");
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();

  TWaveFile wave;
  try {
    wave.SetFileName(name);
    // Should libsndfile ever report a sane length for it, reading must stay safe.
    wave.OpenRead();
    int16_t buffer[256];
    while (wave.Read(buffer, 128) > 0) {
    }
    EXPECT_GE(wave.OutputLength(), 0);
  } catch (const EWaveError& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("hostile.flac")));
    EXPECT_TRUE(wave.Empty());
    EXPECT_EQ(wave.DataLength(), 0);
  }
}

}  // namespace
}  // namespace kadrin
