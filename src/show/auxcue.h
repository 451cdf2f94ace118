#pragma once
// An aux event: at its time it switches some of the controller's twelve
// relays on or off and ramps some of its sixteen dimmer channels to a level.

#include <QString>
#include <array>
#include <cstdint>

namespace kadrin {

class TAuxTrack;

constexpr int kRelayCount = 12;
constexpr int kDimmerCount = 16;
// Every event takes this many pixels on screen, whatever the zoom.
constexpr int32_t kAuxCuePixels = 50;

// Relays sit on three bits of every nibble of the mask; the fourth bit of each
// nibble is never used. -1 for a relay outside 0..11.
constexpr int RelayBit(int Relay) {
  return Relay >= 0 && Relay < kRelayCount ? Relay % 3 + 4 * (Relay / 3) : -1;
}
// A relay is named by the letter of its bit: A, B, C, E, F, G, I, J, K, M, N, O.
QChar RelayLetter(int Relay);
// Dimmer channel j is 'A' + j.
QChar DimmerLetter(int Channel);
bool RelayInMask(int32_t Mask, int Relay);
// Letters of the relays, or dimmer channels, set in a mask, in relay order.
QString RelayLetters(int32_t Mask);
QString DimmerLetters(int32_t Mask);

class TAuxCue {
 public:
  TAuxCue() = default;

  TAuxTrack* Owner = nullptr;
  QString Title;
  bool Active = true;
  bool Selected = false;
  bool Freezed = false;
  int16_t Group = 0;
  // 1 switches the addressed relays on, 0 off.
  uint8_t Command = 1;
  int32_t RelayMask = 0;
  // Bit j addresses dimmer channel j.
  int32_t DimmerMask = 0;
  // Target of the addressed channels in 10 mV (0..1000).
  uint16_t Level = 0;
  // Seconds for a full 0..10 V swing (0..60); 0 jumps.
  int32_t Rate = 0;
  // Per channel, derived by the aux list: level at the event's time, target
  // and rate of the ramp running from there.
  std::array<int16_t, kDimmerCount> RampStart{};
  std::array<int16_t, kDimmerCount> RampEnd{};
  std::array<int16_t, kDimmerCount> RampRate{};

  int32_t Time() const { return time_; }
  // A negative time is refused; the event keeps its time.
  void SetTime(int32_t T);
  void MoveBy(int32_t Delta);
  // The event is as long as its fixed pixel width at the owner's zoom.
  int32_t EndTime() const;
  bool IsOn() const { return Command != 0; }

  // Copies what the user edits; not the owner and not the derived ramps.
  void Assign(const TAuxCue& Source);
  // Back to a new event (the owner stays).
  void Reset();

 private:
  int32_t time_ = 0;
};

}  // namespace kadrin
