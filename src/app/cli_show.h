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
// The user's standard settings, read once.
const TSettings& UserSettings();
// The project file options of the user's settings (the cipher keys).
TProjectFileOptions FileOptions();

// Reads a show by its file's extension; false with a one-line message. A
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
