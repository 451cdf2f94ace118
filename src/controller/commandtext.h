#pragma once
// Controller commands are short ASCII texts built printf-style.

#include <QByteArray>

namespace kadrin {

// At most 63 characters; a longer result is cut.
__attribute__((format(printf, 1, 2))) QByteArray FormatCommand(const char* Fmt, ...);

}  // namespace kadrin
