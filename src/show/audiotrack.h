#pragma once
// One audio track (A..H): its samples in time order, never overlapping, with
// the track's volume, pan and mute and the envelope edit mode that decides
// which gain curve every sample plays with.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "show/mediatrack.h"
#include "show/sample.h"

namespace kadrin {

constexpr int32_t kMaxVolume = 32768;
constexpr int32_t kMaxPanning = 32768;

// The gains a track plays with, as the track dialog shows them: left and
// right in dB relative to unity ("-Inf dB" for silence), four blanks apart.
QString TrackGainsText(int32_t Volume, int32_t Panning);

class TAudioTrack : public TMediaTrack {
 public:
  // TrackNumber 0..7 names the track A..H.
  explicit TAudioTrack(int TrackNumber = 0);
  ~TAudioTrack() override;

  int GetCount() const override { return static_cast<int>(samples_.size()); }
  int32_t ElementStart(int i) const override {
    return samples_[static_cast<size_t>(i)]->StartTime();
  }
  int32_t ElementEnd(int i) const override { return samples_[static_cast<size_t>(i)]->EndTime(); }
  int TrackNumber() const { return trackNumber_; }
  QChar Letter() const;

  // nullptr, 0 or false for an invalid index.
  TSample* Sample(int i) const;
  int32_t SampleStart(int i) const;
  int32_t SampleEnd(int i) const;
  bool GetSampleMuted(int i) const;
  void SetSampleMuted(int i, bool Value);

  // First index whose start is at or after T (count when none), and the
  // sample with start <= T < end (-1 when none).
  int IndexAtOrAfter(int32_t T) const { return FirstAtOrAfter(T); }
  int IndexAt(int32_t T) const { return ElementAtTime(T); }
  // A sample may begin where another ends, but never inside one or over
  // another's start.
  bool CanInsert(const TSample& S) const;
  // Inserts an owned copy of S; false when it would overlap. The caller keeps S.
  bool AddSample(const TSample& S);
  void Delete(int Index) override;
  // Removes every sample, then gives the track its default name.
  void Clear() override;

  int32_t Volume() const { return volume_; }
  void SetVolume(int32_t Value);  // 0..32768, 16384 = unity
  int32_t Panning() const { return panning_; }
  void SetPanning(int32_t Value);  // -32768 (left) .. 32768 (right)
  // Envelope editing: every sample plays its bare envelope.
  bool EditMode() const { return editMode_; }
  void SetEditMode(bool Value);
  // Only the drawing and the mixer look at it.
  bool Muted() const { return muted_; }
  void SetMuted(bool Value);
  const QString& Title() const { return title_; }
  void SetTitle(const QString& Value);
  bool DrawTitle() const { return drawTitle_; }
  void SetDrawTitle(bool Value);

  void RedrawRange(int32_t T1, int32_t T2) { RepaintRange(T1, T2); }

  // Everything an edit can change on the track, for undo: full copies of the
  // samples (TSample::Assign) and the track's settings.
  struct TState {
    std::vector<std::unique_ptr<TSample>> Samples;
    QString Title;
    bool DrawTitle = false;
    bool Muted = false;
    int32_t Volume = 16384;
    int32_t Panning = 0;
    bool EditMode = false;
    int ActiveIndex = -1;
  };
  TState SaveState() const;
  void RestoreState(const TState& State);

 protected:
  bool ElementSelected(int i) const override { return Sample(i)->Selected; }
  void StoreSelected(int i, bool v) override { Sample(i)->Selected = v; }
  bool ElementFreezed(int i) const override { return Sample(i)->Frozen; }
  void StoreFreezed(int i, bool v) override { Sample(i)->Frozen = v; }
  int ElementGroup(int i) const override { return Sample(i)->Group; }
  void StoreGroup(int i, int g) override { Sample(i)->Group = static_cast<int16_t>(g); }
  void ShiftElement(int i, int32_t Delta) override { Sample(i)->ShiftBy(Delta); }

 private:
  void RebuildAllCurves();

  std::vector<std::unique_ptr<TSample>> samples_;
  int trackNumber_ = 0;
  QString title_;
  bool drawTitle_ = false;
  bool muted_ = false;
  int32_t volume_ = 16384;
  int32_t panning_ = 0;
  bool editMode_ = false;
};

}  // namespace kadrin
