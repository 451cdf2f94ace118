#include "audio/mixer.h"

#include <algorithm>
#include <cstring>

#include "platform/wavegains.h"
#include "show/audiotrack.h"
#include "show/muldiv.h"

namespace kadrin {

namespace {

// About 23 ms per peak at 44.1 kHz; 48 kHz keeps the same block.
int32_t PeakBlockFor(int32_t Rate) {
  if (Rate <= 11025) return 256;
  if (Rate <= 22050) return 512;
  return 1024;
}

// Sums values First..First+N of the Used track buffers in Acc, applies the
// master gains (left, right; none when null) and stores them limited to 16
// bits; nonzero when a value had to be limited.
KADRIN_VECTOR_CLONES int32_t SumPiece(const int16_t* const* Tracks, size_t Used, int64_t First,
                                      int64_t N, const int32_t* Masters, int32_t* Acc,
                                      int16_t* Out) {
  const int16_t* in = Tracks[0] + First;
  for (int64_t k = 0; k < N; ++k) Acc[k] = in[k];
  for (size_t m = 1; m < Used; ++m) {
    in = Tracks[m] + First;
    for (int64_t k = 0; k < N; ++k) Acc[k] += in[k];
  }
  if (Masters) {
    for (int64_t k = 0; k < N; ++k) {
      const int64_t gain = Masters[(First + k) & 1];
      Acc[k] = static_cast<int32_t>((int64_t{Acc[k]} * gain) >> 14);
    }
  }
  int32_t over = 0;
  for (int64_t k = 0; k < N; ++k) {
    const int32_t v = Acc[k];
    const int32_t limited = std::clamp(v, -32768, 32767);
    over |= v ^ limited;
    Out[k] = static_cast<int16_t>(limited);
  }
  return over;
}

}  // namespace

TMixer::TMixer() = default;

TMixer::~TMixer() {
  Close();
}

void TMixer::SetSampleRate(int32_t Rate) {
  Rate = std::clamp<int32_t>(Rate, 8000, 88200);
  if (Rate == sampleRate_) return;
  sampleRate_ = Rate;
  // Readers convert to the mixer's rate, so an open mixer needs new ones.
  if (Opened() && !clockOnly_) Publish();
}

TAudioFormat TMixer::Format() const {
  return TAudioFormat{sampleRate_, 2, 16};
}

void TMixer::SetPosition(int32_t Ms) {
  position_ = FramesAt(Ms, sampleRate_);
}

void TMixer::SetEnd(int32_t Ms) {
  end_ = FramesAt(Ms, sampleRate_);
}

void TMixer::SetClockOnly(bool Value) {
  if (!Opened()) clockOnly_ = Value;
}

void TMixer::Open() {
  Close();
  if (!clockOnly_) {
    trackCount_ = Tracks.size();
    const size_t frames = static_cast<size_t>(std::max<int64_t>(bufferSize_ / 4, 1));
    tracks_.assign(trackCount_, TTrackState{});
    for (TTrackState& t : tracks_) t.Data.assign(2 * frames, 0);
    maxFrames_ = static_cast<int64_t>(frames);
    accumulator_.assign(kMixPiece, 0);
    mixSet_.assign(trackCount_, nullptr);
    mixTracks_.assign(trackCount_, 0);
    rings_ =
        std::make_unique<std::atomic<int16_t>[]>(std::max<size_t>(trackCount_, 1) * kRingLength);
    peakBlock_ = PeakBlockFor(sampleRate_);
    warned_.clear();
    Publish();
  }
  opened_ = true;
  stopping_ = false;
  paused_ = false;
  overload_ = false;
}

void TMixer::Start() {
  stopping_ = false;
  overload_ = false;
  if (clockOnly_ || !rings_) return;
  for (size_t i = 0; i < trackCount_ * kRingLength; ++i)
    rings_[i].store(0, std::memory_order_relaxed);
}

void TMixer::Close() {
  // The chain's thread has ended before the owner closes.
  opened_ = false;
  for (TTrackState& t : tracks_) Leave(t);
  latest_ = nullptr;
  inUse_ = nullptr;
  current_ = nullptr;
  snapshots_.clear();
  tracks_.clear();
  tracks_.shrink_to_fit();
  accumulator_.clear();
  accumulator_.shrink_to_fit();
  mixSet_.clear();
  mixTracks_.clear();
  rings_.reset();
  trackCount_ = 0;
}

void TMixer::Update() {
  if (Opened() && !clockOnly_) Publish();
}

void TMixer::Publish() {
  const TMixSnapshot* previous = latest_.load();
  auto snapshot =
      TMixSnapshot::Build(Tracks, sampleRate_, Position(), previous, [this](const QString& Text) {
        if (warned_.contains(Text)) return;
        warned_.insert(Text);
        if (OnWarning) OnWarning(Text);
      });
  latest_.store(snapshot.get());
  snapshots_.push_back(std::move(snapshot));
  Collect();
}

void TMixer::Collect() {
  // A snapshot may go once it is neither the newest nor held by the mixing
  // thread; Acquire makes sure that a snapshot it takes is seen held here.
  const TMixSnapshot* latest = latest_.load();
  const TMixSnapshot* held = inUse_.load();
  std::erase_if(snapshots_, [&](const std::unique_ptr<TMixSnapshot>& S) {
    return S.get() != latest && S.get() != held;
  });
}

const TMixSnapshot* TMixer::Acquire() {
  // Held since the last switch: inUse_ == current_.
  if (latest_.load() == current_) return current_;
  // The readers of the held snapshot are closed before it is let go: the
  // owner may free it (and them) as soon as it is no longer held.
  for (TTrackState& t : tracks_) Leave(t);
  TMixSnapshot* p = nullptr;
  do {
    p = latest_.load();
    inUse_.store(p);
  } while (latest_.load() != p);
  // Indices may have shifted: every track looks for its samples afresh, and
  // each is entered again at the position it should play from.
  current_ = p;
  for (TTrackState& t : tracks_) t.Next = 0;
  return p;
}

bool TMixer::Fill(TAudioBuffer& Buffer) {
  const int64_t position = Position();
  const int64_t end = End();
  int64_t frames = Buffer.Capacity / 4;
  if (!clockOnly_) frames = std::min<int64_t>(frames, maxFrames_);
  frames = std::max<int64_t>(std::min(frames, end - position), 1);
  int16_t* out = reinterpret_cast<int16_t*>(Buffer.Data);
  const TMixSnapshot* snapshot = clockOnly_ ? nullptr : Acquire();
  if (!snapshot || trackCount_ == 0 || !Opened()) {
    std::memset(out, 0, static_cast<size_t>(frames) * 4);
  } else {
    FillTracks(*snapshot, frames);
    Mix(out, frames);
  }
  Buffer.Length = frames * 4;
  if (clockOnly_) return true;
  position_.store(position + frames, std::memory_order_relaxed);
  return position + frames < end;
}

void TMixer::FillTracks(const TMixSnapshot& Snapshot, int64_t Frames) {
  const size_t count = std::min(trackCount_, Snapshot.Tracks.size());
  for (size_t i = 0; i < trackCount_; ++i) tracks_[i].Bytes = 0;
  for (size_t i = 0; i < count && !stopping_.load(std::memory_order_relaxed); ++i)
    FillTrack(Snapshot.Tracks[i], tracks_[i], Frames);
}

void TMixer::Enter(TTrackState& State, const TMixSample& Sample, int64_t Offset) {
  Leave(State);
  if (!Sample.Reader) return;
  TWaveFile& reader = *Sample.Reader;
  try {
    reader.SetPosition(Offset);
    if (!reader.IsOpen()) reader.OpenRead();
  } catch (const std::exception&) {
    // Gone since the snapshot was made, or no memory: it plays as silence.
    reader.CloseRead();
    return;
  }
  State.Reading = &reader;
}

void TMixer::Leave(TTrackState& State) {
  if (State.Reading) State.Reading->CloseRead();
  State.Reading = nullptr;
  State.Open = -1;
}

void TMixer::FillTrack(const TMixTrack& Track, TTrackState& State, int64_t Frames) {
  // Frames count here, four bytes each.
  const int64_t position = Position();
  const bool selectedOnly = selectedOnly_.load(std::memory_order_relaxed);
  int16_t* data = State.Data.data();
  int64_t written = 0;
  if (!Track.Muted) {
    for (size_t i = State.Next; i < Track.Samples.size(); ++i) {
      const TMixSample& s = Track.Samples[i];
      if (s.Muted || (selectedOnly && !s.Selected)) continue;
      if (State.Open != static_cast<int>(i)) {
        if (s.Start > position + Frames) break;
        if (s.End < position) continue;
        int64_t offset = 0;
        if (s.Start < position) {
          offset = position - s.Start;
        } else if (s.Start - position > written) {
          std::fill(data + 2 * written, data + 2 * (s.Start - position), int16_t{0});
          written = s.Start - position;
        }
        State.Next = i;
        Enter(State, s, offset);
        State.Open = static_cast<int>(i);
      }
      TWaveFile* reader = State.Reading;
      if (reader && written < Frames) written += reader->Read(data + 2 * written, Frames - written);
      if (reader && reader->BytesToRead() > 0) break;  // the buffer is full
      // Done with it, or unreadable: it is not looked at again while open.
      Leave(State);
      State.Next = i + 1;
    }
  }
  if (written > 0 && written < Frames) {
    std::fill(data + 2 * written, data + 2 * Frames, int16_t{0});
    written = Frames;
  }
  State.Bytes = written * 4;
}

void TMixer::Mix(int16_t* Out, int64_t Frames) {
  if (stopping_.load(std::memory_order_relaxed)) {
    std::memset(Out, 0, static_cast<size_t>(Frames) * 4);
    return;
  }
  const bool peaks = detectPeaks_.load(std::memory_order_relaxed);
  const int64_t block = peakBlock_;
  const int64_t ringIndex = Position() / block % kRingLength;
  const int64_t blocks = Frames / block + 1;
  const int64_t wrap = std::max<int64_t>(ringIndex + blocks - kRingLength, 0);

  size_t used = 0;
  for (size_t t = 0; t < trackCount_; ++t) {
    if (tracks_[t].Bytes >= 1) {
      mixSet_[used] = tracks_[t].Data.data();
      mixTracks_[used] = t;
      ++used;
    } else if (peaks) {
      std::atomic<int16_t>* ring = Ring(t);
      for (int64_t k = 0; k < blocks - wrap; ++k)
        ring[ringIndex + k].store(0, std::memory_order_relaxed);
      for (int64_t k = 0; k < wrap; ++k) ring[k].store(0, std::memory_order_relaxed);
    }
  }
  masterLeft_ = kUnityMaster;
  masterRight_ = kUnityMaster;
  if (used == 0) {
    std::memset(Out, 0, static_cast<size_t>(Frames) * 4);
    return;
  }

  if (peaks) {
    for (size_t m = 0; m < used; ++m) {
      // One value per whole block: the largest sample of both channels, from 0.
      std::atomic<int16_t>* ring = Ring(mixTracks_[m]);
      for (int64_t b = 0; b < Frames / block; ++b) {
        int16_t top = 0;
        const int16_t* p = mixSet_[m] + 2 * b * block;
        for (int64_t k = 0; k < 2 * block; ++k) top = std::max(top, p[k]);
        ring[(ringIndex + b) % kRingLength].store(top, std::memory_order_relaxed);
      }
    }
  }

  // Summed a cache-sized piece at a time, so that the sums stay in the
  // cache until they are limited and stored.
  const bool unity = masterLeft_ == kUnityMaster && masterRight_ == kUnityMaster;
  const int32_t masters[2] = {masterLeft_, masterRight_};
  int32_t over = 0;
  const int64_t values = 2 * Frames;
  const int64_t piece = static_cast<int64_t>(accumulator_.size());
  for (int64_t first = 0; first < values; first += piece) {
    const int64_t n = std::min(piece, values - first);
    over |= SumPiece(mixSet_.data(), used, first, n, unity ? nullptr : masters, accumulator_.data(),
                     Out + first);
  }
  if (over != 0) overload_.store(true, std::memory_order_relaxed);
}

void TMixer::GetPeaks(int32_t Time, int16_t* Dest, int N) const {
  const int n = std::clamp(std::min(N, numTracks_), 0, N);
  const bool live = detectPeaks_ && !paused_ && !clockOnly_ && rings_;
  if (!live) {
    std::fill(Dest, Dest + n, int16_t{0});
    return;
  }
  const int64_t perSecond = int64_t{sampleRate_} * 4;
  int64_t bytes = Time / 1000 * perSecond + MulDivRound(Time % 1000, perSecond, 1000);
  bytes = (bytes + 3) / 4 * 4;
  const int64_t entry = ((bytes / 4 / peakBlock_) % kRingLength + kRingLength) % kRingLength;
  size_t next = 0;
  for (int k = 0; k < n; ++k) {
    if (next < trackCount_ && next < Tracks.size() && Tracks[next] &&
        Tracks[next]->TrackNumber() == k) {
      Dest[k] = Ring(next)[entry].load(std::memory_order_relaxed);
      ++next;
    } else {
      Dest[k] = 0;
    }
  }
}

}  // namespace kadrin
