#pragma once
// The "Tonlink Digital" stream read from the bit 0 of one channel: 50-ms
// frames of 50 one-millisecond bits carrying a 32-bit command word each.

#include <deque>

#include "scope/bitwindow.h"
#include "scope/record.h"

namespace scope {

class TDigitalDecoder : public TDecoder {
 public:
  explicit TDigitalDecoder(TRecords& Out) : out_(Out) {}

  void Feed(const uint8_t* Bits, int64_t Count) override;
  void Finish() override;
  int64_t LowWater() const override;

 private:
  struct TBit {
    int64_t Start;
    int Value;  // -1: the bit clock was lost here
  };

  // Recovers the bit clock as far as the bits held allow.
  void ReadBits();
  bool Rising(int64_t F) const;
  // Reads the frames in the bits recovered so far.
  void ReadFrames();
  bool FrameAtFront() const;

  TRecords& out_;
  TBitWindow levels_;
  bool ended_ = false;
  int64_t bitStart_ = -1;  // start of the bit being read; -1 while looking for one
  int64_t search_ = 0;     // where the look for a rising edge goes on
  std::deque<TBit> bits_;  // recovered, not yet part of a frame
  bool synced_ = false;
};

// The word's meaning as JSON fields ("kind" and the fields of that kind).
QJsonObject DescribeDigitalWord(uint32_t Word);

}  // namespace scope
