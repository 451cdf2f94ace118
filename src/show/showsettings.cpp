/*
 * Turns stored program settings into the projector settings and home mode a show takes, clamping
 * each value into its range before ApplyShowSettings hands them to TShow::ApplySettings.
 */
#include "show/showsettings.h"

#include <algorithm>

#include "settings/settings.h"
#include "show/show.h"

namespace kadrin {

std::array<TProjectorSettings, kTrayCount> ProjectorSettingsOf(const TSettings& Settings) {
  std::array<TProjectorSettings, kTrayCount> out{};
  for (size_t p = 0; p < out.size(); ++p) {
    const TProjectorValues& v = Settings.Projectors[p];
    TProjectorSettings& s = out[p];
    s.Carousel = v.Carousel;
    s.TrayMode = static_cast<uint8_t>(std::clamp(v.TrayMode, 0, 2));
    // Out-of-range values are pulled to the nearest bound: a CyclusTime of 3000 becomes 2500, and
    // a DiaMax of 0 becomes 1.
    s.CyclusTime = std::clamp(v.CyclusTime, 500, 2500);
    s.RandomAccess = v.RandomAccess;
    s.StepDelay = std::clamp(v.StepDelay, 0, 1500);
    s.DiaMax = std::clamp(v.DiaMax, 1, kTraySlots - 1);
    s.ProScreen = std::clamp(v.ProScreen, 0, TSettings::kScreens - 1);
  }
  return out;
}

uint8_t HomeModeOf(const TSettings& Settings) {
  return static_cast<uint8_t>(std::clamp(Settings.AVHardware.HomeMode, 0, 2));
}

void ApplyShowSettings(TShow& Show, const TSettings& Settings) {
  Show.ApplySettings(ProjectorSettingsOf(Settings), HomeModeOf(Settings));
}

}  // namespace kadrin
