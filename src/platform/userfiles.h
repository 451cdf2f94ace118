#pragma once
// The user's own files and folders. The user's files are deleted the way the
// desktop does it: into the desktop's common trash folders (for
// files on the home's drive $XDG_DATA_HOME/Trash, else the trash at the top
// of their own drive), where the file manager can restore them. Nothing here
// deletes a file for good: without a trash to take it, a file stays.

#include <QString>
#include <QStringList>

namespace kadrin {

// Moves File into the trash. False, with a German reason naming the file,
// when it is not there or no trash takes it; the file is then untouched.
bool MoveToTrash(const QString& File, QString& Error);

// The folder of the desktop's user data: $XDG_DATA_HOME, or ~/.local/share.
// Its "Trash" holds what MoveToTrash took from the home's drive.
QString UserTrashFolder();

// A folder of this user's alone for sockets and other short-lived files:
// $XDG_RUNTIME_DIR, or the user's cache folder where that is missing, never a
// fixed name in the temporary folder all users share.
QString PrivateRuntimeFolder();

}  // namespace kadrin
