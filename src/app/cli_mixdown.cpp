/*
 * Runs kadrin-cli's audio mixdown and its two project-file commands. MixdownCommand checks its
 * options against each other before the show is read, picks the sample rate, routes TMixdown's
 * callbacks to one-line progress on standard error, and reports the written files as JSON on
 * standard output. The export and delete commands share one argument parser and one report. Both
 * read the show first, then let --picture-dir replace the picture folders the read set, then give
 * a TProjectExport the show file's path. Exit status is 0 on success, kCliFault on a fault and
 * kCancelled for a cancelled mixdown.
 */
#include "app/cli_mixdown.h"

#include "app/cli_output.h"
#include "app/cli_show.h"
#include "app/cli_stopflag.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <csignal>
#include <cstdio>

#include "controller/signalbits.h"
#include "pictures/picturefiles.h"
#include "playback/mixdown.h"
#include "playback/projectexport.h"
#include "settings/settings.h"
#include "show/show.h"

namespace kadrin {

// The comparison is case-sensitive, so "Digital" is refused; Out is written only on a match.
bool SignalByName(const QString& Name, TMixdownSignal& Out) {
  if (Name == QLatin1String("digital"))
    Out = TMixdownSignal::Digital;
  else if (Name == QLatin1String("varilink"))
    Out = TMixdownSignal::Varilink;
  else
    return false;
  return true;
}

namespace {

// Exit status of a mixdown stopped on request; it differs from kCliFault (2), so a script can tell
// a cancel from a fault.
constexpr int kCancelled = 1;

// Accepts whole non-negative milliseconds only; on "-5", "1.5" or "" Out keeps its value and false
// comes back.
bool ParseMs(const QString& Text, int32_t& Out) {
  bool ok = false;
  const int v = Text.toInt(&ok);
  if (!ok || v < 0) return false;
  Out = v;
  return true;
}

const char* const kMixdownUsage =
    "Aufruf: mixdown SHOW AUS.wav [--from MS] [--to MS] [--selected] [--markers] "
    "[--signal digital|varilink] [--timecode] [--rate HZ]";

}  // namespace

int MixdownCommand(const QStringList& Args, TShowReader Read) {
  QStringList files;
  int32_t from = 0, to = -1, rate = 0;
  bool selected = false, markers = false, timecode = false, range = false;
  TMixdownSignal signal = TMixdownSignal::None;
  // An option whose value is missing because it is the last argument fails its hasValue test and
  // falls through to the "--" branch, which reports it as incomplete; every other argument not
  // starting with "--" is a file.
  for (int i = 0; i < Args.size(); ++i) {
    const QString& a = Args[i];
    const bool hasValue = i + 1 < Args.size();
    if ((a == QLatin1String("--from") || a == QLatin1String("--to")) && hasValue) {
      if (!ParseMs(Args[++i], a == QLatin1String("--from") ? from : to))
        return Fail(QStringLiteral("%1: „%2“ ist keine Zeit in ms").arg(a, Args[i]));
      // Set even for --from 0, so that any given range can be refused together with --selected or
      // --markers.
      range = true;
    } else if (a == QLatin1String("--rate") && hasValue) {
      bool ok = false;
      rate = Args[++i].toInt(&ok);
      if (!ok || rate < 8000 || rate > 88200)
        return Fail(
            QStringLiteral("--rate: „%1“ ist keine Abtastrate von 8000 bis 88200 Hz").arg(Args[i]));
    } else if (a == QLatin1String("--signal") && hasValue) {
      const QString v = Args[++i];
      if (!SignalByName(v, signal))
        return Fail(QStringLiteral("--signal: „%1“ (erwartet digital oder varilink)").arg(v));
    } else if (a == QLatin1String("--selected")) {
      selected = true;
    } else if (a == QLatin1String("--markers")) {
      markers = true;
    } else if (a == QLatin1String("--timecode")) {
      timecode = true;
    } else if (a.startsWith(QLatin1String("--"))) {
      return Fail(QStringLiteral("unbekannte oder unvollständige Option „%1“; %2")
                      .arg(a, QString::fromUtf8(kMixdownUsage)));
    } else {
      files.append(a);
    }
  }
  // Exactly two files: the show to read and the WAV to write.
  if (files.size() != 2) return Fail(QString::fromUtf8(kMixdownUsage));
  if (selected && markers)
    return Fail(QStringLiteral("--selected und --markers schließen sich aus"));
  if ((selected || markers) && (range || signal != TMixdownSignal::None || timecode))
    return Fail(QStringLiteral(
        "--from, --to, --signal und --timecode gelten nur für die ganze Show, nicht mit "
        "--selected oder --markers"));
  // to stays -1 when --to is absent, which stands for the show's end; --from 0 --to 0 is refused
  // as an empty range.
  if (to >= 0 && from >= to)
    return Fail(QStringLiteral("--from %1 liegt nicht vor --to %2").arg(from).arg(to));

  TShow show;
  QString error;
  if (!Read(files[0], show, error)) return Fail(error);
  // Without --rate: the project's rate; the signals exist only at 44100 Hz.
  if (rate == 0)
    rate = signal != TMixdownSignal::None || timecode ? kSignalRate
                                                      : ProjectSettings(files[0]).Audio.SampleFreq;

  TMixdown mixdown(show);
  mixdown.SampleRate = rate;
  mixdown.Signal = signal;
  mixdown.Timecode = timecode;
  mixdown.Background = false;  // no window to keep responsive
  // current is only what progress is measured against: without --to it ends at the show's end, and
  // with --selected it is handed to SelectedRange. MixAll itself gets the raw to, -1 included.
  TMixdownRange current{from, to >= 0 ? to : TMixdown::ShowEnd(show)};
  if (selected) TMixdown::SelectedRange(show, current);
  int lastStep = -1;
  // Called on the mixing thread; only it touches these.
  mixdown.OnProgress = [&](int32_t Ms) {
    if (StopRequested()) mixdown.Cancel();
    // span is at least 1, so a range whose To equals From does not divide by zero. The step is
    // tenths of the range, clamped to 0..10: From 0, To 60000 and Ms 30000 give 5, printed as 50
    // %.
    const int64_t span = std::max<int64_t>(int64_t{current.To} - current.From, 1);
    const int step = static_cast<int>(std::clamp<int64_t>((Ms - current.From) * 10 / span, 0, 10));
    // A line is printed only when the tenth changes, not on every callback.
    if (step == lastStep) return;
    lastStep = step;
    std::fprintf(stderr, "kadrin-cli: Abmischung %d %% (%d ms)\n", step * 10, Ms);
  };
  mixdown.OnWarning = [](const QString& Text) { Note(Text); };
  // With --markers each part has its own range; resetting lastStep restarts the percentage for
  // each part.
  mixdown.OnPart = [&](int Index, const QString& Name, const TMixdownRange& Range) {
    current = Range;
    lastStep = -1;
    Note(QStringLiteral("Teil %1: %2 (%3 bis %4 ms)")
             .arg(Index + 1)
             .arg(Name)
             .arg(Range.From)
             .arg(Range.To));
  };

  // Lives exactly as long as the mix call below, during which OnProgress polls StopRequested.
  const TStopFlag stopFlag;
  // --markers and --selected go through their own calls; only the whole-show mix takes from and
  // to.
  const TMixdownResult result = markers    ? mixdown.MixMarkers(files[1])
                                : selected ? mixdown.MixSelected(files[1])
                                           : mixdown.MixAll(files[1], from, to);

  QJsonArray written;
  for (const TMixdownFile& f : result.Files)
    written.append(QJsonObject{{"file", f.FileName},
                               {"from", f.From},
                               {"to", f.To},
                               {"ms", f.To - f.From},
                               {"frames", static_cast<double>(f.Frames)}});
  QJsonObject summary{{"files", written},
                      {"warnings", QJsonArray::fromStringList(result.Warnings)},
                      {"sampleRate", rate}};
  if (!result.Message.isEmpty()) summary["message"] = result.Message;
  if (result.Cancelled) summary["cancelled"] = true;
  // A fault returns before any JSON is printed. A cancel still prints the summary of the files
  // already written, then exits with kCancelled.
  if (!result.Ok && !result.Cancelled) return Fail(result.Message);
  PrintJson(summary);
  if (result.Cancelled) {
    Note(result.Message);
    return kCancelled;
  }
  if (!result.Message.isEmpty()) Note(result.Message);
  return 0;
}

namespace {

// DoneName is the key for the list of handled files ("copied" or "deleted"); "refusal" appears
// only when the export gave one.
QJsonObject ExportJson(const TExportResult& Result, const char* DoneName) {
  QJsonArray failed;
  for (const TExportFailure& f : Result.Failed)
    failed.append(QJsonObject{{"file", f.File}, {"error", f.Error}});
  QJsonObject json{{DoneName, QJsonArray::fromStringList(Result.Done)},
                   {"skipped", QJsonArray::fromStringList(Result.Skipped)},
                   {"failed", failed}};
  if (!Result.Refusal.isEmpty()) json.insert("refusal", Result.Refusal);
  return json;
}

// Slide pictures live in the picture folders of the project's settings;
// --picture-dir names one folder instead.
bool ParseExportArgs(const QStringList& Args, QStringList& Positional, QStringList& Flags,
                     QString& PictureDir, QString& Error) {
  // --picture-dir takes the next argument as its value. As the last argument it lands in Flags
  // like any other option, where the calling command's flag check refuses it.
  for (int i = 0; i < Args.size(); ++i) {
    if (Args[i] == QLatin1String("--picture-dir") && i + 1 < Args.size()) {
      PictureDir = Args[++i];
    } else if (Args[i].startsWith(QLatin1String("--"))) {
      Flags.append(Args[i]);
    } else {
      Positional.append(Args[i]);
    }
  }
  // Only a missing show file is checked here; callers answer any false with their own usage text.
  if (Positional.isEmpty()) {
    Error = QStringLiteral("keine Show-Datei angegeben");
    return false;
  }
  return true;
}

// Reading the show set the settings' picture folders; the option replaces them.
void UseExportPictureDir(const QString& PictureDir) {
  // The one folder serves as both the main and the alternative picture folder.
  if (!PictureDir.isEmpty()) SetPicturePaths(PictureDir, PictureDir);
}

int ReportExport(const TExportResult& Result, const char* DoneName) {
  for (const TExportFailure& f : Result.Failed) Note(f.Error);
  if (!Result.Refusal.isEmpty()) Note(Result.Refusal);
  PrintJson(ExportJson(Result, DoneName));
  // Failures and the refusal go to standard error as well as into the JSON; the status follows
  // Result.Ok().
  return Result.Ok() ? 0 : kCliFault;
}

}  // namespace

int ExportProjectCommand(const QStringList& Args, TShowReader Read) {
  QStringList positional, flags;
  QString pictureDir, error;
  const QString usage = QStringLiteral(
      "Aufruf: export-project SHOW ORDNER --pictures|--waves|--all [--picture-dir ORDNER]");
  // Takes exactly the show and the target folder, plus exactly one of --pictures, --waves or
  // --all.
  if (!ParseExportArgs(Args, positional, flags, pictureDir, error) || positional.size() != 2 ||
      flags.size() != 1)
    return Fail(usage);
  TExportKind kind = TExportKind::All;
  if (flags[0] == QLatin1String("--pictures"))
    kind = TExportKind::Pictures;
  else if (flags[0] == QLatin1String("--waves"))
    kind = TExportKind::Waves;
  else if (flags[0] != QLatin1String("--all"))
    return Fail(QStringLiteral("unbekannte Option „%1“; %2").arg(flags[0], usage));
  // A target that does not exist yet passes; only an existing path that is not a folder is
  // refused.
  if (QFileInfo(positional[1]).exists() && !QFileInfo(positional[1]).isDir())
    return Fail(QStringLiteral("„%1“ ist kein Ordner").arg(positional[1]));

  TShow show;
  if (!Read(positional[0], show, error)) return Fail(error);
  // Comes after Read, since reading the show sets the picture folders this option overrides.
  UseExportPictureDir(pictureDir);
  TProjectExport exporter(show);
  exporter.ProjectFile = positional[0];
  exporter.OnFile = [](int, int, const QString& File) {
    Note(QStringLiteral("Kopiere  %1").arg(QFileInfo(File).fileName()));
  };
  return ReportExport(exporter.Export(kind, positional[1]), "copied");
}

int DeletePicturesCommand(const QStringList& Args, TShowReader Read) {
  QStringList positional, flags;
  QString pictureDir, error;
  // Takes one show file and no flags; --picture-dir is the only option.
  if (!ParseExportArgs(Args, positional, flags, pictureDir, error) || positional.size() != 1 ||
      !flags.isEmpty())
    return Fail(QStringLiteral("Aufruf: delete-pictures SHOW [--picture-dir ORDNER]"));
  TShow show;
  if (!Read(positional[0], show, error)) return Fail(error);
  UseExportPictureDir(pictureDir);
  // The same rule as in the program: only from the show's own folder, into
  // the trash.
  TProjectExport exporter(show);
  exporter.ProjectFile = positional[0];
  exporter.OnFile = [](int, int, const QString& File) {
    Note(QStringLiteral("In den Papierkorb  %1").arg(QFileInfo(File).fileName()));
  };
  return ReportExport(exporter.DeletePictures(), "deleted");
}

}  // namespace kadrin
