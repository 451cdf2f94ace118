#include "show/show.h"

namespace kadrin {

TShow::TShow() {
  for (int i = 0; i < kSlideTracks; ++i)
    diaTracks_[static_cast<size_t>(i)] = std::make_unique<TDiaTrack>(i);
  for (TCueList& list : cueLists_) list.SetCurves(&curves_);
  ApplySettings(settings_, homeMode_);
}

TShow::~TShow() = default;

void TShow::ApplySettings(const std::array<TProjectorSettings, kTrayCount>& Settings,
                          uint8_t HomeMode) {
  settings_ = Settings;
  homeMode_ = HomeMode;
  std::array<int32_t, kTrayCount> screens{};
  for (size_t p = 0; p < settings_.size(); ++p) {
    cueLists_[p].ApplySettings(settings_[p], homeMode_);
    screens[p] = settings_[p].ProScreen;
  }
  dias_.SetTrayScreens(screens);
}

void TShow::BuildAllCueLists() {
  std::array<TDiaTrack*, kSlideTracks> tracks{};
  for (size_t i = 0; i < tracks.size(); ++i) tracks[i] = diaTracks_[i].get();
  kadrin::BuildAllCueLists(tracks, cueLists_);
}

std::array<TProjectorState, kTrayCount> TShow::StateAt(int32_t T) const {
  std::array<TProjectorState, kTrayCount> states;
  for (size_t p = 0; p < states.size(); ++p) states[p] = cueLists_[p].StateAt(T);
  return states;
}

void TShow::Clear() {
  // Events go before the slides they refer to.
  for (auto& track : diaTracks_) {
    track->Clear();
    track->SetInActive(false);
  }
  BuildAllCueLists();
  dias_.Clear();
  markers_.Clear();
  curves_.Reset();
}

}  // namespace kadrin
