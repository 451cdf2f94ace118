#pragma once
// kadrin-cli's show commands: reading and writing shows by their file's
// extension, printing a show, its projector states and its compiled event
// list, converting between the file kinds, and the numbered texts.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "projectfile/projectfile.h"

namespace kadrin {

class TSettings;
class TShow;

bool ParseInt(const QString& Text, int32_t& Out);
// The file's extension in lower case.
QString Suffix(const QString& File);
// The settings in force for the project File, read once per file: its layout
// file (the project's name with ".cfg") when that holds the validity mark,
// else the user's standard. Nothing is written back. Every command that takes
// a project reads its values from here; its options win over them.
const TSettings& ProjectSettings(const QString& File);
// The project file options of a project's settings: the cipher keys and the
// wave folders the samples' files are looked up in.
TProjectFileOptions FileOptions(const TSettings& Settings);

// Reads a show by its file's extension with the project's settings; false
// with a one-line message. The settings' picture folders go to the slides
// (a command's --picture-dir replaces them afterwards), the wave folders to
// the samples; a project or block (.kd5, .kb5, .kd4) takes the projector
// values and the home mode of its settings, while a .json show carries its
// own, which win over a layout file beside it. A
// damaged project or block file is refused after its damage is listed on
// standard error, unless salvaging was asked for (--salvage): then what could
// be read is used and the list is a warning.
void SetSalvage(bool On);
bool ReadShow(const QString& File, TShow& Show, QString& Error);
// Writes a show by the target's extension; nothing half-written on failure.
bool WriteShow(TShow& Show, const QString& File, QString& Error);

int DumpCommand(const QStringList& Args);
int ConvertCommand(const QStringList& Args);
int ImportKdxCommand(const QStringList& Args);
int CompileCommand(const QStringList& Args);
int ExportKdxCommand(const QStringList& Args);
int StateCommand(const QStringList& Args);
int TextCommand(const QStringList& Args);

}  // namespace kadrin
