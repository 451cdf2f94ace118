/*
 * Converts a wave file to another sample rate by reading it through the wave reader at the target
 * rate in 16384-frame chunks and writing them as 16-bit stereo, with progress in whole percent.
 */
#include "audio/rateconvert.h"

#include <algorithm>
#include <vector>

#include "audio/audiosink.h"
#include "audio/wavewriter.h"
#include "platform/wavefile.h"

namespace kadrin {

bool ConvertWaveRate(const QString& Source, const QString& Target, int32_t Rate,
                     const std::function<void(int Percent)>& Progress, QString* Error) {
  constexpr int64_t kChunk = 16384;
  TWaveWriter writer(Target);
  try {
    TWaveFile wave;
    wave.SetFileName(Source);
    wave.SetOutputRate(Rate);
    wave.OpenRead();
    // At least 1, so that the percent division cannot divide by zero.
    const int64_t total = std::max<int64_t>(wave.OutputLength(), 1);
    writer.Open(TAudioFormat{Rate, 2, 16});
    std::vector<int16_t> buffer(2 * kChunk);
    int64_t done = 0;
    int shown = -1;
    for (;;) {
      const int64_t got = wave.Read(buffer.data(), kChunk);
      if (got <= 0) break;
      writer.Write(reinterpret_cast<const uint8_t*>(buffer.data()), got * 4);
      done += got;
      const int percent = static_cast<int>(std::min<int64_t>(done * 100 / total, 100));
      // Progress is called only when the whole percent changes.
      if (Progress && percent != shown) Progress(shown = percent);
    }
    wave.CloseRead();
    // A source that yields no frames counts as a failure, so the writer is cancelled and no empty
    // file is kept.
    if (done == 0) throw EWaveError(QStringLiteral("%1: keine Daten").arg(Source));
    writer.Finish();
    if (Progress && shown != 100) Progress(100);
    return true;
  } catch (const EWaveError& e) {
    if (Error) *Error = e.Message();
  } catch (const EAudioError& e) {
    if (Error) *Error = e.Message();
  }
  writer.Cancel();
  return false;
}

}  // namespace kadrin
