#pragma once
// The two channels of a wave file decoded side by side: the right one as
// timecode, the left one as the signal given. The records come out in the
// order of their frames as soon as no earlier one can follow, so a file of
// any length is read with the memory of one block.

#include <functional>
#include <memory>
#include <vector>

#include "scope/ltcdecode.h"
#include "scope/record.h"

namespace scope {

enum class TSignal { Digital, Varilink };

class TScope {
 public:
  using TEmit = std::function<void(const TRecord&)>;

  TScope(TSignal Left, TEmit Emit);
  ~TScope();
  TScope(const TScope&) = delete;
  TScope& operator=(const TScope&) = delete;

  // The next Count frames of 16-bit stereo, the channels interleaved.
  void Feed(const short* Frames, int64_t Count);
  // The file has ended: the rest of the records come out.
  void Finish();

 private:
  // Puts out the records that start before frame Before.
  void Flush(int64_t Before);

  TEmit emit_;
  TRecords timecodeRecords_;
  TRecords signalRecords_;
  TTimecodeDecoder timecode_;
  std::unique_ptr<TDecoder> signal_;
  std::vector<uint8_t> left_;
  std::vector<uint8_t> right_;
};

// Bit 0 of the left channel of Count interleaved stereo frames.
void LeftBits(const short* Frames, int64_t Count, std::vector<uint8_t>& Out);

}  // namespace scope
