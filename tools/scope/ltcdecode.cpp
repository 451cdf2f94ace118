#include "scope/ltcdecode.h"

#include <QString>
#include <algorithm>

namespace scope {

namespace {

// A bit cell lasts 22 frames (44100 / 2000 bits); a one changes level in its
// middle. Runs up to this long count as half cells.
constexpr int kHalfMax = 16;
// Longer than any cell: the line idles (timecode off) or carries no code.
constexpr int kCellMax = 30;
constexpr int kLtcFrameBits = 80;
constexpr int kFramesPerDay = 25 * 86400;

}  // namespace

void TTimecodeDecoder::Run(int64_t Start, int Length) {
  if (Length > kCellMax) {
    Lost(Start);
    return;
  }
  if (Length <= kHalfMax) {
    if (halfStart_ < 0) {
      halfStart_ = Start;
      return;
    }
    Bit({halfStart_, 1});
    halfStart_ = -1;
    return;
  }
  if (halfStart_ >= 0) {
    // A lone half cell: the bit clock slipped.
    Lost(Start);
    return;
  }
  Bit({Start, 0});
}

void TTimecodeDecoder::Lost(int64_t At) {
  if (synced_ && sinceSync_ > 0) MissingSync(At);
  bits_.clear();
  halfStart_ = -1;
  synced_ = false;
}

void TTimecodeDecoder::MissingSync(int64_t At) {
  TRecord r = MakeRecord(At, "timecode");
  r.Fields.insert("error", "missing sync");
  out_.push_back(r);
}

void TTimecodeDecoder::Bit(TBit B) {
  bits_.push_back(B);
  if (bits_.size() > kLtcFrameBits) bits_.pop_front();
  ++sinceSync_;
  if (synced_ && sinceSync_ == kLtcFrameBits + 1) MissingSync(B.Start);
  if (bits_.size() < kLtcFrameBits) return;
  // Bits 64..79: two zeros, twelve ones, a zero and a one.
  static constexpr int kSync[16] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
  for (int i = 0; i < 16; ++i)
    if (bits_[static_cast<size_t>(64 + i)].Value != kSync[i]) return;
  Frame();
  synced_ = true;
  sinceSync_ = 0;
}

int TTimecodeDecoder::Field(int First, int Count) const {
  int v = 0;
  for (int i = 0; i < Count; ++i) v |= bits_[static_cast<size_t>(First + i)].Value << i;
  return v;
}

void TTimecodeDecoder::Frame() {
  const int fu = Field(0, 4), ft = Field(8, 2), su = Field(16, 4), st = Field(24, 3),
            mu = Field(32, 4), mt = Field(40, 3), hu = Field(48, 4), ht = Field(56, 2);
  const int ff = ft * 10 + fu, ss = st * 10 + su, mm = mt * 10 + mu, hh = ht * 10 + hu;
  TRecord r = MakeRecord(bits_.front().Start, "timecode");
  r.Fields.insert("tc", QString::asprintf("%02d:%02d:%02d:%02d", hh, mm, ss, ff));
  int parity = 0;
  for (int i = 0; i < 64; ++i) parity ^= bits_[static_cast<size_t>(i)].Value;
  QString error;
  if (fu > 9 || su > 9 || mu > 9 || hu > 9 || ff > 24 || ss > 59 || mm > 59 || hh > 23)
    error = "bad digits";
  else if (parity == 0)
    error = "parity";
  const int total = ((hh * 60 + mm) * 60 + ss) * 25 + ff;
  if (error.isEmpty() && previous_ >= 0 && total != (previous_ + 1) % kFramesPerDay) {
    error = "timecode jump";
    const int p = previous_;
    r.Fields.insert("from", QString::asprintf("%02d:%02d:%02d:%02d", p / 90000, p / 1500 % 60,
                                              p / 25 % 60, p % 25));
  }
  if (!error.isEmpty()) r.Fields.insert("error", error);
  if (error.isEmpty() || error == "timecode jump") previous_ = total;
  out_.push_back(r);
}

void TTimecodeDecoder::Feed(const uint8_t* Bits, int64_t Count) {
  for (int64_t i = 0; i < Count; ++i, ++end_) {
    const int level = Bits[i];
    // The file's first frame counts as a level change.
    if (end_ > 0 && level != last_) {
      if (!runDone_) Run(runStart_, static_cast<int>(end_ - runStart_));
      runStart_ = end_;
      runDone_ = false;
    }
    last_ = level;
    // A run longer than any cell is handed on at once, so that nothing waits
    // for the end of a long silence.
    if (!runDone_ && end_ + 1 - runStart_ > kCellMax) {
      Run(runStart_, kCellMax + 1);
      runDone_ = true;
    }
  }
}

void TTimecodeDecoder::Finish() {
  if (end_ > 0 && !runDone_) Run(runStart_, static_cast<int>(end_ - runStart_));
  runStart_ = end_;
  runDone_ = true;
}

int64_t TTimecodeDecoder::LowWater() const {
  int64_t low = runDone_ ? end_ : runStart_;
  if (halfStart_ >= 0) low = std::min(low, halfStart_);
  if (!bits_.empty()) low = std::min(low, bits_.front().Start);
  return low;
}

}  // namespace scope
