/*
 * Fills the signal state from the show at a time T. Each projector's cue list gives position,
 * brightness and snap flag, the aux list gives relays and dimmer levels, and DiaMax reads a
 * projector's tray setting.
 */
#include "controller/showstatesource.h"

#include "show/show.h"

namespace kadrin {

void TShowStateSource::ProjectorsAt(int32_t T, TSignalState& State) const {
  State.Snaps = 0;
  for (int p = 0; p < kTrayCount; ++p) {
    const TProjectorState s = show_.CueList(p).StateAt(T);
    State.Position[static_cast<size_t>(p)] = s.Position;
    State.Brightness[static_cast<size_t>(p)] = s.Brightness;
    // Projector p sets bit p of Snaps.
    if (s.Snap) State.Snaps = static_cast<uint16_t>(State.Snaps | (1u << p));
  }
}

void TShowStateSource::AuxAt(int32_t T, TSignalState& State) const {
  const TAuxList& aux = show_.AuxList();
  State.Relays = static_cast<uint16_t>(aux.RelayStateAt(T));
  for (int d = 0; d < TSignalState::kDimmers; ++d)
    State.Dimmers[static_cast<size_t>(d)] = aux.DimmerLevelAt(T, d);
}

int32_t TShowStateSource::DiaMax(int Projector) const {
  // A projector number out of range yields 0.
  if (Projector < 0 || Projector >= kTrayCount) return 0;
  return show_.CueList(Projector).Settings().DiaMax;
}

}  // namespace kadrin
