#pragma once
// Holding a time or a drag step within bounds, in 64 bits and back to 32.
// The two rules differ only for bounds given the wrong way round, which the
// drag limits produce when an element has no room: the panel base and the
// audio panel then accept the span between them, the slide and aux panels
// keep the element where the lower bound puts it.

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kadrin {

// V within Lo..Hi; bounds the wrong way round are exchanged.
inline int32_t ClampEitherWay(int64_t V, int64_t Lo, int64_t Hi) {
  if (Lo > Hi) std::swap(Lo, Hi);
  return static_cast<int32_t>(std::clamp(V, Lo, Hi));
}

// V within Lo..Hi, the lower bound tested first: with Lo > Hi, Lo below Lo
// and Hi otherwise.
inline int32_t ClampLowFirst(int64_t V, int64_t Lo, int64_t Hi) {
  if (Lo > V) return static_cast<int32_t>(Lo);
  if (Hi < V) return static_cast<int32_t>(Hi);
  return static_cast<int32_t>(V);
}

}  // namespace kadrin
