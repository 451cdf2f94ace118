#pragma once
// The file types the open and save dialogs offer, worded once for every
// dialog of the program.

#include <QString>

namespace kadrin {

// Wave files as the mixdowns write them.
inline QString WaveSaveFilter() {
  return QStringLiteral("Wave-Dateien (*.wav)");
}

// Every sound file a sample can be cut from.
inline QString WaveOpenFilter() {
  return QStringLiteral(
      "Wave-Dateien (*.wav *.WAV *.aif *.aiff *.flac *.ogg *.mp3);;Alle Dateien (*)");
}

inline QString AviFilter() {
  return QStringLiteral("AVI-Dateien (*.avi)");
}

}  // namespace kadrin
