/*
 * Packs projector, relay and timing values into 32-bit command words, and maps dissolve-time and
 * pulse indexes to the controller's codes; S4 and S3 spread the masks into the words, and
 * WithCheckNibble finishes a word.
 */
#include "controller/controlwords.h"

#include <algorithm>
#include <bit>

namespace kadrin {

char SpeedChar(int Index) {
  static constexpr char kSpeeds[] = "1020304055000000660000000000000077";
  static_assert(sizeof(kSpeeds) == 35);
  if (Index < 0 || Index > 33) return '0';
  return kSpeeds[Index];
}

int PulseCode(int TableIndex) {
  TableIndex = std::clamp(TableIndex, 0, 9);
  // Example: table 0 gives code 10, table 3 gives code 2; PulseIndexOfCode undoes it and clamps
  // codes it does not know into 0..9.
  return TableIndex == 0 ? 10 : TableIndex - 1;
}

int PulseIndexOfCode(int Code) {
  if (Code == 10) return 0;
  return std::clamp(Code + 1, 0, 9);
}

int ProjectorOfMask(uint16_t Mask) {
  // Mask & (Mask - 1) clears the lowest set bit, so it is zero only for a single bit: 0x0020 gives
  // 5, 0x0030 gives 0.
  return Mask != 0 && (Mask & (Mask - 1)) == 0 ? std::countr_zero(Mask) : 0;
}

uint32_t S4(uint16_t Mask) {
  const uint32_t m = Mask;
  // Example: 0x1234 becomes 0x04030201, each mask nibble in the low nibble of one byte, the lowest
  // nibble in the top byte.
  return ((m & 0x000F) << 24) | ((m & 0x00F0) << 12) | (m & 0x0F00) | ((m & 0xF000) >> 12);
}

uint32_t S3(uint16_t Mask) {
  uint32_t word = 0;
  // Relay bits 0, 1, 2 of each nibble land reversed in the low three bits of
  // the nibble's word byte (bits 24.., 16.., 8.., 0..).
  for (int nibble = 0; nibble < 4; ++nibble) {
    const int base = (3 - nibble) * 8;
    for (int b = 0; b < 3; ++b)
      if (Mask & (1u << (nibble * 4 + b))) word |= 1u << (base + 2 - b);
  }
  return word;
}

uint32_t SpeedCode(int Index) {
  static constexpr uint8_t kCodes[35] = {0x9, 0xD, 0xA, 0xD, 0x2, 0xD, 0xB, 0xD, 0x3, 0x3, 0xD, 0xD,
                                         0xC, 0xC, 0xD, 0xD, 0x4, 0x4, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD,
                                         0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0x5, 0x5, 0xC};
  return kCodes[std::clamp(Index, 0, 34)];
}

uint32_t PairWord(int Pair, int PosA, int PosB) {
  // Maps any position, negative too, onto 1..81: 0 gives 1, -1 gives 81, 81 gives 1.
  const auto slot = [](int pos) { return static_cast<uint32_t>(((pos % 81) + 81) % 81 + 1); };
  return ((0xE0u + static_cast<uint32_t>((Pair + 2) % 8)) << 24) | (slot(PosA) << 16) |
         (slot(PosB) << 8);
}

uint32_t RelayWord(uint16_t Relays, int LastPreset) {
  const uint32_t c = static_cast<uint32_t>(std::max(LastPreset, 0));
  uint32_t field;
  // Example: LastPreset 7 gives 0x4000; 20 gives n = 11, so 0xB000; 40 gives n = 21, so 0x105000.
  // A negative value counts as 0.
  if (c <= 15) {
    field = ((c + 1) / 2) * 0x1000;
  } else {
    const uint32_t n = c / 2 + 1;
    field = (n % 16) * 0x1000 + (n / 16) * 0x100000;
  }
  return 0xF0000000u + S3(Relays) + field;
}

uint32_t LampWord(uint16_t Lit) {
  return 0x9000A000u + S4(Lit);
}

uint32_t SnapWord(uint16_t Snap) {
  return 0xC0E0C000u + S4(Snap);
}

uint32_t PulseWord(uint16_t Pulsing) {
  return (S4(Pulsing) + 0xD0D0D000u) ^ 0x0F0F0F0Fu;
}

uint32_t WithCheckNibble(uint32_t Word) {
  const uint32_t s =
      ((Word >> 24) + ((Word >> 16) & 0xFF) + ((Word >> 8) & 0xFF) + (Word & 0x0F)) & 0xFF;
  // Example: 0xE2010200 sums to 0xE5, so the nibble is (32 - 5 - 14) % 16 = 13 and the word
  // becomes 0xE20102D0; old bits 4..7 never enter the sum.
  const uint32_t nibble = (32u - (s % 16) - (s / 16)) % 16;
  return (Word & ~0xF0u) | (nibble << 4);
}

}  // namespace kadrin
