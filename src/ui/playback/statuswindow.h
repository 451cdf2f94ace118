#pragma once
// The controller status window: a small tool window whose panel holds the
// projector, relay and dimmer tiles the user chose with the right-click
// popup. It shows the controller unit's wanted state and nothing else; which
// tiles exist and where they stand travel with the window layout.

#include <QWidget>
#include <array>

#include "controller/hardware.h"

class QMenu;

namespace kadrin {

class TBevelPanel;
class TDimmer;
class TProjektor;
class TRelais;
class TStatusTile;
struct TWindowLayout;

class TStatusWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kProjectors = THardware::kProjectorCount;
  static constexpr int kRelays = THardware::kRelayCount;
  static constexpr int kDimmers = THardware::kDimmerCount;
  static constexpr int kTextCaption = 145;
  static constexpr int kTextProjectors = 394;
  static constexpr int kTextRelays = 395;
  static constexpr int kTextDimmers = 396;

  // Hardware (not owned, may be null) must outlive the window; the window
  // takes its OnDisplayChange while it lives. Starts with projectors A, B, C.
  explicit TStatusWindow(THardware* Hardware, QWidget* parent = nullptr);
  ~TStatusWindow() override;

  // The panel the tiles stand on.
  QWidget* Panel() const;
  // The tile of a channel, or null when it is not shown.
  TProjektor* Projector(int i) const;
  TRelais* Relay(int i) const;
  TDimmer* Dimmer(int i) const;

  // Shows the tile of a channel at At (panel coordinates) or removes it.
  void SetProjectorShown(int i, bool Shown, QPoint At = {});
  void SetRelayShown(int i, bool Shown, QPoint At = {});
  void SetDimmerShown(int i, bool Shown, QPoint At = {});

  // The popup of the panel with its three submenus, checked for the tiles
  // that exist; an item adds its tile at At (panel coordinates) or removes it.
  QMenu* MakePopup(QPoint At, QWidget* Parent);

  // Tiles, place and visibility to and from a layout ("StatusWindow" and
  // the status widgets of "Hardware"). The place is taken only when the
  // layout marks it valid.
  void ApplyLayout(const TWindowLayout& L);
  void StoreLayout(TWindowLayout& L) const;

  // Shows the unit's current values in one tile.
  void DisplayChange(THardwareItem Item, int Index);

 signals:
  // A key pressed in the window, for the main window's keyboard handler.
  void OnKeyPress(QKeyEvent* Event);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  template <typename Tile, size_t N>
  void Show(std::array<Tile*, N>& Tiles, int i, bool Shown, QPoint At);
  template <typename Tile>
  QPoint NewPlace(QPoint At) const;
  void RemoveAll();

  THardware* hardware_;
  TBevelPanel* panel_;
  std::array<TProjektor*, kProjectors> projectors_{};
  std::array<TRelais*, kRelays> relays_{};
  std::array<TDimmer*, kDimmers> dimmers_{};
};

}  // namespace kadrin
