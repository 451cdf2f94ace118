/*
 * Shows the show's markers in a tool window as one top-level tree row per marker, the row index
 * being the marker index. Fill rebuilds every row from show_.Markers(), and Refresh, run on the
 * arranger's OnMarkersChanged, chooses which row to select. Presses and keys on the list pass
 * through the event filter: a left press moves the arranger's locator and may ask for playback to
 * start or stop, a right press opens the arranger's marker menu, and Delete removes the selected
 * marker inside a TShowEdit. Editing and playback are left to the owner through signals and the
 * Playing callback.
 */
#include "ui/timeline/markerfinder.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "show/markeredit.h"
#include "show/show.h"
#include "show/showedit.h"
#include "strings/gettext.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/basepanel.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/icons.h"

namespace kadrin {

namespace {

// Returns GetText's text for N, or the default when the lookup returns an empty string.
QString FinderText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

}  // namespace

TFindMarkerForm::TFindMarkerForm(TShow& Show, TArrangerForm& Arranger, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), show_(Show), arranger_(Arranger) {
  setObjectName(QStringLiteral("FindMarkerForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(FinderText(240, "Marker Liste"));
  setAccessibleName(QStringLiteral("Marker-Liste"));

  auto* client = new QFrame(this);
  client->setObjectName(QStringLiteral("ClientPanel"));
  client->setFrameShape(QFrame::Panel);
  client->setFrameShadow(QFrame::Sunken);
  list_ = new QTreeWidget(client);
  list_->setObjectName(QStringLiteral("MarkerList"));
  list_->setToolTip(
      QStringLiteral("Klick: Locator zum Marker; Klick auf das Symbol: ab dem Marker abspielen; "
                     "Doppelklick: bearbeiten; Entf: löschen; rechte Maustaste: Marker-Menü"));
  list_->setAccessibleName(QStringLiteral("Marker"));
  list_->setColumnCount(3);
  list_->setHeaderLabels({QStringLiteral("  ") + FinderText(241, "Name"), FinderText(17, "Start"),
                          FinderText(242, "Typ")});
  list_->header()->setObjectName(QStringLiteral("MarkerHeader"));
  list_->header()->setToolTip(QStringLiteral("Name, Startzeit und Art der Marker"));
  list_->setRootIsDecorated(false);
  list_->setIndentation(0);
  list_->setUniformRowHeights(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setIconSize(QSize(14, 14));
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The right button opens the marker menu on its press (see Press).
  list_->setContextMenuPolicy(Qt::PreventContextMenu);
  // Mouse presses arrive at the viewport and key presses at the list itself, so both are filtered.
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  auto* clientLay = new QVBoxLayout(client);
  clientLay->setContentsMargins(1, 1, 1, 1);
  clientLay->addWidget(list_);

  auto* bottom = new QFrame(this);
  bottom->setObjectName(QStringLiteral("Panel2"));
  bottom->setFrameShape(QFrame::Panel);
  bottom->setFrameShadow(QFrame::Sunken);
  bottom->setFixedHeight(45);
  comment_ = new QLabel(bottom);
  comment_->setObjectName(QStringLiteral("lblComment"));
  comment_->setWordWrap(true);
  comment_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  comment_->setToolTip(QStringLiteral("Kommentar des gewählten Markers"));
  comment_->setAccessibleName(QStringLiteral("Kommentar"));
  auto* bottomLay = new QVBoxLayout(bottom);
  bottomLay->setContentsMargins(4, 2, 4, 2);
  bottomLay->addWidget(comment_);

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(client, 1);
  lay->addWidget(bottom);
  resize(412, 209);
  // The last column, the kinds, takes whatever width the first two leave.
  list_->header()->setStretchLastSection(true);

  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item) {
    // Rows are top-level items, so the row index is the marker index handed to the editor.
    const int i = list_->indexOfTopLevelItem(Item);
    if (i >= 0) emit OnEditMarker(i);
  });
  // The comment below follows the current row.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ShowComment(Selected()); });
  connect(&arranger_, &TArrangerForm::OnMarkersChanged, this, &TFindMarkerForm::Refresh);
  // Selects the first marker; with no markers nothing is selected, since 0 is not below Count.
  Fill(0);
}

void TFindMarkerForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Columns are sized once; later showings keep the widths the user set.
  if (sized_) return;
  sized_ = true;
  // At the first showing, in the place the layout gave: the name two fifths
  // of the width (names stay readable in a small window), the start a
  // fifth (as wide as its longest time at least), the kinds the rest.
  const int w = width() - 4;
  const int start =
      std::max(w / 5, list_->fontMetrics().horizontalAdvance(QStringLiteral("0:00:00.000")) + 12);
  list_->header()->resizeSection(0, w * 2 / 5);
  list_->header()->resizeSection(1, start);
}

void TFindMarkerForm::Fill(int SelIndex) {
  const TMarkerList& markers = show_.Markers();
  const QIcon icon = KadrinIcon(TIconKind::Play);
  // Painting is held while the rows are rebuilt, so the list is not redrawn once per row.
  list_->setUpdatesEnabled(false);
  list_->clear();
  QList<QTreeWidgetItem*> rows;
  for (int i = 0; i < markers.Count(); ++i) {
    const TMarker& m = markers[i];
    auto* item = new QTreeWidgetItem(
        QStringList{m.Name, MarkerStartText(m.Time), MarkerTypeText(m).trimmed()});
    item->setIcon(0, icon);
    // The marker's ID is kept with the row so Refresh can find the same marker after the list
    // changes.
    item->setData(0, Qt::UserRole, m.ID);
    item->setToolTip(0, QStringLiteral("Klick auf das Symbol: ab hier abspielen"));
    rows << item;
  }
  list_->addTopLevelItems(rows);
  // An index outside the list leaves no row selected.
  if (SelIndex >= 0 && SelIndex < markers.Count())
    list_->setCurrentItem(list_->topLevelItem(SelIndex));
  list_->setUpdatesEnabled(true);
  ShowComment(Selected());
}

int TFindMarkerForm::Selected() const {
  QTreeWidgetItem* item = list_->currentItem();
  // A row can be current without being selected, so both are required.
  return item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
}

void TFindMarkerForm::ShowComment(int Index) {
  const TMarkerList& markers = show_.Markers();
  comment_->setText(Index >= 0 && Index < markers.Count() ? markers[Index].Comment : QString());
}

void TFindMarkerForm::Refresh() {
  const TMarkerList& markers = show_.Markers();
  // A marker moved or made on a timeline panel is the one under the
  // pointer there (none when there is none); otherwise the selected marker
  // stays selected where it still is.
  const QPoint cursor = QCursor::pos();
  // Walks up from the widget under the pointer towards the arranger; the first TBasePanel inside
  // the arranger chooses the row through ListMarkerAt at the pointer's x.
  for (QWidget* w = QApplication::widgetAt(cursor); w && w != &arranger_; w = w->parentWidget()) {
    auto* panel = qobject_cast<TBasePanel*>(w);
    if (panel && arranger_.isAncestorOf(panel)) {
      Fill(panel->ListMarkerAt(panel->mapFromGlobal(cursor).x()));
      return;
    }
  }
  const int old = Selected();
  int sel = old;
  // Otherwise the old row's marker ID is looked up in the new list, and the row moves to that
  // marker's new index.
  if (old >= 0) {
    const int at = markers.IndexOfID(list_->topLevelItem(old)->data(0, Qt::UserRole).toInt());
    if (at >= 0) sel = at;
  }
  // Clamped into the list: if old was 5 and the ID is gone from a list of 3, row 2 is selected;
  // with no selection row 0; with an empty list min(0, -1) gives -1 and nothing is selected.
  Fill(std::min(std::max(sel, 0), markers.Count() - 1));
}

void TFindMarkerForm::Press(QMouseEvent* E) {
  QTreeWidgetItem* item = list_->itemAt(E->position().toPoint());
  if (!item) return;
  list_->setCurrentItem(item);
  const int i = list_->indexOfTopLevelItem(item);
  const TMarkerList& markers = show_.Markers();
  // Guards a row whose index is beyond the current marker count.
  if (i < 0 || i >= markers.Count()) return;
  ShowComment(i);
  const int32_t t = markers[i].Time;
  // The locator goes to the marker, then the first locator panel scrolls to show it.
  arranger_.CommitLocator(t);
  arranger_.CheckScroll(arranger_.LocatorPanel1(), t, false);
  // While playing, any left press on a row stops playback and nothing starts.
  if (Playing && Playing()) {
    emit OnStopRequested();
    return;
  }
  const QRect cell = list_->visualItemRect(item);
  // Playback starts only for a press on the icon: with the cell's left edge at 0, x below 20.
  if (E->position().x() - cell.left() < kIconWidth + 4) emit OnStartRequested();
}

void TFindMarkerForm::DeleteSelected() {
  const int i = Selected();
  if (i < 0 || i >= show_.Markers().Count()) return;
  if (Playing && Playing()) return;  // nothing changes under the running show
  // The marker list is announced to the edit before DeleteMarker changes it, and the edit is
  // committed afterwards.
  TShowEdit edit(show_, QStringLiteral("Marker löschen"));
  edit.Markers();
  show_.DeleteMarker(i);  // the partner with it
  edit.Commit();
}

bool TFindMarkerForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == list_->viewport() && Event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(Event);
    // Left presses are handled and still passed on, so the tree widget selects the row as usual.
    if (e->button() == Qt::LeftButton) Press(e);
    if (e->button() != Qt::RightButton) return false;
    // The arranger's marker menu, acting on the row under the pointer.
    if (QTreeWidgetItem* item = list_->itemAt(e->position().toPoint())) list_->setCurrentItem(item);
    // The menu gets the selected marker, the time panel's locator and the press's screen position.
    arranger_.OpenMarkerPopup(Selected(), arranger_.TimePanel()->Locator(), true,
                              e->globalPosition().toPoint());
    return true;
  }
  if (Watched == list_ && Event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(Event));
    // The list receives the key only when neither Delete nor a slot of OnKeyPressed accepted it,
    // which is how arrow keys still move the selection.
    return Event->isAccepted();
  }
  return QWidget::eventFilter(Watched, Event);
}

void TFindMarkerForm::keyPressEvent(QKeyEvent* Event) {
  // Only a plain Delete deletes; Delete with any modifier is passed on like other keys.
  if (Event->key() == Qt::Key_Delete && Event->modifiers() == Qt::NoModifier) {
    Event->accept();
    DeleteSelected();
    return;
  }
  // Space, Enter and the rest as in every window; what the main window
  // leaves, the list uses (arrow keys).
  Event->ignore();
  emit OnKeyPressed(Event);
}

}  // namespace kadrin
