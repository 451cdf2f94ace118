#pragma once
// What the "Tonlink Digital" positioning stream and the "Varilink" packets
// tell a player about the show at one time: projector positions, snap flags
// and brightness, relays and dimmers. The encoders ask a source for it, so
// they neither know the show document nor look for it anywhere.

#include <array>
#include <cstdint>

#include "show/dias.h"

namespace kadrin {

struct TSignalState {
  static constexpr int kDimmers = 16;
  std::array<int32_t, kTrayCount> Position{};    // tray position, raw
  std::array<int32_t, kTrayCount> Brightness{};  // 0..1000
  uint16_t Snaps = 0;                            // bit per projector
  uint16_t Relays = 0;                           // relay layout of the controller
  std::array<int32_t, kDimmers> Dimmers{};       // 0..1000 (10 mV)
};

class TSignalStateSource {
 public:
  virtual ~TSignalStateSource() = default;
  // Fills Position, Brightness and Snaps at show time T. Called from the
  // audio callback: must not allocate or lock.
  virtual void ProjectorsAt(int32_t T, TSignalState& State) const = 0;
  // Fills Relays and Dimmers at show time T; the same rules.
  virtual void AuxAt(int32_t T, TSignalState& State) const = 0;
  // Tray length setting of a projector (positions are sent modulo it + 1).
  virtual int32_t DiaMax(int Projector) const = 0;
};

}  // namespace kadrin
