#include "scope/ltcdecode.h"

#include <QString>
#include <deque>

namespace scope {

namespace {

// A bit cell lasts 22 frames (44100 / 2000 bits); a one changes level in its
// middle. Runs up to this long count as half cells.
constexpr int kHalfMax = 16;
// Longer than any cell: the line idles (timecode off) or carries no code.
constexpr int kCellMax = 30;
constexpr int kFrameBits = 80;
constexpr int kFramesPerDay = 25 * 86400;

struct TBit {
  int64_t Start;
  int Value;
};

class TTimecodeReader {
 public:
  explicit TTimecodeReader(TRecords& Out) : out_(Out) {}

  void Run(int64_t Start, int Length) {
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

 private:
  void Lost(int64_t At) {
    if (synced_ && sinceSync_ > 0) MissingSync(At);
    bits_.clear();
    halfStart_ = -1;
    synced_ = false;
  }

  void MissingSync(int64_t At) {
    TRecord r = MakeRecord(At, "timecode");
    r.Fields.insert("error", "missing sync");
    out_.push_back(r);
  }

  void Bit(TBit B) {
    bits_.push_back(B);
    if (bits_.size() > kFrameBits) bits_.pop_front();
    ++sinceSync_;
    if (synced_ && sinceSync_ == kFrameBits + 1) MissingSync(B.Start);
    if (bits_.size() < kFrameBits) return;
    // Bits 64..79: two zeros, twelve ones, a zero and a one.
    static constexpr int kSync[16] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
    for (int i = 0; i < 16; ++i)
      if (bits_[static_cast<size_t>(64 + i)].Value != kSync[i]) return;
    Frame();
    synced_ = true;
    sinceSync_ = 0;
  }

  int Field(int First, int Count) const {
    int v = 0;
    for (int i = 0; i < Count; ++i) v |= bits_[static_cast<size_t>(First + i)].Value << i;
    return v;
  }

  void Frame() {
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

  TRecords& out_;
  std::deque<TBit> bits_;
  int64_t halfStart_ = -1;
  bool synced_ = false;
  int sinceSync_ = 0;
  int previous_ = -1;
};

}  // namespace

void DecodeTimecode(const TBits& Bits, TRecords& Out) {
  TTimecodeReader reader(Out);
  // The file's first frame counts as a level change.
  int64_t start = 0;
  const int64_t n = static_cast<int64_t>(Bits.size());
  for (int64_t f = 1; f <= n; ++f) {
    if (f < n && Bits[static_cast<size_t>(f)] == Bits[static_cast<size_t>(f - 1)]) continue;
    reader.Run(start, static_cast<int>(std::min<int64_t>(f - start, 1 << 20)));
    start = f;
  }
}

}  // namespace scope
