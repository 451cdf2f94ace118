#pragma once
// Settings of one slide projector, as the settings dialog fills them.

#include <cstdint>

namespace kadrin {

struct TProjectorSettings {
  bool Carousel = true;       // round tray; false = straight magazine
  uint8_t TrayMode = 1;       // 0 as early as possible, 1 optimal, 2 as late as possible
  int32_t CyclusTime = 1500;  // ms per position, 500..2500
  bool RandomAccess = false;  // seeks at 10 positions per second
  int32_t StepDelay = 700;    // lamp afterglow in ms, 0..1500
  int32_t DiaMax = 80;        // slides per magazine
  int32_t ProScreen = 0;      // screen area of this projector
  bool operator==(const TProjectorSettings&) const = default;
};

// Automatic homing five seconds after the end.
enum THomeMode : uint8_t { kHomeOff = 0, kHomeEach = 1, kHomeAll = 2 };

}  // namespace kadrin
