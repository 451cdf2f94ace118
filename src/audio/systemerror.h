#pragma once

#include <QString>

namespace kadrin {

// The reason behind an errno value in German, whatever the system locale.
QString SystemErrorText(int Errno);

}  // namespace kadrin
