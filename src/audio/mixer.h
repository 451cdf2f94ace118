#pragma once
// The track mixer: turns the audio tracks into one 16-bit stereo stream at
// the show's rate and measures a peak per track and time block for the level
// meters. It is the source stage of the playback and the mixdown chain.
//
// Threads: the owner (user interface) sets the properties, fills Tracks,
// opens, starts, stops and closes, calls Update after editing the tracks and
// reads GetPeaks. Fill runs on the chain's thread and works on the last
// published snapshot of the tracks only; it takes no lock. It opens a
// sample's reader (file, decoder, rate converter) when the sample starts to
// play and closes it when it ends, so at most one reader per track is open.

#include <QSet>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/audiostage.h"
#include "audio/mixsnapshot.h"

namespace kadrin {

class TAudioTrack;

class TMixer : public TAudioStage {
 public:
  static constexpr int32_t kRingLength = 1024;
  static constexpr int32_t kUnityMaster = 16384;

  TMixer();
  ~TMixer() override;

  int32_t SampleRate() const { return sampleRate_; }
  void SetSampleRate(int32_t Rate);  // kept within 8000..88200
  bool DetectPeaks() const { return detectPeaks_; }
  void SetDetectPeaks(bool Value) { detectPeaks_ = Value; }
  bool SelectedOnly() const { return selectedOnly_; }
  void SetSelectedOnly(bool Value) { selectedOnly_ = Value; }
  int32_t NumTracks() const { return numTracks_; }
  void SetNumTracks(int32_t Value) { numTracks_ = Value; }
  // Handed the setting through; the volume curves always apply.
  bool IgnoreVolume() const { return ignoreVolume_; }
  void SetIgnoreVolume(bool Value) { ignoreVolume_ = Value; }
  // Bytes per track buffer: the most one request delivers. The owner sets
  // the larger of the chain's buffer size and the sound card's whole queue.
  int64_t BufferSize() const { return bufferSize_; }
  void SetBufferSize(int64_t Bytes) { bufferSize_ = Bytes; }

  // Show time in ms; the position is the next frame to produce.
  void SetPosition(int32_t Ms);
  void SetEnd(int32_t Ms);
  int64_t Position() const { return position_.load(std::memory_order_relaxed); }
  int64_t End() const { return end_.load(std::memory_order_relaxed); }
  // Silence for ever, to keep the clock running; only while closed.
  void SetClockOnly(bool Value);
  bool ClockOnly() const { return clockOnly_; }
  // Raised when the sum had to be limited; cleared at open and start.
  bool Overload() const { return overload_.load(std::memory_order_relaxed); }
  // The user has seen it ("OVER" clicked); a later limit raises it again.
  void ResetOverload() { overload_.store(false, std::memory_order_relaxed); }
  bool Opened() const { return opened_.load(std::memory_order_relaxed); }

  // The tracks to mix, in mix order (not owned); filled before opening.
  std::vector<TAudioTrack*> Tracks;
  // A sample file that cannot be read; once per file and open.
  std::function<void(const QString&)> OnWarning;
  // Publishes the tracks as they are now; call after editing them while open.
  void Update();

  // One peak per track number 0..min(N, NumTracks) − 1 at show time Time (ms).
  void GetPeaks(int32_t Time, int16_t* Dest, int N) const;

  TAudioFormat Format() const override;
  void Open() override;
  void Start() override;
  void Pause() override { paused_ = true; }
  void Resume() override { paused_ = false; }
  void Stop() override { stopping_ = true; }
  void Close() override;
  bool Fill(TAudioBuffer& Buffer) override;

 private:
  struct TTrackState {
    std::vector<int16_t> Data;
    int64_t Bytes = 0;             // filled for the current buffer
    size_t Next = 0;               // first sample to consider
    int Open = -1;                 // sample being read, positioned
    TWaveFile* Reading = nullptr;  // its reader, while open
  };

  void Publish();
  void Collect();
  const TMixSnapshot* Acquire();
  void Enter(TTrackState& State, const TMixSample& Sample, int64_t Offset);
  void Leave(TTrackState& State);
  void FillTracks(const TMixSnapshot& Snapshot, int64_t Frames);
  void FillTrack(const TMixTrack& Track, TTrackState& State, int64_t Frames);
  void Mix(int16_t* Out, int64_t Frames);
  std::atomic<int16_t>* Ring(size_t Track) const { return rings_.get() + Track * kRingLength; }

  int32_t sampleRate_ = 44100;
  int32_t numTracks_ = 8;
  bool ignoreVolume_ = false;
  int64_t bufferSize_ = 35280;
  bool clockOnly_ = false;
  int32_t peakBlock_ = 1024;
  std::atomic<bool> detectPeaks_{false};
  std::atomic<bool> selectedOnly_{false};
  std::atomic<bool> opened_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> overload_{false};
  std::atomic<int64_t> position_{0};
  std::atomic<int64_t> end_{INT32_MAX};

  // Owner's side: every snapshot not yet freed, the warned files.
  std::vector<std::unique_ptr<TMixSnapshot>> snapshots_;
  QSet<QString> warned_;
  // Handing over: the newest snapshot, and the one the mixing thread holds.
  std::atomic<TMixSnapshot*> latest_{nullptr};
  std::atomic<TMixSnapshot*> inUse_{nullptr};

  // Mixing thread's side, allocated at open.
  const TMixSnapshot* current_ = nullptr;
  size_t trackCount_ = 0;
  std::vector<TTrackState> tracks_;
  std::vector<const int16_t*> mixSet_;
  std::vector<size_t> mixTracks_;            // track index of each mix set entry, for its ring
  static constexpr size_t kMixPiece = 4096;  // values summed at a time (even: whole frames)
  int64_t maxFrames_ = 0;                    // most frames one request delivers
  std::vector<int32_t> accumulator_;
  std::unique_ptr<std::atomic<int16_t>[]> rings_;
  int32_t masterLeft_ = kUnityMaster;
  int32_t masterRight_ = kUnityMaster;
};

}  // namespace kadrin
