#pragma once
// What the show benchmarks share: a small deterministic generator, so every
// run builds the same show, and a store with every tray slot filled.

#include <cstdint>

#include "show/show.h"

namespace kadrin::bench {

class TLcg {
 public:
  explicit TLcg(uint32_t Seed) : state_(Seed) {}
  uint32_t Next(uint32_t Range) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % Range;
  }

 private:
  uint32_t state_;
};

// Puts a slide with IDs 1, 2, ... into all 16 × 251 tray slots.
inline void FillTrays(TShow& Show) {
  uint32_t nextId = 1;
  for (int t = 0; t < kTrayCount; ++t)
    for (int p = 0; p < kTraySlots; ++p) Show.Dias().SetDia(t, p, new TDia(nextId++));
}

}  // namespace kadrin::bench
