#pragma once
// Linear timecode (25 frames per second, biphase mark) read from the bit 0
// of one channel.

#include "scope/record.h"

namespace scope {

void DecodeTimecode(const TBits& Bits, TRecords& Out);

}  // namespace scope
