#include "platform/wavereader.h"

#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

#include "platform/wavegains.h"

namespace kadrin {
namespace {

constexpr int64_t kBlock = TWaveSource::kMaxBlock;
// A seek while converting restarts the resampler on the nearest grid point
// where both rates meet, so that the output lands on the same frames as an
// uninterrupted read. Grids longer than this (odd rate pairs) fall back to
// the nearest source frame, at most one output frame off in phase.
constexpr int64_t kMaxGridOut = 4096;

int16_t Saturate16(int64_t V) {
  return static_cast<int16_t>(std::clamp<int64_t>(V, -32768, 32767));
}

// One channel's gain along a straight piece of the gain list, stepped frame
// by frame in exact integers: g(p) = g0 + (g1 − g0) × (p − p0) / (p1 − p0),
// the division truncating toward zero.
struct TGainRamp {
  int64_t base = 0, sign = 0, q = 0, r = 0, qStep = 0, rStep = 0, span = 1;

  void Start(int64_t G0, int64_t G1, int64_t P0, int64_t P1, int64_t P) {
    const int64_t dg = G1 - G0;
    base = G0;
    sign = dg < 0 ? -1 : 1;
    span = P1 - P0;
    const int64_t mag = dg < 0 ? -dg : dg;
    qStep = mag / span;
    rStep = mag % span;
    const int64_t n = mag * (P - P0);  // |dg| ≤ 32768, positions ≤ 2^40
    q = n / span;
    r = n % span;
  }
  int64_t Value() const { return base + sign * q; }
  void Step() {
    q += qStep;
    r += rStep;
    if (r >= span) {
      ++q;
      r -= span;
    }
  }
};

// Applies the gain list to N stereo frames (32-bit, full scale 2^31) that
// start at reduced position Pos; Sink(i, left, right) receives the products
// sample × gain, where 2^45 is full scale.
template <class TSink>
void ApplyGains(const std::vector<TPlaybackGain>& Gains, int64_t Pos, const int32_t* In, int64_t N,
                TSink&& Sink) {
  int64_t i = 0;
  while (i < N) {
    const int64_t p = Pos + i;
    auto next = std::upper_bound(Gains.begin(), Gains.end(), p,
                                 [](int64_t P, const TPlaybackGain& G) { return P < G.Position; });
    int64_t run = N - i;
    if (Gains.empty() || next == Gains.begin() || next == Gains.end()) {
      // Before the first point its gains hold, after the last the last's.
      int64_t gl = kUnityGain, gr = kUnityGain;
      if (!Gains.empty()) {
        const TPlaybackGain& g = next == Gains.begin() ? Gains.front() : Gains.back();
        gl = g.Left;
        gr = g.Right;
        if (next == Gains.begin()) run = std::min(run, next->Position - p);
      }
      for (int64_t k = i; k < i + run; ++k)
        Sink(k, static_cast<int64_t>(In[2 * k]) * gl, static_cast<int64_t>(In[2 * k + 1]) * gr);
    } else {
      const TPlaybackGain& a = *(next - 1);
      const TPlaybackGain& b = *next;
      run = std::min(run, b.Position - p);
      if (a.Left == b.Left && a.Right == b.Right) {
        const int64_t gl = a.Left, gr = a.Right;
        for (int64_t k = i; k < i + run; ++k)
          Sink(k, static_cast<int64_t>(In[2 * k]) * gl, static_cast<int64_t>(In[2 * k + 1]) * gr);
      } else {
        TGainRamp left, right;
        left.Start(a.Left, b.Left, a.Position, b.Position, p);
        right.Start(a.Right, b.Right, a.Position, b.Position, p);
        for (int64_t k = i; k < i + run; ++k) {
          Sink(k, static_cast<int64_t>(In[2 * k]) * left.Value(),
               static_cast<int64_t>(In[2 * k + 1]) * right.Value());
          left.Step();
          right.Step();
        }
      }
    }
    i += run;
  }
}

std::atomic<int64_t> openReaders{0};

}  // namespace

int64_t TWaveFile::OpenReaders() {
  return openReaders.load(std::memory_order_relaxed);
}

TWaveFile::TReader::TReader(TWaveFile& Owner) : owner_(Owner) {
  openReaders.fetch_add(1, std::memory_order_relaxed);
}

TWaveFile::TReader::~TReader() {
  if (soxr_) soxr_delete(soxr_);
  openReaders.fetch_sub(1, std::memory_order_relaxed);
}

void TWaveFile::TReader::CheckSource(const TWaveFile& Owner, const TWaveSource& Source) {
  if (Source.Format() != Owner.format_ || Source.Frames() < Owner.dataLength_)
    throw EWaveError(TWaveSource::ErrorText(
        Owner.fileName_, QString::fromUtf8("die Datei wurde inzwischen verändert")));
}

void TWaveFile::TReader::Open() {
  source_.Open(owner_.fileName_);
  CheckSource(owner_, source_);
  const int64_t in = owner_.format_.SampleRate;
  const int64_t out = owner_.outputRate_;
  // 16-bit data at the output rate goes straight into the caller's buffer.
  if (in != out || !source_.Pcm16()) stereo_.assign(2 * kBlock, 0);
  if (in != out) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;  // plain rounding: the output stays reproducible
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // One thread: this runs on the audio thread, beside the other tracks.
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(static_cast<double>(in), static_cast<double>(out), 2, &error, &io, &quality,
                        &runtime);
    if (!soxr_ || error) {
      if (soxr_) soxr_delete(soxr_);
      soxr_ = nullptr;
      throw EWaveError(TWaveSource::ErrorText(
          owner_.fileName_, QString::fromUtf8("Abtastrate lässt sich nicht umsetzen (%1)")
                                .arg(soxr_strerror(error))));
    }
    gained_.assign(2 * kBlock, 0.0f);
    scratch_.assign(2 * kBlock, 0);
    const int64_t g = std::gcd(in, out);
    gridOut_ = out / g;
    gridIn_ = in / g;
    // The filter reaches a few hundred source frames back; 50 ms covers it
    // at every quality with room to spare.
    preroll_ = std::max<int64_t>(1024, in / 20);
  }
  Seek(0);
}

void TWaveFile::TReader::SeekSource(int64_t ReducedFrame) {
  srcPos_ = ReducedFrame;
  region_ = 0;
  regionOffset_ = ReducedFrame;
  const auto& regions = owner_.playRegions_;
  while (region_ < regions.size() && regionOffset_ >= regions[region_].Length) {
    regionOffset_ -= regions[region_].Length;
    ++region_;
  }
  needSeek_ = true;
  srcEnd_ = false;
  failed_ = false;
}

void TWaveFile::TReader::Seek(int64_t OutputFrame) {
  outLen_ = owner_.OutputLength();
  outPos_ = std::clamp<int64_t>(OutputFrame, 0, outLen_);
  ended_ = false;
  if (!soxr_) {
    SeekSource(outPos_);
    return;
  }
  const int64_t in = owner_.format_.SampleRate;
  const int64_t out = owner_.outputRate_;
  int64_t start = 0;
  int64_t startOut = 0;
  if (gridOut_ <= kMaxGridOut) {
    const int64_t steps = outPos_ / gridOut_;
    const int64_t back = (preroll_ + gridIn_ - 1) / gridIn_;
    const int64_t first = std::max<int64_t>(steps - back, 0);
    start = first * gridIn_;
    startOut = first * gridOut_;
  } else {
    start = std::max<int64_t>(outPos_ * in / out - preroll_, 0);
    startOut = std::min((start * out * 2 + in) / (2 * in), outPos_);
  }
  SeekSource(start);
  soxr_clear(soxr_);
  gainedPos_ = gainedLen_ = 0;
  resamplerDone_ = false;
  discard_ = outPos_ - startOut;
}

bool TWaveFile::TReader::AtRegion() {
  const auto& regions = owner_.playRegions_;
  while (region_ < regions.size() && regionOffset_ >= regions[region_].Length) {
    ++region_;
    regionOffset_ = 0;
    needSeek_ = true;
  }
  if (srcEnd_ || region_ >= regions.size()) {
    srcEnd_ = true;
    return false;
  }
  if (needSeek_) {
    if (!source_.Seek(regions[region_].Start + regionOffset_)) {
      failed_ = srcEnd_ = true;
      return false;
    }
    needSeek_ = false;
  }
  return true;
}

int64_t TWaveFile::TReader::FetchSource16(int16_t* Out, int64_t Frames) {
  if (!AtRegion()) return 0;
  const TPlayRegion& r = owner_.playRegions_[region_];
  const int64_t want = std::min(Frames, r.Length - regionOffset_);
  const int64_t got = source_.ReadStereo16(Out, want);
  regionOffset_ += got;
  srcPos_ += got;
  if (got < want) failed_ = srcEnd_ = true;  // damaged or shortened file: stop here
  return got;
}

int64_t TWaveFile::TReader::ReadSameRate16(int16_t* Out, int64_t Frames) {
  int64_t done = 0;
  while (done < Frames) {
    const int64_t pos = srcPos_;
    const int64_t got = FetchSource16(Out + 2 * done, Frames - done);
    if (got == 0) break;
    ApplyGains16(owner_.gains_, pos, Out + 2 * done, got);
    done += got;
  }
  return done;
}

int64_t TWaveFile::TReader::FetchSource(int64_t Frames) {
  if (!AtRegion()) return 0;
  const TPlayRegion& r = owner_.playRegions_[region_];
  const int64_t want = std::min({Frames, kBlock, r.Length - regionOffset_});
  const int64_t got = source_.ReadStereo(stereo_.data(), want);
  regionOffset_ += got;
  srcPos_ += got;
  if (got < want) failed_ = srcEnd_ = true;  // damaged or shortened file: stop here
  return got;
}

int64_t TWaveFile::TReader::ReadSameRate(int16_t* Out, int64_t Frames) {
  int64_t done = 0;
  while (done < Frames) {
    const int64_t pos = srcPos_;
    const int64_t got = FetchSource(Frames - done);
    if (got == 0) break;
    int16_t* dest = Out + 2 * done;
    const auto& gains = owner_.gains_;
    if (gains.empty()) {
      for (int64_t k = 0; k < 2 * got; ++k) dest[k] = TWaveSource::To16(stereo_[k]);
    } else {
      ApplyGains(gains, pos, stereo_.data(), got, [dest](int64_t K, int64_t L, int64_t R) {
        dest[2 * K] = Saturate16((L + (int64_t{1} << 29)) >> 30);
        dest[2 * K + 1] = Saturate16((R + (int64_t{1} << 29)) >> 30);
      });
    }
    done += got;
  }
  return done;
}

void TWaveFile::TReader::Refill() {
  const int64_t pos = srcPos_;
  const int64_t got = FetchSource(kBlock);
  gainedPos_ = 0;
  gainedLen_ = got;
  if (got == 0) return;
  float* dest = gained_.data();
  const auto& gains = owner_.gains_;
  if (gains.empty()) {
    constexpr float kScale = 1.0f / 2147483648.0f;
    for (int64_t k = 0; k < 2 * got; ++k) dest[k] = static_cast<float>(stereo_[k]) * kScale;
  } else {
    constexpr float kScale = 1.0f / 35184372088832.0f;  // 2^-45
    ApplyGains(gains, pos, stereo_.data(), got, [dest](int64_t K, int64_t L, int64_t R) {
      dest[2 * K] = static_cast<float>(L) * kScale;
      dest[2 * K + 1] = static_cast<float>(R) * kScale;
    });
  }
}

int64_t TWaveFile::TReader::Resample(int16_t* Out, int64_t Frames) {
  int64_t done = 0;
  while (done < Frames && !resamplerDone_) {
    if (gainedPos_ == gainedLen_ && !srcEnd_) Refill();
    size_t used = 0, made = 0;
    soxr_error_t error;
    if (gainedPos_ < gainedLen_) {
      error = soxr_process(soxr_, gained_.data() + 2 * gainedPos_, gainedLen_ - gainedPos_, &used,
                           Out + 2 * done, Frames - done, &made);
      gainedPos_ += used;
    } else {
      // Source exhausted: drain the filter.
      error = soxr_process(soxr_, nullptr, 0, nullptr, Out + 2 * done, Frames - done, &made);
      if (made == 0) resamplerDone_ = true;
    }
    if (error || (used == 0 && made == 0 && !resamplerDone_)) {
      failed_ = resamplerDone_ = true;
      break;
    }
    done += made;
  }
  return done;
}

int64_t TWaveFile::TReader::Read(int16_t* Buffer, int64_t Frames) {
  const int64_t want = std::min(Frames, outLen_ - outPos_);
  if (ended_ || want <= 0) return 0;
  // Output between the restart point and the seek target is dropped here,
  // not in Seek, so that repositioning stays cheap for the caller.
  while (discard_ > 0) {
    const int64_t n = Resample(scratch_.data(), std::min(discard_, kBlock));
    if (n == 0) break;
    discard_ -= n;
  }
  int64_t got = soxr_             ? Resample(Buffer, want)
                : source_.Pcm16() ? ReadSameRate16(Buffer, want)
                                  : ReadSameRate(Buffer, want);
  if (got < want) {
    if (failed_) {
      ended_ = true;
    } else if (soxr_) {
      // The filter's tail came up short of the exact length: pad with silence.
      std::memset(Buffer + 2 * got, 0, static_cast<size_t>(want - got) * 4);
      got = want;
    } else {
      ended_ = true;
    }
  }
  outPos_ += got;
  return got;
}

}  // namespace kadrin
