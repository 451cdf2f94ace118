/*
 * Puts a show on a memory card for the standalone players: Run checks the card folder, the
 * temporary wave name and the conversion program, writes the legacy event list onto the card,
 * mixes the show into the temporary wave file, and finally starts the conversion program detached.
 * One TCardExportResult is filled step by step, so an early return still reports what was already
 * done. Cancel sets an atomic flag and forwards it to the mixdown, and the progress callback
 * forwards the flag again while the mixdown runs.
 */
#include "playback/cardexport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "controller/legacyexport.h"
#include "controller/signalbits.h"
#include "settings/settings.h"
#include "show/show.h"

namespace kadrin {

namespace {

// Why Program cannot run, or empty when it looks runnable.
QString ProgramFault(const QString& Program) {
  // A name with a slash is checked as it stands; any other name is looked up on the search path,
  // and findExecutable gives an empty string when nothing is found.
  const QString path =
      Program.contains(QLatin1Char('/')) ? Program : QStandardPaths::findExecutable(Program);
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) return QStringLiteral("nicht gefunden");
  if (info.isDir() || !info.isExecutable()) return QStringLiteral("nicht ausführbar");
  return {};
}

}  // namespace

QString TCardExport::DefaultTempWaveFile() {
  return TSettings::DefaultTempWaveFile();
}

QString TCardExport::DefaultProgram() {
  return TSettings::DefaultConversionProgram();
}

// Example with a backslash setting: "C:\tmp\temp.wav" has no slash, so the name starts after the
// backslash at index 6, giving "temp.wav", then "temp", then "<card>/temp.kdx". Because of dot >
// 0, a name such as ".wav" keeps its dot and becomes ".wav.kdx".
QString TCardExport::EventListFile(const QString& TempWaveFile, const QString& CardDrive) {
  // The name may come from a setting written with backslashes.
  QString name = TempWaveFile.mid(
      std::max(TempWaveFile.lastIndexOf(QLatin1Char('/')), TempWaveFile.lastIndexOf('\\')) + 1);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) name.truncate(dot);
  return QDir(CardDrive).filePath(name + QLatin1String(".kdx"));
}

QStringList TCardExport::ProgramArguments(const QString& TempWaveFile, const QString& CardDrive) {
  return {TempWaveFile, CardDrive, QStringLiteral("X")};
}

void TCardExport::Cancel() {
  cancel_.store(true, std::memory_order_relaxed);
  mixdown_.Cancel();
}

TCardExportResult TCardExport::Run() {
  TCardExportResult result;
  // Reset here, so a Cancel left over from an earlier run does not stop this one.
  cancel_ = false;
  const QFileInfo card(CardDrive);
  if (CardDrive.isEmpty() || !card.isDir()) {
    result.Message =
        QStringLiteral("Das Ausgabelaufwerk „%1“ ist kein vorhandener Ordner").arg(CardDrive);
    return result;
  }
  if (TempWaveFile.isEmpty()) {
    result.Message = QStringLiteral("Keine temporäre Wave-Datei angegeben");
    return result;
  }

  // Found out before the long mixdown rather than after it.
  if (!Program.isEmpty()) {
    const QString fault = ProgramFault(Program);
    if (!fault.isEmpty()) {
      result.Message = QStringLiteral("Das Umwandlungsprogramm „%1“ %2").arg(Program, fault);
      return result;
    }
  }

  // The event list goes onto the card before the mixdown, so after a cancelled or failed mixdown
  // it is already there; the cancel message names it.
  const QString list = EventListFile(TempWaveFile, CardDrive);
  QString error;
  if (!ExportLegacy(show_, list, error)) {
    result.Message = error;
    return result;
  }
  result.EventListFile = list;

  // The default lies in the application data folder, which may not exist yet.
  QDir().mkpath(QFileInfo(TempWaveFile).absolutePath());
  mixdown_.SampleRate = kSignalRate;
  mixdown_.Signal = Signal;
  mixdown_.Timecode = Timecode;
  mixdown_.OnProgress = [this](int32_t Ms) {
    // Cancel may have come before the mixdown took up its flag.
    if (cancel_.load(std::memory_order_relaxed)) mixdown_.Cancel();
    if (OnProgress) OnProgress(Ms);
  };
  mixdown_.OnWarning = OnWarning;
  TMixdownResult mix;
  // A Cancel that came after the reset above skips the mixdown altogether.
  if (cancel_)
    mix.Cancelled = true;
  else
    mix = mixdown_.MixAll(TempWaveFile);
  result.Warnings = mix.Warnings;
  if (mix.Cancelled) {
    result.Cancelled = true;
    result.Message = QStringLiteral("Abgebrochen; „%1“ ist auf der Karte, der Ton nicht").arg(list);
    return result;
  }
  if (!mix.Ok || mix.Files.empty()) {
    result.Message = mix.Message;
    return result;
  }
  // Only the first file the mixdown reports is used.
  result.WaveFile = mix.Files.front().FileName;
  result.WaveFrames = mix.Files.front().Frames;

  // Filled in even without a program, so the caller can show what would have been run.
  result.ProgramArguments = ProgramArguments(TempWaveFile, CardDrive);
  if (Program.isEmpty()) {
    result.Ok = true;
    result.Message =
        QStringLiteral("Kein Umwandlungsprogramm angegeben: „%1“ wurde nicht umgewandelt")
            .arg(TempWaveFile);
    return result;
  }
  // An argument list, never a shell: names with spaces or quotes stay names.
  qint64 pid = 0;
  // Not waited for; only the process id is passed back.
  if (!QProcess::startDetached(Program, result.ProgramArguments, {}, &pid)) {
    result.Message =
        QStringLiteral("Das Umwandlungsprogramm „%1“ lässt sich nicht starten").arg(Program);
    return result;
  }
  result.Ok = true;
  result.ProgramStarted = true;
  result.ProgramPid = pid;
  return result;
}

}  // namespace kadrin
