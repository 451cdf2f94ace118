#pragma once
// Decoding side shared by the wave reader and the waveform display data: one
// libsndfile handle that delivers any file as stereo 32-bit frames (full
// scale = 2^31), whatever its coding and channel count.
//
// Channel mapping: mono is duplicated; with three or more channels the first
// two are taken as left and right and every further channel (centre,
// surround, LFE …) is added to both sides, each side then divided by
// (channels − 1). That keeps all content, never clips, and leaves plain
// stereo untouched.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wavefile.h"

typedef struct sf_private_tag SNDFILE;

namespace kadrin {

class TWaveSource {
 public:
  static constexpr int64_t kMaxBlock = 4096;  // most frames one ReadStereo call delivers

  TWaveSource();
  ~TWaveSource();
  TWaveSource(const TWaveSource&) = delete;
  TWaveSource& operator=(const TWaveSource&) = delete;

  // Throws EWaveError naming the file and the reason; a file without frames
  // counts as unusable.
  void Open(const QString& Name);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  const TWaveFormat& Format() const { return format_; }
  int64_t Frames() const { return frames_; }

  // Set by Open when the file was read although something in it is amiss
  // (a header that gives less data than there is); empty otherwise.
  const QString& Warning() const { return warning_; }

  // Exact to the frame; false when the decoder refuses.
  bool Seek(int64_t Frame);
  // Reads up to Frames (at most kMaxBlock) frames into Out (2 * Frames
  // values, left/right interleaved). Fewer frames mean the end of the data or
  // a decoding error; the caller stops there.
  int64_t ReadStereo(int32_t* Out, int64_t Frames);

  // Rounds a 32-bit sample to 16 bits, saturating.
  // Plain 16-bit PCM in one or two channels: ReadStereo16 delivers it as it
  // is stored, without the detour through 32 bits (the same values To16 would
  // give).
  bool Pcm16() const { return pcm16_; }
  // Reads up to Frames frames (any number) into Out, 16-bit stereo; only for
  // Pcm16 files. Fewer frames mean the end of the data or a read error.
  int64_t ReadStereo16(int16_t* Out, int64_t Frames);

  static int16_t To16(int32_t Value) {
    int64_t v = (static_cast<int64_t>(Value) + 0x8000) >> 16;
    return static_cast<int16_t>(v > 32767 ? 32767 : v);
  }

  static QString ErrorText(const QString& Name, const QString& Reason);

 private:
  int64_t ReadRaw(int64_t Frames, int32_t* Dest);

  struct TPatchedHeader;
  SNDFILE* file_ = nullptr;
  std::unique_ptr<TPatchedHeader> patch_;
  QString warning_;
  TWaveFormat format_;
  int64_t frames_ = 0;
  bool floatCoded_ = false;  // decoded through floats (float data, lossy codecs)
  bool pcm16_ = false;
  int64_t rawFrames_ = 0;        // frames the raw buffers hold
  std::vector<int32_t> raw_;     // interleaved source frames, all channels
  std::vector<float> rawFloat_;  // the same for float-coded files
};

}  // namespace kadrin
