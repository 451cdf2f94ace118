#pragma once
// The event list's way to the controller when the play ends at a known time:
// commands of entries at or after the end are held back, so that nothing
// beyond the stop position is on the line when the final state goes out
// (the list looks seconds ahead, and bytes already on a line cannot be
// called back).

#include <cstdint>

#include "controller/hardware.h"
#include "controller/kdx3list.h"

namespace kadrin {

class TWindowPort : public TControllerPort {
 public:
  TWindowPort(THardware& Hardware, const TKdx3List& List, int32_t End)
      : hardware_(Hardware), list_(List), end_(End) {}

  void SendCommand(const QByteArray& Text) override {
    if (InWindow()) hardware_.SendCommand(Text);
  }
  void SendFill(int Milliseconds) override {
    if (InWindow()) hardware_.SendFill(Milliseconds);
  }
  int TxWaiting() override { return hardware_.TxWaiting(); }

 private:
  // Feed sends for the list's current entry.
  bool InWindow() const { return int64_t{list_.Entry(list_.Current()).Time} * 50 < end_; }

  THardware& hardware_;
  const TKdx3List& list_;
  int32_t end_;
};

}  // namespace kadrin
