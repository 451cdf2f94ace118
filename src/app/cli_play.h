#pragma once
// kadrin-cli's controller commands: playing a show through the dissolve
// controller or the transport, and writing it into the controller's memory.

#include <QStringList>

namespace kadrin {

int PlayCommand(const QStringList& Args);
int TransferCommand(const QStringList& Args);

}  // namespace kadrin
