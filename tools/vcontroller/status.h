#pragma once

#include <QString>

#include "memory.h"
#include "model.h"
#include "timecode.h"

namespace kadrin {

// What the controller would call itself for an identification reply (the hex
// digits after 'G'), by the model table the program reads it with.
QString IdentificationText(const QByteArray& id);
// Model code of an identification: its first hex digit, 0 when there is none.
int ModelOf(const QByteArray& id);

struct TStatusView {
  const TControllerState* State = nullptr;
  const TTimecode* Timecode = nullptr;
  const TMemoryServer* Memory = nullptr;
  QByteArray Id;
  QString PtyPath;
  int Baud = 0;
  double NowMs = 0.0;
  qint64 Commands = 0;
  qint64 Errors = 0;
  qint64 Bytes = 0;
};

// A text page with every projector, the relays, the CD player, timecode and
// memory, as the live status shows it.
QString FormatStatus(const TStatusView& view);

}  // namespace kadrin
