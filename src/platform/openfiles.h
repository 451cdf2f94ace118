#pragma once
// The number of files the process may hold open. The track mixer keeps one
// reader open for every sample still to play, so a long show needs more than
// the usual soft limit of 1024; the hard limit is usually far higher.

namespace kadrin {

// Raises the soft limit of open files to the hard limit. Returns the limit now
// in force (0 when it cannot be read).
long RaiseOpenFileLimit();

}  // namespace kadrin
