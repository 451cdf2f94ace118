// Any bytes as a sound file: refused with an error or read to the end at the
// show rate, through a cut and a gain ramp, never a crash.

#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wavefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTemporaryFile file;
  if (!file.open()) return 0;
  file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  file.flush();
  kadrin::TWaveFile wave;
  try {
    wave.SetFileName(file.fileName());
    const int64_t length = wave.DataLength();
    wave.SetCuts({{length / 3, length / 10 + 1}});
    wave.SetPlaybackGains({{0, 0, 16384}, {length, 32768, 0}});
    wave.OpenRead();
    std::vector<int16_t> buffer(2 * 1024);
    // Bounded: a hostile header may claim an enormous length.
    for (int block = 0; block < 256 && wave.Read(buffer.data(), 1024) > 0; ++block) {
    }
    wave.SetPosition(wave.OutputLength() / 2);
    wave.Read(buffer.data(), 1024);
  } catch (const kadrin::EWaveError&) {
  }
  return 0;
}
