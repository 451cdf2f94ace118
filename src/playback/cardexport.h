#pragma once
// Writing a show for the standalone players onto a memory card: the
// controller event list (a version 2/3 ".kdx" file) into the card's top
// folder, the whole arrangement with its control signal mixed into a
// temporary wave file, and then the outside conversion program started on
// that wave file for the card, not waited for. The "drive" of the card is a
// folder (its mount point).
//
// Threading: Run blocks the caller while the mixdown runs on its thread;
// OnProgress and OnWarning come from that thread. Cancel may come from any
// thread.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>

#include "playback/mixdown.h"

namespace kadrin {

class TShow;

struct TCardExportResult {
  bool Ok = false;
  bool Cancelled = false;
  // German, one line: the fault (file and reason), or with Ok a note such as
  // the skipped conversion.
  QString Message;
  QString EventListFile;  // written (also when the mixdown failed later)
  QString WaveFile;       // complete only with Ok
  int64_t WaveFrames = 0;
  bool ProgramStarted = false;
  QStringList ProgramArguments;
  int64_t ProgramPid = 0;
  QStringList Warnings;
};

class TCardExport {
 public:
  explicit TCardExport(TShow& Show) : show_(Show) {}

  // The settings "TempWavName", "MP3ToolFileName" and "MP3OutPath".
  QString TempWaveFile = DefaultTempWaveFile();
  QString Program = DefaultProgram();  // empty: no conversion
  QString CardDrive;
  // The control signal of "CueSignalMode" and the timecode of "TcBit16".
  TMixdownSignal Signal = TMixdownSignal::None;
  bool Timecode = false;

  std::function<void(int32_t)> OnProgress;  // show time in ms
  std::function<void(const QString&)> OnWarning;

  TCardExportResult Run();
  void Cancel();

  // The temporary wave file lies in the application data folder (the
  // program's own folder is not writable once installed); the conversion
  // program is our script beside the program.
  static QString DefaultTempWaveFile();
  static QString DefaultProgram();
  // "…/temp.wav" on the card "/media/karte" → "/media/karte/temp.kdx".
  static QString EventListFile(const QString& TempWaveFile, const QString& CardDrive);
  // What the conversion program is given: the wave file, the card and "X".
  static QStringList ProgramArguments(const QString& TempWaveFile, const QString& CardDrive);

 private:
  TShow& show_;
  TMixdown mixdown_{show_};
  std::atomic<bool> cancel_{false};
};

}  // namespace kadrin
