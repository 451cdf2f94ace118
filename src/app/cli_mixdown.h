#pragma once
// kadrin-cli's mixdown and project export commands.

#include <QString>
#include <QStringList>

namespace kadrin {

class TShow;

// Reads a show file; false with a one-line message.
using TShowReader = bool (*)(const QString& File, TShow& Show, QString& Error);

int MixdownCommand(const QStringList& Args, TShowReader Read);
int ExportProjectCommand(const QStringList& Args, TShowReader Read);
int DeletePicturesCommand(const QStringList& Args, TShowReader Read);

}  // namespace kadrin
