#pragma once
// The time text of the ruler, the scroll bar, the time labels and the editors.

#include <QString>
#include <cstdint>

namespace kadrin {

// T in ms as minutes:seconds.hundredths (hours in front from 100 minutes on);
// MilliSec shows three decimals; SecMode counts whole seconds only.
// Every division truncates toward zero.
QString FormatTime(int32_t T, bool SecMode, bool MilliSec);

}  // namespace kadrin
