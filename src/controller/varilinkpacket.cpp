/*
 * Builds Varilink packets from projector state, relays and dimmers, a marker's CD command, the
 * play info and the show time, and serialises one of them into a slot. Each Make function resets
 * the packet with Clear and then fills B[3] onwards. WriteVarilinkSlot sends only B[1..Length]
 * plus a CRC over B[3..Length], and a Length of 0 gives an idle slot.
 */
#include "controller/varilinkpacket.h"

#include <algorithm>

#include "controller/lampcurve.h"
#include "platform/markerlist.h"

namespace kadrin {

namespace {

constexpr int kSyncBytes = 4;
constexpr int kByteFrames = 10;
// Marker CD-player control: bits 24..31 remote mode, 16..23 command type,
// 0..7 track; flag bit 4 says it is present.
constexpr int32_t kMarkerCDFlag = 16;
constexpr int kCDModeESI = 2;

// Zeroes every byte, so bytes a builder leaves unset go out as 0; in every call here Second equals
// Length + 6.
void Clear(TVarilinkPacket& P, uint8_t Kind, uint8_t Second, int Length) {
  P.B.fill(0);
  P.B[1] = Kind;
  P.B[2] = Second;
  P.Length = Length;
}

// V = 0x01020304 at First 3 gives B[3..6] = 1, 2, 3, 4.
void PutBigEndian(TVarilinkPacket& P, int First, uint32_t V) {
  for (int i = 0; i < 4; ++i)
    P.B[static_cast<size_t>(First + i)] = static_cast<uint8_t>(V >> (24 - 8 * i));
}

// Ten frames per byte, matching kByteFrames.
void SerialByte(uint8_t Byte, TSignalBits& Unit) {
  Unit.Push(0, 1);
  for (int b = 0; b < 8; ++b) Unit.Push((Byte >> b) & 1, 1);
  Unit.Push(1, 1);
}

}  // namespace

uint16_t VarilinkCrc(const uint8_t* Data, int Count) {
  uint16_t crc = 0;
  for (int i = 0; i < Count; ++i) {
    crc = static_cast<uint16_t>(crc ^ (Data[i] << 8));
    for (int b = 0; b < 8; ++b)
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

void MakeStatePacket(const TSignalState& State, const std::array<int32_t, kTrayCount>& DiaMax,
                     TVarilinkPacket& P) {
  Clear(P, kVarilinkState, 42, 36);
  // Snap flags go low byte first.
  P.B[3] = static_cast<uint8_t>(State.Snaps & 0xFF);
  P.B[4] = static_cast<uint8_t>(State.Snaps >> 8);
  const TLampCurve& curve = TLampCurve::Instance();
  for (size_t p = 0; p < kTrayCount; ++p) {
    P.B[5 + p] = curve[State.Brightness[p]];
    // With DiaMax 49, m is 50: position -1 becomes 49 and 50 becomes 0.
    const int32_t m = std::max(DiaMax[p], 0) + 1;
    P.B[21 + p] = static_cast<uint8_t>(((State.Position[p] % m) + m) % m);
  }
}

void MakeAuxPacket(const TSignalState& State, TVarilinkPacket& P) {
  Clear(P, kVarilinkAux, 26, 20);
  P.B[3] = static_cast<uint8_t>(State.Relays & 0xFF);
  P.B[4] = static_cast<uint8_t>(State.Relays >> 8);
  for (size_t d = 0; d < TSignalState::kDimmers; ++d)
    P.B[5 + d] = static_cast<uint8_t>(std::clamp(State.Dimmers[d], 0, 1000) / 4);
}

void MakeCDPacket(const TMarker& M, TVarilinkPacket& P) {
  const int mode = static_cast<int>((static_cast<uint32_t>(M.CDControl) >> 24) & 0xFF);
  // Length 0 makes WriteVarilinkSlot send an idle slot.
  if (!(M.Flags & kMarkerCDFlag) || mode == 0) {
    P.Length = 0;
    return;
  }
  const int type = (M.CDControl >> 16) & 0xFF;
  const int track = M.CDControl & 0xFF;
  // Any mode but ESI adds 128, so type 1 sends 229, while ESI type 0 with track 7 sends 7; an
  // unknown type sends the base alone.
  const int base = mode == kCDModeESI ? 0 : 128;
  if (type == 4) {
    Clear(P, kVarilinkCD, 10, 4);
    P.B[3] = static_cast<uint8_t>(base + track);
    P.B[4] = 20;
    return;
  }
  Clear(P, kVarilinkCD, 9, 3);
  int command = base;
  switch (type) {
    case 0:
      command += track;
      break;
    case 1:
      command += 101;
      break;
    case 2:
      command += 102;
      break;
    case 3:
      command += 100;
      break;
    default:
      break;
  }
  P.B[3] = static_cast<uint8_t>(command);
}

void MakeInfoPacket(const TVarilinkInfo& Info, TVarilinkPacket& P) {
  Clear(P, kVarilinkInfo, 42, 36);
  // Our own use of bytes 3, 4, 7 and 8: B[3] is the layout version of this
  // packet (1), B[4] is reserved (0), B[7..8] count the kind-7 packets since
  // the play start (big-endian, wrapping), so a player can tell that it
  // missed a buffer.
  P.B[3] = 1;
  P.B[4] = 0;
  P.B[5] = 5;
  P.B[6] = 16;
  P.B[7] = static_cast<uint8_t>(Info.Sequence >> 8);
  P.B[8] = static_cast<uint8_t>(Info.Sequence & 0xFF);
  for (size_t p = 0; p < kTrayCount; ++p)
    P.B[9 + p] = static_cast<uint8_t>(std::clamp(Info.DiaMax[p], 0, 255));
  PutBigEndian(P, 25, static_cast<uint32_t>(Info.Day));
  PutBigEndian(P, 29, static_cast<uint32_t>(Info.TimeOfDayMs));
  PutBigEndian(P, 33, Info.TimerAtStart);
}

void MakeTimePacket(int32_t Ms, TVarilinkPacket& P) {
  Clear(P, kVarilinkTime, 42, 36);
  PutBigEndian(P, 3, static_cast<uint32_t>(Ms));
  // B[7..10] carry the complement of B[3..6], so a receiver can check the value.
  PutBigEndian(P, 7, ~static_cast<uint32_t>(Ms));
}

void WriteVarilinkSlot(const TVarilinkPacket& P, TSignalBits& Unit) {
  const int length = P.Length;
  // Lengths outside 1..38 fill the slot with ones.
  if (length < 1 || length > TVarilinkPacket::kMaxLength) {
    Unit.Push(1, kVarilinkSlotFrames);
    return;
  }
  for (int i = 0; i < kSyncBytes; ++i) SerialByte(0xFF, Unit);
  // Pads to exactly 441 frames: 40 sync frames, this gap, 10 per byte and 20 for the CRC; length
  // 36 leaves a gap of 21 frames.
  Unit.Push(1, kVarilinkSlotFrames - (kSyncBytes + 2) * kByteFrames - kByteFrames * length);
  for (int i = 1; i <= length; ++i) SerialByte(P.B[static_cast<size_t>(i)], Unit);
  // B[3..Length] is Length - 2 bytes; the CRC's low byte goes out first.
  const uint16_t crc = length > 2 ? VarilinkCrc(P.B.data() + 3, length - 2) : 0;
  SerialByte(static_cast<uint8_t>(crc & 0xFF), Unit);
  SerialByte(static_cast<uint8_t>(crc >> 8), Unit);
}

}  // namespace kadrin
