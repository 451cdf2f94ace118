/*
 * A tool window showing projector trays as a grid of slide cells. Each visible row shows one tray
 * from its own offset and has buttons to step the tray and to roll the row. A delegate has
 * DrawCell paint every cell. The window's size decides the rows and columns: resizeEvent derives
 * them, re-places the row controls and status panels, and snaps the window to whole cells.
 * Settings changes, slot changes reported by TSlideShare and finished thumbnails only schedule
 * repaints of the cells concerned. Row trays and offsets can be loaded from and stored in a window
 * layout.
 */
#include "ui/pictures/trayform.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "pictures/thumbloader.h"
#include "settings/windowlayout.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/timeline/diagrid.h"

namespace kadrin {

namespace {

// The grid's cells are drawn by the window.
class TTrayCellDelegate : public QStyledItemDelegate {
 public:
  // form_ is not owned; the delegate is a child of grid_, which is the form's child, so the form
  // outlives it.
  TTrayCellDelegate(TTrayForm* Form, QObject* parent) : QStyledItemDelegate(parent), form_(Form) {}
  void paint(QPainter* P, const QStyleOptionViewItem& O, const QModelIndex& I) const override {
    // The grid's row and column are passed on; DrawCell maps them to a slot through SlotAt.
    form_->DrawCell(*P, O.rect, I.row(), I.column());
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Matches the fixed section sizes set on both headers.
    return QSize(TTrayForm::kCellWidth, TTrayForm::kCellHeight);
  }

 private:
  TTrayForm* form_;
};

QToolButton* NewTraySpinButton(QWidget* Parent, const QString& Text, const QString& Name,
                               const QString& Tip) {
  auto* b = new QToolButton(Parent);
  b->setText(Text);
  b->setAccessibleName(Name);
  b->setToolTip(Tip);
  // Auto repeat keeps rolling or stepping while the button is held.
  b->setAutoRepeat(true);
  // NoFocus keeps keyboard focus away from the buttons, so keys still reach the form.
  b->setFocusPolicy(Qt::NoFocus);
  QFont f = b->font();
  f.setPixelSize(10);
  b->setFont(f);
  return b;
}

// The label of a slot: tray letter and position.
QString TraySlotLabel(int t, int p) {
  // The position has at least two digits, e.g. position 7 gives "07" after the tray letter.
  return QStringLiteral("%1 %2").arg(TrayLetter(t)).arg(p, 2, 10, QLatin1Char('0'));
}

}  // namespace

TTrayForm::TTrayForm(TShow& Show, TSettingsModel& Settings, QWidget* parent)
    : QWidget(parent, Qt::Tool), show_(Show) {
  setObjectName(QStringLiteral("TrayForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAccessibleName(GetText(kTextCaption));
  // At first, row r shows tray r.
  for (int r = 0; r < kMaxRows; ++r) rowTray_[static_cast<size_t>(r)] = r;

  grid_ = new TDiaGrid(this);
  grid_->setObjectName(QStringLiteral("TrayGrid"));
  grid_->setAccessibleName(QStringLiteral("Magazinplätze"));
  grid_->setToolTip(
      QStringLiteral("Die Magazine der Projektoren. Doppelklick: Bilder importieren; Ziehen: "
                     "Dias verschieben; Strg: Auswahl umschalten; Umschalt: Rechteck auswählen; "
                     "rechte Maustaste: Befehle"));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setMinimumSectionSize(1);
  grid_->verticalHeader()->setMinimumSectionSize(1);
  grid_->horizontalHeader()->setDefaultSectionSize(kCellWidth);
  grid_->verticalHeader()->setDefaultSectionSize(kCellHeight);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->setShowGrid(false);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The grid's own selection, editing and drag handling are off; mouse and drop events on the grid
  // and its viewport reach this form through the event filters installed below.
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setDragDropMode(QAbstractItemView::NoDragDrop);
  grid_->setItemDelegate(new TTrayCellDelegate(this, grid_));
  grid_->setMouseTracking(true);
  grid_->viewport()->setMouseTracking(true);
  grid_->viewport()->setAcceptDrops(true);
  grid_->viewport()->installEventFilter(this);
  grid_->installEventFilter(this);

  for (size_t i = 0; i < status_.size(); ++i) {
    auto* l = new QLabel(this);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    // Indexed by i, so there must be an entry for each status panel.
    static const char* const kNames[] = {"Dia", "Bildfläche", "Verwendung"};
    static const char* const kTips[] = {"Das Dia unter dem Mauszeiger: Platz und Titel",
                                        "Die Bildfläche (Leinwand) des Dias unter dem Mauszeiger",
                                        "Wie viele Events das Dia unter dem Mauszeiger zeigen"};
    l->setAccessibleName(QStringLiteral("Statuszeile: ") + QString::fromUtf8(kNames[i]));
    l->setToolTip(QString::fromUtf8(kTips[i]));
    status_[i] = l;
  }
  CreateRowControls();
  CreatePopup();
  PrepareBackground();
  // A copy of the window font at 9 pixels, used for the cell labels and titles.
  cellFont_ = font();
  cellFont_.setPixelSize(9);

  // The handles are kept so the destructor can unsubscribe; each lambda captures this.
  subscription_ =
      Settings.Subscribe([this](const TSettings& S, const TSettings&) { ApplySettings(S); });
  slotSubscription_ =
      TSlideShare::Instance().SubscribeSlots([this](int t, int p) { RefreshSlot(t, p); });
  thumbSubscription_ = TThumbLoader::Instance().Subscribe([this](uint32_t ID) { ThumbLoaded(ID); });

  // A size increment of one cell and a base size of the frame without cells let the window manager
  // resize in whole cells; the minimum is one row of kMinColumns.
  setSizeIncrement(kCellWidth, kCellHeight);
  setBaseSize(ClientSizeFor(0, 0));
  setMinimumSize(ClientSizeFor(1, kMinColumns));
  setMaximumSize(ClientSizeFor(kMaxRows, kMaxColumns));
  resize(ClientSizeFor(rows_, columns_));
  PlaceControls();
}

TTrayForm::~TTrayForm() {
  // Unsubscribing first keeps slot and thumbnail callbacks from reaching a destroyed form.
  TSlideShare& share = TSlideShare::Instance();
  share.UnsubscribeSlots(slotSubscription_);
  TThumbLoader::Instance().Unsubscribe(thumbSubscription_);
  // A form closed while active would otherwise leave the share marked as having the tray window
  // active.
  if (isActiveWindow()) share.SetTrayWindowActive(false);
}

QSize TTrayForm::ClientSizeFor(int Rows, int Columns) {
  // Header at the left, the right-hand buttons after the last column, status panels below; e.g. 2
  // rows and 10 columns give a width of kHeaderWidth + 10 * kCellWidth + kRightWidth and a height
  // of 2 * kCellHeight + kStatusHeight.
  return QSize(kHeaderWidth + Columns * kCellWidth + kRightWidth,
               Rows * kCellHeight + kStatusHeight);
}

void TTrayForm::CreateRowControls() {
  for (int r = 0; r < kMaxRows; ++r) {
    TRowControls& rc = rowControls_[static_cast<size_t>(r)];
    rc.letter = new QLabel(this);
    rc.letter->setAlignment(Qt::AlignCenter);
    QFont f = rc.letter->font();
    f.setBold(true);
    rc.letter->setFont(f);
    const QString row = QStringLiteral(" (Zeile %1)").arg(r + 1);
    rc.letter->setAccessibleName(QStringLiteral("Magazin der Zeile") + row);
    rc.letter->setToolTip(QStringLiteral("Der Projektor, dessen Magazin diese Zeile zeigt"));
    rc.trayUp =
        NewTraySpinButton(this, QStringLiteral("▴"), QStringLiteral("Voriges Magazin") + row,
                          QStringLiteral("Das Magazin des vorigen Projektors zeigen"));
    rc.trayDown =
        NewTraySpinButton(this, QStringLiteral("▾"), QStringLiteral("Nächstes Magazin") + row,
                          QStringLiteral("Das Magazin des nächsten Projektors zeigen"));
    rc.left =
        NewTraySpinButton(this, QStringLiteral("‹"), QStringLiteral("Einen Platz zurück") + row,
                          QStringLiteral("Die Zeile um einen Platz nach links rollen"));
    rc.pageLeft =
        NewTraySpinButton(this, QStringLiteral("«"), QStringLiteral("Eine Seite zurück") + row,
                          QStringLiteral("Die Zeile um eine Seite nach links rollen"));
    rc.right =
        NewTraySpinButton(this, QStringLiteral("›"), QStringLiteral("Einen Platz weiter") + row,
                          QStringLiteral("Die Zeile um einen Platz nach rechts rollen"));
    rc.pageRight =
        NewTraySpinButton(this, QStringLiteral("»"), QStringLiteral("Eine Seite weiter") + row,
                          QStringLiteral("Die Zeile um eine Seite nach rechts rollen"));
    connect(rc.trayUp, &QToolButton::clicked, this, [this, r] { StepTray(r, -1); });
    connect(rc.trayDown, &QToolButton::clicked, this, [this, r] { StepTray(r, 1); });
    connect(rc.left, &QToolButton::clicked, this, [this, r] { Scroll(r, -1); });
    // A page moves by columns_ - 1, so one cell of the old view stays visible; columns_ is read at
    // click time, so it follows resizes.
    connect(rc.pageLeft, &QToolButton::clicked, this, [this, r] { Scroll(r, -(columns_ - 1)); });
    connect(rc.right, &QToolButton::clicked, this, [this, r] { Scroll(r, 1); });
    connect(rc.pageRight, &QToolButton::clicked, this, [this, r] { Scroll(r, columns_ - 1); });
    UpdateRowHeader(r);
  }
}

void TTrayForm::PlaceControls() {
  grid_->setGeometry(kHeaderWidth, 0, columns_ * kCellWidth, rows_ * kCellHeight);
  // Counts are set only when they differ.
  if (grid_->rowCount() != rows_) grid_->setRowCount(rows_);
  if (grid_->columnCount() != columns_) grid_->setColumnCount(columns_);
  const int half = kCellHeight / 2;
  const int right = kHeaderWidth + columns_ * kCellWidth;
  for (int r = 0; r < kMaxRows; ++r) {
    const TRowControls& rc = rowControls_[static_cast<size_t>(r)];
    // Controls exist for all kMaxRows rows; rows beyond rows_ are placed but hidden.
    const bool shown = r < rows_;
    const int y = r * kCellHeight;
    rc.letter->setGeometry(0, y, kLetterWidth, kCellHeight);
    rc.trayUp->setGeometry(kLetterWidth, y, kSpinWidth, half);
    rc.trayDown->setGeometry(kLetterWidth, y + half, kSpinWidth, kCellHeight - half);
    rc.left->setGeometry(kLetterWidth + kSpinWidth, y, kSpinWidth, half);
    rc.pageLeft->setGeometry(kLetterWidth + kSpinWidth, y + half, kSpinWidth, kCellHeight - half);
    // The right-hand buttons sit directly after the last visible column.
    rc.right->setGeometry(right, y, kSpinWidth, half);
    rc.pageRight->setGeometry(right, y + half, kSpinWidth, kCellHeight - half);
    for (QWidget* w : {static_cast<QWidget*>(rc.letter), static_cast<QWidget*>(rc.trayUp),
                       static_cast<QWidget*>(rc.trayDown), static_cast<QWidget*>(rc.left),
                       static_cast<QWidget*>(rc.pageLeft), static_cast<QWidget*>(rc.right),
                       static_cast<QWidget*>(rc.pageRight)})
      w->setVisible(shown);
  }
  int x = 0;
  const int y = rows_ * kCellHeight;
  for (size_t i = 0; i < status_.size(); ++i) {
    // The last panel takes the rest of the width, but never less than its own width.
    const int w =
        i + 1 < status_.size() ? kStatusWidths[i] : std::max(kStatusWidths[i], width() - x);
    status_[i]->setGeometry(x, y, w, kStatusHeight);
    x += w;
  }
}

void TTrayForm::PrepareBackground() {
  // The button face with a raised 3D frame.
  background_ = QPixmap(kCellWidth, kCellHeight);
  const QPalette& pal = palette();
  QPainter p(&background_);
  p.fillRect(background_.rect(), pal.color(QPalette::Button));
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(0, 0, kCellWidth - 1, 0);
  p.drawLine(0, 0, 0, kCellHeight - 1);
  p.setPen(pal.color(QPalette::Dark));
  // Light top and left edges with dark bottom and right edges give the raised look.
  p.drawLine(1, kCellHeight - 1, kCellWidth - 1, kCellHeight - 1);
  p.drawLine(kCellWidth - 1, 1, kCellWidth - 1, kCellHeight - 1);
}

void TTrayForm::ApplySettings(const TSettings& S) {
  screenNames_.clear();
  for (const TScreenValues& v : S.Screens) screenNames_ << v.ScrName;
  // S.Projectors is read up to projectors_.size(), so it needs at least that many entries.
  for (size_t i = 0; i < projectors_.size(); ++i) projectors_[i] = S.Projectors[i].DefProjector;
  maxTime_ = S.General.MaxArrangerTime;
  // New picture folders show other pictures.
  RefreshAll();
}

void TTrayForm::SetRowCount(int Rows) {
  // Only the window is resized; resizeEvent derives rows_ from the new height.
  Rows = std::clamp(Rows, 1, kMaxRows);
  resize(ClientSizeFor(Rows, columns_));
}

void TTrayForm::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  const QSize base = ClientSizeFor(0, 0);
  // Rounded to the nearest whole cell, e.g. a height of 2.6 cells above the base gives 3 rows,
  // clamped to 1..kMaxRows.
  const int rows = std::clamp(
      static_cast<int>(std::lround(double(height() - base.height()) / kCellHeight)), 1, kMaxRows);
  const int columns =
      std::clamp(static_cast<int>(std::lround(double(width() - base.width()) / kCellWidth)),
                 kMinColumns, kMaxColumns);
  const bool rowsChanged = rows != rows_;
  rows_ = rows;
  columns_ = columns;
  for (int r = 0; r < kMaxRows; ++r) {
    // A narrower grid may leave an offset too large; clamped, an offset of kTraySlots - columns_
    // shows the tray's last slot in the last column.
    const int clamped = std::clamp(RowOffset(r), 0, kTraySlots - columns_);
    if (clamped != RowOffset(r)) rowOffset_[static_cast<size_t>(r)] = clamped;
  }
  PlaceControls();
  RefreshAll();
  // OnRowsChanged fires only when the row count changed, not for width changes.
  if (rowsChanged) emit OnRowsChanged();
  // The window snaps to whole cells.
  const QSize snapped = ClientSizeFor(rows_, columns_);
  // The snap is deferred with a zero timer so that resize is not called from inside resizeEvent.
  // snapping_ keeps at most one snap pending, and the lambda recomputes the size from the current
  // rows and columns.
  if (size() != snapped && !snapping_) {
    snapping_ = true;
    QTimer::singleShot(0, this, [this] {
      snapping_ = false;
      const QSize s = ClientSizeFor(rows_, columns_);
      if (size() != s) resize(s);
    });
  }
}

void TTrayForm::showEvent(QShowEvent* E) {
  // The title is set on each show, so it always uses the current caption text.
  setWindowTitle(QStringLiteral(" KADRIN  ") + GetText(kTextCaption));
  QWidget::showEvent(E);
}

void TTrayForm::changeEvent(QEvent* E) {
  QWidget::changeEvent(E);
  if (E->type() != QEvent::ActivationChange) return;
  TSlideShare& share = TSlideShare::Instance();
  if (isActiveWindow()) {
    // Activation clears the last clicked slot and marks the tray window active in the share.
    share.SetLastClicked(TSlotRef{});
    share.SetTrayWindowActive(true);
  } else {
    share.SetTrayWindowActive(false);
  }
}

void TTrayForm::keyPressEvent(QKeyEvent* E) {
  // Every key goes to the owner; the form handles none itself.
  emit OnKeyPressed(E);
}

void TTrayForm::SetRowTray(int R, int Tray) {
  if (R < 0 || R >= kMaxRows) return;
  // Wraps both ways: -1 becomes kTrayCount - 1 and kTrayCount becomes 0.
  rowTray_[static_cast<size_t>(R)] = ((Tray % kTrayCount) + kTrayCount) % kTrayCount;
  UpdateRowHeader(R);
  RefreshRow(R);
}

void TTrayForm::SetRowOffset(int R, int Offset) {
  if (R < 0 || R >= kMaxRows) return;
  // Clamped, so rolling past either end stops at the first or last page.
  rowOffset_[static_cast<size_t>(R)] = std::clamp(Offset, 0, kTraySlots - columns_);
  RefreshRow(R);
}

void TTrayForm::StepTray(int R, int Delta) {
  SetRowTray(R, RowTray(R) + Delta);
  emit OnRowsChanged();
}

void TTrayForm::Scroll(int R, int Delta) {
  SetRowOffset(R, RowOffset(R) + Delta);
  emit OnRowsChanged();
}

void TTrayForm::UpdateRowHeader(int R) {
  rowControls_[static_cast<size_t>(R)].letter->setText(QString(TrayLetter(RowTray(R))));
}

void TTrayForm::LoadRows(const TWindowLayout& Layout) {
  for (int r = 0; r < kMaxRows; ++r) {
    const TTrayRow& row = Layout.TrayRows[static_cast<size_t>(r)];
    // SetRowTray wraps and SetRowOffset clamps with the current columns_, so out-of-range stored
    // values still load.
    SetRowTray(r, row.Tray);
    SetRowOffset(r, row.Offset);
  }
}

void TTrayForm::StoreRows(TWindowLayout& Layout) const {
  for (int r = 0; r < kMaxRows; ++r)
    Layout.TrayRows[static_cast<size_t>(r)] = {RowTray(r), RowOffset(r)};
}

TSlotRef TTrayForm::SlotAt(int R, int C) const {
  // Outside the shown rows and columns an empty TSlotRef comes back.
  if (R < 0 || R >= rows_ || C < 0 || C >= columns_) return {};
  return {RowTray(R), RowOffset(R) + C};
}

QRect TTrayForm::CellRect(int R, int C) const {
  // In viewport coordinates: the header width is not added, because the grid itself starts at
  // kHeaderWidth.
  return QRect(C * kCellWidth, R * kCellHeight, kCellWidth, kCellHeight);
}

bool TTrayForm::CellAt(const QPoint& P, int& R, int& C) const {
  // Negative points are rejected before dividing, because integer division truncates toward zero
  // and -5 / kCellHeight would give row 0.
  if (P.x() < 0 || P.y() < 0) return false;
  R = P.y() / kCellHeight;
  C = P.x() / kCellWidth;
  // R and C are written even when the point lies beyond the shown cells and false comes back.
  return R < rows_ && C < columns_;
}

void TTrayForm::RefreshSlot(int t, int p) {
  for (int r = 0; r < rows_; ++r) {
    // c is the column at which position p appears in this row; every row showing tray t is
    // updated.
    const int c = p - RowOffset(r);
    if (RowTray(r) == t && c >= 0 && c < columns_) grid_->viewport()->update(CellRect(r, c));
  }
}

void TTrayForm::RefreshRow(int R) {
  // Rows beyond rows_ are not on screen and get no repaint.
  if (R < rows_) grid_->viewport()->update(QRect(0, R * kCellHeight, width(), kCellHeight));
}

void TTrayForm::RefreshAll() {
  grid_->viewport()->update();
}

void TTrayForm::ThumbLoaded(uint32_t ID) {
  const TDias& dias = show_.Dias();
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c)
      if (dias.GetID(RowTray(r), RowOffset(r) + c) == ID) grid_->viewport()->update(CellRect(r, c));
}

void TTrayForm::ShowSlotStatus(const std::array<QString, 3>& Texts) {
  for (size_t i = 0; i < status_.size(); ++i) status_[i]->setText(Texts[i]);
}

void TTrayForm::DrawCell(QPainter& Canvas, const QRect& Rect, int R, int C) {
  const TSlotRef s = SlotAt(R, C);
  // Every cell, empty or not, gets the raised background first.
  Canvas.drawPixmap(Rect.topLeft(), background_);
  // A cell without a slot shows only the background.
  if (s.Tray < 0) return;
  const TDia* dia = show_.Dias().GetDia(s.Tray, s.Position);
  // The picture rectangle: 2 pixels in from the left, top and right, 4 from
  // the bottom.
  const QRect pic = Rect.adjusted(2, 2, -2, -4);
  const QString label = TraySlotLabel(s.Tray, s.Position);
  Canvas.setFont(cellFont_);
  // DrawThumb returning false means no thumbnail yet, so a card is drawn instead; an empty slot
  // gets only its label.
  if (dia && !TThumbLoader::Instance().DrawThumb(dia, Canvas, pic)) {
    // No picture (yet): a raised card with the label and the title.
    const QRect card = pic.adjusted(1, 1, -1, -1);
    const QPalette& pal = palette();
    Canvas.fillRect(card, pal.color(QPalette::Midlight));
    Canvas.setPen(pal.color(QPalette::Light));
    Canvas.drawLine(card.topLeft(), card.topRight());
    Canvas.drawLine(card.topLeft(), card.bottomLeft());
    Canvas.setPen(Qt::black);
    Canvas.drawLine(card.bottomLeft(), card.bottomRight());
    Canvas.drawLine(card.topRight(), card.bottomRight());
    const QRect inner = card.adjusted(1, 1, -1, -1);
    Canvas.setPen(pal.color(QPalette::ButtonText));
    Canvas.save();
    Canvas.setClipRect(inner);
    // The title sits 15 pixels below the label; both are clipped to the card's inner rectangle.
    Canvas.drawText(inner.adjusted(1, 15, 0, 0), Qt::AlignLeft | Qt::AlignTop, dia->Title);
    Canvas.drawText(inner.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, label);
    Canvas.restore();
  } else if (!dia) {
    Canvas.setPen(palette().color(QPalette::ButtonText));
    Canvas.drawText(pic.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, label);
  }
  if (dia && dia->Selected) {
    Canvas.setPen(QColor(255, 0, 0));
    Canvas.setBrush(Qt::NoBrush);
    // The red frame is drawn one pixel outside the picture at its left and top edges.
    Canvas.drawRect(pic.adjusted(-1, -1, 0, 0));
  }
}

}  // namespace kadrin
