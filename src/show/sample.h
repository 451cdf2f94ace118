#pragma once
// An audio event: a stretch of a wave file placed on the show's time axis,
// with the part of the file that plays, a linear fade-in and fade-out, and the
// left/right gain curve the mixer reads it with.
//
// Timeline values are milliseconds; positions in the file are frames of the
// file's own rate. The "reduced" data is the file with its cut regions
// removed: in point, out point and gain curve positions count in it.

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/wavefile.h"

namespace kadrin {

class TAudioTrack;

// Fades are created this far out; the first clamp brings them to the end.
constexpr int32_t kFarFade = 2000000000;

// A point of the computed gain curve: frames from the in point in the reduced
// data, the gain before panning and the two channel gains (16384 = unity).
struct TGainPoint {
  int64_t Position = 0;
  int32_t Gain = 0;
  int32_t Left = 0;
  int32_t Right = 0;
  bool Selected = false;
  bool operator==(const TGainPoint&) const = default;
};

class TSample : public TWaveFile {
 public:
  TSample();
  ~TSample() override;

  // Track that holds the sample; gives volume, panning and edit mode.
  TAudioTrack* Owner = nullptr;
  QString Title;
  bool Reserved = true;  // set on every sample the program makes, stored only
  bool Selected = false;
  bool Frozen = false;
  int16_t Group = 0;
  bool ShowWaveform = false;

  // Opens the header (throws EWaveError like the base, leaving no curve). A
  // usable file names the sample and gets its gain curve.
  void SetFileName(const QString& Name) override;

  // Full copy: wave part, then Muted and the three times (clamped in that
  // order), closed, then the flags and last the envelope. A source that is no
  // sample gives only its wave part.
  void Assign(const TSample& Source);
  void Assign(const TWaveFile& Source);

  bool Muted() const { return muted_; }
  void SetMuted(bool Value);  // closes the sample on a change
  bool Opened() const { return opened_; }
  void SetOpened(bool Value);  // opening may throw EWaveError; the state stays closed then

  int32_t StartTime() const { return startTime_; }
  int32_t FadeInEnd() const { return fadeInEnd_; }
  int32_t FadeOutStart() const { return fadeOutStart_; }
  int32_t EndTime() const;
  // Each value < 0 leaves the start alone; the fades clamp to start..end.
  // The gain curve is left to the caller, which rebuilds it once it is done.
  void SetStartTime(int32_t Value);  // also closes the sample
  void SetFadeInEnd(int32_t Value);
  void SetFadeOutStart(int32_t Value);
  void ShiftBy(int32_t Delta);

  // In and out point in ms of the reduced data.
  int32_t InPoint() const;
  int32_t OutPoint() const;
  // The base keeps the file positions within 0..start..end..length.
  void SetInPoint(int32_t Value);
  void SetOutPoint(int32_t Value);
  int64_t ReducedLength() const;  // frames

  void SetCuts(const std::vector<TCutRegion>& Cuts) override;
  void SetEnvelope(const std::vector<TEnvelopePoint>& Points) override;

  // Time bases at the wave's sample rate (0 without a wave).
  int64_t Frames(int64_t Time) const;
  int32_t Ms(int64_t Count) const;
  // File position <-> position in the reduced data.
  int64_t ReducePosition(int64_t Frame, bool IsInPoint) const;
  int64_t ExpandPosition(int64_t Reduced) const;
  // Volume of the envelope at file frame X.
  int64_t EnvelopeAt(int64_t X) const;

  // Envelope editing: point selection, moving the selected points together,
  // adding and removing points. Each change rebuilds the gain curve.
  struct TPointRoom {
    int64_t MinFrames = 0, MaxFrames = 0;
    int32_t MinVolume = 0, MaxVolume = 0;
  };
  void SetPointSelected(int Index, bool Value);
  // Exactly the listed points are selected afterwards.
  void SelectPoints(const std::vector<int>& Indexes);
  int SelectedPointCount() const;
  // How far all selected points may move together: volumes stay 0..32768,
  // the first and last point keep their position, and no point comes closer
  // than one frame to a neighbour that stays behind.
  TPointRoom SelectedPointRoom() const;
  // Moves the selected points; the caller keeps to the room.
  void MovePoints(int64_t Frames, int32_t Volume);
  // The new point's index, or -1 when Position is at or outside the first or
  // last point or taken by another point.
  int InsertPoint(int64_t Position, int32_t Volume);
  // The first and the last point stay.
  bool DeletePoint(int Index);

  const std::vector<TGainPoint>& GainCurve() const { return gainCurve_; }
  void RebuildGainCurve();
  // The curve as the wave reader takes it.
  std::vector<TPlaybackGain> PlaybackGainList() const;

 protected:
  void GainsNeeded() override;

 private:
  void Clamp(int64_t Start, int64_t FadeIn, int64_t FadeOut);
  int64_t RawPosition(int64_t Reduced) const;
  int32_t Gain(int64_t Volume) const;
  void AddPoint(int64_t Position, int32_t Gain);
  void BuildPlayCurve();
  void BuildEditCurve();

  bool muted_ = false;
  bool opened_ = false;
  int32_t startTime_ = 0;
  int32_t fadeInEnd_ = 0;
  int32_t fadeOutStart_ = kFarFade;
  std::vector<TGainPoint> gainCurve_;
};

// The pan law: the near channel keeps G, the far one falls linearly to 0 at
// full pan (-32768 = left .. 32768 = right).
void PanGains(int32_t G, int32_t Panning, int32_t& Left, int32_t& Right);

}  // namespace kadrin
