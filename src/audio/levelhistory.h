#pragma once
// The left and right peak of the sound on its way out, in short blocks with
// their place in the stream, so the level meters can show what is heard now
// although the sound was handed on seconds earlier. One thread writes (the
// one that hands the sound to the device or the file), any thread reads;
// neither waits: each block is one atomic word holding its number and both
// peaks, so a reader sees a whole block or none.

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/audioformat.h"

namespace kadrin {

struct TLevels {
  int32_t Left = 0;  // 0..32767
  int32_t Right = 0;
  bool operator==(const TLevels&) const = default;
};

class TLevelHistory {
 public:
  static constexpr int32_t kBlockMs = 20;
  // About 20 s: more than the longest queue before the device.
  static constexpr int32_t kBlocks = 1024;

  TLevelHistory();

  // A new stream starts at frame 0; not while a writer is adding.
  void Reset(const TAudioFormat& Format);

  // Writer: the next Bytes of the stream (16-bit interleaved PCM; whole
  // frames, a trailing part frame is ignored).
  void Add(const uint8_t* Data, int64_t Bytes);
  int64_t FramesAdded() const { return frames_; }

  // The peaks of the block that holds stream position Ms; zero when that
  // block has not been written yet or has long been overwritten.
  TLevels At(int64_t Ms) const;

 private:
  void Publish();

  TAudioFormat format_;
  int64_t blockFrames_ = 882;
  std::unique_ptr<std::atomic<uint64_t>[]> blocks_;
  // Writer's side.
  int64_t frames_ = 0;
  int64_t block_ = 0;  // block being filled
  int32_t left_ = 0;
  int32_t right_ = 0;
};

}  // namespace kadrin
