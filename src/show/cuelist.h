#pragma once
// Per-projector event lists: the active slide events of one projector in time
// order, the transport and lamp timing derived from them, and the projector's
// state at any time.

#include <array>
#include <cstdint>
#include <vector>

#include "show/cue.h"
#include "show/projector.h"

namespace kadrin {

class TDiaTrack;

struct TProjectorState {
  int32_t Position = 0;
  bool Snap = false;
  int32_t Brightness = 0;
  bool operator==(const TProjectorState&) const = default;
};

struct TLampRamp {
  int32_t RampStart = -1;
  int32_t RampLength = 0;
};

class TCueList {
 public:
  // The events are referenced, never owned; Curves must outlive the list.
  explicit TCueList(const TCurveTable* Curves = nullptr) : curves_(Curves) {}

  void SetCurves(const TCurveTable* Curves) { curves_ = Curves; }
  void ApplySettings(const TProjectorSettings& Settings, uint8_t HomeMode);
  const TProjectorSettings& Settings() const { return settings_; }
  uint8_t HomeMode() const { return homeMode_; }

  int Count() const { return static_cast<int>(cues_.size()); }
  TCue* Cue(int i) const;
  int IndexOfTime(int32_t T) const;

  int32_t TransportDuration(int32_t FromPos, int32_t ToPos) const;
  int32_t TransportStartTime(int32_t PrevEnd, int32_t CurStart, int32_t PrevPos,
                             int32_t CurPos) const;
  static TLampRamp LampRamp(int32_t PrevEnd, int32_t TransportStart, bool CurSnapIn,
                            bool PrevSnapOut, int32_t CurStart);
  void Update(int i);
  TProjectorState StateAt(int32_t T) const;
  static void SetTransportEnd(TCue* Cue, int32_t T) { Cue->SetTransportEnd(T); }

  int32_t LastEnd() const { return lastEnd_; }
  int32_t ShowEnd() const { return showEnd_; }

 private:
  friend void BuildAllCueLists(const std::array<TDiaTrack*, 16>& Tracks,
                               std::array<TCueList, 16>& Lists);
  std::vector<TCue*> cues_;
  TProjectorSettings settings_;
  uint8_t homeMode_ = kHomeOff;
  int32_t lastEnd_ = 0;
  int32_t showEnd_ = 0;
  const TCurveTable* curves_ = nullptr;
};

// Rebuilds the sixteen projector lists from the sixteen slide tracks.
void BuildAllCueLists(const std::array<TDiaTrack*, 16>& Tracks, std::array<TCueList, 16>& Lists);

}  // namespace kadrin
