#pragma once
// kadrin-cli's mixdown and project export commands.

#include <QString>
#include <QStringList>

#include "playback/mixdown.h"

namespace kadrin {

class TShow;

// Reads a show file; false with a one-line message.
using TShowReader = bool (*)(const QString& File, TShow& Show, QString& Error);

// "digital" or "varilink" of a --signal option; false for anything else.
bool SignalByName(const QString& Name, TMixdownSignal& Out);

int MixdownCommand(const QStringList& Args, TShowReader Read);
int ExportProjectCommand(const QStringList& Args, TShowReader Read);
int DeletePicturesCommand(const QStringList& Args, TShowReader Read);

}  // namespace kadrin
