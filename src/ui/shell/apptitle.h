#pragma once
// Names the program presents to the user and to the settings store.

#include "version.h"

namespace kadrin {

// Application title; window captions and the single-instance check use it.
inline constexpr char kAppTitle[] = " KADRIN  " KADRIN_VERSION;
inline constexpr char kAppVersion[] = KADRIN_VERSION;

// QSettings names: the standard settings live below "5.0/" of this pair.
inline constexpr char kOrganisationName[] = "Marwenke";
inline constexpr char kApplicationName[] = "Kadrin";

}  // namespace kadrin
