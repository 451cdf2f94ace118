/*
 * Shows the pool of loose slides, addressed as tray -1 in the slide store, as a grid of fixed 50 x
 * 34 cells, and turns mouse, key and drag gestures into the show's slide commands. The grid never
 * paints by itself: TPultCellDelegate hands each cell back to DrawCell, which uses SlotOf to turn
 * the row and column into a pool slot, then draws the background, the thumbnail or a placeholder
 * card, and the selection frame. The window's size sets the column count in ApplyGridSize, and
 * columns_ must match the grid before any slot-to-cell arithmetic such as SetCurrentSlot,
 * RefreshSlot or ThumbLoaded. Input on the grid and its viewport runs through eventFilter into
 * Press, MouseMove, Drop and ArrowKey. Slot and thumbnail notices arrive through subscriptions
 * taken in the constructor and dropped in the destructor.
 */
#include "ui/pictures/diapultform.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "pictures/thumbloader.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/timeline/diagrid.h"

namespace kadrin {

namespace {

// Text number passed to GetText by SetTexts for the window caption.
constexpr int kTextPultCaption = 71;

// Widths round up to another column once 7 pixels of it show, heights to
// the nearer whole row.
constexpr int kColumnRounding = 43;
// With 34-pixel rows, adding 17 before dividing rounds to the nearer row: a height of 50 gives (50
// + 17) / 34 = 1 row, and 51 gives 2. For columns, (107 + 43) / 50 = 3 while (106 + 43) / 50 = 2.
constexpr int kRowRounding = 17;

// Every cell is drawn by the window; the grid only says where.
class TPultCellDelegate : public QAbstractItemDelegate {
 public:
  // Created without a parent; CreateGrid then makes the grid its parent, so the grid owns it. The
  // form it points to owns the grid, so the form outlives the delegate.
  explicit TPultCellDelegate(const TDiaPultForm* Form)
      : QAbstractItemDelegate(nullptr), form_(Form) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    // Cells in the last row that lie past the pool get a slot of kPoolSlots or more here, and
    // DrawCell only fills them with the background colour.
    form_->DrawCell(*Painter, Option.rect, form_->SlotOf(Index.row(), Index.column()));
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Matches the header section sizes set in CreateGrid, so every cell is exactly one pixmap from
    // PrepareCellBackground.
    return {TDiaPultForm::kCellWidth, TDiaPultForm::kCellHeight};
  }

 private:
  const TDiaPultForm* form_;
};

QString PoolLabel(int P) {
  // Pads one-digit numbers to two characters, e.g. 7 becomes " 7"; larger numbers keep their full
  // width.
  return QString::asprintf("%2d", P);
}

}  // namespace

TDiaPultForm::TDiaPultForm(TShow& Show, QWidget* parent) : QWidget(parent, Qt::Tool), show_(Show) {
  setObjectName(QStringLiteral("DiaPultForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAccessibleName(QStringLiteral("Leuchtpult"));
  setToolTip(QStringLiteral("Leuchtpult: die losen Dias, die noch keinem Projektor gehören"));
  // Fills eight entries up front so that SetScreenNames and PreparePopup can index 0 to 7 before
  // any settings arrive.
  for (int i = 0; i < 8; ++i) screenNames_ << QString();
  // The grid must exist before the sizing below, which reads its vertical scroll bar.
  CreateGrid();
  CreatePopup();
  SetTexts();

  const int scrollBar = grid_->verticalScrollBar()->sizeHint().width();
  // The window manager snaps the frame to whole cells while it is dragged.
  setSizeIncrement(kCellWidth, kCellHeight);
  // The frame grows as the base plus whole increments, so the width stays at scroll bar + n × 50
  // and the height at m × 34.
  setBaseSize(scrollBar, 0);
  setMinimumSize(kCellWidth + scrollBar, kCellHeight);
  // Opens at 8 columns by 4 rows; resizeEvent and ApplyGridSize derive the real grid from this
  // size.
  resize(8 * kCellWidth + scrollBar, 4 * kCellHeight);

  TSlideShare& share = TSlideShare::Instance();
  // Only notices for tray -1, the pool, repaint a cell; other trays' slots are not shown here. The
  // lambda holds this, so the destructor has to unsubscribe.
  slotSubscription_ = share.SubscribeSlots([this](int t, int p) {
    if (t == -1) RefreshSlot(p);
  });
  thumbSubscription_ = TThumbLoader::Instance().Subscribe([this](uint32_t ID) { ThumbLoaded(ID); });
}

TDiaPultForm::~TDiaPultForm() {
  TSlideShare& share = TSlideShare::Instance();
  share.UnsubscribeSlots(slotSubscription_);
  TThumbLoader::Instance().Unsubscribe(thumbSubscription_);
  // Clears the shared tray-window flag only if this window was the one that set it in event().
  if (active_) share.SetTrayWindowActive(false);
}

void TDiaPultForm::CreateGrid() {
  grid_ = new TDiaGrid(this);
  grid_->setObjectName(QStringLiteral("PultGrid"));
  grid_->setAccessibleName(QStringLiteral("Lose Dias"));
  grid_->setToolTip(
      QStringLiteral("Klick: Dia auswählen und ziehen; Strg+Klick: Auswahl umschalten; "
                     "Umschalt+Klick: Bereich auswählen; Doppelklick: Bilder importieren; "
                     "rechte Maustaste: Menü"));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  // A minimum of 1 keeps the style's minimum section size from overriding the cell sizes set
  // below; Fixed stops the user resizing rows or columns.
  for (QHeaderView* h : {grid_->horizontalHeader(), grid_->verticalHeader()}) {
    h->setMinimumSectionSize(1);
    h->setSectionResizeMode(QHeaderView::Fixed);
  }
  grid_->horizontalHeader()->setDefaultSectionSize(kCellWidth);
  grid_->verticalHeader()->setDefaultSectionSize(kCellHeight);
  grid_->setShowGrid(false);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Per-item scrolling makes one scroll bar step equal one row, which the autoscroll during a drag
  // depends on.
  grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // The grid keeps no selection of its own: the selected flag lives on each slide in the store,
  // and DrawCell draws it.
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setTabKeyNavigation(false);
  // The right button opens the popup on its press (see Press); the menu key
  // opens it at the current cell.
  grid_->setContextMenuPolicy(Qt::DefaultContextMenu);
  grid_->setItemDelegate(new TPultCellDelegate(this));
  grid_->itemDelegate()->setParent(grid_);
  QPalette pal = grid_->palette();
  // Base takes the button colour so any area outside the cells matches the cells' own fill.
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  grid_->setPalette(pal);
  QFont f = grid_->font();
  f.setPixelSize(10);
  grid_->setFont(f);
  // One column is only a starting shape; ApplyGridSize sets the real columns and rows on show and
  // on every resize.
  grid_->setColumnCount(1);
  grid_->setRowCount(kPoolSlots);
  grid_->setAcceptDrops(true);
  grid_->viewport()->setAcceptDrops(true);
  // Tracking lets MouseMove update the status texts with no button held.
  grid_->viewport()->setMouseTracking(true);
  // Both filters are needed: mouse, drag and context events arrive on the viewport, and key events
  // arrive on the grid itself.
  grid_->viewport()->installEventFilter(this);
  grid_->installEventFilter(this);
  grid_->verticalScrollBar()->setAccessibleName(QStringLiteral("Leuchtpult blättern"));
  grid_->verticalScrollBar()->setToolTip(
      QStringLiteral("Durch die 4000 Plätze des Vorrats blättern"));
  // Pictures asked for before the grid scrolled on are not needed any more.
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [] { TThumbLoader::Instance().CancelPending(); });

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(grid_);
}

void TDiaPultForm::SetTexts() {
  setWindowTitle(QStringLiteral(" KADRIN  ") + GetText(kTextPultCaption));
}

void TDiaPultForm::SetScreenNames(const QStringList& Names) {
  // Names past the eighth are dropped, and a shorter list leaves the remaining entries empty.
  for (int i = 0; i < 8; ++i) screenNames_[i] = i < Names.size() ? Names[i] : QString();
}

void TDiaPultForm::ListenTo(TSettingsModel& Model) {
  // Only the new settings are used; the second argument, the previous settings, is ignored.
  settings_ = Model.Subscribe([this](const TSettings& Now, const TSettings&) {
    QStringList names;
    for (const TScreenValues& s : Now.Screens) names << s.ScrName;
    SetScreenNames(names);
    // Settings are applied after every load, too: the pool may hold other
    // slides now.
    RefreshAll();
  });
}

// --- cells -----------------------------------------------------------------

int TDiaPultForm::CurrentSlot() const {
  // With no current cell, row and column are -1 and are clamped to 0, giving slot 0. With 8
  // columns, row 2 and column 3 give 2 × 8 + 3 = 19.
  const int p = SlotOf(std::max(grid_->currentRow(), 0), std::max(grid_->currentColumn(), 0));
  return p < kPoolSlots ? p : -1;
}

void TDiaPultForm::SetCurrentSlot(int P) {
  if (P < 0 || P >= kPoolSlots) return;
  // Correct only while columns_ equals the grid's column count, which ApplyGridSize keeps in step.
  grid_->setCurrentCell(P / columns_, P % columns_);
}

int TDiaPultForm::SlotAt(const QPoint& Pos) const {
  const int r = grid_->rowAt(Pos.y());
  const int c = grid_->columnAt(Pos.x());
  if (r < 0 || c < 0) return -1;
  const int p = SlotOf(r, c);
  return p < kPoolSlots ? p : -1;
}

void TDiaPultForm::RefreshSlot(int P) {
  if (P < 0 || P >= kPoolSlots) return;
  const int r = P / columns_, c = P % columns_;
  // Viewport positions are negative or past the viewport for rows scrolled out of view; those
  // cells are left alone, and they are drawn fresh when scrolled in.
  const QRect cell(grid_->columnViewportPosition(c), grid_->rowViewportPosition(r), kCellWidth,
                   kCellHeight);
  if (cell.intersects(grid_->viewport()->rect())) grid_->viewport()->update(cell);
}

void TDiaPultForm::RefreshAll() {
  grid_->viewport()->update();
}

void TDiaPultForm::ThumbLoaded(uint32_t ID) {
  // Only a visible cell can be waiting for its picture.
  const int first = std::max(grid_->rowAt(0), 0);
  // rowAt gives -1 when the viewport's last pixel lies below the last row, and then every row up
  // to the end counts.
  int last = grid_->rowAt(grid_->viewport()->height() - 1);
  if (last < 0) last = grid_->rowCount() - 1;
  // Example: with 8 columns and rows 10 to 13 in view, slots 80 to 111 are compared with the
  // loaded ID. More than one slot can hold the same picture, and each match repaints.
  for (int p = first * columns_; p < std::min((last + 1) * columns_, kPoolSlots); ++p)
    if (show_.Dias().GetID(-1, p) == ID) RefreshSlot(p);
}

void TDiaPultForm::PrepareCellBackground() {
  const qreal dpr = grid_->devicePixelRatioF();
  // The pixmap is built at the device pixel ratio, so the 50 x 34 cell stays sharp on high-density
  // screens.
  cellBackground_ = QPixmap(QSize(kCellWidth, kCellHeight) * dpr);
  cellBackground_.setDevicePixelRatio(dpr);
  const QPalette& pal = grid_->palette();
  QPainter p(&cellBackground_);
  p.fillRect(QRect(0, 0, kCellWidth, kCellHeight), pal.color(QPalette::Button));
  // Sunken: the shadow above and left, the light below and right.
  p.setPen(pal.color(QPalette::Dark));
  p.drawLine(0, 0, kCellWidth - 1, 0);
  p.drawLine(0, 0, 0, kCellHeight - 1);
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(0, kCellHeight - 1, kCellWidth - 1, kCellHeight - 1);
  p.drawLine(kCellWidth - 1, 0, kCellWidth - 1, kCellHeight - 1);
}

void TDiaPultForm::DrawCell(QPainter& Canvas, const QRect& Rect, int P) const {
  const QPalette& pal = grid_->palette();
  if (P < 0 || P >= kPoolSlots) {
    // The last row's cells past the pool.
    Canvas.fillRect(Rect, pal.color(QPalette::Button));
    return;
  }
  // Rebuilt lazily on first use, and again when the grid's pixel ratio changes, for example after
  // the window moves to another screen.
  if (cellBackground_.isNull() || cellBackground_.devicePixelRatio() != grid_->devicePixelRatioF())
    const_cast<TDiaPultForm*>(this)->PrepareCellBackground();
  Canvas.drawPixmap(Rect.topLeft(), cellBackground_);
  const QRect picture = Rect.adjusted(2, 2, -2, -2);
  const TDia* dia = show_.Dias().GetDia(-1, P);
  // thumb is false when there is no slide or the thumbnail is not ready; a slide without one gets
  // the placeholder card below.
  const bool thumb = dia && TThumbLoader::Instance().DrawThumb(dia, Canvas, picture);
  Canvas.setPen(pal.color(QPalette::ButtonText));
  if (!dia) {
    // An empty slot shows only its number.
    Canvas.drawText(QRect(picture.topLeft() + QPoint(2, 2), picture.bottomRight()),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, PoolLabel(P));
  } else if (!thumb) {
    // The placeholder until the picture is there: a raised card with the
    // slot's number and the slide's title.
    const QRect card = picture.adjusted(1, 1, -1, -1);
    Canvas.fillRect(card, pal.color(QPalette::Midlight));
    Canvas.setPen(pal.color(QPalette::Light));
    Canvas.drawLine(card.topLeft(), card.topRight());
    Canvas.drawLine(card.topLeft(), card.bottomLeft());
    Canvas.setPen(Qt::black);
    Canvas.drawLine(card.bottomLeft(), card.bottomRight());
    Canvas.drawLine(card.topRight(), card.bottomRight());
    const QRect inner = card.adjusted(1, 1, -1, -1);
    Canvas.save();
    Canvas.setClipRect(inner);
    Canvas.setPen(pal.color(QPalette::ButtonText));
    // The title starts 13 pixels down, below the slot number drawn on the next line. The clip
    // keeps long titles inside the card.
    Canvas.drawText(QRect(inner.left() + 1, inner.top() + 13, inner.width(), inner.height()),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, dia->Title);
    Canvas.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, PoolLabel(P));
    Canvas.restore();
  }
  if (dia && dia->Selected) {
    // One pixel outside the picture.
    Canvas.setPen(QColor(255, 0, 0));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(picture.adjusted(-1, -1, 0, 0));
  }
}

// --- size --------------------------------------------------------------------

QSize TDiaPultForm::SnappedClientSize(const QSize& Client, QSize* Cells) const {
  const int scrollBar = grid_->verticalScrollBar()->sizeHint().width();
  // Example with a 16-pixel scroll bar: a width of 400 gives (400 − 16 + 43) / 50 = 8 columns and
  // a snapped width of 8 × 50 + 16 = 416. A height of 150 gives (150 + 17) / 34 = 4 rows and 136
  // pixels. Both counts are at least 1.
  const int columns = std::max((Client.width() - scrollBar + kColumnRounding) / kCellWidth, 1);
  const int rows = std::max((Client.height() + kRowRounding) / kCellHeight, 1);
  if (Cells) *Cells = QSize(columns, rows);
  return {columns * kCellWidth + scrollBar, rows * kCellHeight};
}

void TDiaPultForm::ApplyGridSize() {
  QSize cells;
  SnappedClientSize(size(), &cells);
  const int columns = cells.width();
  fitRows_ = cells.height();
  // The grid needs enough rows to reach every pool slot, or more if more fit the window. With 8
  // columns that is ⌈kPoolSlots / 8⌉, which is what the integer expression computes.
  const int rows = std::max(fitRows_, (kPoolSlots + columns - 1) / columns);
  // Nothing changes unless the column count, the row count or columns_ differs, so repeated
  // resizes to the same cell count do no work.
  if (columns == grid_->columnCount() && rows == grid_->rowCount() && columns == columns_) return;
  // The current cell keeps its row and column, clamped into the new grid, not its slot. After a
  // column change it may therefore point at a different slot.
  const int r = std::clamp(grid_->currentRow(), 0, rows - 1);
  const int c = std::clamp(grid_->currentColumn(), 0, columns - 1);
  columns_ = columns;
  grid_->setColumnCount(columns);
  grid_->setRowCount(rows);
  grid_->setCurrentCell(r, c);
  // The horizontal bar is always off; resetting it keeps column 0 at the left edge.
  grid_->horizontalScrollBar()->setValue(0);
  grid_->viewport()->update();
}

void TDiaPultForm::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  ApplyGridSize();
  const QSize snapped = SnappedClientSize(size());
  // snapping_ stops the resize below from snapping again inside its own resize event. A hidden
  // window keeps the size it was given.
  if (snapped != size() && !snapping_ && isVisible()) {
    // Where the window manager did not snap while dragging, the window
    // takes whole cells now.
    snapping_ = true;
    resize(snapped);
    snapping_ = false;
  }
}

void TDiaPultForm::showEvent(QShowEvent* E) {
  // The caption is set on every show, so a text change since the last show appears.
  SetTexts();
  QWidget::showEvent(E);
  // Runs after the base show handling so the grid is sized to the window as shown.
  ApplyGridSize();
}

// --- activation and keys -------------------------------------------------------

bool TDiaPultForm::event(QEvent* E) {
  if (E->type() == QEvent::WindowActivate || E->type() == QEvent::WindowDeactivate) {
    // A tool window counts as active with its owner under some styles;
    // only the window that has the focus is the active tray window.
    const bool active = QApplication::activeWindow() == this;
    if (active != active_) {
      active_ = active;
      TSlideShare& share = TSlideShare::Instance();
      // A window that has just become active starts with no last-clicked slot.
      if (active) share.SetLastClicked({});
      share.SetTrayWindowActive(active);
    }
  }
  return QWidget::event(E);
}

void TDiaPultForm::keyPressEvent(QKeyEvent* E) {
  // Alt+F4 does not close this tool window; the signal passes it on as a request to end the
  // program.
  if (E->key() == Qt::Key_F4 && E->modifiers() == Qt::AltModifier) {
    E->accept();
    emit OnCloseRequested();
    return;
  }
  // The event is ignored first, so a receiver of OnKeyPressed claims the key by accepting it. Only
  // keys nobody accepted reach the base handling.
  E->ignore();
  emit OnKeyPressed(E);
  if (!E->isAccepted()) QWidget::keyPressEvent(E);
}

bool TDiaPultForm::ArrowKey(QKeyEvent* E) {
  const int key = E->key();
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
    return false;
  const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
  const TDias& dias = show_.Dias();
  int selected = -1, count = 0;
  // The scan stops at a second selected slide, since only "exactly one" matters.
  for (int p = 0; p < kPoolSlots && count < 2; ++p)
    if (dias.GetSelected(-1, p)) {
      selected = p;
      ++count;
    }
  // With no slide or several slides selected, vertical keys are reported as used and horizontal
  // ones are left to the grid.
  if (count != 1) return vertical;
  // Example with 8 columns and slot 19 selected: Down steps by 8 and tries 27, 35 and so on, up to
  // the first slot that is not empty.
  int step = 1;
  if (key == Qt::Key_Left) step = -1;
  if (key == Qt::Key_Up) step = -columns_;
  if (key == Qt::Key_Down) step = columns_;
  int found = -1;
  // Empty slots are skipped, and the search stops at either end of the pool.
  for (int p = selected + step; p >= 0 && p < kPoolSlots; p += step)
    if (!dias.IsEmpty(-1, p)) {
      found = p;
      break;
    }
  // Nothing there: the grid moves its cell as usual.
  if (found < 0) return false;
  show_.Dias().SetSelected(-1, selected, false);
  show_.Dias().SetSelected(-1, found, true);
  TSlideShare::Instance().SetLastClicked({-1, found});
  // The key is used up: the grid's cell is on the new slide already.
  SetCurrentSlot(found);
  return true;
}

bool TDiaPultForm::eventFilter(QObject* Watched, QEvent* E) {
  // Every context menu event is used up here. A mouse request is dropped, because Press already
  // opened the popup on the right-button press. A keyboard request opens the popup at the centre
  // of the current cell.
  if ((Watched == grid_ || Watched == grid_->viewport()) && E->type() == QEvent::ContextMenu) {
    if (static_cast<QContextMenuEvent*>(E)->reason() == QContextMenuEvent::Keyboard) {
      const int p = CurrentSlot();
      if (p < 0) return true;  // a cell past the pool
      const QPoint cell(grid_->columnViewportPosition(p % columns_) + kCellWidth / 2,
                        grid_->rowViewportPosition(p / columns_) + kCellHeight / 2);
      PreparePopup();
      popup_->popup(grid_->viewport()->mapToGlobal(cell));
    }
    return true;
  }
  if (Watched == grid_ && E->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(E);
    // Only unmodified arrows, or arrows from the keypad, are handled here. Arrows with Ctrl or
    // Shift go through keyPressEvent like any other key.
    if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
      if (ArrowKey(k)) return true;
      if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up ||
          k->key() == Qt::Key_Down)
        return false;
    }
    keyPressEvent(k);
    // What neither this window nor the main window used, the grid uses
    // (page keys).
    return k->isAccepted();
  }
  if (Watched != grid_->viewport()) return QWidget::eventFilter(Watched, E);
  switch (E->type()) {
    case QEvent::MouseButtonPress:
      Press(static_cast<QMouseEvent*>(E));
      return true;
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(E);
      const int p = SlotAt(m->position().toPoint());
      if (m->button() == Qt::LeftButton && p >= 0) {
        SetCurrentSlot(p);
        BildImportClick();
      }
      return true;
    }
    case QEvent::MouseMove:
      MouseMove(static_cast<QMouseEvent*>(E));
      return true;
    case QEvent::MouseButtonRelease:
      // Any release disarms a pending drag, so a later move with no button held does not start
      // one.
      dragSlot_ = -1;
      return true;
    case QEvent::Leave:
      // The status texts are cleared, and false lets the grid handle Leave too.
      ShowStatus(-1);
      return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDropEvent*>(E);
      // Near the top or bottom edge the grid scrolls on, so a drag reaches
      // every slot.
      const int y = d->position().toPoint().y();
      QScrollBar* bar = grid_->verticalScrollBar();
      // The bands are kCellHeight / 3 = 11 pixels deep. With per-item scrolling, each drag event
      // in a band moves one row.
      if (y < kCellHeight / 3) bar->setValue(bar->value() - 1);
      if (y > grid_->viewport()->height() - kCellHeight / 3) bar->setValue(bar->value() + 1);
      // Entering is allowed with anything the grid can take somewhere, or
      // no later move is reported; each move then says whether this cell
      // takes it.
      int target = -1;
      TSlotRef from;
      bool copy = false;
      // A slot from a slide grid or any URL list is enough to enter. A URL list with no local file
      // is still refused cell by cell by AcceptsDrop.
      const bool known = ReadSlotMimeData(d->mimeData(), from, copy) || d->mimeData()->hasUrls();
      const bool take = E->type() == QEvent::DragEnter ? known : AcceptsDrop(d, target);
      // A copy drag keeps the copy action; otherwise the platform's proposal stands.
      d->setDropAction(copy ? Qt::CopyAction : d->proposedAction());
      d->setAccepted(take);
      if (E->type() == QEvent::DragMove) {
        // The answer holds for this cell only.
        const QPoint pos = d->position().toPoint();
        const int r = grid_->rowAt(pos.y()), c = grid_->columnAt(pos.x());
        const QRect cell(grid_->columnViewportPosition(c), grid_->rowViewportPosition(r),
                         kCellWidth, kCellHeight);
        auto* move = static_cast<QDragMoveEvent*>(E);
        take ? move->accept(cell) : move->ignore(cell);
      }
      return true;
    }
    case QEvent::Drop:
      Drop(static_cast<QDropEvent*>(E));
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(Watched, E);
}

// --- mouse -----------------------------------------------------------------------

void TDiaPultForm::Press(QMouseEvent* E) {
  const QPoint pos = E->position().toPoint();
  const int p = SlotAt(pos);
  // Each press disarms any earlier drag first; only a plain left press on a slide arms one again.
  dragSlot_ = -1;
  if (p < 0) {
    // A press outside the cells, or past the pool, resets the Shift anchor to slot 0.
    anchor_ = 0;
    return;
  }
  if (E->button() == Qt::RightButton) {
    // The right button moves the current cell and the anchor but leaves the selection as it is.
    SetCurrentSlot(p);
    anchor_ = p;
    PreparePopup();
    popup_->popup(E->globalPosition().toPoint());
    return;
  }
  if (E->button() != Qt::LeftButton) {
    anchor_ = p;
    return;
  }
  grid_->setFocus(Qt::MouseFocusReason);
  SetCurrentSlot(p);
  TDias& dias = show_.Dias();
  if (E->modifiers() & Qt::ControlModifier) {
    // Ctrl toggles one slide without arming a drag or changing the last-clicked slot; the anchor
    // still moves here.
    dias.SetSelected(-1, p, !dias.GetSelected(-1, p));
  } else if (E->modifiers() & Qt::ShiftModifier) {
    // Example: anchor 5 and a press on slot 2 select slides 2 to 5 and deselect every other slide
    // in the pool. Empty slots are skipped, and only flags that differ are written.
    const int from = std::min(anchor_, p), to = std::max(anchor_, p);
    for (int i = 0; i < kPoolSlots; ++i) {
      const bool in = i >= from && i <= to;
      if (dias.GetDia(-1, i) && dias.GetSelected(-1, i) != in) dias.SetSelected(-1, i, in);
    }
  } else {
    SelectOnly(show_, TSlideScope::Pool, -1, p);
    TSlideShare& share = TSlideShare::Instance();
    share.SetLastClicked({-1, p});
    // The drag source and copy flag are shared so other windows can tell where a drag started.
    share.DragSource = {-1, p};
    share.CopyFlag = false;
    if (dias.GetDia(-1, p)) {
      dragSlot_ = p;
      dragFrom_ = pos;
    }
  }
  anchor_ = p;
}

void TDiaPultForm::MouseMove(QMouseEvent* E) {
  const QPoint pos = E->position().toPoint();
  const int p = SlotAt(pos);
  // statusSlot_ starts at -2, so the very first move emits, even over a cell with no slot (-1).
  if (p != statusSlot_) ShowStatus(p);
  if (dragSlot_ < 0 || !(E->buttons() & Qt::LeftButton)) return;
  if ((pos - dragFrom_).manhattanLength() < QApplication::startDragDistance()) return;
  const int from = dragSlot_;
  // Disarmed before the drag runs: ExecDrag returns only when the drag ends, and moves after that
  // must not start another.
  dragSlot_ = -1;
  StartDrag(from, false);
}

void TDiaPultForm::ShowStatus(int P) {
  statusSlot_ = P;
  std::array<QString, 3> texts;
  // Off the pool, the three texts stay empty.
  if (P >= 0) texts = SlotStatusTexts(show_, screenNames_, -1, P);
  emit SlotStatus(texts[0], texts[1], texts[2]);
}

// --- drag and drop ------------------------------------------------------------------

void TDiaPultForm::StartDrag(int P, bool Copy) {
  TSlideShare& share = TSlideShare::Instance();
  share.DragSource = {-1, P};
  share.CopyFlag = Copy;
  ExecDrag(NewSlotMimeData({-1, P}, Copy));
}

void TDiaPultForm::ExecDrag(QMimeData* Data) {
  auto* drag = new QDrag(grid_);
  drag->setMimeData(Data);
  // Only slot data gets a cell image as the drag's face, drawn from the slot it names.
  QPixmap face(QSize(kCellWidth, kCellHeight) * grid_->devicePixelRatioF());
  face.setDevicePixelRatio(grid_->devicePixelRatioF());
  TSlotRef slot;
  bool copy = false;
  if (ReadSlotMimeData(Data, slot, copy)) {
    QPainter p(&face);
    DrawCell(p, QRect(0, 0, kCellWidth, kCellHeight), slot.Position);
  }
  drag->setPixmap(face);
  drag->setHotSpot(QPoint(kCellWidth / 2, kCellHeight / 2));
  // The move/copy default follows the flag read from the data, so a duplicate drags as a copy.
  drag->exec(Qt::MoveAction | Qt::CopyAction, copy ? Qt::CopyAction : Qt::MoveAction);
}

bool TDiaPultForm::AcceptsDrop(const QDropEvent* E, int& Target) const {
  // A drop outside the cells, or past the pool, is refused before the data is looked at.
  Target = SlotAt(E->position().toPoint());
  if (Target < 0) return false;
  const QMimeData* data = E->mimeData();
  TSlotRef from;
  bool copy = false;
  // Slots come from the slide grids only: this one's and the tray editor's.
  if (ReadSlotMimeData(data, from, copy)) return CanDropSlot(show_, from, copy, {-1, Target});
  // Picture files and folders from the desktop.
  if (data && data->hasUrls())
    for (const QUrl& u : data->urls())
      if (u.isLocalFile()) return true;
  return false;
}

void TDiaPultForm::Drop(QDropEvent* E) {
  int target = -1;
  // The check is repeated because the drop position can differ from the last move that was
  // accepted.
  if (!AcceptsDrop(E, target)) {
    E->ignore();
    return;
  }
  const QMimeData* data = E->mimeData();
  TSlotRef from;
  bool copy = false;
  if (ReadSlotMimeData(data, from, copy)) {
    E->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    E->accept();
    // DropSlot reports whether anything changed; only then do the views repaint and the signal go
    // out.
    if (DropSlot(show_, from, copy, {-1, target})) SlidesChanged();
    return;
  }
  QStringList paths;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  E->setDropAction(Qt::CopyAction);
  E->accept();
  // The drag ends before the import asks or reports anything.
  QTimer::singleShot(0, this, [this, paths, target] {
    // A desktop drop fills free slots from the target on, unlike BildImportClick's consecutive
    // placement.
    ImportFiles(ExpandDroppedPaths(paths), target, TImportPlacement::FreeSlots);
  });
}

void TDiaPultForm::SlidesChanged() {
  RefreshAll();
  emit OnSlidesMoved();
}

}  // namespace kadrin
