/*
 * Implements an audio event: its timeline times, the mapping between file frames and the reduced
 * data, envelope editing and the gain curve. Clamp keeps the fade-in end at or after the start and
 * the fade-out start at or before EndTime, where the end is the start plus the played length.
 * Every envelope change goes through SetEnvelope, which rebuilds the curve from the envelope, the
 * fades and the owning track's volume and panning. Changes that alter what plays close the reader
 * through SetOpened(false).
 */
#include "show/sample.h"

#include <algorithm>
#include <limits>

#include "show/audiotrack.h"
#include "show/muldiv.h"

namespace kadrin {

namespace {

// Keeps sums near kFarFade or the int32 limits from wrapping.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Stored paths may use either separator.
QString FileNamePart(const QString& Path) {
  // Without a separator both searches give -1, so mid(0) returns the whole path.
  const qsizetype cut = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf('\\'));
  return Path.mid(cut + 1);
}

}  // namespace

// The side being panned toward keeps G and the other side scales by (s - |p|) / s: Panning s/2
// with G 16384 gives 8192 on the far side.
void PanGains(int32_t G, int32_t Panning, int32_t& Left, int32_t& Right) {
  constexpr int32_t s = kMaxPanning;
  const int32_t p = std::clamp(Panning, -s, s);
  Left = G;
  Right = G;
  if (p > 0)
    Left = Left * (s - p) / s;
  else
    Right = Right * (s + p) / s;
}

TSample::TSample() = default;

TSample::~TSample() = default;

// Closing and dropping the curve first means that a throwing base call leaves no stale curve.
void TSample::SetFileName(const QString& Name) {
  SetOpened(false);
  gainCurve_.clear();
  TWaveFile::SetFileName(Name);
  if (Empty()) return;
  Title = FileNamePart(Name).toUpper();
  RebuildGainCurve();
}

void TSample::Assign(const TSample& Source) {
  if (&Source == this) return;
  SetOpened(false);
  AssignWave(Source);
  SetMuted(Source.muted_);
  // The wave part comes first so that the fade-out clamps against the new end.
  Clamp(Source.startTime_, fadeInEnd_, fadeOutStart_);
  // Each fade is copied on its own, so it clamps against the start and end that are already in
  // place.
  Clamp(startTime_, Source.fadeInEnd_, fadeOutStart_);
  Clamp(startTime_, fadeInEnd_, Source.fadeOutStart_);
  SetOpened(false);
  Title = Source.Title;
  Reserved = Source.Reserved;
  Selected = Source.Selected;
  Frozen = Source.Frozen;
  ShowWaveform = Source.ShowWaveform;
  Group = Source.Group;
  // Last, so that the rebuild sees the final times and flags.
  SetEnvelope(Source.Envelope());
}

void TSample::Assign(const TWaveFile& Source) {
  // A sample passed as a plain wave file still gets the full copy.
  if (const auto* sample = dynamic_cast<const TSample*>(&Source)) {
    Assign(*sample);
    return;
  }
  // A reader left open on the old file would read the wrong data.
  SetOpened(false);
  AssignWave(Source);
}

void TSample::SetMuted(bool Value) {
  if (muted_ == Value) return;
  muted_ = Value;
  SetOpened(false);
}

// On closing, opened_ is cleared first; on opening, it is set only after OpenRead returns, so a
// throw leaves the state closed.
void TSample::SetOpened(bool Value) {
  if (!Value) {
    opened_ = false;
    if (IsOpen()) CloseRead();
    return;
  }
  if (opened_ && IsOpen()) return;
  OpenRead();
  opened_ = true;
}

int32_t TSample::EndTime() const {
  return Saturate(int64_t{startTime_} + std::max(OutPoint() - InPoint(), 0));
}

// A negative Start keeps the current start. For example, start 1000 and a played length of 5000 ms
// give an end of 6000, so FadeIn 500 becomes 1000 and FadeOut kFarFade becomes 6000.
void TSample::Clamp(int64_t Start, int64_t FadeIn, int64_t FadeOut) {
  if (Start >= 0) startTime_ = Saturate(Start);
  fadeInEnd_ = Saturate(std::max<int64_t>(FadeIn, startTime_));
  fadeOutStart_ = Saturate(std::min<int64_t>(FadeOut, EndTime()));
}

void TSample::SetStartTime(int32_t Value) {
  Clamp(Value, fadeInEnd_, fadeOutStart_);
  SetOpened(false);
}

void TSample::SetFadeInEnd(int32_t Value) {
  // -1 keeps the current fade but still re-clamps it against the start and end.
  Clamp(startTime_, Value == -1 ? fadeInEnd_ : Value, fadeOutStart_);
}

void TSample::SetFadeOutStart(int32_t Value) {
  Clamp(startTime_, fadeInEnd_, Value == -1 ? fadeOutStart_ : Value);
}

void TSample::ShiftBy(int32_t Delta) {
  // The sums are formed in 64 bits and then saturated.
  Clamp(int64_t{startTime_} + Delta, int64_t{fadeInEnd_} + Delta, int64_t{fadeOutStart_} + Delta);
  if (Delta != 0) SetOpened(false);
}

int64_t TSample::Frames(int64_t Time) const {
  // Whole seconds apart so that long shows cannot overflow the rounding.
  const int32_t rate = Format().SampleRate;
  // Rate 44100 and Time 2500 give 2 * 44100 + round(500 * 44100 / 1000) = 110250.
  return Time / 1000 * rate + MulDivRound(Time % 1000, rate, 1000);
}

int32_t TSample::Ms(int64_t Count) const {
  return MulDivRound(Count, 1000, Format().SampleRate);
}

// A frame inside a cut first moves to the cut's end, then the lengths of the cuts starting before
// it are taken off. With a cut {100, 50}, frame 120 as an out point gives 150 - 50 = 100, and as
// an in point 151 - 50 = 101. The break relies on cuts sorted by Start.
int64_t TSample::ReducePosition(int64_t Frame, bool IsInPoint) const {
  int64_t p = Frame;
  // The in point names the first frame that plays, so it steps one further.
  for (const TCutRegion& cut : Cuts()) {
    if (cut.Start <= p && p < cut.Start + cut.Length)
      p = cut.Start + cut.Length + (IsInPoint ? 1 : 0);
  }
  int64_t removed = 0;
  for (const TCutRegion& cut : Cuts()) {
    if (cut.Start >= p) break;
    removed += cut.Length;
  }
  return std::max<int64_t>(p - removed, 0);
}

// Adds back each cut starting before the growing position: reduced 150 with the cut {100, 50}
// gives 200, while reduced 100 stays 100.
int64_t TSample::ExpandPosition(int64_t Reduced) const {
  int64_t p = Reduced;
  for (const TCutRegion& cut : Cuts()) {
    if (cut.Start >= p) break;
    p += cut.Length;
  }
  return p;
}

int32_t TSample::InPoint() const {
  return Ms(ReducePosition(StartPosition(), true));
}

int32_t TSample::OutPoint() const {
  return Ms(ReducePosition(EndPosition(), false));
}

void TSample::SetInPoint(int32_t Value) {
  SetStartPosition(ExpandPosition(Frames(Value)));
}

void TSample::SetOutPoint(int32_t Value) {
  SetEndPosition(ExpandPosition(Frames(Value)));
}

int64_t TSample::ReducedLength() const {
  return DataLength() - CutLength();
}

void TSample::SetCuts(const std::vector<TCutRegion>& Cuts) {
  TWaveFile::SetCuts(Cuts);
}

void TSample::SetEnvelope(const std::vector<TEnvelopePoint>& Points) {
  TWaveFile::SetEnvelope(Points);
  RebuildGainCurve();
}

// The early return guarantees that next is past begin, so next - 1 is valid. Points (0, 16384) and
// (1000, 0) give 8192 at X = 500 and -8192 at X = 1500 through extrapolation; Gain later raises
// negatives to 0.
int64_t TSample::EnvelopeAt(int64_t X) const {
  const std::vector<TEnvelopePoint>& env = Envelope();
  if (env.empty() || X < env.front().Position) return 0;
  auto next = std::upper_bound(env.begin(), env.end(), X,
                               [](int64_t x, const TEnvelopePoint& e) { return x < e.Position; });
  // Past the last point the line through the last two goes on.
  if (next == env.end()) {
    if (env.size() == 1) return env.back().Volume;
    next = env.end() - 1;
  }
  const TEnvelopePoint& a = *(next - 1);
  const TEnvelopePoint& b = *next;
  if (b.Position == a.Position) return b.Volume;
  return a.Volume + (X - a.Position) * (b.Volume - a.Volume) / (b.Position - a.Position);
}

// Walks the play regions, adding up their lengths: regions {0, 100} and {150, 200} map reduced 120
// to 150 + 20 = 170. A position past all regions comes back unchanged.
int64_t TSample::RawPosition(int64_t Reduced) const {
  int64_t before = 0;
  for (const TPlayRegion& r : PlayRegions()) {
    if (Reduced < before + r.Length) return r.Start + (Reduced - before);
    before += r.Length;
  }
  return Reduced;
}

// Scales the envelope volume by the track volume over kUnityGain and keeps the result within
// 0..32768; without an owner the track volume counts as kUnityGain.
int32_t TSample::Gain(int64_t Volume) const {
  const int64_t volume = Owner ? Owner->Volume() : kUnityGain;
  return Saturate(std::min<int64_t>(std::max<int64_t>(Volume, 0) * volume / kUnityGain, 32768));
}

void TSample::AddPoint(int64_t Position, int32_t Gain) {
  TGainPoint point;
  point.Position = Position;
  point.Gain = Gain;
  PanGains(Gain, Owner ? Owner->Panning() : 0, point.Left, point.Right);
  gainCurve_.push_back(point);
}

// i, o and length are the fade-in end, the fade-out start and the played length in frames from the
// start. The curve rises from 0 to the envelope at i. Each play region then adds points at its
// start, at its inner envelope points and at its last frame, each moved back by the frames skipped
// before the region, and only those with i < p <= o are kept.
void TSample::BuildPlayCurve() {
  const int64_t i = Frames(int64_t{fadeInEnd_} - startTime_);
  const int64_t o = Frames(int64_t{fadeOutStart_} - startTime_);
  const int64_t length = Frames(int64_t{EndTime()} - startTime_);
  const auto between = [&](int64_t p) { return i < p && p <= o; };

  AddPoint(0, 0);
  AddPoint(i, Gain(EnvelopeAt(RawPosition(i))));
  int64_t played = 0;  // reduced position of the region's start
  for (const TPlayRegion& r : PlayRegions()) {
    const int64_t removed = r.Start - played;
    const int64_t end = r.Start + r.Length;
    if (between(played)) AddPoint(played, Gain(EnvelopeAt(r.Start)));
    for (const TEnvelopePoint& e : Envelope()) {
      if (e.Position <= r.Start) continue;
      if (e.Position >= end) break;
      if (between(e.Position - removed)) AddPoint(e.Position - removed, Gain(e.Volume));
    }
    if (between(end - removed - 1)) AddPoint(end - removed - 1, Gain(EnvelopeAt(end)));
    played += r.Length;
  }
  // Fading out needs at least two frames before the end; otherwise the last point is stretched to
  // the end and no fade-out is drawn.
  if (o < length - 1) {
    AddPoint(o, Gain(EnvelopeAt(RawPosition(o))));
    AddPoint(length, 0);
  } else {
    gainCurve_.back().Position = length;
  }
  // The closing zero lies at least one frame past the last point.
  AddPoint(std::max(played, gainCurve_.back().Position + 1), 0);
}

// Positions are counted from the in point, both channels carry the unpanned gain and each point
// keeps its envelope selection, so the editor can draw and pick the points. Envelope points from
// the in point to the out point, both included, are taken.
void TSample::BuildEditCurve() {
  // Envelopes are edited on uncut files only; a cut sample plays without a curve.
  if (!Cuts().empty()) return;
  const int64_t in = StartPosition();
  const int64_t out = EndPosition();
  const auto add = [this](int64_t Position, int64_t Volume, bool Selected) {
    TGainPoint point;
    point.Position = Position;
    point.Gain = static_cast<int32_t>(std::clamp<int64_t>(Volume, 0, 32768));
    point.Left = point.Gain;
    point.Right = point.Gain;
    point.Selected = Selected;
    gainCurve_.push_back(point);
  };
  add(0, EnvelopeAt(PlayRegions().empty() ? in : PlayRegions().front().Start), false);
  for (const TEnvelopePoint& e : Envelope()) {
    if (e.Position >= in && e.Position <= out) add(e.Position - in, e.Volume, e.Selected);
  }
  add(out - in, EnvelopeAt(out), false);
}

void TSample::SetPointSelected(int Index, bool Value) {
  // Works on a copy and stores it back, so the curve is rebuilt; an index out of range changes
  // nothing.
  std::vector<TEnvelopePoint> env = Envelope();
  if (Index < 0 || Index >= static_cast<int>(env.size())) return;
  env[static_cast<size_t>(Index)].Selected = Value;
  SetEnvelope(env);
}

void TSample::SelectPoints(const std::vector<int>& Indexes) {
  std::vector<TEnvelopePoint> env = Envelope();
  for (TEnvelopePoint& e : env) e.Selected = false;
  for (int i : Indexes)
    if (i >= 0 && i < static_cast<int>(env.size())) env[static_cast<size_t>(i)].Selected = true;
  SetEnvelope(env);
}

int TSample::SelectedPointCount() const {
  const std::vector<TEnvelopePoint>& env = Envelope();
  return static_cast<int>(
      std::count_if(env.begin(), env.end(), [](const TEnvelopePoint& e) { return e.Selected; }));
}

// Nothing selected leaves every limit at 0. A free neighbour bounds the frame shift: a neighbour
// at 100 before a point at 150 gives MinFrames -49.
TSample::TPointRoom TSample::SelectedPointRoom() const {
  const std::vector<TEnvelopePoint>& env = Envelope();
  const int n = static_cast<int>(env.size());
  TPointRoom room;
  bool any = false;
  for (int i = 0; i < n; ++i) {
    const TEnvelopePoint& e = env[static_cast<size_t>(i)];
    if (!e.Selected) continue;
    if (!any) {
      room = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), -kMaxVolume,
              kMaxVolume};
      any = true;
    }
    room.MinVolume = std::max(room.MinVolume, -e.Volume);
    room.MaxVolume = std::min(room.MaxVolume, kMaxVolume - e.Volume);
    if (i == 0 || i == n - 1) {
      room.MinFrames = std::max<int64_t>(room.MinFrames, 0);
      room.MaxFrames = std::min<int64_t>(room.MaxFrames, 0);
      continue;
    }
    const TEnvelopePoint& prev = env[static_cast<size_t>(i - 1)];
    const TEnvelopePoint& next = env[static_cast<size_t>(i + 1)];
    if (!prev.Selected) room.MinFrames = std::max(room.MinFrames, prev.Position + 1 - e.Position);
    if (!next.Selected) room.MaxFrames = std::min(room.MaxFrames, next.Position - 1 - e.Position);
  }
  // Neighbours one frame apart leave no room either way.
  room.MinFrames = std::min<int64_t>(room.MinFrames, 0);
  room.MaxFrames = std::max<int64_t>(room.MaxFrames, 0);
  return room;
}

// Volumes are clamped to 0..kMaxVolume; positions are not checked here.
void TSample::MovePoints(int64_t Frames, int32_t Volume) {
  std::vector<TEnvelopePoint> env = Envelope();
  for (TEnvelopePoint& e : env) {
    if (!e.Selected) continue;
    e.Position += Frames;
    e.Volume = std::clamp(e.Volume + Volume, 0, kMaxVolume);
  }
  SetEnvelope(env);
}

// Needs at least two points and a position strictly between the first and the last; the returned
// index is the new point's place in the stored list.
int TSample::InsertPoint(int64_t Position, int32_t Volume) {
  std::vector<TEnvelopePoint> env = Envelope();
  if (env.size() < 2 || Position <= env.front().Position || Position >= env.back().Position)
    return -1;
  auto at = std::lower_bound(env.begin(), env.end(), Position,
                             [](const TEnvelopePoint& e, int64_t p) { return e.Position < p; });
  if (at->Position == Position) return -1;
  const int index = static_cast<int>(at - env.begin());
  env.insert(at, TEnvelopePoint{Position, std::clamp(Volume, 0, kMaxVolume), false});
  SetEnvelope(env);
  return index;
}

bool TSample::DeletePoint(int Index) {
  std::vector<TEnvelopePoint> env = Envelope();
  if (Index <= 0 || Index >= static_cast<int>(env.size()) - 1) return false;
  env.erase(env.begin() + Index);
  SetEnvelope(env);
  return true;
}

// Without a wave or an owner the curve stays empty; an open reader gets the new curve at once.
void TSample::RebuildGainCurve() {
  gainCurve_.clear();
  if (!Empty() && Owner) {
    if (Owner->EditMode())
      BuildEditCurve();
    else
      BuildPlayCurve();
  }
  if (IsOpen()) SetPlaybackGains(PlaybackGainList());
}

// Only position and channel gains pass on; Gain and Selected stay behind.
std::vector<TPlaybackGain> TSample::PlaybackGainList() const {
  std::vector<TPlaybackGain> gains;
  gains.reserve(gainCurve_.size());
  for (const TGainPoint& p : gainCurve_) gains.push_back({p.Position, p.Left, p.Right});
  return gains;
}

// Hands the current curve to the wave reader, as RebuildGainCurve does when the reader is open.
void TSample::GainsNeeded() {
  SetPlaybackGains(PlaybackGainList());
}

}  // namespace kadrin
