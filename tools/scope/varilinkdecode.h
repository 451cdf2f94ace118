#pragma once
// "Varilink" packets read from the bit 0 of one channel: 441-frame slots of
// serial bytes, one bit per frame.

#include "scope/bitwindow.h"
#include "scope/record.h"

namespace scope {

class TVarilinkDecoder : public TDecoder {
 public:
  // Out: nullptr to look for the first packet sync only (SyncFound).
  explicit TVarilinkDecoder(TRecords* Out) : out_(Out) {}

  void Feed(const uint8_t* Bits, int64_t Count) override;
  void Finish() override;
  int64_t LowWater() const override { return searching_ ? search_ : slot_; }

  // True once a packet sync (four 0xFF bytes) was seen.
  bool SyncFound() const { return syncFound_; }

 private:
  void Read();

  TRecords* out_;
  TBitWindow bits_;
  bool searching_ = true;  // looking for a sync from search_ on
  int64_t search_ = 0;
  int64_t slot_ = 0;  // start of the next slot once synced
  bool syncFound_ = false;
};

}  // namespace scope
