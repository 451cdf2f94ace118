#pragma once
// Building blocks shared by the controller commands and the 32-bit command
// words hidden in the audio output: dissolve-time indexes and their speed
// characters, pulse codes, and the word layouts.

#include <cstdint>

namespace kadrin {

// Dissolve-time index of a duration in half seconds: small values stay exact,
// larger ones are rounded down to an even index.
constexpr int SpeedIndex(int Q) {
  return Q < 9 ? Q : Q & ~1;
}

// Speed character of the "H" and "J" commands; '0' (above index 33) asks the
// controller to use the dissolve time of the last "N".
char SpeedChar(int Index);

// Pulse table index 0..9 (50 ms .. 900 ms) to the controller's pulse code and
// back: 50 ms is code 10, 100 ms code 0, 200 ms code 1 ... 900 ms code 8.
int PulseCode(int TableIndex);
int PulseIndexOfCode(int Code);

// Projector of a mask: its single set bit; none or several count as 0.
int ProjectorOfMask(uint16_t Mask);

// Word layouts. S4 spreads a projector mask over the nibbles the word leaves
// free, S3 the three relay bits of each nibble (in reverse order).
uint32_t S4(uint16_t Mask);
uint32_t S3(uint16_t Mask);
// Speed digit of a dissolve-time index (indexes above 34 count as 34).
uint32_t SpeedCode(int Index);

// Tray positions of projectors 2q and 2q + 1.
uint32_t PairWord(int Pair, int PosA, int PosB);
// The relay set, with the dissolve-time index last announced riding along.
uint32_t RelayWord(uint16_t Relays, int LastPreset);
uint32_t LampWord(uint16_t Lit);
uint32_t SnapWord(uint16_t Snap);
// The "end pulse" layout; with the current pulse set it also refreshes them.
uint32_t PulseWord(uint16_t Pulsing);

// Writes the check nibble into bits 4..7 (every layout leaves them free).
uint32_t WithCheckNibble(uint32_t Word);

}  // namespace kadrin
