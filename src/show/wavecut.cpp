/*
 * Edits a private copy of one audio event's sample. Load copies the sample and records the loaded
 * state. Every editing method runs through Step, which snapshots the state before the change and
 * pushes that snapshot onto history_ only when the outermost step ends with a real difference.
 * Undo puts the last snapshot back, with no redo. ApplyWaveCut writes the final state into the
 * show's sample as one show edit, after checking that the sample still holds the same file.
 */
#include "show/wavecut.h"

#include <algorithm>

#include "show/audiotrack.h"
#include "show/show.h"
#include "show/showedit.h"

namespace kadrin {

namespace {

std::vector<TEnvelopePoint> Unselected(std::vector<TEnvelopePoint> Points) {
  // Selection flags are cleared so that selecting points alone never counts as a change or an undo
  // step.
  for (TEnvelopePoint& p : Points) p.Selected = false;
  return Points;
}

}  // namespace

TWaveCut::TWaveCut() = default;

TWaveCut::~TWaveCut() = default;

QString TWaveCut::Load(const TAudioTrack& Track, int Index) {
  const TSample* s = Track.Sample(Index);
  if (!s) return QStringLiteral("Das Audio-Ereignis gibt es nicht mehr.");
  const TSample* next = Track.Sample(Index + 1);
  // Room is the gap from this event's start to the next event's start.
  return Load(*s, next ? next->StartTime() - s->StartTime() : kFarFade);
}

QString TWaveCut::Load(const TSample& Source, int32_t Room) {
  // The history is dropped before any check, so even a failed load leaves no undo steps.
  history_.clear();
  openSteps_ = 0;
  if (Source.Empty() || Source.DataLength() <= 0)
    return QStringLiteral("Das Audio-Ereignis hat keine Wave-Datei, die sich schneiden ließe.");
  try {
    Source.CheckReadable();
  } catch (const EWaveError& e) {
    return e.Message();
  }
  wave_.Assign(Source);
  wave_.Owner = nullptr;
  wave_.SetEnvelope(Unselected(wave_.Envelope()));
  room_ = Room;
  loaded_ = State();
  return QString();
}

TWaveCut::TState TWaveCut::State() const {
  return {wave_.Cuts(), Unselected(wave_.Envelope()), wave_.StartPosition(), wave_.EndPosition()};
}

void TWaveCut::Put(const TState& S) {
  wave_.SetCuts(S.Cuts);
  // The end first, so that a later in point is not held back by the old end.
  wave_.SetEndPosition(wave_.DataLength());
  wave_.SetStartPosition(S.In);
  wave_.SetEndPosition(S.Out);
  wave_.SetEnvelope(S.Envelope);
}

template <typename F>
bool TWaveCut::Step(F&& Change) {
  // Inside an open step the change runs directly; the outer EndStep records it together with the
  // rest.
  if (openSteps_ > 0) return Change();
  BeginStep();
  const bool changed = Change();
  EndStep();
  return changed;
}

void TWaveCut::BeginStep() {
  if (openSteps_++ == 0) pending_ = State();
}

bool TWaveCut::EndStep() {
  if (openSteps_ == 0 || --openSteps_ > 0) return false;
  // pending_ holds the state from before the outermost BeginStep, so each history entry is the
  // state to return to.
  if (State() == pending_) return false;
  history_.push_back(pending_);
  return true;
}

void TWaveCut::Undo() {
  if (history_.empty() || openSteps_ > 0) return;
  Put(history_.back());
  history_.pop_back();
}

bool TWaveCut::Changed() const {
  return !(State() == loaded_);
}

int64_t TWaveCut::PlayedFrames() const {
  int64_t n = 0;
  for (const TPlayRegion& r : wave_.PlayRegions()) n += r.Length;
  return n;
}

int32_t TWaveCut::PlayedMs() const {
  return std::max(wave_.OutPoint() - wave_.InPoint(), 0);
}

bool TWaveCut::SetInPosition(int64_t Frame) {
  return Step([&] {
    const int64_t old = wave_.StartPosition();
    wave_.SetStartPosition(std::clamp<int64_t>(Frame, 0, wave_.EndPosition()));
    // A start that would leave no frame to play is set back and reported as no change;
    // SetOutPosition does the same for the end.
    if (PlayedFrames() > 0) return wave_.StartPosition() != old;
    wave_.SetStartPosition(old);
    return false;
  });
}

bool TWaveCut::SetOutPosition(int64_t Frame) {
  return Step([&] {
    const int64_t old = wave_.EndPosition();
    wave_.SetEndPosition(std::clamp<int64_t>(Frame, wave_.StartPosition(), DataLength()));
    if (PlayedFrames() > 0) return wave_.EndPosition() != old;
    wave_.SetEndPosition(old);
    return false;
  });
}

bool TWaveCut::Cut(int64_t From, int64_t To) {
  From = std::clamp<int64_t>(From, 0, DataLength());
  To = std::clamp<int64_t>(To, 0, DataLength());
  // The bounds are clamped first, so a range lying wholly outside the file ends up empty and is
  // refused.
  if (To <= From) return false;
  return Step([&] {
    const std::vector<TCutRegion> old = wave_.Cuts();
    std::vector<TCutRegion> cuts = old;
    cuts.push_back({From, To - From});
    wave_.SetCuts(cuts);
    if (PlayedFrames() > 0) return wave_.Cuts() != old;
    wave_.SetCuts(old);
    return false;
  });
}

bool TWaveCut::Restore(int64_t From, int64_t To) {
  if (To <= From) return false;
  return Step([&] {
    std::vector<TCutRegion> cuts;
    for (const TCutRegion& c : wave_.Cuts()) {
      const int64_t end = c.Start + c.Length;
      // A cut wholly outside [From, To) stays; a cut that overlaps keeps only its parts before
      // From and after To. Example: cut {100, 200} with restore [150, 250) leaves {100, 50} and
      // {250, 50}.
      if (end <= From || c.Start >= To) {
        cuts.push_back(c);
        continue;
      }
      if (c.Start < From) cuts.push_back({c.Start, From - c.Start});
      if (end > To) cuts.push_back({To, end - To});
    }
    if (cuts == wave_.Cuts()) return false;
    wave_.SetCuts(cuts);
    return true;
  });
}

int TWaveCut::InsertPoint(int64_t Position, int32_t Volume) {
  int index = -1;
  // The step is recorded only when the point went in; otherwise index stays -1.
  Step([&] {
    index = wave_.InsertPoint(Position, Volume);
    return index >= 0;
  });
  return index;
}

bool TWaveCut::DeletePoint(int Index) {
  return Step([&] { return wave_.DeletePoint(Index); });
}

bool TWaveCut::IsCut(int64_t Frame) const {
  for (const TCutRegion& c : wave_.Cuts())
    if (c.Start <= Frame && Frame < c.Start + c.Length) return true;
  return false;
}

void TWaveCut::PreparePreview(TWaveFile& Player, int64_t From, int64_t To) const {
  Player.CloseRead();
  Player.AssignWave(wave_);
  // As in Put, the end goes to the full length first, so From is not held back by the old end.
  Player.SetEndPosition(DataLength());
  Player.SetStartPosition(From);
  Player.SetEndPosition(To);
  // The envelope along the played stretches, as in the audio track's edit
  // mode, but across the cuts.
  std::vector<TPlaybackGain> gains;
  const auto add = [&gains](int64_t Position, int64_t Volume) {
    // Volumes are clamped to 0..32768, and both gain fields get the same value.
    const auto g = static_cast<int32_t>(std::clamp<int64_t>(Volume, 0, 32768));
    gains.push_back({Position, g, g});
  };
  int64_t played = 0;
  for (const TPlayRegion& r : Player.PlayRegions()) {
    const int64_t end = r.Start + r.Length;
    // Gain positions count output frames. For regions {0, 1000} and {3000, 500}, an envelope point
    // at 3200 lands at 1000 + 200 = 1200. Each region also gets a point at its first and last
    // frame, carrying the envelope value there.
    add(played, wave_.EnvelopeAt(r.Start));
    for (const TEnvelopePoint& e : wave_.Envelope())
      if (e.Position > r.Start && e.Position < end) add(played + e.Position - r.Start, e.Volume);
    add(played + r.Length - 1, wave_.EnvelopeAt(end - 1));
    played += r.Length;
  }
  Player.SetPlaybackGains(gains);
}

int64_t TWaveCut::PreviewFrame(const TWaveFile& Player, int64_t OutputFrames) {
  const int64_t rate = Player.Format().SampleRate;
  if (rate <= 0 || Player.OutputRate() <= 0) return Player.StartPosition();
  // Output frames are scaled to file frames and then walked through the played regions. Example:
  // 48000 output frames at output rate 48000 and file rate 44100 give 44100. Past the last region,
  // the end position is returned.
  int64_t reduced = OutputFrames * rate / Player.OutputRate();
  for (const TPlayRegion& r : Player.PlayRegions()) {
    if (reduced < r.Length) return r.Start + reduced;
    reduced -= r.Length;
  }
  return Player.EndPosition();
}

bool ApplyWaveCut(TShow& Show, int Track, int Index, const TWaveCut& Cut) {
  if (Track < 0 || Track >= kAudioTracks) return false;
  TAudioTrack& track = Show.AudioTrack(Track);
  TSample* s = track.Sample(Index);
  const TSample& w = Cut.Wave();
  // The event must still hold the same file with the same length, or the cutter's frame numbers
  // would not fit it.
  if (!s || s->Empty() || s->FileName() != w.FileName() || s->DataLength() != w.DataLength())
    return false;
  TShowEdit edit(Show, QStringLiteral("Wave-Cutter"));
  edit.Track(kFirstAudioTrackIndex + Track);
  const int32_t oldStart = s->StartTime();
  const int32_t oldEnd = s->EndTime();
  const TWaveCut::TState state = Cut.State();
  s->SetOpened(false);
  s->SetCuts(state.Cuts);
  s->SetEndPosition(s->DataLength());
  s->SetStartPosition(state.In);
  s->SetEndPosition(state.Out);
  // The track keeps its events apart: a longer event stops where the next
  // one begins.
  if (const TSample* next = track.Sample(Index + 1); next && s->EndTime() > next->StartTime())
    s->SetOutPoint(s->InPoint() + (next->StartTime() - s->StartTime()));
  // The old span decides whether the length changed; an unchanged length keeps the fade-in end and
  // only sets the fade-out start to -1.
  if (s->EndTime() - s->StartTime() != oldEnd - oldStart) {
    s->SetFadeInEnd(s->StartTime());
    s->SetFadeOutStart(s->EndTime());
  } else {
    s->SetFadeOutStart(-1);
  }
  s->SetEnvelope(state.Envelope);  // rebuilds the gain curve
  track.RedrawRange(std::min(oldStart, s->StartTime()), std::max(oldEnd, s->EndTime()));
  edit.Commit();
  return true;
}

}  // namespace kadrin
