/*
 * Shows one TMediaTrack and turns mouse gestures on its elements into selection, drag and popup
 * signals, leaving presses elsewhere to TBasePanel. AttachTrack hooks the track's callbacks so
 * track events become this panel's signals or repaints, and each element query passes through to
 * the track with a neutral answer when none is attached. Painting goes through buffer_, rendered
 * whole by PrepareBuffer when invalid or resized and patched per time range by RepaintRange
 * through RenderSlice. A drag runs from mousePressEvent (limits queried, BeginDrag) through
 * mouseMoveEvent to mouseReleaseEvent (EndDrag, final PolyMove, StopDrag), with dragMode_ nonzero
 * all the while.
 */
#include "ui/timeline/mediapanel.h"

#include <QFontMetrics>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/markerlist.h"
#include "show/mediatrack.h"
#include "ui/timeline/panelclamp.h"

namespace kadrin {

namespace {

// Clamps v into lo..hi; lo is tested first, so with lo 5 and hi 3 a v of 4 gives 5 and a v of 10
// gives 3.
int32_t Limit(int32_t v, int32_t lo, int32_t hi) {
  if (lo > v) return lo;
  if (hi < v) return hi;
  return v;
}

}  // namespace

TMediaPanel::TMediaPanel(QWidget* parent) : TBasePanel(parent) {}

TMediaPanel::~TMediaPanel() {
  // Detaching clears the callbacks, so the track does not call into a destroyed panel.
  AttachTrack(nullptr);
}

void TMediaPanel::AttachTrack(TMediaTrack* Track) {
  // The previous track's callbacks are cleared before the new track is hooked.
  if (track_) {
    track_->OnGroupElementSelected = nullptr;
    track_->OnGlobalSelect = nullptr;
    track_->OnPolyMoveQuery = nullptr;
    track_->OnPolyMove = nullptr;
    track_->OnCountChanged = nullptr;
    track_->OnRepaintRange = nullptr;
    track_->OnDestroyed = nullptr;
  }
  track_ = Track;
  if (!track_) return;
  // A signal nobody listens to falls back to acting on this track alone.
  auto listened = [this](auto Signal) {
    // True when some slot is connected to the given signal of this panel.
    return isSignalConnected(QMetaMethod::fromSignal(Signal));
  };
  // A connected owner handles group selection across tracks; without one, the group is selected on
  // this track only.
  track_->OnGroupElementSelected = [this, listened](TMediaTrack* T, int G, bool V) {
    if (listened(&TMediaPanel::OnGroupElementSelected))
      emit OnGroupElementSelected(this, G, V);
    else
      T->SelectGroup(G, V);
  };
  // Without a connected slot a global select does nothing, so other elements keep their selection.
  track_->OnGlobalSelect = [this, listened](TMediaTrack*, bool V, int I) {
    if (listened(&TMediaPanel::OnGlobalSelect)) emit OnGlobalSelect(this, V, I);
  };
  track_->OnCountChanged = [this](TMediaTrack*) { emit OnCountChanged(this); };
  track_->OnRepaintRange = [this](TMediaTrack*, int32_t A, int32_t B) { RepaintRange(A, B); };
  // A track that dies first leaves an empty panel, not a dangling one.
  track_->OnDestroyed = [this](TMediaTrack*) {
    track_ = nullptr;
    // Any drag in progress ends with the track, before the TrackDestroyed hook and a full repaint.
    dragMode_ = 0;
    TrackDestroyed();
    RepaintAll();
  };
}

// With no track the element queries answer neutrally: count 0, not selected, not frozen, group 0,
// active index -1; setters do nothing.
int TMediaPanel::GetCount() const {
  return track_ ? track_->GetCount() : 0;
}
bool TMediaPanel::GetSelected(int I) const {
  return track_ && track_->GetSelected(I);
}
void TMediaPanel::SetSelected(int I, bool V) {
  if (track_) track_->SetSelected(I, V);
}
bool TMediaPanel::GetFreezed(int I) const {
  return track_ && track_->GetFreezed(I);
}
void TMediaPanel::SetFreezed(int I, bool V) {
  if (track_) track_->SetFreezed(I, V);
}
int TMediaPanel::GetGroup(int I) const {
  return track_ ? track_->GetGroup(I) : 0;
}
void TMediaPanel::SetGroup(int I, int G) {
  if (track_) track_->SetGroup(I, G);
}
int TMediaPanel::GetActiveIndex() const {
  return track_ ? track_->GetActiveIndex() : -1;
}
int TMediaPanel::GetSelCount() const {
  return track_ ? track_->GetSelCount() : 0;
}
void TMediaPanel::SelectElement(int I, bool V) {
  if (track_) track_->SelectElement(I, V);
}
void TMediaPanel::SelectGroup(int G, bool V) {
  if (track_) track_->SelectGroup(G, V);
}
void TMediaPanel::SelectAll(bool V, int Except) {
  if (track_) track_->SelectAll(V, Except);
}
void TMediaPanel::SelectTimeRange(int32_t T1, int32_t T2) {
  if (track_) track_->SelectTimeRange(T1, T2);
}
void TMediaPanel::AddTimeRange(int32_t T1, int32_t T2) {
  if (track_) track_->AddTimeRange(T1, T2);
}
void TMediaPanel::QueryPolyMove(int& Count, int32_t& MinDelta, int32_t& MaxDelta) const {
  // Without a track the outputs keep the caller's values, ±kNoLimit and 0 in mousePressEvent.
  if (track_) track_->QueryPolyMove(Count, MinDelta, MaxDelta);
}
void TMediaPanel::PolyMove(int32_t Delta, bool Moving) {
  if (track_) track_->PolyMove(Delta, Moving);
}

void TMediaPanel::SetGridWidth(float V) {
  // The grid is drawn into the buffer, so the whole buffer is rendered again.
  StoreGridWidth(V);
  RepaintAll();
}

void TMediaPanel::SetDrawGrid(bool V) {
  TBasePanel::SetDrawGrid(V);
  RepaintAll();
}

void TMediaPanel::DoRangeChanged() {
  // The buffer is invalidated before the base class reports the new range.
  RepaintAll();
  TBasePanel::DoRangeChanged();
}

void TMediaPanel::RepaintAll() {
  // The next paint renders the whole buffer again through PrepareBuffer.
  bufferValid_ = false;
  update();
}

void TMediaPanel::RepaintRange(int32_t A, int32_t B) {
  // Ranges wholly outside the display, or reversed, cause no drawing.
  if (A > DispMax() || B < DispMin() || B < A) return;
  // Hidden or scrolled-out panels draw nothing; the next paint renders the
  // whole slice.
  if (!bufferValid_ || !isVisible() || visibleRegion().isEmpty()) {
    RepaintAll();
    return;
  }
  // Only the changed slice is rendered into the buffer, then just its pixel strip is updated,
  // edges included: pixels 100 to 140 give a 41-pixel-wide rectangle.
  RenderSlice(A, B);
  const int x1 = TimeToPixelClamped(A);
  const int x2 = TimeToPixelClamped(B);
  update(QRect(x1, 0, x2 - x1 + 1, height()));
}

void TMediaPanel::PrepareBuffer(QPainter& P) {
  const qreal dpr = P.device()->devicePixelRatioF();
  // The buffer is sized in device pixels, rounded up and at least 1: width 101 at ratio 1.5 gives
  // 152.
  const QSize px(std::max(1, static_cast<int>(std::ceil(width() * dpr))),
                 std::max(1, static_cast<int>(std::ceil(height() * dpr))));
  // A valid buffer of the same pixel size and ratio is reused as it is.
  if (bufferValid_ && buffer_.size() == px && buffer_.devicePixelRatio() == dpr) return;
  buffer_ = QImage(px, QImage::Format_RGB32);
  buffer_.setDevicePixelRatio(dpr);
  bufferValid_ = true;
  // BeforeFullRender runs before the whole displayed range is rendered into the fresh image.
  BeforeFullRender();
  RenderSlice(DispMin(), DispMax());
}

void TMediaPanel::DrawTrackTitle(QPainter& P, const QString& Title) const {
  // The title is drawn only if the font fits with more than five pixels to spare.
  if (QFontMetrics(font()).height() >= height() - 5) return;
  P.setFont(font());
  P.setPen(GridColor);
  P.drawText(rect(), Qt::AlignCenter, Title);
}

void TMediaPanel::resizeEvent(QResizeEvent* event) {
  TBasePanel::resizeEvent(event);
  // A new size needs a new buffer, built at the next paint.
  bufferValid_ = false;
}

void TMediaPanel::showEvent(QShowEvent* event) {
  TBasePanel::showEvent(event);
  bufferValid_ = false;
}

void TMediaPanel::DoHelpLocatorChanged(int32_t T) {
  // Listeners hear the new help locator time before the panel shows it.
  emit OnHelpLocatorChanged(this, T);
  SetHelpLocator(T);
}

bool TMediaPanel::PressGoesToElements(const QMouseEvent* E) const {
  // Non-left presses always go to the elements; a left press only when it misses every cursor
  // HitAny tests.
  return E->button() != Qt::LeftButton || !HitAny(E->position().toPoint().x());
}

int TMediaPanel::ElementAt(int32_t T) const {
  return track_ ? track_->ElementAtTime(T) : -1;
}

bool TMediaPanel::SnapPixel(int32_t X, int32_t& Time) const {
  // The base class's snaps are tried first; the cursors snap only while an element is dragged, in
  // the order locator, marker A, marker B, list marker.
  if (TBasePanel::SnapPixel(X, Time)) return true;
  if (dragMode_ != 0 && SnapToMarker()) {
    // The cursors only snap an element being dragged.
    if (HitLocator(X)) return Time = Locator(), true;
    if (HitMarkerA(X)) return Time = MarkerA(), true;
    if (HitMarkerB(X)) return Time = MarkerB(), true;
    if (HitListMarker(X)) return Time = (*MarkerList())[ListMarkerAt(X)].Time, true;
  }
  // When not dragging, element edges within SnapRange pixels snap: with r 5 at X 200, the end of
  // the element found at pixel 195, if its pixel is within 5, wins over the start of the one found
  // at 205.
  if (dragMode_ == 0 && SnapToEvent() && track_) {
    const int r = SnapRange();
    auto valid = [this](int i) { return i >= 0 && i < track_->GetCount(); };
    if (const int i = track_->ElementAtTime(PixelToTime(X - r));
        SnapsToEnds() && valid(i) && std::abs(TimeToPixelClamped(track_->ElementEnd(i)) - X) <= r)
      return Time = track_->ElementEnd(i), true;
    if (const int i = track_->ElementAtTime(PixelToTime(X + r));
        valid(i) && std::abs(TimeToPixelClamped(track_->ElementStart(i)) - X) <= r)
      return Time = track_->ElementStart(i), true;
  }
  return false;
}

bool TMediaPanel::SnapDrag(int64_t T, int32_t& D) const {
  int32_t t = 0;
  // The pixel of T + D is clamped to half the int32 range, so the cast to int32_t cannot overflow.
  const int64_t x = std::clamp<int64_t>(TimeToPixel(T + D), INT32_MIN / 2, INT32_MAX / 2);
  if (!SnapPixel(static_cast<int32_t>(x), t)) return false;
  // On a snap the delta becomes the snapped time minus T, clamped into int32.
  D = ClampLowFirst(t - T, INT32_MIN, INT32_MAX);
  return true;
}

void TMediaPanel::RepaintElement(int Index) {
  // Repaints only a valid element's time span.
  if (track_ && Index >= 0 && Index < track_->GetCount())
    RepaintRange(track_->ElementStart(Index), track_->ElementEnd(Index));
}

void TMediaPanel::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Both buttons while the locator is being dragged: a synthesized left release ends that drag in
  // the base class, then playback is requested.
  if ((event->buttons() & Qt::LeftButton) && (event->buttons() & Qt::RightButton) &&
      dragMode_ == 0 && TrackMode() == tmLocator) {
    // Both buttons while the locator is held: end that drag and start playback.
    QMouseEvent up(QEvent::MouseButtonRelease, event->position(), event->globalPosition(),
                   Qt::LeftButton, Qt::NoButton, event->modifiers());
    TBasePanel::mouseReleaseEvent(&up);
    emit OnSolantPlay(this);
    return;
  }
  // An element counts only with a track and a press that goes to the elements.
  int index = track_ && PressGoesToElements(event) ? ElementAt(PixelToTime(p.x())) : -1;
  if (index >= 0 && EditLocked()) {
    // Locked: the element's menu opens (its edits are disabled there), and
    // any other press is one on the time axis, which moves the locator.
    if (event->button() == Qt::RightButton) {
      track_->SetActiveIndex(index);
      emit OnElementPopup(this, index, event->globalPosition().toPoint());
      return;
    }
    // From here a locked press is a time-axis press.
    index = -1;
  }
  // Base handling covers presses off elements, the middle button and presses during a drag;
  // OnMouseDown only fires if the base started no tracking and no drag runs.
  if (index < 0 || event->button() == Qt::MiddleButton || dragMode_ != 0) {
    if (index >= 0) track_->SetActiveIndex(index);
    TBasePanel::mousePressEvent(event);
    if (TrackMode() == tmNone && dragMode_ == 0)
      emit OnMouseDown(this, event->button(), event->modifiers(), p);
    return;
  }
  track_->SetActiveIndex(index);
  // Shift keeps the selection as it is; Ctrl toggles the element; a press on a selected element
  // defers reselection to the release so a drag moves the whole selection; any other press
  // deselects the rest and selects it.
  if (!(event->modifiers() & Qt::ShiftModifier)) {
    if (event->modifiers() & Qt::ControlModifier) {
      SelectElement(index, !GetSelected(index));
    } else if (GetSelected(index)) {
      selectOnRelease_ = true;
    } else {
      track_->OnGlobalSelect(track_, false, index);
      SelectElement(index, true);
    }
  }
  if (event->button() == Qt::RightButton) {
    emit OnElementPopup(this, index, event->globalPosition().toPoint());
    return;
  }
  // Only the left button starts a drag.
  if (event->button() != Qt::LeftButton) return;
  // The limits start open; a connected owner fills them across tracks, otherwise this track does.
  int32_t minD = -kNoLimit;
  int32_t maxD = kNoLimit;
  int count = 0;
  if (isSignalConnected(QMetaMethod::fromSignal(&TMediaPanel::OnPolyMoveQuery)))
    emit OnPolyMoveQuery(this, count, minD, maxD);
  else
    QueryPolyMove(count, minD, maxD);
  polyCount_ = count;
  // anchor_ is the press's time, from which each move's delta is measured.
  anchor_ = PixelToTime(p.x());
  dragMode_ = BeginDrag(index, p, count, minD, maxD);
  minDelta_ = minD;
  maxDelta_ = maxD;
  // Saved so StopDrag restores the help locator setting the drag may turn off.
  savedUseHelpLocator_ = UseHelpLocator();
  emit OnTimeInfo(this, TimeInfo());
  RepaintElement(index);
}

void TMediaPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int index = track_ && !EditLocked() ? ElementAt(PixelToTime(p.x())) : -1;
  if (index < 0 || dragMode_ != 0) {
    TBasePanel::mouseDoubleClickEvent(event);
    return;
  }
  track_->SetActiveIndex(index);
  RepaintElement(index);
  emit OnElementDblClick(this, index);
}

void TMediaPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (dragMode_ == 0) {
    // Without a drag, moves go to the base class and are reported only when it tracks nothing.
    TBasePanel::mouseMoveEvent(event);
    if (TrackMode() == tmNone) emit OnMouseMove(this, event->buttons(), p);
    return;
  }
  emit OnTimeInfo(this, TimeInfo());
  // Any drag move cancels the reselection deferred at the press.
  selectOnRelease_ = false;
  int32_t d = PixelToTime(p.x()) - anchor_;
  const bool poly = IsPolyMode(dragMode_);
  // A single-element drag that leaves the panel by more than a third of its height ends: height 60
  // gives a band of 20, so y below -20 or above 80.
  const int band = height() / 3;
  if (!poly && (p.y() < -band || p.y() > height() + band)) {
    dragDuplicate_ = false;
    const int index = GetActiveIndex();
    StopDrag();
    emit OnElementDragOut(this, index);
    return;
  }
  emit OnCheckRange(this, PixelToTime(p.x()));
  if (HidesHelpLocator()) SetUseHelpLocator(false);
  if (poly) {
    // A poly move is held within the queried limits, applied live, and the help locator follows
    // the active element's start.
    d = Limit(d, minDelta_, maxDelta_);
    if (isSignalConnected(QMetaMethod::fromSignal(&TMediaPanel::OnPolyMove)))
      emit OnPolyMove(this, d, true);
    else
      PolyMove(d, true);
    DoHelpLocatorChanged(track_->ElementStart(GetActiveIndex()));
  } else {
    // A single drag applies DragStep's result as the delta.
    d = DragStep(d);
  }
  // The anchor advances by the applied delta and the limits shrink by it, so they stay relative to
  // where the drag now stands: maxDelta 100 after a move of 30 is 70.
  anchor_ += d;
  minDelta_ -= d;
  maxDelta_ -= d;
}

void TMediaPanel::StopDrag() {
  dragMode_ = 0;
  // -1 hides the help locator before the saved setting is restored.
  DoHelpLocatorChanged(-1);
  SetUseHelpLocator(savedUseHelpLocator_);
}

void TMediaPanel::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() != Qt::LeftButton || !track_) {
    TBasePanel::mouseReleaseEvent(event);
    // OnMouseUp is emitted here only for buttons other than the left one.
    if (event->button() != Qt::LeftButton) emit OnMouseUp(this, event->button(), p);
    return;
  }
  const int active = GetActiveIndex();
  // A press on a selected element without a drag now makes it the only selected element.
  if (selectOnRelease_) {
    selectOnRelease_ = false;
    track_->OnGlobalSelect(track_, false, active);
    SelectElement(active, true);
  }
  if (dragMode_ == 0) {
    TBasePanel::mouseReleaseEvent(event);
    emit OnMouseUp(this, event->button(), p);
    return;
  }
  // Whether this was a poly drag is read before EndDrag runs.
  const bool poly = IsPolyMode(dragMode_);
  EndDrag();
  // A connected owner finishes a poly drag; otherwise, and for every single drag, this track's
  // PolyMove(0, false) runs.
  if (poly && isSignalConnected(QMetaMethod::fromSignal(&TMediaPanel::OnPolyMove)))
    emit OnPolyMove(this, 0, false);
  else
    PolyMove(0, false);
  StopDrag();
  emit OnFinalChange(this);
  RepaintElement(active);
  // -1 ends the time display begun at the press.
  emit OnTimeInfo(this, -1);
}

}  // namespace kadrin
