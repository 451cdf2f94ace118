#pragma once
// The packets of the "Varilink" signal and how one of them fills a 10-ms
// slot (441 frames, one bit per frame): four sync bytes 0xFF, idle ones, the
// bytes B[1..L] and a CRC over B[3..L], each byte sent like a serial
// character (start bit 0, eight data bits least significant first, stop 1).

#include <array>
#include <cstdint>

#include "controller/signalbits.h"
#include "controller/signalstate.h"

namespace kadrin {

struct TMarker;

enum TVarilinkKind : uint8_t {
  kVarilinkState = 0,
  kVarilinkAux = 4,
  kVarilinkCD = 5,
  kVarilinkInfo = 7,
  kVarilinkTime = 8,
};

struct TVarilinkPacket {
  static constexpr int kMaxLength = 38;
  // B[1..Length] as the format numbers them; B[0] is unused.
  std::array<uint8_t, kMaxLength + 1> B{};
  int Length = 0;  // 0: an empty slot
};

// What the kind-7 packet tells a player besides the tray lengths.
struct TVarilinkInfo {
  std::array<int32_t, kTrayCount> DiaMax{};
  int32_t Day = 0;          // local date as days since 1970-01-01
  int32_t TimeOfDayMs = 0;  // local time of day
  uint32_t TimerAtStart = 0;
  uint16_t Sequence = 0;  // kind-7 packets sent since the play start
};

constexpr int kVarilinkSlotFrames = 441;

// CRC-16, polynomial 0x1021, initial value 0, no reflection, no final
// inversion.
uint16_t VarilinkCrc(const uint8_t* Data, int Count);

// Projector state: snap flags, lamp bytes, positions modulo DiaMax + 1.
void MakeStatePacket(const TSignalState& State, const std::array<int32_t, kTrayCount>& DiaMax,
                     TVarilinkPacket& P);
// Relays and dimmers (0..1000 sent as 0..250).
void MakeAuxPacket(const TSignalState& State, TVarilinkPacket& P);
// The CD-player command of a marker; an empty packet for a marker without one.
void MakeCDPacket(const TMarker& M, TVarilinkPacket& P);
void MakeInfoPacket(const TVarilinkInfo& Info, TVarilinkPacket& P);
// The show time, followed by its bitwise inverse.
void MakeTimePacket(int32_t Ms, TVarilinkPacket& P);

// Appends the 441 frame levels of one slot carrying P (or idle ones).
void WriteVarilinkSlot(const TVarilinkPacket& P, TSignalBits& Unit);

}  // namespace kadrin
