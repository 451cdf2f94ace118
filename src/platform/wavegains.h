#pragma once
// The playback gain list applied to 16-bit stereo frames in place, in whole
// blocks: the same values as the 32-bit path of the wave reader gives for
// 16-bit data (sample × gain / 16384, rounded, saturated), computed so that
// the compiler can work on many frames at once.

#include <cstdint>
#include <vector>

#include "platform/wavefile.h"

namespace kadrin {

// Data holds N stereo frames that start at reduced position Pos. Between two
// points the gain of each channel is g0 + (g1 − g0) × (p − p0) / (p1 − p0),
// the division truncating toward zero; before the first point the first
// point's gains hold, after the last the last's; no points: unity.
void ApplyGains16(const std::vector<TPlaybackGain>& Gains, int64_t Pos, int16_t* Data, int64_t N);

// The loops that carry a mixdown are built twice on x86-64: for every
// processor and for those with AVX2 (eight 32-bit products and limits at
// once); the program picks one when it starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KADRIN_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KADRIN_VECTOR_CLONES
#endif

}  // namespace kadrin
