#pragma once
// Importing many pictures into slots at once: the files a user chose in the
// open dialog, or image files and folders dropped from the desktop. The
// pictures are converted on worker threads (every core busy), the slots are
// filled on the calling thread, and the whole import is one undo step of the
// show with one rebuild of the projector lists. Cancelled, it leaves nothing
// behind: no slide, no picture file, no undo step.

#include <QString>
#include <QStringList>
#include <functional>

#include "show/trayedit.h"

namespace kadrin {

class TShow;

enum class TImportPlacement {
  // The k-th file goes to slot p + k: the slide there takes the picture, an
  // empty slot gets a new slide (the open dialog of the tray editor and the
  // light table).
  Consecutive,
  // The files go to the free slots from p on, in order; occupied slots are
  // skipped (pictures dropped from the desktop).
  FreeSlots,
};

struct TPictureImportResult {
  // The slots that received a picture, in file order.
  std::vector<TSlotRef> Slots;
  // Files that are no picture or could not be read, each "name: reason"
  // (German).
  QStringList Failed;
  // Pictures that found no slot (the tray or the pool was full).
  int NotPlaced = 0;
  bool Cancelled = false;
};

// The files of a drop in name order: files as given, folders replaced by the
// files directly inside them (sorted by name, hidden ones skipped).
QStringList ExpandDroppedPaths(const QStringList& Paths);

// Imports Files into tray t (-1 = pool) from position p on. Progress, when
// given, is called on the calling thread with (done, total) and returns false
// to cancel.
TPictureImportResult ImportPictures(TShow& Show, int t, int p, const QStringList& Files,
                                    TImportPlacement Placement,
                                    const std::function<bool(int Done, int Total)>& Progress = {});

}  // namespace kadrin
