/*
 * Names the relays and dimmer channels set in a mask, and handles an aux event's time, end,
 * copying and reset. A relay's letter comes from the bit it sits on, so relay 3 (bit 4) is 'E',
 * and D, H and L never appear. An event's end depends on the zoom of the track that owns it.
 */
#include "show/auxcue.h"

#include <algorithm>
#include <limits>

#include "show/auxtrack.h"

namespace kadrin {

QChar RelayLetter(int Relay) {
  const int bit = RelayBit(Relay);
  return bit < 0 ? QChar() : QChar(u'A' + bit);
}

QChar DimmerLetter(int Channel) {
  return Channel >= 0 && Channel < kDimmerCount ? QChar(u'A' + Channel) : QChar();
}

bool RelayInMask(int32_t Mask, int Relay) {
  const int bit = RelayBit(Relay);
  return bit >= 0 && (Mask >> bit & 1) != 0;
}

// Walks relays 0..11 in order, so a mask holding relays 0 and 3 reads "AE".
QString RelayLetters(int32_t Mask) {
  QString s;
  for (int i = 0; i < kRelayCount; ++i) {
    if (RelayInMask(Mask, i)) s += RelayLetter(i);
  }
  return s;
}

QString DimmerLetters(int32_t Mask) {
  QString s;
  for (int j = 0; j < kDimmerCount; ++j) {
    if (Mask >> j & 1) s += DimmerLetter(j);
  }
  return s;
}

void TAuxCue::SetTime(int32_t T) {
  if (T >= 0) time_ = T;
}

// The sum is formed in 64 bits, so a shift past the int32 maximum leaves the time unchanged. A
// result below zero is refused by SetTime.
void TAuxCue::MoveBy(int32_t Delta) {
  const int64_t t = static_cast<int64_t>(time_) + Delta;
  if (t <= std::numeric_limits<int32_t>::max()) SetTime(static_cast<int32_t>(t));
}

// With no owner the zoom counts as 1 ms per pixel, giving 50 ms. At 20 ms per pixel, an event at
// 1000 ends at 2000. The end is capped at the int32 maximum.
int32_t TAuxCue::EndTime() const {
  const int64_t msPerPixel = Owner ? Owner->MsPerPixel() : 1;
  const int64_t end = time_ + kAuxCuePixels * msPerPixel;
  return static_cast<int32_t>(std::min<int64_t>(end, std::numeric_limits<int32_t>::max()));
}

void TAuxCue::Assign(const TAuxCue& Source) {
  SetTime(Source.time_);
  Title = Source.Title;
  Active = Source.Active;
  Selected = Source.Selected;
  Freezed = Source.Freezed;
  Group = Source.Group;
  Command = Source.Command;
  RelayMask = Source.RelayMask;
  DimmerMask = Source.DimmerMask;
  Level = Source.Level;
  Rate = Source.Rate;
}

void TAuxCue::Reset() {
  // The owner is saved first because assigning a new event clears it.
  TAuxTrack* owner = Owner;
  *this = TAuxCue();
  Owner = owner;
}

}  // namespace kadrin
