/*
 * Records one WAV take from an audio input for a given length, then mixes a show and writes its
 * card export, each as a command that prints a JSON summary and returns an exit code.
 * RecordCommand configures a TRecorder, opens the target with Monitor, either starts at once or
 * waits for the level to pass a threshold, and polls it from a 50 ms timer inside a local event
 * loop until the frame limit, a stop request or an error. It then closes the take and reports it
 * together with any earlier takes that were left behind. CardExportCommand fills a TCardExport
 * from the options or the project's settings, runs it and reports its files and the converter it
 * started.
 */
#include "app/cli_record.h"

#include "app/cli_mixdown.h"
#include "app/cli_output.h"
#include "app/cli_show.h"
#include "app/cli_stopflag.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>

#include "audio/recorder.h"
#include "platform/safefile.h"
#include "playback/cardexport.h"
#include "settings/settings.h"
#include "show/show.h"

namespace kadrin {

namespace {

// Exit code for a take or export that was interrupted by a stop request rather than failing.
constexpr int kInterrupted = 1;

// Whole seconds as m:ss. For example, 150000 frames at 48000 Hz is 3 s, giving "0:03"; a rate of 0
// gives "0:00".
QString Length(int64_t Frames, int32_t Rate) {
  const int64_t s = Rate > 0 ? Frames / Rate : 0;
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Takes killed recordings left: those of this file got a name of their own
// when the recording began, the others are named so that they can be found.
void ReportLeftTakes(const TRecorder& Recorder, QJsonObject& Summary) {
  // Takes the recorder rescued into files of their own are listed under "rescued". Takes still
  // left in the default take folder go under "leftTakes", and each one also gets a note.
  QJsonArray rescued;
  for (const TKeptTake& t : Recorder.Rescued()) {
    rescued.append(QJsonObject{
        {"file", t.File}, {"frames", static_cast<double>(t.Frames)}, {"sampleRate", t.SampleRate}});
    Note(QStringLiteral("Eine abgebrochene frühere Aufnahme (%1) ist jetzt unter „%2“ gespeichert")
             .arg(Length(t.Frames, t.SampleRate), t.File));
  }
  if (!rescued.isEmpty()) Summary["rescued"] = rescued;
  QJsonArray left;
  for (const TLeftTake& t : TRecorderFile::LeftTakes(TRecorderFile::DefaultTakeFolder(), {})) {
    left.append(QJsonObject{{"file", t.File},
                            {"target", t.Target},
                            {"frames", static_cast<double>(t.Frames)},
                            {"sampleRate", t.SampleRate}});
    Note(QStringLiteral("Eine abgebrochene Aufnahme für „%1“ (%2) liegt noch in „%3“; das "
                        "Programm bietet sie beim nächsten Start an")
             .arg(t.Target, Length(t.Frames, t.SampleRate), t.File));
  }
  if (!left.isEmpty()) Summary["leftTakes"] = left;
}

const char* const kRecordUsage =
    "Aufruf: record AUS.wav --seconds N [--auto-start DB] [--rate 44100|48000] [--device ID]";

}  // namespace

int RecordCommand(const QStringList& Args) {
  QStringList files;
  // -1 marks a missing --seconds, which the usage check below rejects.
  double seconds = -1;
  int rate = 44100;
  bool autoStart = false;
  int thresholdDb = TRecorder::kMinThresholdDb;
  QByteArray device;
  for (int i = 0; i < Args.size(); ++i) {
    const QString& a = Args[i];
    const bool hasValue = i + 1 < Args.size();
    bool ok = false;
    if (a == QLatin1String("--seconds") && hasValue) {
      seconds = Args[++i].toDouble(&ok);
      // !(seconds > 0) also rejects NaN. The upper limit is 24 hours.
      if (!ok || !(seconds > 0) || seconds > 24 * 3600)
        return Fail(
            QStringLiteral("--seconds: „%1“ ist keine Dauer von mehr als 0 s").arg(Args[i]));
    } else if (a == QLatin1String("--auto-start") && hasValue) {
      thresholdDb = Args[++i].toInt(&ok);
      if (!ok || thresholdDb < TRecorder::kMinThresholdDb || thresholdDb > 0)
        return Fail(
            QStringLiteral("--auto-start: „%1“ ist keine Schwelle von -90 bis 0 dB").arg(Args[i]));
      autoStart = true;
    } else if (a == QLatin1String("--rate") && hasValue) {
      rate = Args[++i].toInt(&ok);
      if (!ok || (rate != 44100 && rate != 48000))
        return Fail(QStringLiteral("--rate: „%1“ (erwartet 44100 oder 48000)").arg(Args[i]));
    } else if (a == QLatin1String("--device") && hasValue) {
      device = Args[++i].toUtf8();
    } else if (a.startsWith(QLatin1String("--"))) {
      return Fail(QStringLiteral("unbekannte oder unvollständige Option „%1“; %2")
                      .arg(a, QString::fromUtf8(kRecordUsage)));
    } else {
      files.append(a);
    }
  }
  if (files.size() != 1 || seconds < 0) return Fail(QString::fromUtf8(kRecordUsage));

  TRecorder recorder;
  recorder.SetDeviceId(device);
  if (!recorder.SetSampleRate(rate))
    return Fail(
        QStringLiteral("Das Aufnahmegerät nimmt %1 Hz (16 Bit, Stereo) nicht an").arg(rate));
  recorder.SetThresholdDb(thresholdDb);
  recorder.SetAutoStart(autoStart);
  // Rounded to frames and at least 1. For example, 2.5 s at 44100 Hz gives 110250 frames, and
  // 0.00001 s rounds to 0, which becomes 1.
  recorder.FrameLimit = std::max<int64_t>(std::llround(seconds * rate), 1);

  QEventLoop loop;
  QString failure;
  // Ends the loop at once. The failure is reported only after the take is closed and left takes
  // are listed.
  recorder.OnError = [&](const QString& Text) {
    failure = Text;
    loop.quit();
  };
  recorder.OnStateChange = [&] {
    if (recorder.Recording()) Note(QStringLiteral("Aufnahme gestartet (Pegel über der Schwelle)"));
  };
  // Stop requests are not acted on here; the timer below polls StopRequested().
  const TStopFlag stopFlag;
  QString error;
  // Opens the target and begins monitoring. Recording starts either here via Start or later when
  // the level passes the threshold.
  if (!recorder.Monitor(files[0], error)) return Fail(error);
  if (autoStart)
    Note(QStringLiteral("Warte auf einen Pegel über %1 dB (Schwelle %2)")
             .arg(thresholdDb)
             .arg(recorder.Threshold()));
  else
    recorder.Start();

  int32_t peakL = 0, peakR = 0;
  int64_t lastSecond = -1;
  bool interrupted = false;
  QTimer timer;
  timer.setInterval(50);
  // Each tick takes the peaks since the last tick and keeps the maximum. A progress line appears
  // once per recorded second, and only while recording. For example, 61500 ms prints " 1:01".
  // Negative free space prints "?".
  QObject::connect(&timer, &QTimer::timeout, [&] {
    int32_t l = 0, r = 0;
    recorder.TakePeaks(l, r);
    peakL = std::max(peakL, l);
    peakR = std::max(peakR, r);
    const int64_t second = recorder.RecordedMs() / 1000;
    if (second != lastSecond && recorder.Recording()) {
      lastSecond = second;
      const int64_t free = recorder.FreeBytes();
      Note(QStringLiteral("Aufnahme %1:%2, frei %3 MB")
               .arg(second / 60, 2)
               .arg(second % 60, 2, 10, QLatin1Char('0'))
               .arg(free < 0 ? QStringLiteral("?") : QString::number(free / 1048576)));
    }
    // A stop request is checked before the frame limit, so a take stopped on its last tick still
    // counts as interrupted.
    if (StopRequested()) {
      interrupted = true;
      loop.quit();
    } else if (recorder.RecordedFrames() >= recorder.FrameLimit) {
      loop.quit();
    }
  });
  timer.start();
  loop.exec();
  timer.stop();

  const int64_t frames = recorder.RecordedFrames();
  // An interrupted take ended early: it keeps off a recording of that name.
  const bool kept = recorder.Close(error, !interrupted);
  QJsonObject summary;
  // Reported before any failure return, so left takes are listed even when the recording failed.
  ReportLeftTakes(recorder, summary);
  if (!failure.isEmpty()) return Fail(failure);
  if (!error.isEmpty()) return Fail(error);
  // A kept take that did not replace the target was saved under another name; the message below
  // gives both names.
  const bool replaced = kept && recorder.KeptName() == SaveTarget(files[0]);
  summary["file"] = !kept ? QString() : replaced ? files[0] : recorder.KeptName();
  summary["frames"] = static_cast<double>(frames);
  // For example, 88200 frames at 44100 Hz is 2000 ms.
  summary["ms"] = static_cast<double>(frames * 1000 / rate);
  summary["sampleRate"] = rate;
  summary["peakLeft"] = peakL;
  summary["peakRight"] = peakR;
  if (kept && !replaced)
    summary["message"] = QStringLiteral(
                             "Die Aufnahme wurde abgebrochen; sie ist unter „%1“ gespeichert, „%2“ "
                             "bleibt unverändert")
                             .arg(recorder.KeptName(), files[0]);
  if (autoStart) summary["autoStartThreshold"] = TRecorder::ThresholdOf(thresholdDb);
  if (!kept) summary["message"] = QStringLiteral("Nichts aufgenommen; keine Datei geschrieben");
  if (interrupted) summary["interrupted"] = true;
  PrintJson(summary);
  if (summary.contains("message")) Note(summary["message"].toString());
  // An interrupted take exits with kInterrupted even though a summary was printed.
  return interrupted ? kInterrupted : 0;
}

int CardExportCommand(const QStringList& Args, TShowReader Read) {
  const QString usage = QStringLiteral(
      "Aufruf: card-export SHOW --out ORDNER [--program PFAD] [--wave TEMP.wav] "
      "[--signal digital|varilink] [--timecode]");
  // Without --program and --wave: the project's settings ("MP3ToolFileName",
  // "TempWavName"), whose defaults lie in the program's application data
  // folder (main names it).
  QStringList files;
  QString out;
  // Optional, so an explicitly given empty path is kept instead of being replaced by the project
  // setting.
  std::optional<QString> program, wave;
  TMixdownSignal signal = TMixdownSignal::None;
  bool timecode = false;
  for (int i = 0; i < Args.size(); ++i) {
    const QString& a = Args[i];
    const bool hasValue = i + 1 < Args.size();
    if (a == QLatin1String("--out") && hasValue) {
      out = Args[++i];
    } else if (a == QLatin1String("--program") && hasValue) {
      program = Args[++i];
    } else if (a == QLatin1String("--wave") && hasValue) {
      wave = Args[++i];
    } else if (a == QLatin1String("--signal") && hasValue) {
      const QString v = Args[++i];
      if (!SignalByName(v, signal))
        return Fail(QStringLiteral("--signal: „%1“ (erwartet digital oder varilink)").arg(v));
    } else if (a == QLatin1String("--timecode")) {
      timecode = true;
    } else if (a.startsWith(QLatin1String("--"))) {
      return Fail(QStringLiteral("unbekannte oder unvollständige Option „%1“; %2").arg(a, usage));
    } else {
      files.append(a);
    }
  }
  if (files.size() != 1 || out.isEmpty()) return Fail(usage);

  TShow show;
  QString error;
  if (!Read(files[0], show, error)) return Fail(error);
  const TSettings& settings = ProjectSettings(files[0]);
  if (!program) program = settings.MP3Tool.MP3ToolFileName;
  if (!wave) wave = settings.MP3Tool.TempWavName;
  TCardExport exporter(show);
  exporter.CardDrive = out;
  exporter.Program = *program;
  exporter.TempWaveFile = *wave;
  exporter.Signal = signal;
  exporter.Timecode = timecode;
  // At least 1, so the progress division below never divides by zero.
  const int32_t end = std::max(TMixdown::ShowEnd(show), 1);
  int lastStep = -1;
  // For example, with end 120000 and Ms 45000, step is 3 and "30 %" is printed. A stop request is
  // turned into Cancel from this thread. lastStep is only touched here.
  exporter.OnProgress = [&](int32_t Ms) {  // on the mixing thread
    if (StopRequested()) exporter.Cancel();
    const int step = std::clamp(static_cast<int>(int64_t{Ms} * 10 / end), 0, 10);
    if (step == lastStep) return;
    lastStep = step;
    std::fprintf(stderr, "kadrin-cli: Abmischung %d %% (%d ms)\n", step * 10, Ms);
  };
  exporter.OnWarning = [](const QString& Text) { Note(Text); };
  const TStopFlag stopFlag;
  const TCardExportResult r = exporter.Run();
  // A cancelled export is not a failure: it still prints a summary with "cancelled" and exits with
  // kInterrupted.
  if (!r.Ok && !r.Cancelled) return Fail(r.Message);

  QJsonObject summary{{"eventList", r.EventListFile},
                      {"wave", r.WaveFile},
                      {"frames", static_cast<double>(r.WaveFrames)},
                      {"program", r.ProgramStarted ? *program : QString()},
                      {"arguments", QJsonArray::fromStringList(r.ProgramArguments)},
                      {"warnings", QJsonArray::fromStringList(r.Warnings)}};
  // JSON numbers are doubles, so the pid is converted.
  if (r.ProgramStarted) summary["pid"] = static_cast<double>(r.ProgramPid);
  if (!r.Message.isEmpty()) summary["message"] = r.Message;
  if (r.Cancelled) summary["cancelled"] = true;
  PrintJson(summary);
  if (!r.Message.isEmpty()) Note(r.Message);
  if (r.ProgramStarted)
    Note(QStringLiteral("Umwandlung gestartet: %1 (nicht abgewartet)").arg(*program));
  return r.Cancelled ? kInterrupted : 0;
}

}  // namespace kadrin
