#pragma once
// kadrin-cli's recording and card export commands.

#include <QStringList>

#include "app/cli_mixdown.h"

namespace kadrin {

int RecordCommand(const QStringList& Args);
int CardExportCommand(const QStringList& Args, TShowReader Read);

}  // namespace kadrin
