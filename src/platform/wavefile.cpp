/*
 * Keeps the editing state of one sound file: its format and length, the cut list, the in and out
 * positions, the envelope and the playback gains. It turns cuts plus in and out into the play
 * regions that a reader walks. SetFileName probes the file through TWaveSource and resets every
 * other setting to cover the whole file. SetCuts, SetStartPosition and SetEndPosition all go
 * through RegionsAltered, which rebuilds the regions, moves an open reader and tells the owner.
 * While no reader is open, SetPosition and SetOutputRate only store values that OpenRead later
 * uses.
 */
#include "platform/wavefile.h"

#include <algorithm>

#include "platform/wavereader.h"
#include "platform/wavesource.h"

namespace kadrin {

TWaveFile::TWaveFile() = default;

TWaveFile::~TWaveFile() = default;

void TWaveFile::SetFileName(const QString& Name) {
  // An open reader belongs to the previous file, so it is closed first; this also drops any
  // pending position.
  CloseRead();
  TWaveFormat format;
  int64_t length = 0;
  QString error;
  warning_.clear();
  if (!Name.isEmpty()) {
    try {
      TWaveSource source;
      source.Open(Name);
      warning_ = source.Warning();
      format = source.Format();
      length = source.Frames();
    } catch (const EWaveError& e) {
      error = e.Message();
    }
  }
  // A failed file leaves the object empty, as an empty name does.
  fileName_ = error.isEmpty() ? Name : QString();
  format_ = error.isEmpty() ? format : TWaveFormat{};
  dataLength_ = error.isEmpty() ? length : 0;
  cuts_.clear();
  startPosition_ = 0;
  endPosition_ = dataLength_;
  gains_.clear();
  // Must follow the assignment of fileName_ and dataLength_. A failed or empty name gives an empty
  // envelope.
  ResetEnvelope();
  RebuildPlayRegions();
  RegionsChanged();
  // Thrown only after the reset, so a caller that catches EWaveError finds the object empty, with
  // regions rebuilt and the owner told.
  if (!error.isEmpty()) throw EWaveError(error);
}

void TWaveFile::SetCuts(const std::vector<TCutRegion>& Cuts) {
  std::vector<TCutRegion> cuts;
  cuts.reserve(Cuts.size());
  // Values from a damaged project are bounded first so that no sum overflows.
  constexpr int64_t kLimit = int64_t{1} << 62;
  for (const TCutRegion& c : Cuts) {
    const int64_t start = std::clamp(c.Start, -kLimit, kLimit);
    // Each cut is clipped to 0..dataLength_ and dropped if nothing is left. For length 100, {-10,
    // 30} becomes {0, 20}, and {120, 5} is dropped because its end is clipped below its start.
    const int64_t end = std::min(start + std::clamp<int64_t>(c.Length, 0, kLimit), dataLength_);
    const int64_t begin = std::max<int64_t>(start, 0);
    if (end > begin) cuts.push_back({begin, end - begin});
  }
  std::sort(cuts.begin(), cuts.end(),
            [](const TCutRegion& A, const TCutRegion& B) { return A.Start < B.Start; });
  cuts_.clear();
  for (const TCutRegion& c : cuts) {
    // "<=" merges touching cuts as well as overlapping ones. After sorting, {0,20}, {15,10},
    // {20,5} becomes the single cut {0,25}.
    if (!cuts_.empty() && c.Start <= cuts_.back().Start + cuts_.back().Length) {
      TCutRegion& last = cuts_.back();
      last.Length = std::max(last.Start + last.Length, c.Start + c.Length) - last.Start;
    } else {
      cuts_.push_back(c);
    }
  }
  RegionsAltered();
}

// Sums the merged cuts, including any that lie outside the in and out positions.
int64_t TWaveFile::CutLength() const {
  int64_t sum = 0;
  for (const TCutRegion& c : cuts_) sum += c.Length;
  return sum;
}

void TWaveFile::SetStartPosition(int64_t Frame) {
  // The start cannot pass the current end, so moving both later needs SetEndPosition first.
  startPosition_ = std::clamp<int64_t>(Frame, 0, endPosition_);
  RegionsAltered();
}

void TWaveFile::SetEndPosition(int64_t Frame) {
  endPosition_ = std::clamp<int64_t>(Frame, startPosition_, dataLength_);
  RegionsAltered();
}

// Relies on cuts_ being sorted and merged. With start 0, end 100 and cuts {10,5} and {50,60}, this
// yields {0,10} and {15,35}: the second cut runs past the end, so nothing follows it.
void TWaveFile::RebuildPlayRegions() {
  playRegions_.clear();
  int64_t pos = startPosition_;
  for (const TCutRegion& c : cuts_) {
    if (pos >= endPosition_) break;
    const int64_t cutEnd = c.Start + c.Length;
    // Skips a cut that ends at or before the current position, such as one lying before the in
    // point.
    if (cutEnd <= pos) continue;
    if (c.Start > pos) playRegions_.push_back({pos, std::min(c.Start, endPosition_) - pos});
    // The position may jump past endPosition_; the check at the loop head then stops the loop.
    pos = cutEnd;
  }
  if (pos < endPosition_) playRegions_.push_back({pos, endPosition_ - pos});
}

void TWaveFile::RegionsAltered() {
  // Must come before the seek, because OutputLength sums playRegions_. The clamp below handles a
  // play part that has shrunk under the reader.
  RebuildPlayRegions();
  // An open reader follows the new regions from where it stood.
  if (reader_) reader_->Seek(std::min(reader_->Position(), OutputLength()));
  RegionsChanged();
}

void TWaveFile::SetEnvelope(const std::vector<TEnvelopePoint>& Points) {
  envelope_ = Points;
  for (TEnvelopePoint& p : envelope_) {
    p.Position = std::max<int64_t>(p.Position, 0);
    p.Volume = std::clamp<int32_t>(p.Volume, 0, 32768);
  }
  // A stable sort keeps points with equal positions in the order given, so a step in the envelope
  // is kept. Positions are not clipped to the data length.
  std::stable_sort(
      envelope_.begin(), envelope_.end(),
      [](const TEnvelopePoint& A, const TEnvelopePoint& B) { return A.Position < B.Position; });
}

void TWaveFile::ResetEnvelope() {
  envelope_.clear();
  if (Empty()) return;
  envelope_.push_back({0, kUnityGain, false});
  envelope_.push_back({dataLength_, kUnityGain, false});
}

void TWaveFile::AssignWave(const TWaveFile& Source) {
  // Self-assignment returns early so that the object's own open reader is not closed. Playback
  // gains and the output rate are not copied, and play regions are rebuilt from the copied cuts.
  if (&Source == this) return;
  CloseRead();
  fileName_ = Source.fileName_;
  warning_ = Source.warning_;
  format_ = Source.format_;
  dataLength_ = Source.dataLength_;
  cuts_ = Source.cuts_;
  startPosition_ = Source.startPosition_;
  endPosition_ = Source.endPosition_;
  envelope_ = Source.envelope_;
  RebuildPlayRegions();
  RegionsChanged();
}

void TWaveFile::SetOutputRate(int32_t Rate) {
  Rate = std::clamp<int32_t>(Rate, 1000, 768000);
  if (Rate == outputRate_) return;
  if (!reader_) {
    // While closed, a stored position is reset to 0 rather than scaled to the new rate.
    pendingPosition_ = 0;
    outputRate_ = Rate;
    return;
  }
  // Keep the played time when the rate changes under an open reader.
  const int64_t old = outputRate_;
  const int64_t pos = reader_->Position();
  CloseRead();
  outputRate_ = Rate;
  // Rounded to nearest. Frame 44100 at 44100 Hz becomes (44100·48000·2 + 44100) / 88200 = 48000 at
  // 48000 Hz. It is set after CloseRead, which would zero it.
  pendingPosition_ = (pos * Rate * 2 + old) / (2 * old);
  OpenRead();
}

int64_t TWaveFile::OutputLength() const {
  // The zero-rate guard keeps the division below from dividing by zero. For example, 44100 frames
  // at 22050 Hz give 88200 output frames at 44100 Hz.
  if (Empty() || format_.SampleRate <= 0) return 0;
  int64_t frames = 0;
  for (const TPlayRegion& r : playRegions_) frames += r.Length;
  if (format_.SampleRate == outputRate_) return frames;
  // Rounded to nearest; the product stays far inside 64 bits for any real file.
  const int64_t in = format_.SampleRate;
  return (frames * outputRate_ * 2 + in) / (2 * in);
}

void TWaveFile::OpenRead() {
  // Reopening an open reader starts at 0. A closed one resumes at the pending position, which is
  // read here because CloseRead clears it.
  const int64_t pos = reader_ ? 0 : pendingPosition_;
  CloseRead();
  if (Empty()) throw EWaveError(QString::fromUtf8("Es ist keine Wave-Datei geladen."));
  auto reader = std::make_unique<TReader>(*this);
  reader->Open();
  // reader_ is set only after Open succeeds, so a throwing Open leaves the object closed and the
  // pending position lost.
  reader_ = std::move(reader);
  reader_->Seek(std::min(pos, OutputLength()));
  // Called after the seek so that the owner can hand in gains for the new position.
  GainsNeeded();
}

void TWaveFile::CheckReadable() const {
  if (Empty()) throw EWaveError(QString::fromUtf8("Es ist keine Wave-Datei geladen."));
  TWaveSource source;
  source.Open(fileName_);
  TReader::CheckSource(*this, source);
}

void TWaveFile::CloseRead() {
  reader_.reset();
  pendingPosition_ = 0;
}

bool TWaveFile::IsOpen() const {
  return reader_ != nullptr;
}

void TWaveFile::SetPosition(int64_t OutputFrame) {
  // Clamped to the current output length even while closed.
  OutputFrame = std::clamp<int64_t>(OutputFrame, 0, OutputLength());
  if (!reader_) {
    pendingPosition_ = OutputFrame;
    return;
  }
  reader_->Seek(OutputFrame);
  GainsNeeded();
}

int64_t TWaveFile::Position() const {
  return reader_ ? reader_->Position() : pendingPosition_;
}

int64_t TWaveFile::Read(int16_t* Buffer, int64_t Frames) {
  // A null buffer or a count of zero or less returns 0 without touching the reader.
  if (!reader_ || !Buffer || Frames <= 0) return 0;
  return reader_->Read(Buffer, Frames);
}

int64_t TWaveFile::BytesToRead() const {
  // 4 bytes per output frame: two 16-bit channels.
  return reader_ ? reader_->Remaining() * 4 : 0;
}

void TWaveFile::SetPlaybackGains(const std::vector<TPlaybackGain>& Gains) {
  // Positions are bounded so that the interpolation products stay in 64 bits.
  constexpr int64_t kLimit = int64_t{1} << 40;
  gains_ = Gains;
  for (TPlaybackGain& g : gains_) {
    g.Position = std::clamp(g.Position, -kLimit, kLimit);
    g.Left = std::clamp<int32_t>(g.Left, 0, 32768);
    g.Right = std::clamp<int32_t>(g.Right, 0, 32768);
  }
  std::stable_sort(
      gains_.begin(), gains_.end(),
      [](const TPlaybackGain& A, const TPlaybackGain& B) { return A.Position < B.Position; });
}

}  // namespace kadrin
