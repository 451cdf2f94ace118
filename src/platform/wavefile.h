#pragma once
// A wave file as the timeline and the mixer use it: the file's format and
// length, the regions cut out of it, the part between the in and out position
// that plays, a volume envelope, and reading that part as 16-bit stereo PCM at
// the show's sample rate with a left/right gain list applied.
//
// Any format libsndfile reads is accepted (WAV in its PCM, float and ADPCM
// forms, AIFF, FLAC, Ogg Vorbis, MP3). Rate conversion uses libsoxr.

#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kadrin {

constexpr int32_t kShowRate = 44100;
constexpr int32_t kUnityGain = 16384;  // 0 dB; 32768 = +6 dB

// A file that cannot be opened or decoded; the message names file and reason.
class EWaveError : public std::runtime_error {
 public:
  explicit EWaveError(const QString& Message)
      : std::runtime_error(Message.toStdString()), message_(Message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

struct TWaveFormat {
  int32_t SampleRate = 0;
  int32_t Channels = 0;
  int32_t Bits = 0;  // bits per sample of the stored data (32 for float, 4 for ADPCM)
  bool operator==(const TWaveFormat&) const = default;
};

// A region removed from the file: start frame in the file and length in frames.
struct TCutRegion {
  int64_t Start = 0;
  int64_t Length = 0;
  bool operator==(const TCutRegion&) const = default;
};

// A stretch of the file that plays: file start frame and length in frames.
struct TPlayRegion {
  int64_t Start = 0;
  int64_t Length = 0;
  bool operator==(const TPlayRegion&) const = default;
};

// A volume point of the envelope: file frame and volume 0..32768.
struct TEnvelopePoint {
  int64_t Position = 0;
  int32_t Volume = kUnityGain;
  bool Selected = false;
  bool operator==(const TEnvelopePoint&) const = default;
};

// A point of the playback gain list: position in frames of the file's own
// rate counted from the in point through the play regions (cut regions do not
// count), and the gains of the two output channels (16384 = unity).
struct TPlaybackGain {
  int64_t Position = 0;
  int32_t Left = kUnityGain;
  int32_t Right = kUnityGain;
  bool operator==(const TPlaybackGain&) const = default;
};

class TWaveFile {
 public:
  TWaveFile();
  virtual ~TWaveFile();
  TWaveFile(const TWaveFile&) = delete;
  TWaveFile& operator=(const TWaveFile&) = delete;

  // Opens the file's header: format and length are known afterwards, the cut
  // list is emptied, start/end cover the whole file and the envelope is the
  // default one. An empty name empties the object. Throws EWaveError and
  // leaves the object empty when the file cannot be used (missing, unreadable,
  // not a sound file, no frames).
  virtual void SetFileName(const QString& Name);
  const QString& FileName() const { return fileName_; }
  // What SetFileName found amiss in a file it took all the same (a header
  // that gives less data than there is); empty when nothing.
  const QString& Warning() const { return warning_; }
  bool Empty() const { return fileName_.isEmpty(); }
  const TWaveFormat& Format() const { return format_; }
  int64_t DataLength() const { return dataLength_; }  // frames

  // Cuts are sorted, clipped to the file and merged where they overlap.
  virtual void SetCuts(const std::vector<TCutRegion>& Cuts);
  const std::vector<TCutRegion>& Cuts() const { return cuts_; }
  int64_t CutLength() const;
  // The stretches between start and end position that are not cut.
  const std::vector<TPlayRegion>& PlayRegions() const { return playRegions_; }

  // Raw file frames; the start stays within 0..end, the end within start..length.
  void SetStartPosition(int64_t Frame);
  void SetEndPosition(int64_t Frame);
  int64_t StartPosition() const { return startPosition_; }
  int64_t EndPosition() const { return endPosition_; }

  // The envelope is kept sorted by position. The default envelope is
  // (0, 16384) and (data length, 16384).
  virtual void SetEnvelope(const std::vector<TEnvelopePoint>& Points);
  const std::vector<TEnvelopePoint>& Envelope() const { return envelope_; }
  void ResetEnvelope();

  // Copies file, cuts, start/end and envelope (not the reading state).
  void AssignWave(const TWaveFile& Source);

  // Reading. The output is 16-bit stereo at OutputRate (default 44100):
  // mono is duplicated, other channel counts are mixed down to stereo, other
  // depths and rates converted. A play part of N frames at the file's rate
  // gives exactly round(N * OutputRate / rate) output frames.
  void SetOutputRate(int32_t Rate);
  int32_t OutputRate() const { return outputRate_; }
  void OpenRead();  // throws EWaveError
  // Throws EWaveError when OpenRead would fail on the file (gone, no longer
  // readable, or another format or a shorter length than when it was set);
  // keeps nothing open.
  void CheckReadable() const;
  void CloseRead();
  bool IsOpen() const;
  // Output frames of the play part, counted from the in point.
  int64_t OutputLength() const;
  // While closed, the position is kept for the next OpenRead (which otherwise
  // starts at 0).
  void SetPosition(int64_t OutputFrame);
  int64_t Position() const;
  // Reads up to Frames stereo frames into Buffer (2 * Frames values) and
  // returns how many were read; 0 at the end. Reading is cheapest for 16-bit
  // PCM at the output rate: it goes into Buffer in one piece.
  int64_t Read(int16_t* Buffer, int64_t Frames);
  // 0 while closed, and once a decoding error has ended the data early.
  int64_t BytesToRead() const;
  // Readers open at this moment in the whole program (for the mixer's
  // bookkeeping and its tests).
  static int64_t OpenReaders();

  // Gains interpolated linearly between points; before the first point the
  // first point's gains hold, after the last the last point's.
  void SetPlaybackGains(const std::vector<TPlaybackGain>& Gains);
  const std::vector<TPlaybackGain>& PlaybackGains() const { return gains_; }

 protected:
  // Called when the file is opened for reading or repositioned, so that an
  // owner can hand in fresh playback gains.
  virtual void GainsNeeded() {}
  // Called after the cut list or the start/end position changed.
  virtual void RegionsChanged() {}

 private:
  void RebuildPlayRegions();
  void RegionsAltered();  // play regions rebuilt, reader moved, owner told

  QString fileName_;
  QString warning_;
  TWaveFormat format_;
  int64_t dataLength_ = 0;
  std::vector<TCutRegion> cuts_;
  std::vector<TPlayRegion> playRegions_;
  int64_t startPosition_ = 0;
  int64_t endPosition_ = 0;
  std::vector<TEnvelopePoint> envelope_;
  std::vector<TPlaybackGain> gains_;
  int32_t outputRate_ = kShowRate;

  int64_t pendingPosition_ = 0;  // SetPosition while closed

  struct TReader;
  std::unique_ptr<TReader> reader_;
};

}  // namespace kadrin
