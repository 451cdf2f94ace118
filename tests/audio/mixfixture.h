#pragma once
// Small shows for the mixer tests: eight tracks and generated wave files of a
// constant level or a ramp (left rising from Left, right falling from Right),
// 16-bit stereo at the mixer's rate so that samples read back unchanged.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <vector>

#include "audio/mixer.h"
#include "show/audiotrack.h"

namespace kadrin::test {

struct TPlaced {
  int Track = 0;
  int32_t StartMs = 0;
  int32_t LengthMs = 100;
  int16_t Left = 1000;
  int16_t Right = -1000;
  bool Ramp = false;
  bool Muted = false;
  bool Selected = false;
};

class TMixShow {
 public:
  explicit TMixShow(int32_t Rate = 8000) : rate_(Rate) {
    for (int i = 0; i < 8; ++i) tracks_[i] = std::make_unique<TAudioTrack>(i);
  }
  TAudioTrack& Track(int i) { return *tracks_[static_cast<size_t>(i)]; }
  QString Dir() const { return dir_.path(); }

  QString WriteWave(int64_t Frames, int16_t Left, int16_t Right, bool Ramp) {
    const QString name = dir_.filePath(QString("w%1.wav").arg(files_++));
    SF_INFO info{};
    info.samplerate = rate_;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(name).constData(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    std::vector<int16_t> data(static_cast<size_t>(2 * Frames));
    for (int64_t i = 0; i < Frames; ++i) {
      const int64_t step = Ramp ? i : 0;
      data[static_cast<size_t>(2 * i)] = static_cast<int16_t>(Left + step);
      data[static_cast<size_t>(2 * i + 1)] = static_cast<int16_t>(Right - step);
    }
    sf_writef_short(f, data.data(), Frames);
    sf_close(f);
    return name;
  }

  TSample& Place(const TPlaced& P) {
    const QString name = WriteWave(int64_t{P.LengthMs} * rate_ / 1000, P.Left, P.Right, P.Ramp);
    TSample spare;
    spare.SetFileName(name);
    spare.SetStartTime(P.StartMs);
    spare.SetFadeInEnd(P.StartMs);
    spare.SetFadeOutStart(kFarFade);
    spare.SetMuted(P.Muted);
    spare.Selected = P.Selected;
    TAudioTrack& track = Track(P.Track);
    EXPECT_TRUE(track.AddSample(spare));
    return *track.Sample(track.IndexAt(P.StartMs));
  }

  // The owner's rule: every track that holds a sample, in track order.
  void Wire(TMixer& Mixer) {
    Mixer.Tracks.clear();
    for (auto& t : tracks_)
      if (t->GetCount() > 0) Mixer.Tracks.push_back(t.get());
  }

 private:
  int32_t rate_;
  QTemporaryDir dir_;
  int files_ = 0;
  std::array<std::unique_ptr<TAudioTrack>, 8> tracks_;
};

// All of a mixer's output from its position to its end, buffer by buffer.
inline std::vector<int16_t> MixAll(TMixer& Mixer, int64_t BufferFrames) {
  std::vector<int16_t> out;
  std::vector<int16_t> buffer(static_cast<size_t>(2 * BufferFrames));
  bool more = true;
  while (more) {
    TAudioBuffer b{reinterpret_cast<uint8_t*>(buffer.data()), BufferFrames * 4, 0};
    more = Mixer.Fill(b);
    out.insert(out.end(), buffer.begin(), buffer.begin() + b.Length / 2);
  }
  return out;
}

}  // namespace kadrin::test
