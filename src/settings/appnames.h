#pragma once
// The names the settings store is filed under; the GUI sets them on the
// application too, so the application data folder follows them.

namespace kadrin {

// QSettings names: the standard settings live below "5.0/" of this pair.
inline constexpr char kOrganisationName[] = "Marwenke";
inline constexpr char kApplicationName[] = "Kadrin";

}  // namespace kadrin
