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

// The bit 0 of every frame of one channel.
using TBits = std::vector<uint8_t>;

}  // namespace scope
