#pragma once
// The "Tonlink Digital" stream read from the bit 0 of one channel: 50-ms
// frames of 50 one-millisecond bits carrying a 32-bit command word each.

#include "scope/record.h"

namespace scope {

void DecodeDigital(const TBits& Bits, TRecords& Out);

// The word's meaning as JSON fields ("kind" and the fields of that kind).
QJsonObject DescribeDigitalWord(uint32_t Word);

}  // namespace scope
