#pragma once
// The show document: slides, slide, audio and aux tracks, dissolve curves,
// markers, and the projector and aux lists derived from them.

#include <array>
#include <memory>

#include "platform/markerlist.h"
#include "show/audiotrack.h"
#include "show/auxlist.h"
#include "show/auxtrack.h"
#include "show/cuelist.h"
#include "show/curves.h"
#include "show/dias.h"
#include "show/diatrack.h"
#include "show/projector.h"
#include "show/undo.h"

namespace kadrin {

constexpr int kSlideTracks = 16;
constexpr int kAudioTracks = 8;
constexpr int kAuxTracks = 4;
// Steps the undo history keeps: each holds whole tracks, so it is bounded.
constexpr int kDefaultUndoLimit = 100;
constexpr int kAllTracks = kAudioTracks + kSlideTracks + kAuxTracks;

class TShow {
 public:
  TShow();
  ~TShow();
  TShow(const TShow&) = delete;
  TShow& operator=(const TShow&) = delete;

  TDias& Dias() { return dias_; }
  const TDias& Dias() const { return dias_; }
  TDiaTrack& DiaTrack(int i) { return *diaTracks_[static_cast<size_t>(i)]; }
  const TDiaTrack& DiaTrack(int i) const { return *diaTracks_[static_cast<size_t>(i)]; }
  TAudioTrack& AudioTrack(int i) { return *audioTracks_[static_cast<size_t>(i)]; }
  const TAudioTrack& AudioTrack(int i) const { return *audioTracks_[static_cast<size_t>(i)]; }
  TAuxTrack& AuxTrack(int i) { return *auxTracks_[static_cast<size_t>(i)]; }
  const TAuxTrack& AuxTrack(int i) const { return *auxTracks_[static_cast<size_t>(i)]; }
  const TAuxList& AuxList() const { return auxList_; }
  // All 28 tracks in one row: 0..7 audio, 8..23 slide, 24..27 aux.
  TMediaTrack& Track(int i);
  const TMediaTrack& Track(int i) const;

  // Editing the selection of all tracks at once; group numbers are shared
  // by every track.
  int SelectedCount() const;
  // The smallest group number >= 1 that no element of any track carries.
  int FreeGroup() const;
  // Every selected element joins one new group, whose number is returned.
  int FormGroup();
  // Every selected element leaves its group and is deselected.
  void DissolveGroup();
  void SetSelectedFreezed(bool V);
  // Deletes every selected element (each track from its last to its first);
  // returns how many went.
  int DeleteSelected();
  // Switches the selected slide events or aux events on or off.
  void SetSelectedDiaActive(bool V);
  void SetSelectedAuxActive(bool V);
  // Relay command of the selected aux events, mute of the selected samples.
  void SetSelectedAuxCommand(bool On);
  void SetSelectedSamplesMuted(bool V);
  // A new slide for event C (not yet on a track): into the free tray slot of
  // an enabled projector whose transports to and from it fit best around C in
  // the projector lists, else into the first empty pool slot. C refers to it
  // afterwards; nullptr (and C unchanged) when even the pool is full.
  TDia* AllocateSlide(TCue& C, const std::array<bool, kTrayCount>& Projectors);
  // Deletes marker i and, first, its partner when it has one.
  void DeleteMarker(int i);
  TCurveTable& Curves() { return curves_; }
  const TCurveTable& Curves() const { return curves_; }
  TMarkerList& Markers() { return markers_; }
  const TMarkerList& Markers() const { return markers_; }
  TCueList& CueList(int p) { return cueLists_[static_cast<size_t>(p)]; }
  const TCueList& CueList(int p) const { return cueLists_[static_cast<size_t>(p)]; }

  const std::array<TProjectorSettings, kTrayCount>& ProjectorSettings() const { return settings_; }
  uint8_t HomeMode() const { return homeMode_; }
  // Distributes the projector settings: the projector lists re-time their
  // events and every tray slide takes its projector's screen area.
  void ApplySettings(const std::array<TProjectorSettings, kTrayCount>& Settings, uint8_t HomeMode);

  void BuildAllCueLists();
  // Merges the active aux events into the aux list.
  void BuildAuxList();
  // Projector states of all sixteen projectors at T (after BuildAllCueLists).
  std::array<TProjectorState, kTrayCount> StateAt(int32_t T) const;

  // Empties everything: tracks, slides, markers; curves back to linear.
  // Settings and audio track levels are kept. The undo history goes; whether
  // the show counts as modified does not change.
  void Clear();

  // Every edit of the show goes through this stack as one step per gesture.
  TUndoStack& Undo() { return undo_; }
  const TUndoStack& Undo() const { return undo_; }

  // Modified when the stack is away from its saved state or when something
  // changed outside it (SetModified(true), e.g. a load that repaired
  // damage). SetModified(false) marks the present state as saved.
  bool Modified() const { return changedOutside_ || !undo_.IsClean(); }
  // An edit is being recorded (a TShowEdit lives): changes reported now
  // will be an undo step and need no mark of their own.
  bool EditOpen() const { return openEdits_ > 0; }
  void NoteEditOpen(int Delta) { openEdits_ += Delta; }
  void SetModified(bool V);

 private:
  TDias dias_;
  std::array<std::unique_ptr<TDiaTrack>, kSlideTracks> diaTracks_;
  std::array<std::unique_ptr<TAudioTrack>, kAudioTracks> audioTracks_;
  std::array<std::unique_ptr<TAuxTrack>, kAuxTracks> auxTracks_;
  TAuxList auxList_;
  TCurveTable curves_;
  TMarkerList markers_;
  std::array<TCueList, kTrayCount> cueLists_;
  std::array<TProjectorSettings, kTrayCount> settings_{};
  uint8_t homeMode_ = kHomeOff;
  int openEdits_ = 0;
  bool changedOutside_ = false;
  // Declared last, so destroyed first: its steps refer to the parts above.
  TUndoStack undo_;
};

}  // namespace kadrin
