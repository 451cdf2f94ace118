#pragma once
// "Varilink" packets read from the bit 0 of one channel: 441-frame slots of
// serial bytes, one bit per frame.

#include "scope/record.h"

namespace scope {

void DecodeVarilink(const TBits& Bits, TRecords& Out);
// True when the bits hold at least one packet sync (four 0xFF bytes).
bool LooksLikeVarilink(const TBits& Bits);

}  // namespace scope
