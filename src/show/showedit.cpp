/*
 * Records one undoable edit of a show as a pair of snapshots of the parts the gesture names. A
 * TShowEdit copies each named part into before_ the first time it is named. Commit then takes the
 * same parts again, drops every part whose before and after compare equal, and pushes what is left
 * as a TShowEditCommand. Undo and Redo restore one snapshot or the other while the show's
 * open-edit count is raised, so the changes they cause are not taken for a new edit. Selection
 * never counts as a change, so a gesture that only selects pushes nothing.
 */
#include "show/showedit.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "show/show.h"
#include "show/undo.h"

namespace kadrin {

namespace {

struct TDiaTrackSnap {
  // Track counts within the slide tracks, 0..15, not in the shared 0..27 row; the audio and aux
  // snapshots below count the same way within their own kind.
  int Track = 0;
  TDiaTrack::TState State;
  // The slide of each event by ID: undoing a slide change may bring a slide
  // back as a new object. The pointer in the copy is only compared, never
  // followed, until it is found in the store again.
  std::vector<uint32_t> DiaIDs;
};

struct TAudioTrackSnap {
  int Track = 0;
  TAudioTrack::TState State;
};

struct TAuxTrackSnap {
  int Track = 0;
  TAuxTrack::TState State;
};

// Selection is left out of every comparison: selecting alone is no edit and
// makes no undo step (a step that changes something still brings the
// selection of its tracks back).
bool SameCue(const TCue& a, uint32_t aDia, const TCue& b, uint32_t bDia) {
  return a.Start == b.Start && a.FadeInEnd == b.FadeInEnd && a.FadeOutStart == b.FadeOutStart &&
         a.FadeOutEnd == b.FadeOutEnd && a.Group == b.Group && a.Freezed == b.Freezed &&
         a.Level == b.Level && a.StartLevel == b.StartLevel && a.EndLevel == b.EndLevel &&
         a.WaitIn == b.WaitIn && a.WaitOut == b.WaitOut && a.CurveIn == b.CurveIn &&
         a.CurveOut == b.CurveOut && a.Pulse == b.Pulse && a.PulseOn == b.PulseOn &&
         a.PulseOff == b.PulseOff && a.Active == b.Active && a.Connect == b.Connect &&
         a.SnapIn == b.SnapIn && a.SnapOut == b.SnapOut && aDia == bDia;
}

bool SameSample(const TSample& a, const TSample& b) {
  return a.FileName() == b.FileName() && a.Format() == b.Format() &&
         a.DataLength() == b.DataLength() && a.Cuts() == b.Cuts() &&
         a.StartPosition() == b.StartPosition() && a.EndPosition() == b.EndPosition() &&
         a.Envelope() == b.Envelope() && a.Muted() == b.Muted() && a.StartTime() == b.StartTime() &&
         a.FadeInEnd() == b.FadeInEnd() && a.FadeOutStart() == b.FadeOutStart() &&
         a.Title == b.Title && a.Reserved == b.Reserved && a.Frozen == b.Frozen &&
         a.Group == b.Group && a.ShowWaveform == b.ShowWaveform;
}

bool SameAuxCue(const TAuxCue& a, const TAuxCue& b) {
  return a.Time() == b.Time() && a.Title == b.Title && a.Active == b.Active &&
         a.Freezed == b.Freezed && a.Group == b.Group && a.Command == b.Command &&
         a.RelayMask == b.RelayMask && a.DimmerMask == b.DimmerMask && a.Level == b.Level &&
         a.Rate == b.Rate;
}

// RefCount is left out: saving recounts it.
bool SameSlide(const TDias::TSlot& a, const TDias::TSlot& b) {
  const TDia& x = a.Slide;
  const TDia& y = b.Slide;
  return a.Tray == b.Tray && a.Position == b.Position && x.ID == y.ID && x.Fixed == y.Fixed &&
         x.Screen == y.Screen && x.ProjectorMask == y.ProjectorMask && x.Title == y.Title &&
         x.SourcePath == y.SourcePath;
}

// Slides are compared through the IDs taken with the snapshot, not through the pointers, since a
// restore may put a different object with the same ID in place.
bool Same(const TDiaTrackSnap& a, const TDiaTrackSnap& b) {
  if (a.State.Title != b.State.Title || a.State.InActive != b.State.InActive ||
      a.State.Cues.size() != b.State.Cues.size())
    return false;
  for (size_t i = 0; i < a.State.Cues.size(); ++i) {
    if (!SameCue(a.State.Cues[i], a.DiaIDs[i], b.State.Cues[i], b.DiaIDs[i])) return false;
  }
  return true;
}

bool Same(const TAudioTrackSnap& a, const TAudioTrackSnap& b) {
  const TAudioTrack::TState& x = a.State;
  const TAudioTrack::TState& y = b.State;
  if (x.Title != y.Title || x.DrawTitle != y.DrawTitle || x.Muted != y.Muted ||
      x.Volume != y.Volume || x.Panning != y.Panning || x.EditMode != y.EditMode ||
      x.Samples.size() != y.Samples.size())
    return false;
  for (size_t i = 0; i < x.Samples.size(); ++i) {
    if (!SameSample(*x.Samples[i], *y.Samples[i])) return false;
  }
  return true;
}

bool Same(const TAuxTrackSnap& a, const TAuxTrackSnap& b) {
  const TAuxTrack::TState& x = a.State;
  const TAuxTrack::TState& y = b.State;
  return x.Title == y.Title && x.DrawTitle == y.DrawTitle && x.InActive == y.InActive &&
         std::equal(x.Cues.begin(), x.Cues.end(), y.Cues.begin(), y.Cues.end(), SameAuxCue);
}

bool Same(const std::vector<TDias::TSlot>& a, const std::vector<TDias::TSlot>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameSlide);
}

// Keeps the parts of two lists that differ, in step.
template <typename T>
void DropSame(std::vector<T>& a, std::vector<T>& b) {
  // a and b must hold the same parts in the same order; TakeAgain builds the after snapshot in the
  // order of the before one, so index i names the same track in both.
  std::vector<T> keptA, keptB;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Same(a[i], b[i])) continue;
    keptA.push_back(std::move(a[i]));
    keptB.push_back(std::move(b[i]));
  }
  a = std::move(keptA);
  b = std::move(keptB);
}

}  // namespace

struct TShowEdit::TSnapshot {
  std::vector<TDiaTrackSnap> Dia;
  std::vector<TAudioTrackSnap> Audio;
  std::vector<TAuxTrackSnap> Aux;
  std::optional<std::vector<TMarker>> Markers;
  std::optional<std::vector<TDias::TSlot>> Slides;
  std::optional<TCurveTable> Curves;

  bool Empty() const {
    return Dia.empty() && Audio.empty() && Aux.empty() && !Markers && !Slides && !Curves;
  }

  void TakeTrack(const TShow& Show, int Index) {
    // Index is in the shared 0..27 row. Example: 25 is aux track 1 and 10 is slide track 2. A
    // track already in the snapshot keeps its first record.
    if (Index >= kFirstAuxTrackIndex) {
      const int t = Index - kFirstAuxTrackIndex;
      if (std::none_of(Aux.begin(), Aux.end(), [t](const auto& s) { return s.Track == t; }))
        Aux.push_back({t, Show.AuxTrack(t).SaveState()});
    } else if (Index >= kFirstSlideTrackIndex) {
      const int t = Index - kFirstSlideTrackIndex;
      if (std::any_of(Dia.begin(), Dia.end(), [t](const auto& s) { return s.Track == t; })) return;
      TDiaTrackSnap snap{t, Show.DiaTrack(t).SaveState(), {}};
      // Events without a slide record ID 0.
      for (const TCue& cue : snap.State.Cues) snap.DiaIDs.push_back(cue.Dia ? cue.Dia->ID : 0);
      Dia.push_back(std::move(snap));
    } else {
      const int t = Index - kFirstAudioTrackIndex;
      if (std::none_of(Audio.begin(), Audio.end(), [t](const auto& s) { return s.Track == t; }))
        Audio.push_back({t, Show.AudioTrack(t).SaveState()});
    }
  }

  void TakeMarkers(const TShow& Show) {
    if (Markers) return;
    Markers.emplace();
    const TMarkerList& list = Show.Markers();
    for (int i = 0; i < list.Count(); ++i) Markers->push_back(list[i]);
  }

  void TakeSlides(const TShow& Show) {
    if (!Slides) Slides = Show.Dias().SaveState();
  }

  void TakeCurves(const TShow& Show) {
    if (!Curves) Curves = Show.Curves();
  }

  // A snapshot of the same parts as this one, as they are now.
  TSnapshot TakeAgain(const TShow& Show) const {
    TSnapshot now;
    // Walking this snapshot's own lists keeps the parts in the same order in now, which DropSame
    // relies on.
    for (const auto& s : Dia) now.TakeTrack(Show, kFirstSlideTrackIndex + s.Track);
    for (const auto& s : Audio) now.TakeTrack(Show, kFirstAudioTrackIndex + s.Track);
    for (const auto& s : Aux) now.TakeTrack(Show, kFirstAuxTrackIndex + s.Track);
    if (Markers) now.TakeMarkers(Show);
    if (Slides) now.TakeSlides(Show);
    if (Curves) now.TakeCurves(Show);
    return now;
  }

  void Restore(TShow& Show) const {
    // Slides first: the events look their slides up by ID.
    if (Slides) Show.Dias().RestoreState(*Slides);
    if (!Dia.empty()) {
      // byID finds a slide by ID across the pool (t = -1, kPoolSlots places) and every tray
      // (kTraySlots each). present tells whether an old pointer still names a slide in the store.
      // emplace keeps the first slide of a repeated ID.
      std::unordered_map<uint32_t, TDia*> byID;
      std::unordered_set<const TDia*> present;
      const TDias& dias = Show.Dias();
      for (int t = -1; t < kTrayCount; ++t) {
        for (int p = 0; p < (t < 0 ? kPoolSlots : kTraySlots); ++p) {
          if (TDia* dia = dias.GetDia(t, p)) {
            byID.emplace(dia->ID, dia);
            present.insert(dia);
          }
        }
      }
      for (const TDiaTrackSnap& s : Dia) {
        TDiaTrack::TState state = s.State;
        for (size_t i = 0; i < state.Cues.size(); ++i) {
          TDia*& dia = state.Cues[i].Dia;
          // Same object still there: keeps the right one of two slides that
          // share an ID (a damaged file).
          if (present.count(dia) && dia->ID == s.DiaIDs[i]) continue;
          const auto it = byID.find(s.DiaIDs[i]);
          // An ID no longer in the store leaves the event without a slide.
          dia = it != byID.end() ? it->second : nullptr;
        }
        Show.DiaTrack(s.Track).RestoreState(state);
      }
    }
    for (const TAudioTrackSnap& s : Audio) Show.AudioTrack(s.Track).RestoreState(s.State);
    for (const TAuxTrackSnap& s : Aux) Show.AuxTrack(s.Track).RestoreState(s.State);
    if (Markers) {
      TMarkerList& list = Show.Markers();
      list.BeginUpdate();
      list.Clear();
      for (const TMarker& m : *Markers) list.Add(m);
      list.EndUpdate();
    }
    // The projector lists are derived from slide tracks and slides, so they are rebuilt only after
    // both are back; the aux list likewise follows its tracks.
    if (!Dia.empty() || Slides) Show.BuildAllCueLists();
    if (!Aux.empty()) Show.BuildAuxList();
    if (Curves) {
      // The projector lists read the table as they go; only the pictures
      // of the events that use a curve are out of date.
      Show.Curves() = *Curves;
      for (int t = 0; t < kSlideTracks; ++t) Show.DiaTrack(t).RepaintRange(0, kFarRight);
    }
  }

  // Takes the parts of Other this snapshot lacks.
  void AddMissing(TSnapshot&& Other) {
    MergeParts(Dia, Other.Dia, false);
    MergeParts(Audio, Other.Audio, false);
    MergeParts(Aux, Other.Aux, false);
    if (!Markers) Markers = std::move(Other.Markers);
    if (!Slides) Slides = std::move(Other.Slides);
    if (!Curves) Curves = std::move(Other.Curves);
  }

  // Takes every part of Other, over its own.
  void Replace(TSnapshot&& Other) {
    MergeParts(Dia, Other.Dia, true);
    MergeParts(Audio, Other.Audio, true);
    MergeParts(Aux, Other.Aux, true);
    if (Other.Markers) Markers = std::move(Other.Markers);
    if (Other.Slides) Slides = std::move(Other.Slides);
    if (Other.Curves) Curves = std::move(Other.Curves);
  }

  template <typename T>
  static void MergeParts(std::vector<T>& Own, std::vector<T>& Other, bool Overwrite) {
    for (T& part : Other) {
      const auto it = std::find_if(Own.begin(), Own.end(),
                                   [&part](const T& s) { return s.Track == part.Track; });
      if (it == Own.end())
        Own.push_back(std::move(part));
      else if (Overwrite)
        *it = std::move(part);
    }
  }

  // Leaves only what differs from After (which loses the same parts); true
  // when anything is left.
  bool KeepChanges(TSnapshot& After) {
    DropSame(Dia, After.Dia);
    DropSame(Audio, After.Audio);
    DropSame(Aux, After.Aux);
    // After holds Markers whenever this snapshot does, since TakeAgain takes the same parts, so
    // *After.Markers exists here; the same holds for Slides and Curves.
    if (Markers && *Markers == *After.Markers) {
      Markers.reset();
      After.Markers.reset();
    }
    if (Slides && Same(*Slides, *After.Slides)) {
      Slides.reset();
      After.Slides.reset();
    }
    if (Curves && *Curves == *After.Curves) {
      Curves.reset();
      After.Curves.reset();
    }
    return !Empty();
  }
};

namespace {

class TShowEditCommand : public TUndoCommand {
 public:
  TShowEditCommand(TShow& Show, const QString& Text, int MergeId, TShowEdit::TSnapshot Before,
                   TShowEdit::TSnapshot After)
      : TUndoCommand(Text),
        show_(Show),
        mergeId_(MergeId),
        before_(std::move(Before)),
        after_(std::move(After)) {}
  // The changes a restore reports belong to this step, not to a new edit.
  void Undo() override {
    show_.NoteEditOpen(1);
    before_.Restore(show_);
    show_.NoteEditOpen(-1);
  }
  void Redo() override {
    show_.NoteEditOpen(1);
    after_.Restore(show_);
    show_.NoteEditOpen(-1);
  }
  int Id() const override { return mergeId_; }
  // Example: edit 1 records track 8 going from A to B; edit 2 with the same id goes from B to C.
  // The merged step keeps before A and after C, so one undo returns to A.
  bool MergeWith(TUndoCommand& Next) override {
    auto* next = dynamic_cast<TShowEditCommand*>(&Next);
    // Only steps of this class on the same show merge; anything else stays a separate step.
    if (!next || &next->show_ != &show_) return false;
    // Parts both touched keep this one's before and take the newer after;
    // parts only the newer touched bring both.
    before_.AddMissing(std::move(next->before_));
    after_.Replace(std::move(next->after_));
    return true;
  }

 private:
  TShow& show_;
  int mergeId_;
  TShowEdit::TSnapshot before_;
  TShowEdit::TSnapshot after_;
};

}  // namespace

TShowEdit::TShowEdit(TShow& Show, QString Text)
    : show_(Show), text_(std::move(Text)), before_(std::make_unique<TSnapshot>()) {
  // Raised for the whole life of the edit, so EditOpen() is true while the gesture changes the
  // show, whether or not it commits.
  show_.NoteEditOpen(1);
}

TShowEdit::~TShowEdit() {
  show_.NoteEditOpen(-1);
}

TShowEdit& TShowEdit::Track(int Index) {
  // After Commit, naming more parts does nothing, so a later change is not recorded in this edit.
  if (!committed_ && Index >= 0 && Index < kTrackIndexCount) before_->TakeTrack(show_, Index);
  return *this;
}

TShowEdit& TShowEdit::Markers() {
  if (!committed_) before_->TakeMarkers(show_);
  return *this;
}

TShowEdit& TShowEdit::Slides() {
  if (!committed_) before_->TakeSlides(show_);
  return *this;
}

TShowEdit& TShowEdit::Curves() {
  if (!committed_) before_->TakeCurves(show_);
  return *this;
}

TShowEdit& TShowEdit::All() {
  for (int i = 0; i < kTrackIndexCount; ++i) Track(i);
  return Markers().Slides().Curves();
}

bool TShowEdit::Commit() {
  if (committed_) return false;
  // Set before the comparison, so an edit that changed nothing is also finished, and a second
  // Commit returns false.
  committed_ = true;
  TSnapshot after = before_->TakeAgain(show_);
  // KeepChanges trims both snapshots to the parts that differ. When none differ, no step is pushed
  // and Modified() stays as it was.
  if (!before_->KeepChanges(after)) return false;
  show_.Undo().Push(std::make_unique<TShowEditCommand>(show_, text_, mergeId_, std::move(*before_),
                                                       std::move(after)));
  return true;
}

}  // namespace kadrin
