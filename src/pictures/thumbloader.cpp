#include "pictures/thumbloader.h"

#include <QObject>
#include <QPainter>
#include <QRect>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pictures/diacache.h"
#include "show/dia.h"

namespace kadrin {

namespace {

// Thumbnails kept: every slide of a full pool and then some.
constexpr size_t kThumbCapacity = 4500;

struct TLoadedThumb {
  QImage Image;
  uint64_t Stamp = 0;
};

}  // namespace

struct TThumbLoader::TImpl {
  // Lives on the GUI thread; the workers post their results to it.
  QObject Receiver;
  QThreadPool Pool;
  int Workers = 1;

  std::unordered_map<uint32_t, TLoadedThumb> Cache;
  uint64_t Clock = 0;
  // Slides whose picture file was missing when they were drawn.
  std::unordered_set<uint32_t> Missing;

  // Waiting loads, newest at the front.
  struct TRequest {
    uint32_t ID;
    QString File;
  };
  std::list<TRequest> Pending;
  std::unordered_map<uint32_t, std::list<TRequest>::iterator> PendingByID;
  // Loads on a worker, by ID, with the serial a result must carry to count.
  std::unordered_map<uint32_t, uint64_t> Running;
  // Loads still on a worker whose result will be dropped.
  int Stale = 0;
  uint64_t Serial = 0;

  std::map<int, std::function<void(uint32_t)>> Listeners;
  int NextListener = 1;

  void Queue(uint32_t ID, const QString& File) {
    if (auto it = PendingByID.find(ID); it != PendingByID.end()) {
      Pending.splice(Pending.begin(), Pending, it->second);
      return;
    }
    Pending.push_front({ID, File});
    PendingByID[ID] = Pending.begin();
  }

  void Dispatch() {
    while (static_cast<int>(Running.size()) + Stale < Workers && !Pending.empty()) {
      TRequest request = std::move(Pending.front());
      PendingByID.erase(request.ID);
      Pending.pop_front();
      const uint64_t serial = ++Serial;
      Running[request.ID] = serial;
      QObject* receiver = &Receiver;
      Pool.start([this, receiver, id = request.ID, file = request.File, serial] {
        // In the format the grids draw fastest.
        QImage thumb = MakeDiaThumb(file).convertToFormat(QImage::Format_RGB32);
        // The loader waits for its workers before it goes, so the receiver
        // is still there; the result is handled on its thread.
        QMetaObject::invokeMethod(
            receiver, [this, id, serial, thumb = std::move(thumb)] { Finished(id, serial, thumb); },
            Qt::QueuedConnection);
      });
    }
  }

  void Finished(uint32_t ID, uint64_t SerialOfLoad, const QImage& Thumb) {
    const auto it = Running.find(ID);
    const bool current = it != Running.end() && it->second == SerialOfLoad;
    if (current) Running.erase(it);
    if (current) {
      Cache[ID] = {Thumb, ++Clock};
      Trim();
    } else {
      // Forgotten while it was loading: the count of busy workers is kept
      // by the serials still running.
      --Stale;
    }
    Dispatch();
    if (!current) return;
    const auto listeners = Listeners;  // a listener may unsubscribe
    for (const auto& [key, listener] : listeners) {
      if (listener) listener(ID);
    }
  }

  // Drops the least recently drawn tenth when the cache is over capacity.
  void Trim() {
    if (Cache.size() <= kThumbCapacity) return;
    std::vector<uint64_t> stamps;
    stamps.reserve(Cache.size());
    for (const auto& [id, thumb] : Cache) stamps.push_back(thumb.Stamp);
    const size_t drop = Cache.size() - kThumbCapacity * 9 / 10;
    std::nth_element(stamps.begin(), stamps.begin() + static_cast<std::ptrdiff_t>(drop - 1),
                     stamps.end());
    const uint64_t limit = stamps[drop - 1];
    std::erase_if(Cache, [limit](const auto& entry) { return entry.second.Stamp <= limit; });
  }

  void Forget(uint32_t ID) {
    Cache.erase(ID);
    Missing.erase(ID);
    if (auto it = PendingByID.find(ID); it != PendingByID.end()) {
      Pending.erase(it->second);
      PendingByID.erase(it);
    }
    if (auto it = Running.find(ID); it != Running.end()) {
      Running.erase(it);
      ++Stale;
    }
  }
};

TThumbLoader& TThumbLoader::Instance() {
  static TThumbLoader loader;
  return loader;
}

TThumbLoader::TThumbLoader() : impl_(std::make_unique<TImpl>()) {
  impl_->Workers = std::max(1, QThread::idealThreadCount());
  impl_->Pool.setMaxThreadCount(impl_->Workers);
}

TThumbLoader::~TThumbLoader() {
  impl_->Pending.clear();
  impl_->PendingByID.clear();
  impl_->Pool.waitForDone();
}

bool TThumbLoader::DrawThumb(const TDia* Dia, QPainter& Canvas, const QRect& Rect) {
  if (!Dia || Dia->ID == 0) return false;
  TImpl& d = *impl_;
  if (auto it = d.Cache.find(Dia->ID); it != d.Cache.end()) {
    it->second.Stamp = ++d.Clock;
    Canvas.save();
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    Canvas.drawImage(Rect, it->second.Image);
    Canvas.restore();
    return true;
  }
  if (d.Missing.contains(Dia->ID)) return false;
  if (d.Running.contains(Dia->ID)) return false;
  if (!d.PendingByID.contains(Dia->ID)) {
    const QString file = Dia->PictureFileName();
    if (file.isEmpty()) {
      d.Missing.insert(Dia->ID);
      return false;
    }
    d.Queue(Dia->ID, file);
  } else {
    d.Queue(Dia->ID, {});
  }
  d.Dispatch();
  return false;
}

void TThumbLoader::CancelPending() {
  impl_->Pending.clear();
  impl_->PendingByID.clear();
}

int TThumbLoader::Subscribe(std::function<void(uint32_t ID)> Loaded) {
  const int id = impl_->NextListener++;
  impl_->Listeners[id] = std::move(Loaded);
  return id;
}

void TThumbLoader::Unsubscribe(int Id) {
  impl_->Listeners.erase(Id);
}

void TThumbLoader::Forget(uint32_t ID) {
  impl_->Forget(ID);
}

void TThumbLoader::ForgetAll() {
  TImpl& d = *impl_;
  d.Cache.clear();
  d.Missing.clear();
  d.Pending.clear();
  d.PendingByID.clear();
  d.Stale += static_cast<int>(d.Running.size());
  d.Running.clear();
}

}  // namespace kadrin
