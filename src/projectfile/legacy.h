#pragma once
// Event-list files ".kdx" of the program's version 2/3 generations: the
// compiled controller list of a show as 32-byte records. Importing turns it
// back into an editable show.

#include <QByteArrayView>
#include <QString>

namespace kadrin {

class TShow;

struct TLegacyResult {
  // False: not such a file, or it could not be opened; nothing was imported.
  bool Ok = false;
  QString Error;
  // Records that have no event of their own (pulses, dimmer levels).
  int Unimported = 0;
  // What the user is told about them; empty when there are none.
  QString Warning;
};

// Adds the file's slide events (with the slides they need in the trays),
// relay events on the first two aux tracks and CD-player markers to an empty
// show, rebuilds the projector and aux lists and marks the show modified.
// A file that is no regular file or larger than kMaxShowFileSize is refused.
TLegacyResult ImportLegacy(TShow& Show, const QString& FileName);
// The same from the file's bytes.
TLegacyResult ImportLegacyData(TShow& Show, QByteArrayView Data);

}  // namespace kadrin
