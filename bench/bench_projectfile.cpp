// Saving and loading a large project: 16 slide tracks of 1,000 events, every
// one of the 4,016 tray slots filled, 8 audio tracks of 200 samples on four
// short wave files, 4 aux tracks of 500 events and 1,000 markers.

#include <benchmark/benchmark.h>

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "projectfile/projectfile.h"
#include "show/show.h"

namespace kadrin {
namespace {

// Builds one large show covering slides, audio, aux, markers and tray contents, and saves it once
// as the project file that both benchmarks share. The fixture writes four one-second wave files
// first, then fills the show and saves it; any failure leaves Ok false, and both benchmarks then
// skip. Saving rewrites one second file on each iteration. Loading reads the fixture's file into a
// fresh show, whose creation and destruction are kept out of the timing.
constexpr int kEventsPerTrack = 1000;
constexpr int kSamplesPerTrack = 200;
constexpr int kAuxPerTrack = 500;
constexpr int kMarkers = 1000;
constexpr int kWaves = 4;

// One second of 16-bit stereo at 44.1 kHz, a plain RIFF file.
bool WriteWave(const QString& Name, int Seed) {
  constexpr int32_t kFrames = 44100;
  QFile file(Name);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QDataStream out(&file);
  out.setByteOrder(QDataStream::LittleEndian);
  // 44,100 frames × 2 channels × 2 bytes = 176,400 data bytes; the RIFF size adds the 36 header
  // bytes that follow it.
  const int32_t data = kFrames * 4;
  out.writeRawData("RIFF", 4);
  out << int32_t{36 + data};
  out.writeRawData("WAVEfmt ", 8);
  // The fmt chunk: 16 bytes of PCM (format 1), 2 channels, 44,100 Hz, 176,400 bytes per second,
  // 4-byte frames, 16 bits.
  out << int32_t{16} << int16_t{1} << int16_t{2} << int32_t{44100} << int32_t{44100 * 4}
      << int16_t{4} << int16_t{16};
  out.writeRawData("data", 4);
  out << data;
  // The product is never negative, so both channels stay in -10000 to 9999.
  for (int32_t i = 0; i < kFrames; ++i)
    out << static_cast<int16_t>((i * (Seed + 3) * 37) % 20000 - 10000)
        << static_cast<int16_t>((i * (Seed + 5) * 53) % 20000 - 10000);
  // A failed write shows in the stream status; false makes the fixture stop with Ok still false.
  return out.status() == QDataStream::Ok;
}

struct TFixture {
  QTemporaryDir Dir;
  std::unique_ptr<TShow> Show = std::make_unique<TShow>();
  TProjectFileOptions Options;
  QString Project;
  bool Ok = false;

  TFixture() {
    Project = Dir.filePath("gross.kd5");
    for (int w = 0; w < kWaves; ++w)
      if (!WriteWave(Dir.filePath(QStringLiteral("ton%1.wav").arg(w)), w)) return;
    TShow& show = *Show;
    uint32_t id = 1;
    for (int t = 0; t < kTrayCount; ++t) {
      for (int p = 0; p < kTraySlots; ++p) {
        // id is incremented before SourcePath reads it, so the picture number runs one ahead: dia
        // 1 gets bild2.
        auto* dia = new TDia(id++);
        // Titles and marker comments contain non-ASCII letters, which the save and load paths then
        // carry.
        dia->Title = QStringLiteral("Dia %1-%2 Übersicht").arg(t).arg(p);
        dia->SourcePath = QStringLiteral("C:\\Bilder\\Reise\\bild%1.bmp").arg(id);
        show.Dias().SetDia(t, p, dia);
      }
    }
    for (int t = 0; t < kSlideTracks; ++t) {
      for (int i = 0; i < kEventsPerTrack; ++i) {
        TCue c;
        // Events start 3,000 ms apart and end 2,500 ms after their start, so they never overlap: 0
        // to 2500, 3000 to 5500.
        c.Start = i * 3000;
        c.FadeInEnd = c.Start + 500;
        c.FadeOutStart = c.Start + 2000;
        c.FadeOutEnd = c.Start + 2500;
        c.CurveIn = static_cast<int16_t>(i % 16);
        c.Pulse = i % 7 == 0;
        // i % kTraySlots reuses the tray's slots whenever a track has more events than slots.
        c.Dia = show.Dias().GetDia(t, i % kTraySlots);
        show.DiaTrack(t).InsertCopy(c);
      }
    }
    for (int t = 0; t < kAudioTracks; ++t) {
      for (int i = 0; i < kSamplesPerTrack; ++i) {
        TSample s;
        // (t + i) % kWaves spreads the four files over tracks and samples: track 1, sample 0 uses
        // ton1.wav.
        s.SetFileName(Dir.filePath(QStringLiteral("ton%1.wav").arg((t + i) % kWaves)));
        s.SetCuts({{11025, 2205}});
        s.SetStartTime(i * 1500);
        s.SetEnvelope({{0, 16384, false}, {22050, 8000, false}, {44100, 16384, false}});
        s.Title = QStringLiteral("Sample %1").arg(i);
        show.AudioTrack(t).AddSample(s);
      }
    }
    for (int t = 0; t < kAuxTracks; ++t) {
      for (int i = 0; i < kAuxPerTrack; ++i) {
        TAuxCue c;
        // Tracks are offset by 100 ms: track 2, event 3 lies at 3,200.
        c.SetTime(i * 1000 + t * 100);
        c.RelayMask = 0x777;
        c.DimmerMask = 0xFFFF;
        c.Level = 500;
        c.Title = QStringLiteral("Licht %1").arg(i);
        show.AuxTrack(t).Add(c);
      }
    }
    show.Markers().BeginUpdate();
    for (int i = 0; i < kMarkers; ++i) {
      TMarker m;
      m.Time = i * 2000;
      m.Name = QStringLiteral("Marke %1").arg(i);
      m.Comment = QStringLiteral("Kommentar zur Marke %1 mit Umlauten äöü").arg(i);
      show.Markers().Add(m);
    }
    show.Markers().EndUpdate();
    QString error;
    // The same Options are passed again to every timed save and load.
    Ok = SaveShow(show, Project, true, Options, error);
  }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void BM_SaveProject(benchmark::State& State) {
  TFixture& f = Fixture();
  if (!f.Ok) return State.SkipWithError("fixture");
  const QString name = f.Dir.filePath("gespeichert.kd5");
  QString error;
  for (auto _ : State) {
    // Each iteration overwrites the same file; the byte count below uses its final size.
    if (!SaveShow(*f.Show, name, true, f.Options, error)) return State.SkipWithError("save");
  }
  State.SetBytesProcessed(State.iterations() * QFileInfo(name).size());
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& State) {
  TFixture& f = Fixture();
  if (!f.Ok) return State.SkipWithError("fixture");
  for (auto _ : State) {
    // Only LoadShow is timed; making and freeing the show are paused out.
    State.PauseTiming();
    auto show = std::make_unique<TShow>();
    State.ResumeTiming();
    const TLoadResult r = LoadShow(*show, f.Project, true, 0, f.Options);
    if (r.Failures != 0) return State.SkipWithError("load");
    State.PauseTiming();
    show.reset();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(State.iterations() * QFileInfo(f.Project).size());
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kadrin
