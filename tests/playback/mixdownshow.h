#pragma once
// Shows for the mixdown and export tests: noise samples written with
// libsndfile at 44.1 kHz, a slide event, a relay and markers, all in a
// temporary folder.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "show/show.h"
#include "support/signalshow.h"

namespace kadrin::test {

inline std::vector<int16_t> ReadFrames(const QString& File, int* Rate = nullptr) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(File).constData(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << File.toStdString();
  if (!f) return {};
  std::vector<int16_t> data(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(f, data.data(), info.frames);
  sf_close(f);
  if (Rate) *Rate = info.samplerate;
  return data;
}

class TMixdownShow {
 public:
  TMixdownShow() { EXPECT_TRUE(dir_.isValid()); }
  QString Path(const QString& Name) const { return dir_.filePath(Name); }
  QString Dir() const { return dir_.path(); }

  // A sample of LengthMs of noise from StartMs; the file is new unless named.
  TSample& AddSample(int Track, int32_t StartMs, int32_t LengthMs, bool Muted = false,
                     bool Selected = false, QString File = {}) {
    if (File.isEmpty()) {
      File = Path(QStringLiteral("s%1.wav").arg(files_++));
      WriteNoise(File, int64_t{LengthMs} * 44100 / 1000, 77u + static_cast<uint32_t>(files_), 44100,
                 4000);
    }
    TSample spare;
    spare.SetFileName(File);
    spare.SetStartTime(StartMs);
    spare.SetFadeInEnd(StartMs);
    spare.SetFadeOutStart(kFarFade);
    spare.SetMuted(Muted);
    spare.Selected = Selected;
    TAudioTrack& track = Show.AudioTrack(Track);
    EXPECT_TRUE(track.AddSample(spare));
    return *track.Sample(track.IndexAt(StartMs));
  }

  // Projector B (tray 1) shows slide 3 from Start, fading in from 300 to
  // full, out at FadeOut until End.
  void AddSlide(int32_t Start, int32_t FadeOut, int32_t End) {
    if (!Show.Dias().GetDia(1, 3)) Show.Dias().SetDia(1, 3, new TDia(0x1234));
    TCue c;
    c.Start = Start;
    c.FadeInEnd = Start + 400;
    c.FadeOutStart = FadeOut;
    c.FadeOutEnd = End;
    c.StartLevel = 300;
    c.Dia = Show.Dias().GetDia(1, 3);
    EXPECT_GE(Show.DiaTrack(0).InsertCopy(c), 0);
    Show.BuildAllCueLists();
  }

  void AddMarker(int32_t Time, int32_t Flags) {
    TMarker m;
    m.Time = Time;
    m.Flags = Flags;
    Show.Markers().Add(m);
  }

  TShow Show;

 private:
  QTemporaryDir dir_;
  int files_ = 0;
};

}  // namespace kadrin::test
