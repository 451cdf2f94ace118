/*
 * Works out the minimum and maximum sample of each block of a sound file on one worker thread,
 * keyed by absolute path. Results are cached on disk under a hash of that path and checked against
 * the file's size and modification time. Request adds a user and queues the path unless a result
 * with the same size and time is held. Run takes one queued path at a time, and Produce loads or
 * computes it, publishes the result under the mutex and calls OnReady. Release drops an entry when
 * its last user goes. Fill answers drawing requests from the blocks, or from the file itself when
 * there are fewer frames than one block per column.
 */
#include "platform/wavepeaks.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>

#include "platform/safefile.h"
#include "platform/wavefile.h"
#include "platform/wavesource.h"

namespace kadrin {
namespace {

// Cache file: magic, then little-endian size, modification time, frames
// (int64 each), channels, block frames, path length (int32 each), the UTF-8
// path, and per block and channel the minimum and maximum (int16 each).
constexpr char kMagic[8] = {'K', 'D', 'N', 'P', 'E', 'A', 'K', '1'};
// 44 bytes: the 8-byte magic, three int64 fields and three int32 fields. The path and the values
// follow.
constexpr int kHeaderSize = 8 + 3 * 8 + 3 * 4;
constexpr int64_t kBatchColumns = 1024;  // columns per direct read, bounds its buffer

// Ceiling division: a partial last block counts as a whole one, and 0 frames give 0 blocks.
int64_t BlocksFor(int64_t Frames) {
  return (Frames + TWavePeaks::kBlockFrames - 1) / TWavePeaks::kBlockFrames;
}

template <class T>
void Put(QByteArray& Out, T Value) {
  // Bytes are written little-endian whatever the host order, matching Get on load.
  char bytes[sizeof(T)];
  qToLittleEndian(Value, bytes);
  Out.append(bytes, sizeof(T));
}

template <class T>
T Get(const char* Data) {
  return qFromLittleEndian<T>(Data);
}

}  // namespace

TWavePeaks::TWavePeaks(const QString& CacheDir) : cacheDir_(CacheDir) {
  // An empty directory argument falls back to a "peaks" folder in the application data location.
  if (cacheDir_.isEmpty())
    cacheDir_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/peaks";
  // Started last, after cacheDir_ is set, since the worker uses this object from the start.
  worker_ = std::thread([this] { Run(); });
}

TWavePeaks::~TWavePeaks() {
  {
    std::lock_guard lock(mutex_);
    // stop_ ends the worker's wait loop; abort_ makes a Compute or Produce in progress give up
    // without publishing. Both are set under the lock so the wait predicate sees them.
    stop_ = true;
    abort_ = true;
  }
  changed_.notify_all();
  // Waits until the file in progress has been abandoned.
  worker_.join();
}

QString TWavePeaks::Key(const QString& FileName) {
  // Different spellings of one file, relative or absolute, share one entry and one cache file.
  return QFileInfo(FileName).absoluteFilePath();
}

QString TWavePeaks::CacheFileName(const QString& FileName) const {
  // The cache name is the hex SHA-1 of the UTF-8 key. LoadCache also compares the stored path,
  // since the hash alone could collide.
  const QByteArray hash =
      QCryptographicHash::hash(Key(FileName).toUtf8(), QCryptographicHash::Sha1).toHex();
  return cacheDir_ + "/" + QString::fromLatin1(hash) + ".peaks";
}

void TWavePeaks::Request(const QString& FileName) {
  const QString key = Key(FileName);
  const QFileInfo info(key);
  // The file is checked outside the lock; a missing file gets size -1.
  const int64_t size = info.exists() ? info.size() : -1;
  const int64_t modified = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
  std::lock_guard lock(mutex_);
  TEntry& entry = entries_[key];
  // Each Request adds one user, to be matched by one Release.
  ++entry.Users;
  if (entry.Queued) return;
  // Held data is reused only when size and time match; otherwise it is dropped and computed again.
  // A failed entry has no data and so is queued again on every Request.
  if (entry.Data && entry.Size == size && entry.Modified == modified) return;
  entry.Data.reset();
  entry.Failed = false;
  entry.Error.clear();
  entry.Queued = true;
  queue_.push_back(key);
  changed_.notify_all();
}

void TWavePeaks::Release(const QString& FileName) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(Key(FileName));
  if (it == entries_.end()) return;
  // An erased entry counts as settled for Wait, and Produce then discards its result.
  if (--it->second.Users <= 0) entries_.erase(it);
  changed_.notify_all();
}

bool TWavePeaks::Ready(const QString& FileName) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(Key(FileName));
  return it != entries_.end() && it->second.Data;
}

bool TWavePeaks::Wait(const QString& FileName, int TimeoutMs) const {
  const QString key = Key(FileName);
  std::unique_lock lock(mutex_);
  auto settled = [&] {
    auto it = entries_.find(key);
    return it == entries_.end() || !it->second.Queued;
  };
  // A negative timeout waits without limit. The result is true only when data is present, and
  // false after a failure, a timeout or a release.
  if (TimeoutMs < 0)
    changed_.wait(lock, settled);
  else
    changed_.wait_for(lock, std::chrono::milliseconds(TimeoutMs), settled);
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.Data;
}

int TWavePeaks::Progress(const QString& FileName) const {
  const QString key = Key(FileName);
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return 0;
  if (it->second.Data) return 100;
  // A queued file that is not yet being worked on reports 0.
  return key == computing_ ? computed_.load() : 0;
}

int TWavePeaks::ComputeCount() const {
  std::lock_guard lock(mutex_);
  return computeCount_;
}

void TWavePeaks::Run() {
  for (;;) {
    QString key;
    {
      std::unique_lock lock(mutex_);
      // stop_ is checked before the queue, so paths still queued at shutdown are dropped.
      changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      key = queue_.front();
      queue_.pop_front();
      // Set under the lock before Produce, so Progress can match the key. Produce runs unlocked so
      // requests and fills go on meanwhile.
      computing_ = key;
      computed_ = 0;
    }
    Produce(key);
    std::lock_guard lock(mutex_);
    computing_.clear();
  }
}

void TWavePeaks::Produce(const QString& Key) {
  const QFileInfo info(Key);
  // The stamp is taken before reading. A file that changes during the computation gets a stamp
  // that no longer matches, and the next Request computes it again.
  const int64_t size = info.exists() ? info.size() : -1;
  const int64_t modified = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
  std::shared_ptr<const TData> data;
  QString error;
  bool computed = false;
  try {
    data = LoadCache(Key, size, modified);
    if (!data) {
      data = Compute(Key);
      computed = data != nullptr;
      // Only freshly computed data is saved; data loaded from the cache is already on disk.
      if (data) SaveCache(Key, size, modified, *data);
    }
  } catch (const EWaveError& e) {
    error = e.Message();
  }
  // The destructor is running: nothing is published and OnReady is not called.
  if (abort_) return;
  {
    std::lock_guard lock(mutex_);
    // Counts each real computation, even when the entry was released meanwhile.
    if (computed) ++computeCount_;
    auto it = entries_.find(Key);
    if (it == entries_.end()) return;  // released meanwhile
    TEntry& entry = it->second;
    entry.Queued = false;
    entry.Data = data;
    entry.Failed = !data;
    entry.Error = error;
    entry.Size = size;
    entry.Modified = modified;
  }
  changed_.notify_all();
  // Called on the worker thread, outside the lock and after waiters have been woken.
  if (OnReady) OnReady(Key);
}

std::shared_ptr<const TWavePeaks::TData> TWavePeaks::Compute(const QString& Key) const {
  TWaveSource source;
  source.Open(Key);
  auto data = std::make_shared<TData>();
  // Mono keeps one channel and every other count is kept as two, the pair ReadStereo delivers.
  data->Channels = source.Format().Channels == 1 ? 1 : 2;
  const int channels = data->Channels;
  // Sized for the frame count the source reports, then trimmed at the end to what was actually
  // read.
  data->Values.assign(static_cast<size_t>(BlocksFor(source.Frames()) * channels * 2), 0);

  std::vector<int32_t> buffer(2 * TWaveSource::kMaxBlock);
  int64_t frames = 0;
  while (frames < source.Frames()) {
    if (abort_) return nullptr;
    // Whole blocks per read, so a block never straddles two reads.
    const int64_t got = source.ReadStereo(buffer.data(), TWaveSource::kMaxBlock);
    for (int64_t first = 0; first < got; first += kBlockFrames) {
      const int64_t last = std::min(first + kBlockFrames, got);
      // Blocks are laid out one after another; within a block each channel stores its minimum,
      // then its maximum.
      int16_t* v = data->Values.data() + (frames + first) / kBlockFrames * channels * 2;
      for (int c = 0; c < channels; ++c) {
        // Start at the opposite extremes, so the first sample of the block replaces both.
        int16_t lo = 32767, hi = -32768;
        for (int64_t i = first; i < last; ++i) {
          const int16_t s = TWaveSource::To16(buffer[2 * i + c]);
          lo = std::min(lo, s);
          hi = std::max(hi, s);
        }
        v[2 * c] = lo;
        v[2 * c + 1] = hi;
      }
    }
    frames += got;
    // The guard against zero frames keeps the percentage division defined.
    computed_ = static_cast<int>(frames * 100 / std::max<int64_t>(source.Frames(), 1));
    if (got < TWaveSource::kMaxBlock) break;  // end, or a damaged file: keep what was read
  }
  // A file that gives no frames at all is an error rather than an empty result.
  if (frames == 0)
    throw EWaveError(TWaveSource::ErrorText(Key, QString::fromUtf8("keine lesbaren Audiodaten")));
  data->Frames = frames;
  data->Values.resize(static_cast<size_t>(BlocksFor(frames) * channels * 2));
  return data;
}

std::shared_ptr<const TWavePeaks::TData> TWavePeaks::LoadCache(const QString& Key, int64_t Size,
                                                               int64_t Modified) const {
  QFile file(CacheFileName(Key));
  // A missing source file (size -1) never uses the cache.
  if (Size < 0 || !file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray head = file.read(kHeaderSize);
  if (head.size() != kHeaderSize || !std::equal(kMagic, kMagic + 8, head.constData()))
    return nullptr;
  const char* p = head.constData() + 8;
  const int64_t size = Get<int64_t>(p);
  const int64_t modified = Get<int64_t>(p + 8);
  const int64_t frames = Get<int64_t>(p + 16);
  const int32_t channels = Get<int32_t>(p + 24);
  const int32_t blockFrames = Get<int32_t>(p + 28);
  const int32_t pathLength = Get<int32_t>(p + 32);
  // The block size must match the current kBlockFrames. Frames and path length are bounded before
  // they are multiplied, so the size arithmetic below cannot overflow.
  if (size != Size || modified != Modified || blockFrames != kBlockFrames ||
      (channels != 1 && channels != 2) || frames <= 0 || frames > (int64_t{1} << 40) ||
      pathLength < 0 || pathLength > 65536)
    return nullptr;
  const int64_t values = BlocksFor(frames) * channels * 2;
  // The exact total size rejects a truncated or padded cache file.
  if (file.size() != kHeaderSize + pathLength + values * 2) return nullptr;
  if (QString::fromUtf8(file.read(pathLength)) != Key) return nullptr;
  const QByteArray body = file.read(values * 2);
  if (body.size() != values * 2) return nullptr;

  auto data = std::make_shared<TData>();
  data->Frames = frames;
  data->Channels = channels;
  data->Values.resize(static_cast<size_t>(values));
  qFromLittleEndian<int16_t>(body.constData(), values, data->Values.data());
  // A damaged body with any minimum above its maximum is rejected, and the data is then computed
  // again.
  for (int64_t i = 0; i < values; i += 2)
    if (data->Values[i] > data->Values[i + 1]) return nullptr;
  return data;
}

void TWavePeaks::SaveCache(const QString& Key, int64_t Size, int64_t Modified,
                           const TData& Data) const {
  // No cache is written for a missing source file, or when the folder cannot be created.
  if (Size < 0 || !QDir().mkpath(cacheDir_)) return;
  const QByteArray path = Key.toUtf8();
  QByteArray bytes;
  bytes.reserve(kHeaderSize + path.size() + static_cast<int64_t>(Data.Values.size()) * 2);
  bytes.append(kMagic, 8);
  Put<int64_t>(bytes, Size);
  Put<int64_t>(bytes, Modified);
  Put<int64_t>(bytes, Data.Frames);
  Put<int32_t>(bytes, Data.Channels);
  Put<int32_t>(bytes, static_cast<int32_t>(kBlockFrames));
  Put<int32_t>(bytes, static_cast<int32_t>(path.size()));
  bytes.append(path);
  // The values go straight after the path, as LoadCache expects.
  const qsizetype at = bytes.size();
  bytes.resize(at + static_cast<qsizetype>(Data.Values.size()) * 2);
  qToLittleEndian<int16_t>(Data.Values.data(), static_cast<qsizetype>(Data.Values.size()),
                           bytes.data() + at);
  // A failed write leaves no cache; the data is then computed again next
  // time. The side file of a write killed part-way goes with the next one.
  QString ignored;
  WriteFileSafely(CacheFileName(Key), bytes, ignored);
}

bool TWavePeaks::Fill(const QString& FileName, int64_t From, int64_t To, TPeakColumn* Out,
                      int Columns, bool* DirectMode) const {
  if (DirectMode) *DirectMode = false;
  const QString key = Key(FileName);
  std::shared_ptr<const TData> data;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    // Returns false while the file has no entry or no data yet, and rethrows the stored error
    // after a failure.
    if (it == entries_.end()) return false;
    if (it->second.Failed) throw EWaveError(it->second.Error);
    // Copying the shared pointer under the lock keeps the data alive even if the entry is released
    // while it is read.
    data = it->second.Data;
  }
  if (!data) return false;
  // A null Out or zero columns turns the call into a readiness check.
  if (!Out || Columns <= 0) return true;
  // Columns skipped below, wholly outside the file, stay at their default value.
  std::fill(Out, Out + Columns, TPeakColumn{});
  if (To <= From) return true;

  const int64_t span = To - From;
  // Direct mode is used when there are fewer frames than one block per column, since the blocks
  // would then be coarser than the columns.
  if (span < Columns * kBlockFrames) {
    if (DirectMode) *DirectMode = true;
    FillDirect(key, From, To, Out, Columns);
    return true;
  }
  const int channels = data->Channels;
  for (int c = 0; c < Columns; ++c) {
    // Column c covers From + span·c/Columns up to the next column's start. With From 0, To 10000
    // and 3 columns, the columns are [0,3333), [3333,6666) and [6666,10000), each clipped to the
    // file.
    const int64_t a = std::max<int64_t>(From + span * c / Columns, 0);
    const int64_t b = std::min(From + span * (c + 1) / Columns, data->Frames);
    if (a >= b) continue;
    TPeakColumn col{{32767, 32767}, {-32768, -32768}};
    // Every block that touches the column is included, so a column may show peaks from up to a
    // block beyond its edges.
    for (int64_t block = a / kBlockFrames; block <= (b - 1) / kBlockFrames; ++block) {
      const int16_t* v = data->Values.data() + block * channels * 2;
      for (int side = 0; side < 2; ++side) {
        // A mono file fills both sides from its one channel.
        const int ch = channels == 1 ? 0 : side;
        col.Min[side] = std::min(col.Min[side], v[2 * ch]);
        col.Max[side] = std::max(col.Max[side], v[2 * ch + 1]);
      }
    }
    Out[c] = col;
  }
  return true;
}

void TWavePeaks::FillDirect(const QString& Key, int64_t From, int64_t To, TPeakColumn* Out,
                            int Columns) const {
  TWaveSource source;
  source.Open(Key);
  const int64_t span = To - From;
  std::vector<int32_t> frames;
  // Works through 1024 columns per batch, so the buffer holds only the frames for that batch.
  for (int64_t first = 0; first < Columns; first += kBatchColumns) {
    const int64_t last = std::min<int64_t>(first + kBatchColumns, Columns);
    // Frames this batch needs, with the one-frame minimum of each column.
    const int64_t lo = std::max<int64_t>(From + span * first / Columns, 0);
    const int64_t lastA = From + span * (last - 1) / Columns;
    // The upper end includes the last column's one-frame minimum and is clipped to the file's
    // length.
    const int64_t hi = std::min(std::max(From + span * last / Columns, lastA + 1), source.Frames());
    if (lo >= hi) continue;
    frames.assign(static_cast<size_t>(2 * (hi - lo)), 0);
    if (!source.Seek(lo))
      throw EWaveError(
          TWaveSource::ErrorText(Key, QString::fromUtf8("Positionieren fehlgeschlagen")));
    int64_t have = 0;
    while (have < hi - lo) {
      const int64_t got = source.ReadStereo(frames.data() + 2 * have, hi - lo - have);
      // On a short read, columns beyond lo + have are left at their default value by the clamp
      // below.
      if (got == 0) break;
      have += got;
    }
    for (int64_t c = first; c < last; ++c) {
      const int64_t a0 = From + span * c / Columns;
      const int64_t a = std::max<int64_t>(a0, 0);
      // Each column gets at least one frame. With From 0, To 10 and 20 columns, columns 0 and 1
      // both start at frame 0 and both show frame 0.
      const int64_t b = std::min({std::max(From + span * (c + 1) / Columns, a0 + 1), lo + have});
      if (a >= b) continue;
      TPeakColumn col{{32767, 32767}, {-32768, -32768}};
      for (int64_t f = a; f < b; ++f) {
        for (int side = 0; side < 2; ++side) {
          // Frames are indexed relative to lo, where this batch's reading began.
          const int16_t s = TWaveSource::To16(frames[2 * (f - lo) + side]);
          col.Min[side] = std::min(col.Min[side], s);
          col.Max[side] = std::max(col.Max[side], s);
        }
      }
      Out[c] = col;
    }
  }
}

}  // namespace kadrin
