#pragma once

namespace kadrin {

// Lets the calling worker thread (mixdown, read-ahead) yield to the user
// interface: its nice value rises by a few steps. Lowering is always allowed.
void LowerThreadPriority();

}  // namespace kadrin
