#pragma once
// Editing one aux event: a private working copy of what the user may change
// (relays, command, dimmer channels, level, rate, title, frozen). Nothing
// reaches the track before ApplyAuxEdit, which writes the copy as one undo
// step and leaves time, activity, selection and group as they are.

#include <QString>
#include <cstdint>

#include "show/auxcue.h"

namespace kadrin {

class TAuxTrack;
class TShow;

class TAuxEdit {
 public:
  // What the controls can show: 0..10.0 V in tenths, 0..60 s.
  static constexpr int kMaxTenths = 100;
  static constexpr int kMaxRate = 60;

  // Takes event Index of Track; false (and nothing taken) when there is none.
  // A level or rate outside the range is limited, with the reason kept.
  bool Load(const TAuxTrack& Track, int Index);

  const TAuxCue& Copy() const { return copy_; }
  int Index() const { return index_; }

  bool Relay(int Relay) const { return RelayInMask(copy_.RelayMask, Relay); }
  void SetRelay(int Relay, bool On);
  bool Dimmer(int Channel) const;
  void SetDimmer(int Channel, bool On);
  void SetOn(bool On) { copy_.Command = On ? 1 : 0; }
  bool On() const { return copy_.Command != 0; }
  void SetTitle(const QString& T) { copy_.Title = T; }
  void SetFreezed(bool V) { copy_.Freezed = V; }

  // The target voltage in tenths of a volt; the level is kept in steps of
  // 0.1 V (a level between two steps is rounded down).
  int Tenths() const { return copy_.Level / 10; }
  // Each setter takes V limited to its range; the result is the value in
  // force afterwards, the reason says why a value was not taken (German,
  // empty when it was).
  int SetTenths(int V);
  int SetRate(int V);
  int Rate() const { return copy_.Rate; }
  const QString& LevelReason() const { return levelReason_; }
  const QString& RateReason() const { return rateReason_; }

  // The event is still the one loaded (not deleted or replaced meanwhile).
  bool StillThere(const TAuxTrack& Track) const;
  // Writes the copy into the event; false when it is gone.
  bool Apply(TAuxTrack& Track) const;

  // "%d.%d V" and "%d s".
  static QString VoltText(int Tenths);
  static QString RateText(int Seconds);

 private:
  TAuxCue copy_;
  const TAuxCue* source_ = nullptr;
  int index_ = -1;
  QString levelReason_;
  QString rateReason_;
};

// Writes the edit into aux track Track (0..3) as one undo step and rebuilds
// the playback lists; false, and nothing written, when the event is gone.
bool ApplyAuxEdit(TShow& Show, int Track, const TAuxEdit& Edit);

}  // namespace kadrin
