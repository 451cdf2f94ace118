#pragma once
// The show document as the source of the signal state: projector states from
// its projector lists, relays and dimmers from its aux list.

#include "controller/signalstate.h"

namespace kadrin {

class TShow;

class TShowStateSource : public TSignalStateSource {
 public:
  // The show's projector and aux lists must be built and stay unchanged while
  // the source is used (the user interface is locked during playback).
  explicit TShowStateSource(const TShow& Show) : show_(Show) {}

  void ProjectorsAt(int32_t T, TSignalState& State) const override;
  void AuxAt(int32_t T, TSignalState& State) const override;
  int32_t DiaMax(int Projector) const override;

 private:
  const TShow& show_;
};

}  // namespace kadrin
