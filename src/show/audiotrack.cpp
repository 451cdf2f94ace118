/*
 * Holds the ordered samples of one audio track together with its title, mute, volume, panning and
 * edit mode. AddSample inserts a copy at the position IndexAtOrAfter gives for its start. It does
 * so only when CanInsert finds that the end maps to the same position and IndexAt finds nothing at
 * the start. Each change repaints the time range it touches; volume, panning and edit mode also
 * rebuild every sample's gain curve first. SaveState and RestoreState copy the samples and
 * settings out and back in whole.
 */
#include "show/audiotrack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "strings/gettext.h"

namespace kadrin {

TAudioTrack::TAudioTrack(int TrackNumber) : trackNumber_(TrackNumber) {}

TAudioTrack::~TAudioTrack() {
  destroying_ = true;
}

QChar TAudioTrack::Letter() const {
  // Numbers outside 0..7 are clamped, so track 9 also shows as 'H' and -1 as 'A'.
  return QChar(u'A' + std::clamp(trackNumber_, 0, 7));
}

TSample* TAudioTrack::Sample(int i) const {
  return ValidIndex(i) ? samples_[static_cast<size_t>(i)].get() : nullptr;
}

int32_t TAudioTrack::SampleStart(int i) const {
  return ValidIndex(i) ? ElementStart(i) : 0;
}

int32_t TAudioTrack::SampleEnd(int i) const {
  return ValidIndex(i) ? ElementEnd(i) : 0;
}

bool TAudioTrack::GetSampleMuted(int i) const {
  // ValidIndex is checked first, so Sample(i) is never null here.
  return ValidIndex(i) && Sample(i)->Muted();
}

void TAudioTrack::SetSampleMuted(int i, bool Value) {
  TSample* sample = Sample(i);
  if (!sample) return;
  sample->SetMuted(Value);
  RepaintRange(sample->StartTime(), sample->EndTime());
}

bool TAudioTrack::CanInsert(const TSample& S) const {
  return IndexAtOrAfter(S.StartTime()) == IndexAtOrAfter(S.EndTime()) &&
         IndexAt(S.StartTime()) == -1;
}

bool TAudioTrack::AddSample(const TSample& S) {
  if (!CanInsert(S)) return false;
  auto sample = std::make_unique<TSample>();
  sample->Assign(S);
  sample->Owner = this;
  // A copy that arrives selected raises the selection count before it is inserted.
  if (sample->Selected) AdjustSelCount(1);
  const int index = IndexAtOrAfter(sample->StartTime());
  TSample* added = samples_.insert(samples_.begin() + index, std::move(sample))->get();
  added->RebuildGainCurve();
  RepaintRange(added->StartTime(), added->EndTime());
  CountChanged();
  return true;
}

void TAudioTrack::Delete(int Index) {
  if (!ValidIndex(Index)) return;
  // Deselecting first keeps the selection count right. The range is read before erasing because
  // the index no longer names the sample afterwards.
  SetSelected(Index, false);
  const int32_t from = ElementStart(Index);
  const int32_t to = ElementEnd(Index);
  samples_.erase(samples_.begin() + Index);
  RepaintRange(from, to);
  CountChanged();
}

void TAudioTrack::Clear() {
  // One count notification for the whole track, not one per sample.
  auto notify = std::move(OnCountChanged);
  OnCountChanged = nullptr;
  // Deleting from the end keeps the lower indices valid.
  for (int i = GetCount() - 1; i >= 0; --i) Delete(i);
  OnCountChanged = std::move(notify);
  ResetSelection();
  // The title goes back to a translated text followed by the letter, ending in "C" for track 2.
  title_ = QStringLiteral("%1 %2").arg(GetText(266)).arg(Letter());
  RepaintRange(0, kNoLimit);
  CountChanged();
}

TAudioTrack::TState TAudioTrack::SaveState() const {
  TState state;
  for (const auto& sample : samples_) {
    state.Samples.push_back(std::make_unique<TSample>());
    state.Samples.back()->Assign(*sample);
  }
  state.Title = title_;
  state.DrawTitle = drawTitle_;
  state.Muted = muted_;
  state.Volume = volume_;
  state.Panning = panning_;
  state.EditMode = editMode_;
  state.ActiveIndex = GetActiveIndex();
  return state;
}

void TAudioTrack::RestoreState(const TState& State) {
  samples_.clear();
  ResetSelection();
  int selected = 0;
  for (const auto& source : State.Samples) {
    auto sample = std::make_unique<TSample>();
    sample->Owner = this;
    sample->Assign(*source);
    // The selection count is rebuilt from the copied samples' flags, since ResetSelection cleared
    // it.
    selected += sample->Selected;
    samples_.push_back(std::move(sample));
  }
  AdjustSelCount(selected);
  // An active index outside the restored list becomes -1.
  SetActiveIndex(ValidIndex(State.ActiveIndex) ? State.ActiveIndex : -1);
  title_ = State.Title;
  drawTitle_ = State.DrawTitle;
  muted_ = State.Muted;
  volume_ = State.Volume;
  panning_ = State.Panning;
  editMode_ = State.EditMode;
  // The curves depend on the settings just restored.
  RebuildAllCurves();
  CountChanged();
  RepaintRange(0, kNoLimit);
}

void TAudioTrack::RebuildAllCurves() {
  for (const auto& sample : samples_) sample->RebuildGainCurve();
}

void TAudioTrack::SetVolume(int32_t Value) {
  if (Value == volume_) return;
  // The value is stored within 0..kMaxVolume, so a negative value gives 0.
  volume_ = std::clamp(Value, 0, kMaxVolume);
  RebuildAllCurves();
  RepaintRange(0, kNoLimit);
}

void TAudioTrack::SetPanning(int32_t Value) {
  if (Value == panning_) return;
  panning_ = std::clamp(Value, -kMaxPanning, kMaxPanning);
  RebuildAllCurves();
  RepaintRange(0, kNoLimit);
}

void TAudioTrack::SetEditMode(bool Value) {
  if (Value == editMode_) return;
  editMode_ = Value;
  RebuildAllCurves();
  RepaintRange(0, kNoLimit);
}

void TAudioTrack::SetMuted(bool Value) {
  if (Value == muted_) return;
  muted_ = Value;
  RepaintRange(0, kNoLimit);
}

void TAudioTrack::SetTitle(const QString& Value) {
  if (Value == title_) return;
  title_ = Value;
  RepaintRange(0, kNoLimit);
}

void TAudioTrack::SetDrawTitle(bool Value) {
  if (Value == drawTitle_) return;
  drawTitle_ = Value;
  RepaintRange(0, kNoLimit);
}

namespace {

// A * B / C rounded to the nearest integer, halves away from zero.
int64_t TrackMulDiv(int64_t A, int64_t B, int64_t C) {
  const int64_t n = A * B;
  // Halves round away from zero: 5 × 3 / 2 = 7.5 gives 8, and -7.5 gives -8.
  return n >= 0 ? (n + C / 2) / C : -((-n + C / 2) / C);
}

QString TrackGainDb(int64_t Gain) {
  if (Gain == 0) return QStringLiteral("-Inf dB");
  // A gain of 16384 shows as 0.0 dB, and 8192 as -6.0 dB; 20 × log10(0.5) is about -6.02.
  const double db = 20.0 * std::log10(std::abs(static_cast<double>(Gain)) / 16384.0);
  return QString::asprintf("%2.*f", 1, db) + QStringLiteral(" dB");
}

}  // namespace

QString TrackGainsText(int32_t Volume, int32_t Panning) {
  int64_t left = Volume;
  int64_t right = Volume;
  // Only the side opposite the pan loses gain. Volume 16384 with Panning -16384 keeps left at
  // 16384 and gives right 16384 × 16384 / 32768 = 8192, shown as "0.0 dB    -6.0 dB".
  if (Panning <= 0)
    right = TrackMulDiv(Volume, int64_t{32768} + Panning, 32768);
  else
    left = TrackMulDiv(Volume, int64_t{32768} - Panning, 32768);
  return TrackGainDb(left) + QStringLiteral("    ") + TrackGainDb(right);
}

}  // namespace kadrin
