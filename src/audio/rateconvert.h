#pragma once
// A copy of a wave file at another sample rate, for samples whose rate
// differs from the show's: the copy plays without converting on the fly.

#include <QString>
#include <cstdint>
#include <functional>

namespace kadrin {

// Writes Source, read at Rate (as the wave reader delivers it: 16-bit
// stereo), to Target as a 16-bit stereo WAV file. Progress gets 0..100 as the
// data goes. A failure leaves no Target behind (nor changes an existing
// one) and returns false with the reason in Error (may be null).
bool ConvertWaveRate(const QString& Source, const QString& Target, int32_t Rate,
                     const std::function<void(int Percent)>& Progress, QString* Error = nullptr);

}  // namespace kadrin
