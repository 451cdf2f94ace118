/*
 * Keeps one tile pointer per projector, relay and dimmer channel, where null means the tile is not
 * shown, and creates, deletes and places those tiles on a bevel panel. Show is the only path that
 * makes or removes a tile; after placing one it calls DisplayChange, which copies the hardware's
 * current values into it, and the hardware's OnDisplayChange callback calls the same method while
 * the window lives. The right-click popup adds tiles at a grid-snapped place or removes them, and
 * ApplyLayout and StoreLayout carry the set of tiles, their places and the window's own geometry
 * to and from a TWindowLayout.
 */
#include "ui/playback/statuswindow.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <type_traits>

#include "settings/windowlayout.h"
#include "strings/gettext.h"
#include "ui/playback/statustiles.h"
#include "ui/widgets/bevelpanel.h"

namespace kadrin {

namespace {

// Grid steps while dragging and for new tiles.
template <typename Tile>
QSize GridOf() {
  // Projector tiles snap to 8 × 4 steps, relay and dimmer tiles to 4 × 4; Show gives a new tile
  // these same steps for its drags.
  return std::is_same_v<Tile, TProjektor> ? QSize(8, 4) : QSize(4, 4);
}

}  // namespace

// A new tile stands where the popup was opened, on its grid and inside the panel.
template <typename Tile>
QPoint TStatusWindow::NewPlace(QPoint At) const {
  const QSize grid = GridOf<Tile>();
  const QSize panel = panel_->size();
  const QSize size(Tile::kWidth, Tile::kHeight);
  // Negative coordinates become 0, then integer division rounds down to the grid: a projector
  // asked for at (13, 9) lands on (8, 8).
  const int x = std::max(At.x(), 0) / grid.width() * grid.width();
  const int y = std::max(At.y(), 0) / grid.height() * grid.height();
  // Keeps the whole tile inside the panel: on a panel 288 wide a projector's x stops at 216. The
  // max(..., 0) keeps clamp's upper bound from falling below its lower one when the panel is
  // smaller than the tile, which puts the tile at 0.
  return QPoint(std::clamp(x, 0, std::max(panel.width() - size.width(), 0)),
                std::clamp(y, 0, std::max(panel.height() - size.height(), 0)));
}

TStatusWindow::TStatusWindow(THardware* Hardware, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), hardware_(Hardware) {
  setWindowTitle(QStringLiteral(" KADRIN  ") + GetText(kTextCaption));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  panel_ = new TBevelPanel(this);
  panel_->SetBevelOuter(TBevel::None);
  panel_->SetColor(QColor(192, 192, 192));
  panel_->setAccessibleName(QStringLiteral("Projektoren, Relais und Dimmer"));
  panel_->setToolTip(
      QStringLiteral("Rechte Maustaste: Projektoren, Relais und Dimmer ein- oder ausblenden"));
  layout->addWidget(panel_);
  // Room for a row of four projectors and a row of small tiles below.
  resize(4 * TProjektor::kWidth, TProjektor::kHeight + TRelais::kHeight + 8);
  // Activating the layout now gives the panel its geometry at once, rather than when the window is
  // first shown.
  layout->activate();
  // Starts with projectors A, B and C side by side at x = 0, 72 and 144. Each is already filled
  // from the hardware, because Show calls DisplayChange, which reads hardware_ directly.
  for (int i = 0; i < 3; ++i) SetProjectorShown(i, true, QPoint(TProjektor::kWidth * i, 0));
  if (hardware_)
    hardware_->OnDisplayChange = [this](THardware*, THardwareItem Item, int Index) {
      DisplayChange(Item, Index);
    };
}

TStatusWindow::~TStatusWindow() {
  if (hardware_) hardware_->OnDisplayChange = nullptr;
}

QWidget* TStatusWindow::Panel() const {
  return panel_;
}

TProjektor* TStatusWindow::Projector(int i) const {
  // An index out of range gives null, just like a hidden tile, so DisplayChange and the popup can
  // pass any index without further checks.
  return i >= 0 && i < kProjectors ? projectors_[i] : nullptr;
}

TRelais* TStatusWindow::Relay(int i) const {
  return i >= 0 && i < kRelays ? relays_[i] : nullptr;
}

TDimmer* TStatusWindow::Dimmer(int i) const {
  return i >= 0 && i < kDimmers ? dimmers_[i] : nullptr;
}

template <typename Tile, size_t N>
void TStatusWindow::Show(std::array<Tile*, N>& Tiles, int i, bool Shown, QPoint At) {
  // Indexes outside the array are ignored.
  if (i < 0 || i >= static_cast<int>(N)) return;
  Tile*& tile = Tiles[i];
  if (!Shown) {
    // Deleting a null pointer does nothing, so hiding a tile that is not shown is harmless;
    // nulling the slot is what marks the tile as hidden.
    delete tile;
    tile = nullptr;
    return;
  }
  // Only a new tile gets its number, grid steps, name and tooltip; an existing one keeps them and
  // is only moved and refreshed.
  if (!tile) {
    const QSize grid = GridOf<Tile>();
    tile = new Tile(panel_);
    tile->SetNr(i);
    tile->SetGrid(grid.width(), grid.height());
    // Projectors and dimmers are lettered straight from the index; relays take TRelais::Letter for
    // their name.
    const QString letter(QChar('A' + i));
    QString name, what;
    if constexpr (std::is_same_v<Tile, TProjektor>) {
      name = QStringLiteral("Projektor ") + letter;
      what = QStringLiteral("Magazinposition und Helligkeit");
    } else if constexpr (std::is_same_v<Tile, TRelais>) {
      name = QStringLiteral("Relais ") + TRelais::Letter(i);
      what = QStringLiteral("an oder aus");
    } else {
      name = QStringLiteral("Dimmer 10V-") + letter;
      what = QStringLiteral("Ausgangsspannung");
    }
    tile->setAccessibleName(name);
    tile->setToolTip(name + QStringLiteral(": ") + what +
                     QStringLiteral(". Mit der linken Maustaste verschieben."));
  }
  tile->move(At);
  tile->show();
  // Refreshes the tile from the hardware at once so a new tile does not wait for the next change
  // to show real values.
  if (std::is_same_v<Tile, TProjektor>)
    DisplayChange(THardwareItem::Projector, i);
  else if (std::is_same_v<Tile, TRelais>)
    DisplayChange(THardwareItem::Relay, i);
  else
    DisplayChange(THardwareItem::Dimmer, i);
}

void TStatusWindow::SetProjectorShown(int i, bool Shown, QPoint At) {
  Show(projectors_, i, Shown, At);
}

void TStatusWindow::SetRelayShown(int i, bool Shown, QPoint At) {
  Show(relays_, i, Shown, At);
}

void TStatusWindow::SetDimmerShown(int i, bool Shown, QPoint At) {
  Show(dimmers_, i, Shown, At);
}

// Deletes every tile; ApplyLayout uses it so that tiles missing from a layout disappear.
void TStatusWindow::RemoveAll() {
  for (int i = 0; i < kProjectors; ++i) SetProjectorShown(i, false);
  for (int i = 0; i < kRelays; ++i) SetRelayShown(i, false);
  for (int i = 0; i < kDimmers; ++i) SetDimmerShown(i, false);
}

void TStatusWindow::DisplayChange(THardwareItem Item, int Index) {
  // Without hardware the tiles keep whatever they show; an index with no tile is skipped through
  // the null from the accessors.
  if (!hardware_) return;
  switch (Item) {
    case THardwareItem::Projector:
      if (TProjektor* p = Projector(Index)) {
        p->SetPos(hardware_->GetProjectorPos(Index));
        p->SetHell(hardware_->GetProjectorBrightness(Index));
        p->SetSnap(hardware_->GetProjectorSnap(Index));
      }
      break;
    case THardwareItem::Relay:
      if (TRelais* r = Relay(Index)) r->SetState(hardware_->GetRelay(Index));
      break;
    case THardwareItem::Dimmer:
      if (TDimmer* d = Dimmer(Index)) d->SetVolt(hardware_->GetDimmer(Index));
      break;
  }
}

QMenu* TStatusWindow::MakePopup(QPoint At, QWidget* Parent) {
  auto* menu = new QMenu(Parent);
  // Builds one submenu with a checkable item per channel, checked when its tile exists at the
  // moment the popup is built.
  auto submenu = [&](int Text, int Count, auto Letter, auto Exists, auto Toggle) {
    QMenu* sub = menu->addMenu(GetText(Text));
    for (int i = 0; i < Count; ++i) {
      QAction* a = sub->addAction(QString(Letter(i)));
      a->setCheckable(true);
      a->setChecked(Exists(i));
      // Captures i and Toggle by value, since the loop and the submenu call have ended when the
      // item is triggered.
      connect(a, &QAction::triggered, this, [=] { Toggle(i); });
    }
  };
  submenu(
      kTextProjectors, kProjectors, [](int i) { return QChar('A' + i); },
      [this](int i) { return Projector(i) != nullptr; },
      [this, At](int i) { SetProjectorShown(i, !Projector(i), NewPlace<TProjektor>(At)); });
  submenu(
      kTextRelays, kRelays, [](int i) { return TRelais::Letter(i); },
      [this](int i) { return Relay(i) != nullptr; },
      [this, At](int i) { SetRelayShown(i, !Relay(i), NewPlace<TRelais>(At)); });
  submenu(
      kTextDimmers, kDimmers, [](int i) { return QChar('A' + i); },
      [this](int i) { return Dimmer(i) != nullptr; },
      [this, At](int i) { SetDimmerShown(i, !Dimmer(i), NewPlace<TDimmer>(At)); });
  return menu;
}

void TStatusWindow::contextMenuEvent(QContextMenuEvent* event) {
  // The popup's screen position is turned into panel coordinates so a tile added from it lands
  // where the user clicked.
  QMenu* menu = MakePopup(panel_->mapFromGlobal(event->globalPos()), this);
  // The menu is freed when it closes; popup returns at once without waiting for a choice.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TStatusWindow::keyPressEvent(QKeyEvent* event) {
  // Keys go to whoever is connected to OnKeyPress.
  emit OnKeyPress(event);
}

void TStatusWindow::ApplyLayout(const TWindowLayout& L) {
  if (L.StatusValid) {
    move(L.Status.Left, L.Status.Top);
    // Width and height are held at 1 or more.
    resize(std::max(L.Status.Width, 1), std::max(L.Status.Height, 1));
    // The tiles are held inside the panel, which must have its size first.
    if (layout()) layout()->activate();
  }
  // Every tile is removed first, so the result holds exactly the tiles the layout lists, at their
  // stored places, which are not snapped or clamped.
  RemoveAll();
  auto place = [](int32_t Packed) {
    return QPoint(TWidgetPos::Left(Packed), TWidgetPos::Top(Packed));
  };
  for (int i = 0; i < kProjectors; ++i)
    if (L.ProDisp[i] != TWidgetPos::kAbsent) SetProjectorShown(i, true, place(L.ProDisp[i]));
  for (int i = 0; i < kRelays; ++i)
    if (L.RelDisp[i] != TWidgetPos::kAbsent) SetRelayShown(i, true, place(L.RelDisp[i]));
  for (int i = 0; i < kDimmers; ++i)
    if (L.DimmerDisp[i] != TWidgetPos::kAbsent) SetDimmerShown(i, true, place(L.DimmerDisp[i]));
  // Visibility is set last, after the tiles are in place.
  if (L.StatusValid) setVisible(L.Status.Visible);
}

void TStatusWindow::StoreLayout(TWindowLayout& L) const {
  // Marks the place valid, so applying this layout later restores the window's position and size
  // too.
  L.StatusValid = true;
  L.Status.Left = x();
  L.Status.Top = y();
  L.Status.Width = width();
  L.Status.Height = height();
  L.Status.Visible = isVisible();
  auto packed = [](const TStatusTile* T) {
    // A missing tile is stored as kAbsent, which ApplyLayout skips, so storing then applying gives
    // back the same set of tiles.
    return T ? TWidgetPos::Pack(T->x(), T->y()) : TWidgetPos::kAbsent;
  };
  for (int i = 0; i < kProjectors; ++i) L.ProDisp[i] = packed(projectors_[i]);
  for (int i = 0; i < kRelays; ++i) L.RelDisp[i] = packed(relays_[i]);
  for (int i = 0; i < kDimmers; ++i) L.DimmerDisp[i] = packed(dimmers_[i]);
}

}  // namespace kadrin
