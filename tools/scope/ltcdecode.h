#pragma once
// Linear timecode (25 frames per second, biphase mark) read from the bit 0
// of one channel.

#include <deque>

#include "scope/record.h"

namespace scope {

class TTimecodeDecoder : public TDecoder {
 public:
  explicit TTimecodeDecoder(TRecords& Out) : out_(Out) {}

  void Feed(const uint8_t* Bits, int64_t Count) override;
  void Finish() override;
  int64_t LowWater() const override;

 private:
  struct TBit {
    int64_t Start;
    int Value;
  };

  // A run of equal levels from Start, Length frames long.
  void Run(int64_t Start, int Length);
  void Lost(int64_t At);
  void MissingSync(int64_t At);
  void Bit(TBit B);
  int Field(int First, int Count) const;
  void Frame();

  TRecords& out_;
  // The level runs: the frame after the last bit seen, its level, where its
  // run began and whether that run was already handed on as too long.
  int64_t end_ = 0;
  int last_ = 0;
  int64_t runStart_ = 0;
  bool runDone_ = false;
  // The bit reader.
  std::deque<TBit> bits_;
  int64_t halfStart_ = -1;
  bool synced_ = false;
  int sinceSync_ = 0;
  int previous_ = -1;
};

}  // namespace scope
