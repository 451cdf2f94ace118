/*
 * Edits one aux event through a working copy. Load copies the event and remembers its pointer and
 * index. The setters change only the copy, and record a German reason when they clamp. StillThere
 * checks that the event is unchanged before Apply writes the copy back. ApplyAuxEdit wraps that
 * write in a TShowEdit undo step and rebuilds the playback lists.
 */
#include "show/auxedit.h"

#include "show/auxtrack.h"
#include "show/show.h"
#include "show/showedit.h"

namespace kadrin {

bool TAuxEdit::Load(const TAuxTrack& Track, int Index) {
  const TAuxCue* c = Index >= 0 && Index < Track.Count() ? Track.Element(Index) : nullptr;
  if (!c) return false;
  source_ = c;
  index_ = Index;
  copy_ = TAuxCue();
  copy_.Assign(*c);
  levelReason_.clear();
  rateReason_.clear();
  const int level = c->Level;
  // Level is unsigned, so only the upper clamp can fire here. SetTenths clears levelReason_ and
  // may set its own message, which the Load-specific message below then replaces. For example,
  // Level 1234 gives 123 tenths, which is clamped to 100 with the reason citing "12.3 V".
  SetTenths(level / 10);
  // A level between two steps is kept in whole tenths without comment.
  if (level > kMaxTenths * 10)
    levelReason_ = QStringLiteral("Der Pegel %1 lag über 10,0 V und wurde begrenzt.")
                       .arg(VoltText(level / 10));
  // SetRate sets rateReason_ itself; a stored rate of 90 becomes 60.
  SetRate(c->Rate);
  return true;
}

void TAuxEdit::SetRelay(int Relay, bool On) {
  // Uses the same nibble layout as RelayMask, so relay 3 toggles bit 4. A relay outside 0..11 is
  // ignored.
  const int bit = RelayBit(Relay);
  if (bit < 0) return;
  if (On)
    copy_.RelayMask |= int32_t(1) << bit;
  else
    copy_.RelayMask &= ~(int32_t(1) << bit);
}

bool TAuxEdit::Dimmer(int Channel) const {
  return Channel >= 0 && Channel < kDimmerCount && (copy_.DimmerMask >> Channel & 1) != 0;
}

void TAuxEdit::SetDimmer(int Channel, bool On) {
  if (Channel < 0 || Channel >= kDimmerCount) return;
  if (On)
    copy_.DimmerMask |= int32_t(1) << Channel;
  else
    copy_.DimmerMask &= ~(int32_t(1) << Channel);
}

int TAuxEdit::SetTenths(int V) {
  levelReason_.clear();
  if (V < 0) {
    levelReason_ = QStringLiteral("Die Spannung kann nicht unter 0,0 V liegen.");
    V = 0;
  } else if (V > kMaxTenths) {
    levelReason_ = QStringLiteral("Die Spannung kann höchstens 10,0 V betragen.");
    V = kMaxTenths;
  }
  // Level is kept in 10 mV, so 55 tenths (5.5 V) is stored as 550.
  copy_.Level = static_cast<uint16_t>(V * 10);
  return V;
}

int TAuxEdit::SetRate(int V) {
  rateReason_.clear();
  if (V < 0) {
    rateReason_ = QStringLiteral("Die Rampenzeit kann nicht unter 0 s liegen.");
    V = 0;
  } else if (V > kMaxRate) {
    rateReason_ = QStringLiteral("Die Rampenzeit kann höchstens 60 s betragen.");
    V = kMaxRate;
  }
  copy_.Rate = V;
  return V;
}

bool TAuxEdit::StillThere(const TAuxTrack& Track) const {
  const TAuxCue* c = index_ >= 0 && index_ < Track.Count() ? Track.Element(index_) : nullptr;
  // The time test also rejects an event that has moved since Load, even when the pointer and index
  // still match.
  return c && c == source_ && c->Time() == copy_.Time();
}

bool TAuxEdit::Apply(TAuxTrack& Track) const {
  if (!StillThere(Track)) return false;
  TAuxCue* c = Track.Element(index_);
  // Time, activity, selection and group stay as they are on the track.
  const int32_t time = c->Time();
  const bool active = c->Active, selected = c->Selected;
  const int16_t group = c->Group;
  c->Assign(copy_);
  c->SetTime(time);
  c->Active = active;
  c->Selected = selected;
  c->Group = group;
  return true;
}

QString TAuxEdit::VoltText(int Tenths) {
  return QStringLiteral("%1.%2 V").arg(Tenths / 10).arg(Tenths % 10);
}

QString TAuxEdit::RateText(int Seconds) {
  return QStringLiteral("%1 s").arg(Seconds);
}

bool ApplyAuxEdit(TShow& Show, int Track, const TAuxEdit& Edit) {
  if (Track < 0 || Track >= kAuxTracks) return false;
  TAuxTrack& track = Show.AuxTrack(Track);
  // This check comes before the TShowEdit is created, so a vanished event leaves no undo step
  // behind.
  if (!Edit.StillThere(track)) return false;
  TShowEdit edit(Show, QStringLiteral("Eigenschaften"));
  // The track is named to the edit before Apply changes it. Both lists are rebuilt before Commit,
  // because the aux list's ramps derive from Level and Rate.
  edit.Track(kFirstAuxTrackIndex + Track);
  Edit.Apply(track);
  Show.BuildAllCueLists();
  Show.BuildAuxList();
  edit.Commit();
  return true;
}

}  // namespace kadrin
