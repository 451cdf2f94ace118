#pragma once
// What the tests of the control signals share: noise wave files written with
// libsndfile, and a small show whose controller events every signal carries.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <cstdint>
#include <vector>

#include "show/show.h"

namespace kadrin::test {

// Stereo 16-bit noise in -Amplitude..Amplitude, the same for the same Seed.
inline std::vector<int16_t> Noise(int64_t Frames, uint32_t Seed, int Amplitude = 1000) {
  std::vector<int16_t> data(static_cast<size_t>(2 * Frames));
  uint32_t x = Seed;
  for (auto& s : data) {
    x = x * 1103515245u + 12345u;
    s = static_cast<int16_t>(static_cast<int>((x >> 16) % (2 * Amplitude + 1)) - Amplitude);
  }
  return data;
}

inline void WriteFrames(const QString& File, const std::vector<int16_t>& Frames, int Rate = 44100) {
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(File).constData(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << File.toStdString();
  sf_writef_short(f, Frames.data(), static_cast<sf_count_t>(Frames.size() / 2));
  sf_close(f);
}

inline void WriteNoise(const QString& File, int64_t Frames, uint32_t Seed, int Rate = 44100,
                       int Amplitude = 1000) {
  WriteFrames(File, Noise(Frames, Seed, Amplitude), Rate);
}

// A 1234 ms noise sample written to File and placed at 0 on audio track A.
inline void AddNoiseSample(TShow& Show, const QString& File) {
  WriteNoise(File, 1234 * 441 / 10, 99);
  TSample spare;
  spare.SetFileName(File);
  spare.SetStartTime(0);
  ASSERT_TRUE(Show.AudioTrack(0).AddSample(spare));
}

// Projector B fades slide 3 in at 1 s from level 300 to full and out from 2 s
// to 2.6 s; relays A and E switch on at 1.5 s.
inline void AddSignalEvents(TShow& Show) {
  Show.Dias().SetDia(1, 3, new TDia(1));
  TCue c;
  c.Start = 1000;
  c.FadeInEnd = 1400;
  c.FadeOutStart = 2000;
  c.FadeOutEnd = 2600;
  c.StartLevel = 300;
  c.Dia = Show.Dias().GetDia(1, 3);
  ASSERT_GE(Show.DiaTrack(0).InsertCopy(c), 0);
  TAuxCue a;
  a.SetTime(1500);
  a.Command = 1;
  a.RelayMask = 0x0011;
  Show.AuxTrack(0).Add(a);
}

}  // namespace kadrin::test
