// The program with a large show: start-up to an interactive window, and one
// tick of the locator while playing with all 28 tracks in the arranger.
// The show: 16 slide tracks of 1,000 events, 4,016 slides, 8 audio tracks.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "benchshow.h"
#include "playback/showplayer.h"
#include "projectfile/projectfile.h"
#include "show/audiotrack.h"
#include "show/cue.h"
#include "show/diatrack.h"
#include "show/sample.h"
#include "show/show.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/timepanel.h"

using namespace kadrin;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_app";
  static char* argv[] = {name, nullptr};
  // A screen tall enough for all 28 rows of the arranger.
  static QTemporaryDir config;
  QFile screens(config.filePath("screens.json"));
  screens.open(QIODevice::WriteOnly);
  screens.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1800,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  screens.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName()).toLocal8Bit());
  static QApplication app(argc, argv);
  return app;
}

// The large show as a project file in a temporary folder, made once.
struct TLargeProject {
  QTemporaryDir dir;
  QString file;
  TLargeProject() {
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
    TShow show;
    bench::FillTrays(show);
    bench::TLcg rnd(7);
    for (int t = 0; t < kSlideTracks; ++t) {
      for (int k = 0; k < 1000; ++k) {
        TCue c;
        c.Start = k * 3000;
        c.FadeInEnd = c.Start + 500;
        c.FadeOutStart = c.Start + 2000;
        c.FadeOutEnd = c.Start + 2500;
        c.Dia = show.Dias().GetDia(t, 1 + static_cast<int>(rnd.Next(250)));
        show.DiaTrack(t).InsertCopy(c);
      }
    }
    // A minute of sound, used by every audio track again and again.
    const QString wave = dir.filePath("klang.wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(wave.toLocal8Bit().constData(), SFM_WRITE, &info);
    std::vector<int16_t> data(60 * 44100 * 2, 0);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int16_t>((i * 37) % 20000);
    sf_writef_short(f, data.data(), static_cast<sf_count_t>(data.size() / 2));
    sf_close(f);
    for (int a = 0; a < kAudioTracks; ++a) {
      TSample s;
      s.SetFileName(wave);
      for (int32_t t = a * 1000; t + 60000 <= 3000000; t += 120000) {
        s.SetInPoint(0);
        s.SetOutPoint(60000);
        s.SetStartTime(t);
        s.SetFadeInEnd(t);
        s.SetFadeOutStart(t + 60000);
        show.AudioTrack(a).AddSample(s);
      }
    }
    show.BuildAllCueLists();
    file = dir.filePath("gross.kd5");
    QString error;
    if (!SaveShow(show, file, true, TProjectFileOptions{}, error)) qFatal("%s", qPrintable(error));
  }
};

TLargeProject& Project() {
  static TLargeProject p;
  return p;
}

// From nothing to the main window and the arranger standing with the show
// loaded and painted once.
void BM_StartUpWithLargeShow(benchmark::State& State) {
  App();
  const QString file = Project().file;
  for (auto _ : State) {
    TMainForm form;
    form.SetProjectToOpen(file);
    form.show();
    form.StartUp();
    form.Arranger().grab();
    QApplication::processEvents();
    State.PauseTiming();
    if (form.Show().DiaTrack(15).Count() != 1000) State.SkipWithError("show not loaded");
    form.Show().SetModified(false);
    form.close();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpWithLargeShow)->Unit(benchmark::kMillisecond)->Iterations(3);

// One tick of the locator at 10 Hz while playing: what the main window does
// with the transport's new time (auto-scroll, the locator on every panel,
// the time display) and the repaint of the moved strips, all 28 tracks shown.
void BM_LocatorTickAllTracks(benchmark::State& State) {
  App();
  TMainForm form;
  form.SetProjectToOpen(Project().file);
  form.show();
  form.StartUp();
  TArrangerForm& a = form.Arranger();
  a.resize(1920, a.HeightForRows(28));
  QApplication::processEvents();
  a.grab();
  int32_t t = 0;
  for (auto _ : State) {
    t = (t + 100) % 2900000;
    a.CheckScroll(a.TimePanel(), t, true);
    a.MoveLocator(t);
    QApplication::processEvents();
  }
  State.counters["rows"] = a.RowsForHeight(a.height());
  form.Show().SetModified(false);
  form.close();
}
BENCHMARK(BM_LocatorTickAllTracks)->Unit(benchmark::kMicrosecond);

}  // namespace
