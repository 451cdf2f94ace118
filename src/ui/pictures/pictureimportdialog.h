#pragma once
// The program's side of importing pictures: the open dialog of the tray
// editor and the light table, and the import itself with a progress dialog
// ("Abbrechen") and one message at the end naming the files that were skipped
// and how many pictures did not fit.

#include <QStringList>

#include "pictures/pictureimport.h"

class QWidget;

namespace kadrin {

class TShow;

// The picture open dialog (title text 296; picture types the import reads;
// several files). Empty when the user cancelled.
QStringList AskPictureFiles(QWidget* Parent);

// ImportPictures with the hourglass, a progress dialog for more than a few
// files, and the closing message. The caller repaints its views afterwards.
TPictureImportResult ImportPicturesInteractive(QWidget* Parent, TShow& Show, int t, int p,
                                               const QStringList& Files,
                                               TImportPlacement Placement);

}  // namespace kadrin
