#pragma once
// Project files (".kd5", read also as ".kd4") and block files (".kb5"): the
// whole show, or the selected events with the slides they use, as enciphered
// text lines of keyword lines and fixed-layout records.

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "projectfile/linecipher.h"

class QIODevice;

namespace kadrin {

class TShow;
class TWriteSink;

struct TProjectFileOptions {
  // The wave directories of the settings; either may be empty.
  QString WaveDir, AltWaveDir;
  // The arranger's scroll range, for the MIMA line.
  int32_t RangeMin = 0, RangeMax = 900000;
  // Callers in the program pass the keys of the settings (InitialKey, Seed).
  TCipherKeys Keys = TCipherKeys::Defaults();
  // Whether the stored waveform display data of a wave file is present and
  // current. A sample keeps its stored "show waveform" flag only when this
  // says yes; without it the flag is taken as stored.
  std::function<bool(const QString& WaveFile)> WaveformDataCurrent;
  // Where a save's bytes go; nullptr for the disk. Tests put in one that fails.
  TWriteSink* Sink = nullptr;
  // ReloadAudio takes only the events of these waves (as the file names
  // them): those that were missing before. Every other event of the file is
  // on its track already, or was moved or deleted by the user since.
  QByteArrayList ReloadWaves;
};

struct TLoadResult {
  // False: nothing was read, the show is as it was, Error says why (no
  // regular file, too large, not a project's header lines).
  bool Ok = true;
  // Audio events whose wave file is missing or unreadable; the program warns
  // with this count and text 268.
  int MissingWaves = 0;
  // Their names as the file gives them (each once).
  QByteArrayList MissingWaveNames;
  // Lines that were damaged: skipped records, garbled texts, missing ends.
  int DamagedRecords = 0;
  // What of the file was damaged or lost and where, one German line each
  // ("Zeile 63: ..."); empty for a file as the writer wrote it. The show
  // holds what could be read.
  QStringList Damage;
  // Events and markers skipped because a time of theirs (with the block's
  // offset) lies beyond the largest show time.
  int LateRecords = 0;
  // All of them together; any of them leaves a loaded project modified.
  int Failures = 0;
  QString Error;
};

// Writes a project (IsProject) or a block of the selected events. FileName's
// extension is replaced by ".kd5" or ".kb5". The new file is written beside
// the old one and renamed into place; the old one is kept as ".bak". On
// failure Error says why, and the previous file and the modified flag stay as
// they were. Success clears the modified flag. Text the file's code page
// (Windows-1252) cannot hold is written with "?" for the characters it lacks
// and stays whole in the show; Unwritable, when given, receives the fields
// concerned, one German name each ("Titel von Dia A/5").
bool SaveShow(TShow& Show, const QString& FileName, bool IsProject,
              const TProjectFileOptions& Options, QString& Error,
              QStringList* Unwritable = nullptr);

// Reads a project into the emptied show (the caller empties it and resets the
// curves) or merges a block, adding Offset ms to every event time; merged
// events come selected. A missing file, one that is no regular file or larger
// than kMaxShowFileSize, or one whose header lines are not a project's
// (damaged, or written with other keys) changes nothing (Ok false, Error
// names it). Afterwards the projector and aux lists are rebuilt; a project
// leaves the show modified exactly when something failed, a block always.
TLoadResult LoadShow(TShow& Show, const QString& FileName, bool IsProject, int32_t Offset,
                     const TProjectFileOptions& Options);
// The same from a device (a file in memory, say). FileName names it in
// messages, and its folder is one of the places waves are looked for.
TLoadResult LoadShow(TShow& Show, QIODevice& Device, const QString& FileName, bool IsProject,
                     int32_t Offset, const TProjectFileOptions& Options);

// Whether the file would load: it can be read and its header lines are a
// project's or a block's. Nothing is read into a show; Error says why not.
TLoadResult ProbeShow(const QString& FileName, const TProjectFileOptions& Options);

// The earliest start in ms of the selected events a block file was written
// with (the extension is replaced by ".kb5"); 0 when unknown.
int32_t BlockStart(const QString& FileName, const TProjectFileOptions& Options);
int32_t BlockStart(QIODevice& Device, const TProjectFileOptions& Options);

// Reads the audio events of the project again, e.g. after the wave
// directories changed: the events of Options.ReloadWaves whose waves are found
// now are added; nothing else of the show changes. Failures as in LoadShow;
// the show becomes modified when something failed.
TLoadResult ReloadAudio(TShow& Show, const QString& FileName, const TProjectFileOptions& Options);
TLoadResult ReloadAudio(TShow& Show, QIODevice& Device, const QString& FileName,
                        const TProjectFileOptions& Options);

}  // namespace kadrin
