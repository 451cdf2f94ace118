#include "show/show.h"

namespace kadrin {

TShow::TShow() {
  for (int i = 0; i < kSlideTracks; ++i)
    diaTracks_[static_cast<size_t>(i)] = std::make_unique<TDiaTrack>(i);
  for (int i = 0; i < kAudioTracks; ++i) {
    audioTracks_[static_cast<size_t>(i)] = std::make_unique<TAudioTrack>(i);
    audioTracks_[static_cast<size_t>(i)]->Clear();  // gives the track its name
  }
  for (int i = 0; i < kAuxTracks; ++i)
    auxTracks_[static_cast<size_t>(i)] = std::make_unique<TAuxTrack>(i);
  for (TCueList& list : cueLists_) list.SetCurves(&curves_);
  undo_.SetUndoLimit(kDefaultUndoLimit);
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

void TShow::BuildAuxList() {
  std::array<TAuxTrack*, kAuxTracks> tracks{};
  for (size_t i = 0; i < tracks.size(); ++i) tracks[i] = auxTracks_[i].get();
  auxList_.Build(tracks);
}

std::array<TProjectorState, kTrayCount> TShow::StateAt(int32_t T) const {
  std::array<TProjectorState, kTrayCount> states;
  for (size_t p = 0; p < states.size(); ++p) states[p] = cueLists_[p].StateAt(T);
  return states;
}

void TShow::SetModified(bool V) {
  if (V) {
    changedOutside_ = true;
    return;
  }
  changedOutside_ = false;
  undo_.SetClean();
}

void TShow::Clear() {
  // The steps would restore into a show that is gone.
  const bool modified = Modified();
  undo_.Clear();
  changedOutside_ = modified;
  // Events go before the slides they refer to.
  for (auto& track : diaTracks_) {
    track->Clear();
    track->SetInActive(false);
  }
  BuildAllCueLists();
  for (auto& track : audioTracks_) track->Clear();
  for (auto& track : auxTracks_) {
    track->Clear();
    track->SetInActive(false);
    track->SetTitle(QString());
  }
  auxList_.Clear();
  dias_.Clear();
  markers_.Clear();
  curves_.Reset();
}

}  // namespace kadrin
