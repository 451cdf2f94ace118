#pragma once
// The slide grid of the tray editor and the light table: the platform's
// owner-drawn grid under a name of its own. Those windows do all its drawing
// and handling through the grid's delegate and signals.
//
// Beside it, what the slide grids and the arranger share program-wide: the
// slot being dragged and whether the drag copies, the slide last clicked in a
// tray window, and whether a tray window is active (the dissolve preview then
// shows that slide).

#include <QTableWidget>
#include <functional>
#include <map>

#include "show/trayedit.h"

class QMimeData;

namespace kadrin {

class TDiaGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
};

// The MIME type of a slot dragged from a slide grid; its data is
// "<tray> <position> <copy 0/1>" (tray -1 for the light table's pool).
inline constexpr char kSlideSlotMime[] = "application/x-kadrin-slide-slot";
QMimeData* NewSlotMimeData(TSlotRef Slot, bool Copy);
// False when Data carries no dragged slot.
bool ReadSlotMimeData(const QMimeData* Data, TSlotRef& Slot, bool& Copy);

class TSlideShare {
 public:
  static TSlideShare& Instance();

  TSlotRef DragSource;
  bool CopyFlag = false;

  TSlotRef LastClicked() const { return lastClicked_; }
  bool TrayWindowActive() const { return trayWindowActive_; }
  // Both tell the listeners when the value changes.
  void SetLastClicked(TSlotRef Slot);
  void SetTrayWindowActive(bool Active);

  // Called after LastClicked or TrayWindowActive changed.
  int Subscribe(std::function<void()> Listener);
  void Unsubscribe(int Id);

  // The slide store's change report (TDias::OnChanged) handed on to every
  // view of slots; the main window connects the store to SlotChanged.
  int SubscribeSlots(std::function<void(int t, int p)> Listener);
  void UnsubscribeSlots(int Id);
  void SlotChanged(int t, int p);

 private:
  void Notify();
  TSlotRef lastClicked_;
  bool trayWindowActive_ = false;
  std::map<int, std::function<void()>> listeners_;
  std::map<int, std::function<void(int, int)>> slotListeners_;
  int nextId_ = 1;
};

}  // namespace kadrin
