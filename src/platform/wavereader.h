#pragma once
// The reading state of a TWaveFile: decoding through the play regions, the
// playback gains and, when the file's rate is not the output rate, libsoxr.
// Private to the wave file; included only by its sources.

#include <cstdint>
#include <vector>

#include "platform/wavefile.h"
#include "platform/wavesource.h"

typedef struct soxr* soxr_t;

namespace kadrin {

struct TWaveFile::TReader {
  explicit TReader(TWaveFile& Owner);
  ~TReader();
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  // Opens the decoder and sizes every buffer; throws EWaveError.
  void Open();
  // Throws EWaveError when Source does not match what Owner knows of it.
  static void CheckSource(const TWaveFile& Owner, const TWaveSource& Source);
  // Lands on the output frame exactly (clamped to the output length).
  void Seek(int64_t OutputFrame);
  int64_t Read(int16_t* Buffer, int64_t Frames);
  int64_t Position() const { return outPos_; }
  int64_t Remaining() const { return ended_ ? 0 : outLen_ - outPos_; }

 private:
  void SeekSource(int64_t ReducedFrame);
  // Steps to the next play region when the current one is done; false at
  // the end (or after a failed seek).
  bool AtRegion();
  int64_t FetchSource(int64_t Frames);
  int64_t FetchSource16(int16_t* Out, int64_t Frames);
  int64_t ReadSameRate(int16_t* Out, int64_t Frames);
  int64_t ReadSameRate16(int16_t* Out, int64_t Frames);
  int64_t Resample(int16_t* Out, int64_t Frames);
  void Refill();

  TWaveFile& owner_;
  TWaveSource source_;

  // Source side: position in the reduced data (the play regions joined).
  int64_t srcPos_ = 0;
  size_t region_ = 0;
  int64_t regionOffset_ = 0;
  bool needSeek_ = true;
  bool srcEnd_ = false;
  bool failed_ = false;
  std::vector<int32_t>
      stereo_;  // one block of decoded stereo frames (not for Pcm16 at the same rate)

  // Rate conversion (null at the same rate).
  soxr_t soxr_ = nullptr;
  std::vector<float> gained_;  // one block after the gains, input of the resampler
  int64_t gainedPos_ = 0;
  int64_t gainedLen_ = 0;
  bool resamplerDone_ = false;
  std::vector<int16_t> scratch_;  // output dropped after a seek
  int64_t discard_ = 0;
  int64_t gridOut_ = 0;  // output frames per grid step, where both rates meet
  int64_t gridIn_ = 0;   // source frames per grid step
  int64_t preroll_ = 0;  // source frames run through the filter before a seek target

  // Output side.
  int64_t outPos_ = 0;
  int64_t outLen_ = 0;
  bool ended_ = false;
};

}  // namespace kadrin
