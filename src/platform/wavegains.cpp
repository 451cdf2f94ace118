#include "platform/wavegains.h"

#include <algorithm>

namespace kadrin {
namespace {

constexpr int64_t kPiece = 256;  // frames whose gains are worked out together

int16_t Scale(int32_t Sample, int32_t Gain) {
  // |Sample × Gain| ≤ 2^30, so the rounding term still fits in 32 bits.
  return static_cast<int16_t>(std::clamp((Sample * Gain + 8192) >> 14, -32768, 32767));
}

void Constant(int16_t* Data, int64_t N, int32_t Left, int32_t Right) {
  if (Left == kUnityGain && Right == kUnityGain) return;
  for (int64_t k = 0; k < N; ++k) {
    Data[2 * k] = Scale(Data[2 * k], Left);
    Data[2 * k + 1] = Scale(Data[2 * k + 1], Right);
  }
}

// One channel's gain along a straight piece, kPiece frames at a time. With
// mag = |g1 − g0| and span = p1 − p0, the gain at d = p − p0 is g0 ±
// floor(mag × d / span). For d = d0 + j that floor is q0 + qj + (r0 + rj ≥
// span), where mag × d0 = q0 × span + r0 and mag × j = qj × span + rj: exact
// integers, worked out for a whole piece by the same loop.
struct TRampSteps {
  int32_t base = 0, flip = 0, span = 1;
  int64_t mag = 0;
  int32_t q[kPiece], r[kPiece];

  // Span below 2^30, so that the remainders add up within 32 bits; offsets
  // for the first Count frames of a piece.
  TRampSteps(int64_t G0, int64_t G1, int64_t Span, int64_t Count) {
    const int64_t dg = G1 - G0;
    mag = dg < 0 ? -dg : dg;
    base = static_cast<int32_t>(G0);
    flip = dg < 0 ? -1 : 0;
    span = static_cast<int32_t>(Span);
    const int32_t qs = static_cast<int32_t>(mag / Span);
    const int32_t rs = static_cast<int32_t>(mag % Span);
    q[0] = r[0] = 0;
    for (int64_t j = 1; j < Count; ++j) {
      q[j] = q[j - 1] + qs;
      r[j] = r[j - 1] + rs;
      if (r[j] >= span) {
        ++q[j];
        r[j] -= span;
      }
    }
  }
  // The gains of Count frames from D on (Count no more than at construction).
  void Gains(int64_t D, int64_t Count, int32_t* Out) const {
    const int64_t n = mag * D;  // ≤ 2^15 × 2^40
    const int32_t q0 = static_cast<int32_t>(n / span);
    const int32_t r0 = static_cast<int32_t>(n % span);
    for (int64_t j = 0; j < Count; ++j) {
      const int32_t v = q0 + q[j] + (r0 + r[j] >= span ? 1 : 0);
      Out[j] = base + ((v ^ flip) - flip);
    }
  }
};

void Scaled(int16_t* Data, int64_t N, const int32_t* Left, const int32_t* Right) {
  for (int64_t j = 0; j < N; ++j) {
    Data[2 * j] = Scale(Data[2 * j], Left[j]);
    Data[2 * j + 1] = Scale(Data[2 * j + 1], Right[j]);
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
  const int64_t count = std::min(N, kPiece);
  const TRampSteps left(A.Left, B.Left, span, count);
  const TRampSteps right(A.Right, B.Right, span, count);
  int32_t gl[kPiece], gr[kPiece];
  for (int64_t i = 0; i < N; i += kPiece) {
    const int64_t m = std::min(kPiece, N - i);
    left.Gains(P + i - A.Position, m, gl);
    right.Gains(P + i - A.Position, m, gr);
    Scaled(Data + 2 * i, m, gl, gr);
  }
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
