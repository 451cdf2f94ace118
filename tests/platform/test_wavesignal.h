#pragma once
// Sound files for the wave tests, written with libsndfile, and the plain
// decoding the expected output is computed from.

#include <sndfile.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace kadrin::wavetest {

struct TSignalFile {
  int Format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  int Rate = 44100;
  int Channels = 2;
  int64_t Frames = 0;
  // Value in −1..1 of a frame and channel, handed to libsndfile as 32 bits.
  std::function<double(int64_t Frame, int Channel)> Signal;
};

// Deterministic noise: a fixed 32-bit LCG per frame and channel.
inline double Noise(int64_t Frame, int Channel) {
  uint32_t x = static_cast<uint32_t>(Frame * 2654435761u + Channel * 40503u + 12345u);
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return (static_cast<int32_t>(x) / 2147483648.0) * 0.9;
}

inline double Sine(double Freq, double Rate, double Amp, int64_t Frame) {
  return Amp * std::sin(2.0 * M_PI * Freq * static_cast<double>(Frame) / Rate);
}

// Writes the file; returns false when libsndfile refuses.
inline bool WriteSignal(const QString& Name, const TSignalFile& S) {
  SF_INFO info{};
  info.samplerate = S.Rate;
  info.channels = S.Channels;
  info.format = S.Format;
  SNDFILE* f = sf_open(QFile::encodeName(Name).constData(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<int> block;
  for (int64_t first = 0; first < S.Frames; first += 4096) {
    const int64_t n = std::min<int64_t>(4096, S.Frames - first);
    block.assign(static_cast<size_t>(n * S.Channels), 0);
    for (int64_t i = 0; i < n; ++i)
      for (int c = 0; c < S.Channels; ++c)
        block[i * S.Channels + c] = static_cast<int>(std::clamp<int64_t>(
            std::llround(S.Signal(first + i, c) * 2147483648.0), INT32_MIN, INT32_MAX));
    // Float data is written normalised (libsndfile stores ints into it unscaled).
    const int sub = S.Format & SF_FORMAT_SUBMASK;
    if (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE) {
      std::vector<double> d(block.begin(), block.end());
      for (double& v : d) v /= 2147483648.0;
      if (sf_writef_double(f, d.data(), n) != n) {
        sf_close(f);
        return false;
      }
    } else if (sf_writef_int(f, block.data(), n) != n) {
      sf_close(f);
      return false;
    }
  }
  return sf_close(f) == 0;
}

// The whole file decoded by libsndfile as 32-bit frames, all channels.
inline std::vector<int32_t> DecodeAll(const QString& Name, int* Channels = nullptr) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(Name).constData(), SFM_READ, &info);
  if (!f) return {};
  if (Channels) *Channels = info.channels;
  std::vector<int32_t> all(static_cast<size_t>(info.frames * info.channels));
  const int sub = info.format & SF_FORMAT_SUBMASK;
  if (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE) {
    std::vector<double> d(all.size());
    sf_readf_double(f, d.data(), info.frames);
    for (size_t i = 0; i < d.size(); ++i)
      all[i] = static_cast<int32_t>(std::lrint(d[i] * 2147483648.0));
  } else {
    sf_readf_int(f, all.data(), info.frames);
  }
  sf_close(f);
  return all;
}

// 16-bit value of a 32-bit sample, rounded half up.
inline int16_t Round16(int64_t V) {
  return static_cast<int16_t>(std::clamp<int64_t>((V + 32768) >> 16, -32768, 32767));
}

}  // namespace kadrin::wavetest
