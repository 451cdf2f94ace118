#pragma once
// The operating system's reasons for a failed file operation, in German.

#include <QString>

namespace kadrin {

// The reason for errno value Code: our own text for the common ones, the
// system's message otherwise, and never an empty or "unknown" text.
QString SystemErrorText(int Code);

}  // namespace kadrin
