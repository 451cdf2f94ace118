/*
 * Holds every part of a show and runs the edits that span all tracks at once. The constructor
 * creates the 16 slide, 8 audio and 4 aux tracks and points each projector list at the shared
 * curve table. It then pushes the initial settings through ApplySettings. Track(i) maps one index
 * row onto the three track arrays, and the selection methods walk that row to change each selected
 * element. The projector lists are derived from the slide tracks, so BuildAllCueLists must run
 * after the tracks change and before StateAt reads them.
 */
#include "show/show.h"

#include <cmath>
#include <set>
#include <utility>

#include "show/cue.h"
#include "show/dia.h"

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
  // The lists keep a pointer to curves_ inside this object; TShow cannot be copied, so the pointer
  // names this show's table for as long as the show lives.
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
  // Qualified so the free function of the same name is called; an unqualified call would find this
  // member and recurse.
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

// Only SetModified(false) touches the undo stack: marking it clean makes Modified() false until
// the next step or outside change.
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

TMediaTrack& TShow::Track(int i) {
  // Shares the index mapping of the const overload; the cast only removes the const that
  // std::as_const added, and *this is not const here.
  return const_cast<TMediaTrack&>(std::as_const(*this).Track(i));
}

const TMediaTrack& TShow::Track(int i) const {
  // Example: i = 10 is past the 8 audio tracks, so it becomes slide track 2; i = 25 becomes aux
  // track 1.
  if (i < kAudioTracks) return AudioTrack(i);
  if (i < kAudioTracks + kSlideTracks) return DiaTrack(i - kAudioTracks);
  return AuxTrack(i - kAudioTracks - kSlideTracks);
}

int TShow::SelectedCount() const {
  int n = 0;
  for (int t = 0; t < kAllTracks; ++t) n += Track(t).GetSelCount();
  return n;
}

int TShow::FreeGroup() const {
  std::set<int> used;
  for (int t = 0; t < kAllTracks; ++t) {
    const TMediaTrack& track = Track(t);
    for (int i = 0; i < track.GetCount(); ++i) used.insert(track.GetGroup(i));
  }
  // Group 0 is what DissolveGroup sets, so the search starts at 1. Example: used {0, 1, 2, 4}
  // gives 3.
  int g = 1;
  while (used.count(g)) ++g;
  return g;
}

int TShow::FormGroup() {
  const int g = FreeGroup();
  for (int t = 0; t < kAllTracks; ++t) {
    TMediaTrack& track = Track(t);
    for (int i = 0; i < track.GetCount(); ++i)
      if (track.GetSelected(i)) track.SetGroup(i, g);
  }
  return g;
}

void TShow::DissolveGroup() {
  for (int t = 0; t < kAllTracks; ++t) {
    TMediaTrack& track = Track(t);
    for (int i = 0; i < track.GetCount(); ++i)
      if (track.GetSelected(i)) {
        track.SetGroup(i, 0);
        track.SetSelected(i, false);
      }
  }
}

void TShow::SetSelectedFreezed(bool V) {
  for (int t = 0; t < kAllTracks; ++t) {
    TMediaTrack& track = Track(t);
    for (int i = 0; i < track.GetCount(); ++i)
      if (track.GetSelected(i)) track.SetFreezed(i, V);
  }
}

int TShow::DeleteSelected() {
  int n = 0;
  for (int t = 0; t < kAllTracks; ++t) {
    TMediaTrack& track = Track(t);
    // Runs backwards so deleting element i only shifts elements already visited; a forward loop
    // would skip the element that moves into i.
    for (int i = track.GetCount() - 1; i >= 0; --i)
      if (track.GetSelected(i)) {
        track.Delete(i);
        ++n;
      }
  }
  return n;
}

void TShow::SetSelectedDiaActive(bool V) {
  for (auto& track : diaTracks_)
    for (int i = 0; i < track->Count(); ++i)
      if (track->GetSelected(i)) track->SetActive(i, V);
}

void TShow::SetSelectedAuxActive(bool V) {
  for (auto& track : auxTracks_)
    for (int i = 0; i < track->Count(); ++i)
      if (track->GetSelected(i)) track->SetActive(i, V);
}

void TShow::SetSelectedAuxCommand(bool On) {
  for (auto& track : auxTracks_)
    for (int i = 0; i < track->Count(); ++i)
      if (track->GetSelected(i)) track->SetCommand(i, On);
}

void TShow::SetSelectedSamplesMuted(bool V) {
  for (auto& track : audioTracks_)
    for (int i = 0; i < track->GetCount(); ++i)
      if (track->GetSelected(i)) track->SetSampleMuted(i, V);
}

void TShow::DeleteMarker(int i) {
  if (i < 0 || i >= markers_.Count()) return;
  // The ID is kept because deleting the partner first may shift marker i to another index; it is
  // found again by ID.
  const int32_t id = markers_[i].ID;
  markers_.BeginUpdate();
  const int partner = markers_.Partner(i);
  if (partner >= 0 && partner != i) markers_.Delete(partner);
  markers_.Delete(markers_.IndexOfID(id));
  markers_.EndUpdate();
}

TDia* TShow::AllocateSlide(TCue& C, const std::array<bool, kTrayCount>& Projectors) {
  // Used as the next start when no event follows, so the gap after C is open-ended and w comes out
  // near zero.
  constexpr int32_t kFar = 2000000000;
  const int32_t t = C.Start;
  const int32_t e = C.FadeOutEnd;
  double best = 2e9;
  int bestTray = -1;
  int bestSlot = -1;
  for (int i = 0; i < kTrayCount; ++i) {
    if (!Projectors[static_cast<size_t>(i)]) continue;
    const TCueList& list = cueLists_[static_cast<size_t>(i)];
    // n becomes the first event starting at or after t, so prev is the event before C and next the
    // one after it in this projector's list.
    int n = 0;
    while (n < list.Count() && list.Cue(n)->Start < t) ++n;
    const TCue* prev = n > 0 ? list.Cue(n - 1) : nullptr;
    const TCue* next = n < list.Count() ? list.Cue(n) : nullptr;
    const int32_t prevEnd = prev ? prev->FadeOutEnd : 0;
    const int32_t prevPos = prev && prev->Dia ? prev->Dia->Position() : 0;
    const int32_t nextStart = next ? next->Start : kFar;
    const int32_t nextPos = next ? (next->Dia ? next->Dia->Position() : 0) : prevPos;
    // The tray is skipped unless C fits into the gap: prev has faded out before C starts, and C
    // has faded out before next starts.
    if (!(prevEnd < nextStart && prevEnd < t && e < nextStart)) continue;
    for (int j = 0; j < 3; ++j)
      for (int k = 1; k <= 80; ++k) {
        // m runs over 1..80, 82..161 and 163..242, so slots 0, 81 and 162 are never chosen.
        const int m = 81 * j + k;
        if (!dias_.IsEmpty(i, m)) continue;
        // How much of the time before and after the event the transports take.
        const double v =
            std::abs((static_cast<double>(list.TransportDuration(prevPos, m)) + i + m) /
                     (static_cast<double>(t) - prevEnd));
        const double w =
            std::abs((static_cast<double>(list.TransportDuration(m, nextPos)) + i + m) /
                     (static_cast<double>(e) - nextStart));
        // Example: t = 1000, prevEnd = 400, transport 300, tray 0, slot 5 gives v = 305 / 600 ≈
        // 0.51. With e = 2000, nextStart = 3000 and transport 200, w = |205 / -1000| = 0.205. Both
        // are below 1, so the slot wins if 0.71 beats the best so far.
        if (v < 1 && w < 1 && v + w < best) {
          best = v + w;
          bestTray = i;
          bestSlot = m;
        }
      }
  }
  // No tray slot fitted: the slide goes to the first empty pool slot, tray -1.
  if (bestTray < 0) {
    bestSlot = 0;
    while (bestSlot < kPoolSlots && !dias_.IsEmpty(-1, bestSlot)) ++bestSlot;
    if (bestSlot == kPoolSlots) return nullptr;
  }
  auto* dia = new TDia(0);
  dias_.SetDia(bestTray, bestSlot, dia);
  C.Dia = dia;
  return dia;
}

}  // namespace kadrin
