/*
 * Builds the column of track toggle buttons and keeps their display order in order_, which only
 * the panel changes. Each button carries its track index as its tag: tracks 0..7 are audio, 8..23
 * dia and 24..27 aux, and each kind has its own caption colour. A left press on a button sets the
 * panel's shared pressed_ flag, and leaving that button upwards or downwards starts a drag whose
 * payload is the track index. A drop on another button calls DropButton, which moves the dragged
 * button in order_, lays the column out again and emits OnOrderChanged. User clicks are relayed as
 * OnButtonsChanged together with the button.
 */
#include "ui/timeline/buttonpanel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

#include "ui/widgets/cursors.h"

namespace kadrin {

namespace {

QString Caption(int Track) {
  static const char* const kAux[] = {"I", "II", "III", "IV"};
  if (Track < 8) return QString(QChar('A' + Track));
  if (Track < 24) return QString::number(Track - 7);
  return QString::fromLatin1(kAux[Track - 24]);
}

// What a screen reader calls the button: the kind of track and its caption.
QString TrackName(int Track) {
  // The kind follows the same track ranges as the caption and the button's kind.
  const char* kind = Track < 8 ? "Audiospur" : Track < 24 ? "Dia-Spur" : "Aux-Spur";
  return QString::fromUtf8(kind) + QLatin1Char(' ') + Caption(Track);
}

}  // namespace

TPanelButton::TPanelButton(TButtonPanel* Panel, int Track)
    : TSpeedButton(Panel), panel_(Panel), track_(Track) {
  kind_ = Track < 8 ? bkAudio : Track < 24 ? bkDia : bkAux;
  SetTag(Track);
  setText(Caption(Track));
  setAccessibleName(TrackName(Track));
  setToolTip(TrackName(Track) +
             QStringLiteral(" ein- oder ausblenden. Nach oben oder unten ziehen ändert die "
                            "Reihenfolge, auf den Papierkorb ziehen leert die Spur."));
  // Buttons toggle and start pressed, so every track is shown at first; they take keyboard focus
  // only through tabbing.
  SetToggle(true);
  setChecked(true);
  setAcceptDrops(true);
  setFocusPolicy(Qt::TabFocus);
}

void TPanelButton::mousePressEvent(QMouseEvent* event) {
  // The flag lives on the panel and is shared by all buttons; mouseMoveEvent starts a drag only
  // while it is set.
  if (event->button() == Qt::LeftButton) panel_->pressed_ = true;
  TSpeedButton::mousePressEvent(event);
}

void TPanelButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) panel_->pressed_ = false;
  TSpeedButton::mouseReleaseEvent(event);
}

void TPanelButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Leaving the button upwards or downwards with the button held starts a drag.
  if (panel_->pressed_ && (event->buttons() & Qt::LeftButton) && p.x() >= 0 && p.x() < width() &&
      (p.y() < 0 || p.y() > height())) {
    // The flag and the down look are cleared before the drag, so the button is not left drawn
    // pressed and later moves start no second drag.
    panel_->pressed_ = false;
    setDown(false);
    auto* data = new QMimeData;
    data->setData(kTrackButtonMime, QByteArray::number(track_));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QCursor c = KadrinCursor(kCurBtnDrag);
    drag->setDragCursor(c.pixmap(), Qt::MoveAction);
    drag->setHotSpot(c.hotSpot());
    // exec returns only when the drag has ended; the return then skips the base handler for this
    // move.
    drag->exec(Qt::MoveAction);
    return;
  }
  TSpeedButton::mouseMoveEvent(event);
}

TPanelButton* TPanelButton::DraggedButton(const QMimeData* Data) const {
  if (!Data || !Data->hasFormat(kTrackButtonMime)) return nullptr;
  bool ok = false;
  const int tag = Data->data(kTrackButtonMime).toInt(&ok);
  // A payload that is not a number is refused, and so is the button's own track, so a button
  // cannot be dropped on itself.
  if (!ok || tag == track_) return nullptr;
  return panel_->ButtonByTag(tag);
}

void TPanelButton::dragEnterEvent(QDragEnterEvent* event) {
  if (DraggedButton(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TPanelButton::dragMoveEvent(QDragMoveEvent* event) {
  if (DraggedButton(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TPanelButton::dropEvent(QDropEvent* event) {
  // DropButton refuses a null dragged button, so a payload that DraggedButton rejects is ignored.
  if (panel_->DropButton(DraggedButton(event->mimeData()), this))
    event->acceptProposedAction();
  else
    event->ignore();
}

TButtonPanel::TButtonPanel(QWidget* parent) : TBevelPanel(parent) {
  QFont f = font();
  // The buttons get 9-pixel captions, and the panel starts at 20 by 200.
  f.setPixelSize(9);
  setFont(f);
  resize(20, 200);
  // Buttons are created in track order, so order_ at first matches tag order.
  for (int i = 0; i < kTrackButtons; ++i) {
    auto* b = new TPanelButton(this, i);
    // Only a click is relayed, together with the button that was clicked.
    connect(b, &QAbstractButton::clicked, this, [this, b] { emit OnButtonsChanged(this, b); });
    order_.push_back(b);
  }
  Recolor();
  LayoutButtons();
}

TPanelButton* TButtonPanel::Buttons(int i) const {
  return i >= 0 && i < kTrackButtons ? order_[static_cast<size_t>(i)] : nullptr;
}

TPanelButton* TButtonPanel::PressedButton(int N) const {
  // N is counted down on each checked button, so N = 1 returns the second checked button from the
  // top.
  for (auto* b : order_)
    if (b->isChecked() && N-- == 0) return b;
  return nullptr;
}

TPanelButton* TButtonPanel::LastPressedButton() const {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it)
    if ((*it)->isChecked()) return *it;
  return nullptr;
}

TPanelButton* TButtonPanel::ButtonByTag(int Tag) const {
  for (auto* b : order_)
    if (b->Tag() == Tag) return b;
  return nullptr;
}

int TButtonPanel::OrderIndexOf(const TPanelButton* Button) const {
  // A null or unknown button also gives 0, which looks the same as the top position.
  if (!Button) return 0;
  for (int i = 0; i < kTrackButtons; ++i)
    if (order_[static_cast<size_t>(i)]->Tag() == Button->Tag()) return i;
  return 0;
}

int TButtonPanel::CountDown(TPanelButton::TKind K) const {
  return static_cast<int>(std::count_if(order_.begin(), order_.end(), [K](const TPanelButton* b) {
    return b->Kind() == K && b->isChecked();
  }));
}

void TButtonPanel::MoveTo(TPanelButton* B, int Position) {
  // B must be in order_. Position indexes the vector after removal: moving the first of A B C D to
  // 2 gives B C A D.
  order_.erase(std::find(order_.begin(), order_.end(), B));
  order_.insert(order_.begin() + Position, B);
}

bool TButtonPanel::SetOrder(const std::array<int, kTrackButtons>& Tags,
                            const std::array<bool, kTrackButtons>& Downs) {
  std::array<int, kTrackButtons> sorted = Tags;
  // Sorting a copy and comparing it with 0..27 checks that Tags is a permutation before anything
  // moves.
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < kTrackButtons; ++i)
    if (sorted[static_cast<size_t>(i)] != i) return false;
  for (int k = 0; k < kTrackButtons; ++k) {
    TPanelButton* b = ButtonByTag(Tags[static_cast<size_t>(k)]);
    // After step k, positions 0..k hold Tags[0..k], so each move touches only the unsettled tail.
    MoveTo(b, k);
    if (b->isChecked() != Downs[static_cast<size_t>(k)]) {
      // setChecked does not emit clicked, so the change is reported explicitly, once per button
      // whose state changed.
      b->setChecked(Downs[static_cast<size_t>(k)]);
      emit OnButtonsChanged(this, b);
    }
  }
  LayoutButtons();
  emit OnOrderChanged(this);
  return true;
}

bool TButtonPanel::DropButton(TPanelButton* Dragged, TPanelButton* Target) {
  if (!Dragged || !Target || Dragged == Target) return false;
  // The target's place is taken before the dragged button leaves its own, so
  // a button dragged down lands below the target and one dragged up above it.
  const int p = OrderIndexOf(Target);
  // Dragging the first of A B C D onto C at position 2 gives B C A D; dragging D onto B at
  // position 1 gives A D B C.
  MoveTo(Dragged, p);
  LayoutButtons();
  emit OnOrderChanged(this);
  return true;
}

void TButtonPanel::SetAudioColor(const QColor& C) {
  audioColor_ = C;
  Recolor();
}

void TButtonPanel::SetDiaColor(const QColor& C) {
  diaColor_ = C;
  Recolor();
}

void TButtonPanel::SetAuxColor(const QColor& C) {
  auxColor_ = C;
  Recolor();
}

// Each button takes its kind's colour; this runs after every colour change and once at
// construction.
void TButtonPanel::Recolor() {
  for (auto* b : order_)
    b->SetCaptionColor(b->Kind() == TPanelButton::bkAudio ? audioColor_
                       : b->Kind() == TPanelButton::bkDia ? diaColor_
                                                          : auxColor_);
}

void TButtonPanel::LayoutButtons() {
  const QRect r = InnerRect();
  const int h = std::max(r.height(), 0);
  for (int i = 0; i < kTrackButtons; ++i) {
    // Integer division spreads the rounding, so the heights add up to the inner height exactly:
    // with 200 pixels each button is 7 or 8 high, and the last ends at 200.
    const int top = h * i / kTrackButtons;
    const int bottom = h * (i + 1) / kTrackButtons;
    order_[static_cast<size_t>(i)]->setGeometry(r.left(), r.top() + top, std::max(r.width(), 0),
                                                bottom - top);
  }
  // The keyboard walks the buttons in display order.
  for (int i = 1; i < kTrackButtons; ++i)
    QWidget::setTabOrder(order_[static_cast<size_t>(i - 1)], order_[static_cast<size_t>(i)]);
}

void TButtonPanel::resizeEvent(QResizeEvent* event) {
  // The base handles the resize first; the column is then laid out in the new inner rect.
  TBevelPanel::resizeEvent(event);
  LayoutButtons();
}

}  // namespace kadrin
