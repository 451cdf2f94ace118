#include "platform/wavegains.h"

#include <algorithm>

namespace kadrin {
namespace {

constexpr int64_t kPiece = 256;  // frames whose gains are worked out together

int16_t Scale(int32_t Sample, int32_t Gain) {
  // |Sample × Gain| ≤ 2^30, so the rounding term still fits in 32 bits.
  return static_cast<int16_t>(std::clamp((Sample * Gain + 8192) >> 14, -32768, 32767));
}

KADRIN_VECTOR_CLONES void Constant(int16_t* Data, int64_t N, int32_t Left, int32_t Right) {
  if (Left == kUnityGain && Right == kUnityGain) return;
  for (int64_t k = 0; k < N; ++k) {
    Data[2 * k] = Scale(Data[2 * k], Left);
    Data[2 * k + 1] = Scale(Data[2 * k + 1], Right);
  }
}

// Both channels' gains along a straight piece, kPiece frames at a time. With
// mag = |g1 − g0| and span = p1 − p0, a channel's gain at d = p − p0 is g0 ±
// floor(mag × d / span). For d = d0 + j that floor is q0 + qj + (r0 + rj ≥
// span), where mag × d0 = q0 × span + r0 and mag × j = qj × span + rj: exact
// integers. The steps qj, rj are kept interleaved (left, right) like the
// frames, so that gains and samples line up value for value.
struct TRampSteps {
  int32_t span = 1;
  int64_t mag[2] = {};
  int32_t base[2] = {}, flip[2] = {};
  int32_t q[2 * kPiece], r[2 * kPiece];

  // Span below 2^30, so that the remainders add up within 32 bits; steps
  // for the first Count frames of a piece.
  TRampSteps(const TPlaybackGain& A, const TPlaybackGain& B, int64_t Count) {
    const int64_t span64 = B.Position - A.Position;
    span = static_cast<int32_t>(span64);
    const int64_t from[2] = {A.Left, A.Right}, to[2] = {B.Left, B.Right};
    for (int c = 0; c < 2; ++c) {
      const int64_t dg = to[c] - from[c];
      mag[c] = dg < 0 ? -dg : dg;
      base[c] = static_cast<int32_t>(from[c]);
      flip[c] = dg < 0 ? -1 : 0;
      const int32_t qs = static_cast<int32_t>(mag[c] / span64);
      const int32_t rs = static_cast<int32_t>(mag[c] % span64);
      q[c] = r[c] = 0;
      for (int64_t j = 1; j < Count; ++j) {
        int32_t qj = q[2 * (j - 1) + c] + qs;
        int32_t rj = r[2 * (j - 1) + c] + rs;
        if (rj >= span) {
          ++qj;
          rj -= span;
        }
        q[2 * j + c] = qj;
        r[2 * j + c] = rj;
      }
    }
  }
};

// Count frames from D on (Count no more than at construction), each value
// scaled by its gain as it is worked out.
KADRIN_VECTOR_CLONES void RampScaled(const TRampSteps& S, int64_t D, int64_t Count, int16_t* Data) {
  const int32_t span = S.span;
  int32_t q0[2], r0[2];
  for (int c = 0; c < 2; ++c) {
    const int64_t n = S.mag[c] * D;  // ≤ 2^15 × 2^40
    q0[c] = static_cast<int32_t>(n / span);
    r0[c] = static_cast<int32_t>(n % span);
  }
  const int32_t ql = q0[0], qr = q0[1], rl = r0[0], rr = r0[1];
  const int32_t bl = S.base[0], br = S.base[1], fl = S.flip[0], fr = S.flip[1];
  const int32_t* q = S.q;
  const int32_t* r = S.r;
  for (int64_t j = 0; j < Count; ++j) {
    const int32_t vl = ql + q[2 * j] + (rl + r[2 * j] >= span ? 1 : 0);
    const int32_t vr = qr + q[2 * j + 1] + (rr + r[2 * j + 1] >= span ? 1 : 0);
    Data[2 * j] = Scale(Data[2 * j], bl + ((vl ^ fl) - fl));
    Data[2 * j + 1] = Scale(Data[2 * j + 1], br + ((vr ^ fr) - fr));
  }
}

// The plain frame-by-frame form, for pieces longer than 2^30 frames.
void RampByFrame(int16_t* Data, int64_t N, const TPlaybackGain& A, const TPlaybackGain& B,
                 int64_t P) {
  const int64_t span = B.Position - A.Position;
  for (int64_t k = 0; k < N; ++k) {
    const int64_t d = P + k - A.Position;
    const int64_t gl = A.Left + (int64_t{B.Left} - A.Left) * d / span;
    const int64_t gr = A.Right + (int64_t{B.Right} - A.Right) * d / span;
    Data[2 * k] = Scale(Data[2 * k], static_cast<int32_t>(gl));
    Data[2 * k + 1] = Scale(Data[2 * k + 1], static_cast<int32_t>(gr));
  }
}

void Ramp(int16_t* Data, int64_t N, const TPlaybackGain& A, const TPlaybackGain& B, int64_t P) {
  const int64_t span = B.Position - A.Position;
  if (span >= (int64_t{1} << 30)) {
    RampByFrame(Data, N, A, B, P);
    return;
  }
  const TRampSteps steps(A, B, std::min(N, kPiece));
  for (int64_t i = 0; i < N; i += kPiece)
    RampScaled(steps, P + i - A.Position, std::min(kPiece, N - i), Data + 2 * i);
}

}  // namespace

void ApplyGains16(const std::vector<TPlaybackGain>& Gains, int64_t Pos, int16_t* Data, int64_t N) {
  if (Gains.empty()) return;
  int64_t i = 0;
  while (i < N) {
    const int64_t p = Pos + i;
    auto next = std::upper_bound(Gains.begin(), Gains.end(), p,
                                 [](int64_t P, const TPlaybackGain& G) { return P < G.Position; });
    int64_t run = N - i;
    if (next == Gains.begin()) {
      run = std::min(run, next->Position - p);
      Constant(Data + 2 * i, run, next->Left, next->Right);
    } else if (next == Gains.end()) {
      Constant(Data + 2 * i, run, Gains.back().Left, Gains.back().Right);
    } else {
      const TPlaybackGain& a = *(next - 1);
      const TPlaybackGain& b = *next;
      run = std::min(run, b.Position - p);
      if (a.Left == b.Left && a.Right == b.Right)
        Constant(Data + 2 * i, run, a.Left, a.Right);
      else
        Ramp(Data + 2 * i, run, a, b, p);
    }
    i += run;
  }
}

}  // namespace kadrin
