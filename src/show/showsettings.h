#pragma once
// What the show takes from the settings: each projector's timing, tray and
// screen area, and the automatic homing after the end. The program and every
// command of kadrin-cli hand them over the same way.

#include <array>

#include "show/dias.h"
#include "show/projector.h"

namespace kadrin {

class TSettings;
class TShow;

// The projector values of Settings, kept inside what the projector lists
// can time (a damaged layout file may hold anything).
std::array<TProjectorSettings, kTrayCount> ProjectorSettingsOf(const TSettings& Settings);
// "HomeMode" as the projector lists use it.
uint8_t HomeModeOf(const TSettings& Settings);
// Both into Show: the projector lists re-time their events, every tray slide
// takes its projector's screen area. Changes no undo step.
void ApplyShowSettings(TShow& Show, const TSettings& Settings);

}  // namespace kadrin
