/*
 * Encodes a slide slot into drag MIME data and decodes it with bounds checks. Also holds the
 * program-wide TSlideShare, which has two listener maps: one called when the last clicked slot or
 * the tray-window state changes, and one relaying slot changes. Both maps share one id counter and
 * are walked over copies, so a listener may unsubscribe while it is called.
 */
#include "ui/timeline/diagrid.h"

#include <QMimeData>

namespace kadrin {

QMimeData* NewSlotMimeData(TSlotRef Slot, bool Copy) {
  auto* data = new QMimeData;
  // For example, tray 2, position 5 with copy gives the text 2 5 1; the caller owns the new
  // object.
  data->setData(
      QLatin1String(kSlideSlotMime),
      QStringLiteral("%1 %2 %3").arg(Slot.Tray).arg(Slot.Position).arg(Copy ? 1 : 0).toLatin1());
  return data;
}

bool ReadSlotMimeData(const QMimeData* Data, TSlotRef& Slot, bool& Copy) {
  if (!Data || !Data->hasFormat(QLatin1String(kSlideSlotMime))) return false;
  const QList<QByteArray> parts = Data->data(QLatin1String(kSlideSlotMime)).split(' ');
  if (parts.size() != 3) return false;
  bool ok1 = false, ok2 = false, ok3 = false;
  const int t = parts[0].toInt(&ok1);
  const int p = parts[1].toInt(&ok2);
  const int c = parts[2].toInt(&ok3);
  // Tray -1 is the pool with kPoolSlots positions, and trays 0..kTrayCount-1 have kTraySlots each.
  // On any failure, Slot and Copy are left untouched.
  if (!ok1 || !ok2 || !ok3 || t < -1 || t >= kTrayCount || p < 0 ||
      p >= (t < 0 ? kPoolSlots : kTraySlots)) {
    return false;
  }
  Slot = {t, p};
  Copy = c != 0;
  return true;
}

TSlideShare& TSlideShare::Instance() {
  // Created on first use and shared by every caller.
  static TSlideShare share;
  return share;
}

void TSlideShare::SetLastClicked(TSlotRef Slot) {
  if (Slot == lastClicked_) return;
  lastClicked_ = Slot;
  Notify();
}

void TSlideShare::SetTrayWindowActive(bool Active) {
  if (Active == trayWindowActive_) return;
  trayWindowActive_ = Active;
  Notify();
}

int TSlideShare::Subscribe(std::function<void()> Listener) {
  // Ids come from a counter shared with SubscribeSlots, so no id is given out twice.
  const int id = nextId_++;
  listeners_[id] = std::move(Listener);
  return id;
}

void TSlideShare::Unsubscribe(int Id) {
  listeners_.erase(Id);
}

int TSlideShare::SubscribeSlots(std::function<void(int t, int p)> Listener) {
  const int id = nextId_++;
  slotListeners_[id] = std::move(Listener);
  return id;
}

void TSlideShare::UnsubscribeSlots(int Id) {
  slotListeners_.erase(Id);
}

void TSlideShare::SlotChanged(int t, int p) {
  // A copy is walked for the same reason as in Notify.
  const auto listeners = slotListeners_;
  for (const auto& [id, listener] : listeners) {
    if (listener) listener(t, p);
  }
}

void TSlideShare::Notify() {
  // A listener may unsubscribe while it is called.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    if (listener) listener();
  }
}

}  // namespace kadrin
