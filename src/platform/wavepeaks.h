#pragma once
// Waveform display data: for every wave file in use, the minimum and maximum
// of the left and right channel (as the wave reader delivers them, 16 bits)
// per block of kBlockFrames frames. A background thread computes them once
// and keeps them on disk, keyed by the file's absolute path, size and
// modification time; a changed file, or a damaged cache file, is computed
// afresh. Drawing asks for per-pixel-column minima and maxima of a frame
// range; when a column is narrower than a block, the file is read directly.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kadrin {

struct TPeakColumn {
  int16_t Min[2] = {0, 0};  // left, right
  int16_t Max[2] = {0, 0};
  bool operator==(const TPeakColumn&) const = default;
};

class TWavePeaks {
 public:
  static constexpr int64_t kBlockFrames = 256;

  // CacheDir empty: the application data folder + "/peaks".
  explicit TWavePeaks(const QString& CacheDir = QString());
  ~TWavePeaks();  // stops the worker; a computation in progress is abandoned
  TWavePeaks(const TWavePeaks&) = delete;
  TWavePeaks& operator=(const TWavePeaks&) = delete;

  const QString& CacheDir() const { return cacheDir_; }

  // Registers a file (counted: each Request needs one Release) and has its
  // data loaded or computed in the background. A file that changed on disk
  // since its data was made is queued again.
  void Request(const QString& FileName);
  void Release(const QString& FileName);

  // True when the data of a requested file is in memory.
  bool Ready(const QString& FileName) const;
  // Waits until the data is ready or has failed; true when ready. A
  // negative timeout waits without limit.
  bool Wait(const QString& FileName, int TimeoutMs = -1) const;

  // Fills Columns entries of Out for the file frames [From, To), column c
  // covering [From + (To − From) × c / Columns, From + (To − From) × (c + 1) /
  // Columns), at least one frame. Frames beyond the file give 0. DirectMode
  // (may be null) tells whether the file itself was read because a column is
  // narrower than a block. Returns false when the data is not ready yet
  // (nothing filled); throws EWaveError when the file cannot be read.
  bool Fill(const QString& FileName, int64_t From, int64_t To, TPeakColumn* Out, int Columns,
            bool* DirectMode = nullptr) const;

  // How far the data of a requested file is, 0..100: 100 when ready, the
  // share of the file read while it is being computed, 0 while it waits in
  // the queue or failed. Lets a window show progress without blocking.
  int Progress(const QString& FileName) const;

  // Number of files computed from their sound data (not from the cache).
  int ComputeCount() const;

  // Called from the worker thread when a file's data became ready or failed.
  std::function<void(const QString& FileName)> OnReady;

  // The cache file used for a file (exposed for tests and diagnostics).
  QString CacheFileName(const QString& FileName) const;

 private:
  struct TData {
    int64_t Frames = 0;
    int32_t Channels = 0;         // 1 or 2 stored channels; mono is shared by left and right
    std::vector<int16_t> Values;  // per block and channel: min, max
  };
  struct TEntry {
    int Users = 0;
    bool Queued = false;
    bool Failed = false;
    QString Error;
    int64_t Size = -1;  // file size and modification time the data belongs to
    int64_t Modified = 0;
    std::shared_ptr<const TData> Data;
  };

  static QString Key(const QString& FileName);
  void Run();
  void Produce(const QString& Key);
  std::shared_ptr<const TData> LoadCache(const QString& Key, int64_t Size, int64_t Modified) const;
  void SaveCache(const QString& Key, int64_t Size, int64_t Modified, const TData& Data) const;
  std::shared_ptr<const TData> Compute(const QString& Key) const;
  void FillDirect(const QString& Key, int64_t From, int64_t To, TPeakColumn* Out,
                  int Columns) const;

  QString cacheDir_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<QString, TEntry> entries_;
  std::deque<QString> queue_;
  bool stop_ = false;
  std::atomic<bool> abort_{false};  // lets a long computation give up at shutdown
  int computeCount_ = 0;
  QString computing_;                     // the key Compute works on, under mutex_
  mutable std::atomic<int> computed_{0};  // its progress in percent
  std::thread worker_;
};

}  // namespace kadrin
