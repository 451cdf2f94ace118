#pragma once
// Names the program presents to the user and to the settings store.

#include "settings/appnames.h"
#include "version.h"

namespace kadrin {

// Application title; window captions and the single-instance check use it.
inline constexpr char kAppTitle[] = " KADRIN  " KADRIN_VERSION;
inline constexpr char kAppVersion[] = KADRIN_VERSION;

}  // namespace kadrin
