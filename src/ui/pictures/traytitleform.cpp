/*
 * A tool window that lists the slots of one tray, or of the pool, as an editable table and writes
 * title, fixed-flag, source-bitmap and gap changes back to the show's slide store. TTitleModel
 * reads every cell straight from the store for the tray in tray_, TTitleDelegate paints the cells,
 * and the form routes tab changes, cell moves, mouse presses, keys and focus into the store
 * helpers and the shared TSlideShare state. A stored title only sets pending_; AnnouncePending
 * tells the store and the other views later, when the current cell, the tab or the focus changes
 * or the window closes. switching_ silences the form's own handlers while it moves the tab or the
 * current cell itself, and rememberedTray carries the shown tab from one title editor to the next.
 */
#include "ui/pictures/traytitleform.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "show/dia.h"
#include "show/dias.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/pictures/shortpath.h"
#include "ui/timeline/diagrid.h"

namespace kadrin {

namespace {

// Start widths of the Nr, title, F and source columns; the source width is replaced by
// SizeColumns, which gives that column whatever the viewport has left.
constexpr int kInitialWidths[TTrayTitleForm::kColumns] = {25, 86, 16, 88};
constexpr int kButtonSize = 14;
constexpr int kStatusWidth = 200;

// Shared by every title editor in the program: written by closeEvent and SetRememberedTray, read
// by the constructor; -1 stands for the pool.
int rememberedTray = -1;

// An empty translation falls back to the built-in Default text.
QString TitleFormText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Tab 0 is the pool, tabs 1..16 the trays A..P.
int TrayOfTab(int Tab) {
  // Tab 3 gives tray 2 (C); tab 0 gives -1, the pool.
  return Tab - 1;
}

// The inverse of TrayOfTab: the pool (-1) lands on tab 0, tray 15 on tab 16.
int TabOfTray(int Tray) {
  return Tray + 1;
}

}  // namespace

// The rows of one tray or of the pool, straight from the slide store: row p
// is position p. Nothing is copied, so switching to the pool's 4000 rows
// costs nothing.
class TTitleModel : public QAbstractTableModel {
 public:
  // Keeps only a reference to the show, so the show must outlive the model; tray_ starts at -1,
  // the pool.
  TTitleModel(TShow& Show, QObject* Parent) : QAbstractTableModel(Parent), show_(Show) {}

  // Tray and Position of a title the user changed.
  std::function<void(int, int)> TitleStored;

  int Tray() const { return tray_; }
  // A reset rather than a dataChanged, because the row count differs between the pool and a tray
  // and every cell changes.
  void SetTray(int Tray) {
    beginResetModel();
    tray_ = Tray;
    endResetModel();
  }
  // Null for an empty slot; the delegate and the form treat null as empty.
  const TDia* Slide(int Row) const { return show_.Dias().GetDia(tray_, Row); }
  // Starts at column 1 because the position number depends only on the row.
  void RowChanged(int Row) { emit dataChanged(index(Row, 1), index(Row, kLast)); }
  void AllChanged() {
    // With no rows, index(-1, …) would be invalid, so nothing is emitted.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kLast));
  }

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
    if (Parent.isValid()) return 0;
    return tray_ < 0 ? kPoolSlots : kTraySlots;
  }
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : TTrayTitleForm::kColumns;
  }

  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid()) return {};
    const TDia* dia = Slide(Index.row());
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) {
      switch (Index.column()) {
        case TTrayTitleForm::colNr:
          // Zero-padded to two digits: row 7 shows "07", row 123 stays "123".
          return QStringLiteral("%1").arg(Index.row(), 2, 10, QLatin1Char('0'));
        case TTrayTitleForm::colTitle:
          return dia ? dia->Title : QString();
        case TTrayTitleForm::colFixed:
          return dia && dia->Fixed ? QStringLiteral("x") : QString();
        case TTrayTitleForm::colSource:
          return dia ? dia->SourcePath : QString();
        default:
          break;
      }
    }
    return {};
  }

  // The source column has no header text and falls to the default branch.
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
    switch (Section) {
      case TTrayTitleForm::colNr:
        return QStringLiteral("Nr");
      case TTrayTitleForm::colTitle:
        return TitleFormText(TTrayTitleForm::kTextTitle, "Titel");
      case TTrayTitleForm::colFixed:
        return QStringLiteral("F");
      default:
        return QString();
    }
  }

  // Only the title column can be edited; the F column is toggled by the form's event filter and
  // the source through the "..." button.
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    if (!Index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (Index.column() != TTrayTitleForm::colNr) f |= Qt::ItemIsSelectable;
    if (Index.column() == TTrayTitleForm::colTitle) f |= Qt::ItemIsEditable;
    return f;
  }

  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
    if (!Index.isValid() || Role != Qt::EditRole || Index.column() != TTrayTitleForm::colTitle)
      return false;
    const QString text = Value.toString();
    const TDia* dia = Slide(Index.row());
    // Leaving an edit unchanged stores nothing (and makes no slide in an
    // empty slot).
    if (text == (dia ? dia->Title : QString())) return false;
    // If the store helper refuses the title, the row is not redrawn and nothing is reported.
    if (!SetSlotTitle(show_, tray_, Index.row(), text)) return false;
    RowChanged(Index.row());
    // The form only records the slot here; telling the other views waits for AnnouncePending.
    if (TitleStored) TitleStored(tray_, Index.row());
    return true;
  }

 private:
  // The last column index, used as the right end of dataChanged ranges.
  static constexpr int kLast = TTrayTitleForm::kColumns - 1;
  TShow& show_;
  int tray_ = -1;
};

namespace {

// The cells as the grid draws them: the current cell in the caption colours,
// the position column and empty slots on the 3D colours, the source path
// shortened to fit (and to leave room for the "..." button).
class TTitleDelegate : public QStyledItemDelegate {
 public:
  TTitleDelegate(QTableView* View, TTitleModel* Model)
      : QStyledItemDelegate(View), view_(View), model_(Model) {}

  // Colours are chosen in steps: white for a filled slot, Midlight for an empty one, Button for
  // the position column, and the highlight pair for the current cell, which overrides all of
  // these.
  void paint(QPainter* P, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    const QPalette& pal = view_->palette();
    const bool current = Index == view_->currentIndex();
    const bool filled = model_->Slide(Index.row()) != nullptr;
    QColor back = filled ? QColor(Qt::white) : pal.color(QPalette::Active, QPalette::Midlight);
    QColor fore = pal.color(QPalette::Active, QPalette::ButtonText);
    if (Index.column() == TTrayTitleForm::colNr)
      back = pal.color(QPalette::Active, QPalette::Button);
    if (current) {
      back = pal.color(QPalette::Active, QPalette::Highlight);
      fore = pal.color(QPalette::Active, QPalette::HighlightedText);
    }
    P->fillRect(Option.rect, back);
    QString text = Index.data(Qt::DisplayRole).toString();
    // The text is inset 2 px on each side; the fill still covers the whole cell.
    const QRect r = Option.rect.adjusted(2, 0, -2, 0);
    if (Index.column() == TTrayTitleForm::colSource) {
      int room = r.width();
      // The current filled source cell gives up its last 15 px to the 14 px button, which
      // PlaceSourceButton shows only in cells wider than 20 px.
      if (current && filled && Option.rect.width() > 20) room = Option.rect.width() - 15;
      const QFontMetrics fm(Option.font);
      text = ShortenPath(text, room, [&fm](const QString& S) { return fm.horizontalAdvance(S); });
    }
    P->save();
    // The clip keeps long titles and paths from painting into the next cell.
    P->setClipRect(Option.rect);
    P->setPen(fore);
    P->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text);
    P->restore();
  }

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const override {
    // Only line-edit editors get the frameless look; in practice that is the title column, the
    // only editable one.
    QWidget* w = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      edit->setFrame(false);
      edit->setObjectName(QStringLiteral("TitleEdit"));
      edit->setAccessibleName(QStringLiteral("Titel des Dias"));
      edit->setToolTip(QStringLiteral("Titel des Dias; Enter oder ein anderes Feld übernimmt ihn"));
    }
    return w;
  }

 private:
  QTableView* view_;
  TTitleModel* model_;
};

}  // namespace

TTrayTitleForm::TTrayTitleForm(TShow& Show, QWidget* parent)
    : QWidget(parent, Qt::Tool), show_(Show) {
  setObjectName(QStringLiteral("TrayTitleForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAccessibleName(QStringLiteral("Titel-Editor der Magazine"));
  setMinimumSize(kMinWidth, kMinHeight);
  setMaximumWidth(kMaxWidth);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("TabControl1"));
  tabs_->setAccessibleName(QStringLiteral("Magazin"));
  tabs_->setToolTip(
      QStringLiteral("X: die Dias des Leuchtpults; A bis P: die Magazine der Projektoren"));
  tabs_->setUsesScrollButtons(true);
  tabs_->setExpanding(false);
  tabs_->setDrawBase(false);
  tabs_->addTab(QStringLiteral("X"));
  tabs_->setTabToolTip(0, QStringLiteral("Leuchtpult"));
  // Tray t gets the letter 'A' + t on tab t + 1, so tray 2 shows "C" on tab 3.
  for (int t = 0; t < kTrayCount; ++t) {
    const QString letter(QChar(QLatin1Char('A').unicode() + t));
    tabs_->addTab(letter);
    tabs_->setTabToolTip(TabOfTray(t), QStringLiteral("Magazin %1").arg(letter));
  }

  model_ = new TTitleModel(show_, this);
  // The model reports stored titles to the form, which only marks them pending.
  model_->TitleStored = [this](int t, int p) { TitleStored(t, p); };
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("TitleGrid"));
  grid_->setAccessibleName(QStringLiteral("Dias des Magazins"));
  grid_->setToolTip(
      QStringLiteral("Titel eintippen; Klick auf F: fixieren (Umschalt: bis hierher); "
                     "Einfg: Lücke öffnen; Entf: leere Position schließen"));
  grid_->setModel(model_);
  grid_->setItemDelegate(new TTitleDelegate(grid_, model_));
  // No selection is kept; the delegate paints the current cell itself.
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  // AnyKeyPressed lets typing on a title cell start the edit at once.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  grid_->setShowGrid(true);
  grid_->setWordWrap(false);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid_->verticalHeader()->setMinimumSectionSize(kRowHeight);
  grid_->horizontalHeader()->setFixedHeight(kRowHeight + 2);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->horizontalHeader()->setMinimumSectionSize(0);
  grid_->horizontalHeader()->setToolTip(QStringLiteral("Position, Titel, fixiert, Quellbild"));
  for (int c = 0; c < kColumns; ++c) grid_->setColumnWidth(c, kInitialWidths[c]);
  // Mouse tracking makes MouseMove arrive without a pressed button, which the status panel's hover
  // text needs.
  grid_->viewport()->setMouseTracking(true);
  // The viewport filter sees mouse and resize events; the filter on the grid itself sees its key
  // presses.
  grid_->viewport()->installEventFilter(this);
  grid_->installEventFilter(this);

  // As a child of the viewport, the button shares the coordinates that visualRect returns.
  sourceButton_ = new QToolButton(grid_->viewport());
  sourceButton_->setObjectName(QStringLiteral("SourceButton"));
  sourceButton_->setText(QStringLiteral("..."));
  sourceButton_->setToolTip(QStringLiteral("Quellbild (Bitmap) des Dias wählen"));
  sourceButton_->setAccessibleName(QStringLiteral("Quellbild wählen"));
  sourceButton_->setFixedSize(kButtonSize, kButtonSize);
  sourceButton_->setFocusPolicy(Qt::NoFocus);
  sourceButton_->hide();

  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  status_ = new QLabel(bar);
  status_->setObjectName(QStringLiteral("StatusPanel0"));
  status_->setFixedWidth(kStatusWidth);
  status_->setAccessibleName(QStringLiteral("Kennung des Dias"));
  status_->setToolTip(QStringLiteral("Kennung des Dias unter dem Mauszeiger"));
  bar->addWidget(status_);

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(tabs_);
  lay->addWidget(grid_, 1);
  lay->addWidget(bar);
  resize(245, 320);

  connect(tabs_, &QTabBar::currentChanged, this, &TTrayTitleForm::TabChanging);
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& Current) { CurrentChanged(Current); });
  connect(sourceButton_, &QToolButton::clicked, this, &TTrayTitleForm::ChooseSource);
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &TTrayTitleForm::PlaceSourceButton);
  // Resizing one of the first three columns gives the source column the rest; SizeColumns resizing
  // the source column comes back here with Section == colSource and does not recurse.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int Section, int, int) {
            if (Section < colSource) SizeColumns();
            PlaceSourceButton();
          });
  // Both this signal and changeEvent lead to FollowActivation, which ignores repeats of the same
  // state.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, &TTrayTitleForm::FollowActivation);
  // The token is kept so the destructor can unsubscribe.
  slotSubscription_ =
      TSlideShare::Instance().SubscribeSlots([this](int t, int p) { RefreshSlot(t, p); });

  // The tab remembered from the last title editor.
  tray_ = rememberedTray;
  // With switching_ set, the tab and cell signals raised by these calls return early, so opening
  // announces nothing and sets no last-clicked slot.
  switching_ = true;
  tabs_->setCurrentIndex(TabOfTray(tray_));
  model_->SetTray(tray_);
  grid_->setCurrentIndex(model_->index(0, colTitle));
  switching_ = false;
  setWindowTitle(QStringLiteral(" KADRIN ") + TitleFormText(kTextCaption, "TitleEditor"));
}

TTrayTitleForm::~TTrayTitleForm() {
  TSlideShare::Instance().UnsubscribeSlots(slotSubscription_);
  // The parts going down after this may still report (an open edit commits,
  // the current cell changes); none of it reaches this window any more.
  model_->TitleStored = nullptr;
  // The grid's own teardown events then no longer reach eventFilter.
  grid_->viewport()->removeEventFilter(this);
  grid_->removeEventFilter(this);
  // Every sender the constructor connected to this window is cut off before its child widgets go.
  for (QObject* sender :
       std::initializer_list<QObject*>{qApp, grid_->selectionModel(), tabs_, sourceButton_,
                                       grid_->verticalScrollBar(), grid_->horizontalHeader()})
    disconnect(sender, nullptr, this, nullptr);
  // A window that goes while active leaves no tray window active behind.
  if (active_) TSlideShare::Instance().SetTrayWindowActive(false);
}

int TTrayTitleForm::RememberedTray() {
  return rememberedTray;
}

void TTrayTitleForm::SetRememberedTray(int Tray) {
  // Values outside -1..kTrayCount-1 are ignored and the remembered tab stays.
  if (Tray >= -1 && Tray < kTrayCount) rememberedTray = Tray;
}

void TTrayTitleForm::SelectTray(int Tray) {
  // This goes through the tab bar's currentChanged signal into TabChanging; selecting the tab
  // already shown changes nothing.
  if (Tray >= -1 && Tray < kTrayCount) tabs_->setCurrentIndex(TabOfTray(Tray));
}

// The tray shown and the current row; a default TSlotRef when no cell is current.
TSlotRef TTrayTitleForm::CurrentSlot() const {
  const QModelIndex i = grid_->currentIndex();
  if (!i.isValid()) return {};
  return {tray_, i.row()};
}

void TTrayTitleForm::RefreshSlot(int t, int p) {
  // Changes to other trays, or positions outside the rows shown, are ignored.
  if (t != tray_ || p < 0 || p >= model_->rowCount()) return;
  model_->RowChanged(p);
  PlaceSourceButton();
}

void TTrayTitleForm::RefreshAll() {
  model_->AllChanged();
  PlaceSourceButton();
}

// Only the latest stored slot is kept; a second store before an announcement replaces the first.
void TTrayTitleForm::TitleStored(int Tray, int Position) {
  pending_ = true;
  pendingSlot_ = {Tray, Position};
}

void TTrayTitleForm::AnnouncePending() {
  // The flag is cleared before the calls below, so an announcement that re-enters here is not made
  // twice.
  if (!pending_) return;
  pending_ = false;
  show_.Dias().Changed(pendingSlot_.Tray, pendingSlot_.Position);
  emit OnSlideChanged(pendingSlot_.Tray, pendingSlot_.Position);
}

// Moving to another cell is what announces a title stored in the cell just left.
void TTrayTitleForm::CurrentChanged(const QModelIndex& Current) {
  if (switching_) return;
  AnnouncePending();
  if (Current.isValid() && Current.column() == colNr) {
    // The position column is fixed: the press lands on the title.
    grid_->setCurrentIndex(model_->index(Current.row(), colTitle));
    return;
  }
  if (Current.isValid()) TSlideShare::Instance().SetLastClicked({tray_, Current.row()});
  PlaceSourceButton();
}

void TTrayTitleForm::TabChanging(int Tab) {
  if (switching_) return;
  const QModelIndex cur = grid_->currentIndex();
  const int row = cur.isValid() ? cur.row() : 0;
  const int column = cur.isValid() ? cur.column() : colTitle;
  // Over the "F" column and back ends a running title edit on the old tray.
  grid_->setCurrentIndex(model_->index(row, colFixed));
  grid_->setCurrentIndex(model_->index(row, colTitle));
  // The pending title is told while tray_ still names the tray it belongs to.
  AnnouncePending();
  switching_ = true;
  tray_ = TrayOfTab(Tab);
  model_->SetTray(tray_);
  // The row and column are kept where possible; a pool row beyond the new tray's last row lands on
  // that last row.
  const int newRow = std::min(row, model_->rowCount() - 1);
  grid_->setCurrentIndex(model_->index(newRow, column));
  switching_ = false;
  // The row count changes with the tab, and with it the vertical scroll bar and the viewport width
  // can change.
  SizeColumns();
  grid_->viewport()->update();
  TSlideShare::Instance().SetLastClicked({tray_, newRow});
  // The Shift anchor belonged to the old tray.
  anchorRow_ = -1;
  PlaceSourceButton();
}

void TTrayTitleForm::FixedPressed(int Row, bool Shift) {
  // Shift with an anchor copies the anchor's fixed state, which its own press just toggled, onto
  // every row from the anchor to Row: press row 3, then Shift-press row 7, and rows 3..7 take row
  // 3's new state.
  if (Shift && anchorRow_ >= 0) {
    SetFixedRange(show_, tray_, anchorRow_, Row, show_.Dias().GetFixed(tray_, anchorRow_));
    model_->AllChanged();
  } else {
    ToggleFixed(show_, tray_, Row);
    model_->RowChanged(Row);
  }
  // Each press, with or without Shift, becomes the anchor for the next Shift press.
  anchorRow_ = Row;
}

void TTrayTitleForm::GapKey(bool Insert) {
  const QModelIndex cur = grid_->currentIndex();
  if (!cur.isValid()) return;
  // Insert opens a gap at the current row, Delete closes one there; when the helper moves nothing,
  // the table and the listeners are left alone.
  const bool moved =
      Insert ? InsertGapAt(show_, tray_, cur.row()) : CloseGapAt(show_, tray_, cur.row());
  if (!moved) return;
  model_->AllChanged();
  PlaceSourceButton();
  emit OnSlotsMoved(tray_);
}

QString TTrayTitleForm::AskPictureFile(const QString& Dir) {
  return QFileDialog::getOpenFileName(this, QStringLiteral("Open Picture File"), Dir,
                                      QStringLiteral("Bitmaps (*.bmp)"));
}

void TTrayTitleForm::ChooseSource() {
  const TSlotRef slot = CurrentSlot();
  const TDia* dia = show_.Dias().GetDia(slot.Tray, slot.Position);
  if (!dia) return;
  // The directory of the current source, whichever separator it was stored with.
  QString dir = dia->SourcePath;
  dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
  dir = dir.left(std::max<qsizetype>(0, dir.lastIndexOf(QLatin1Char('/'))));
  const QString file = AskPictureFile(dir);
  if (file.isEmpty()) return;
  // The picture caches (the virtual screen's too) forget the slide's picture.
  if (!SetSlotSourcePath(show_, slot.Tray, slot.Position, file)) return;
  // All rows are redrawn and the button is placed again.
  RefreshAll();
}

void TTrayTitleForm::PlaceSourceButton() {
  const QModelIndex cur = grid_->currentIndex();
  const QRect r = cur.isValid() ? grid_->visualRect(cur) : QRect();
  // The button is shown only on the current source cell of a filled slot that is wider than 20 px
  // and still inside the viewport; otherwise it hides.
  if (!cur.isValid() || cur.column() != colSource || !model_->Slide(cur.row()) || r.width() <= 20 ||
      !grid_->viewport()->rect().intersects(r)) {
    sourceButton_->hide();
    return;
  }
  // Right-aligned and vertically centred: in a cell with top 30 and height 15 the button's top is
  // 30 + (15 - 14) / 2 = 30, and its last pixel column falls on r.right().
  sourceButton_->move(r.right() - kButtonSize + 1, r.top() + (r.height() - kButtonSize) / 2);
  sourceButton_->show();
}

// With the start widths 25 + 86 + 16 = 127 and a viewport 230 px wide, the source column gets 103
// px; a narrower viewport gives 0, never a negative width.
void TTrayTitleForm::SizeColumns() {
  int used = 0;
  for (int c = 0; c < colSource; ++c) used += grid_->columnWidth(c);
  const int rest = std::max(0, grid_->viewport()->width() - used);
  // Setting the width only when it differs avoids a needless sectionResized round.
  if (grid_->columnWidth(colSource) != rest) grid_->setColumnWidth(colSource, rest);
}

void TTrayTitleForm::ShowStatus(const QModelIndex& Index) {
  const TDia* dia = Index.isValid() ? model_->Slide(Index.row()) : nullptr;
  // The ID is shown as eight upper-case hex digits: 0x1a2b becomes " ID = 00001A2B"; an empty slot
  // or no cell clears the text.
  status_->setText(
      dia ? QStringLiteral(" ID = ") +
                QString::number(dia->ID, 16).toUpper().rightJustified(8, QLatin1Char('0'))
          : QString());
}

// Viewport events are only observed and always passed on, so a press in the F column still makes
// that cell current.
bool TTrayTitleForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == grid_->viewport()) {
    switch (Event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(Event);
        const QModelIndex i = grid_->indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && i.isValid() && i.column() == colFixed)
          FixedPressed(i.row(), e->modifiers() & Qt::ShiftModifier);
        break;
      }
      case QEvent::MouseMove:
        ShowStatus(grid_->indexAt(static_cast<QMouseEvent*>(Event)->position().toPoint()));
        break;
      case QEvent::Leave:
        status_->clear();
        break;
      case QEvent::Resize:
        SizeColumns();
        PlaceSourceButton();
        break;
      default:
        break;
    }
    return false;
  }
  // While a title is edited the keys go to the edit, not here.
  if (Watched == grid_ && Event->type() == QEvent::KeyPress) {
    auto* e = static_cast<QKeyEvent*>(Event);
    // Only unmodified Insert and Delete are taken; every other key goes on to the grid, where it
    // may start a title edit.
    if (e->modifiers() == Qt::NoModifier &&
        (e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete)) {
      GapKey(e->key() == Qt::Key_Insert);
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

void TTrayTitleForm::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::ActivationChange) FollowActivation();
}

// The early return means focus signals and activation changes that repeat the state do nothing.
void TTrayTitleForm::FollowActivation() {
  // A tool window counts as active for the platform while its owner is; here
  // only the window with the keyboard focus is.
  const bool active = windowHandle() && QGuiApplication::focusWindow() == windowHandle();
  if (active == active_) return;
  active_ = active;
  TSlideShare& share = TSlideShare::Instance();
  if (active) {
    // Gaining focus makes this window's current cell the shared last-clicked slot.
    share.SetLastClicked(CurrentSlot());
    share.SetTrayWindowActive(true);
  } else {
    // Losing focus announces a pending title before the shared flag drops.
    AnnouncePending();
    share.SetTrayWindowActive(false);
  }
}

void TTrayTitleForm::closeEvent(QCloseEvent* Event) {
  // A running edit is stored and told before the window goes.
  const QModelIndex cur = grid_->currentIndex();
  if (cur.isValid() && cur.column() == colTitle)
    grid_->setCurrentIndex(model_->index(cur.row(), colFixed));
  AnnouncePending();
  // The next title editor opens on this tab.
  rememberedTray = tray_;
  QWidget::closeEvent(Event);
}

void TTrayTitleForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // The window may grow no taller than the free area of its current screen.
  if (const QScreen* s = screen()) setMaximumHeight(s->availableGeometry().height());
  SizeColumns();
  PlaceSourceButton();
}

void TTrayTitleForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  SizeColumns();
  PlaceSourceButton();
}

}  // namespace kadrin
