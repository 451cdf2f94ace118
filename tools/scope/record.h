#pragma once
// One line of the scope's output: a decoded frame, word or packet, or an
// error, at a time in milliseconds from the start of the file.

#include <QJsonObject>
#include <cstdint>
#include <vector>

namespace scope {

constexpr double kFramesPerMs = 44.1;

struct TRecord {
  int64_t Frame = 0;  // sample frame where it starts; orders the output
  QJsonObject Fields;
};

using TRecords = std::vector<TRecord>;

// A record of Signal at Frame with its time filled in.
inline TRecord MakeRecord(int64_t Frame, const char* Signal) {
  TRecord r;
  r.Frame = Frame;
  r.Fields.insert(
      "t", static_cast<double>(static_cast<int64_t>(Frame * 1000 / kFramesPerMs + 0.5)) / 1000.0);
  r.Fields.insert("signal", Signal);
  return r;
}

// A decoder of one channel's bit 0, fed block by block: it keeps only the
// bits it may still need and appends its records to the list it was given.
class TDecoder {
 public:
  virtual ~TDecoder() = default;
  // The next Count bits of the channel.
  virtual void Feed(const uint8_t* Bits, int64_t Count) = 0;
  // The channel has ended: what can still be decoded is.
  virtual void Finish() = 0;
  // No record that comes later starts before this frame.
  virtual int64_t LowWater() const = 0;
};

}  // namespace scope
