/*
 * Edits an envelope, a polyline of points that the user selects, moves, inserts and deletes with
 * the mouse, drawn inside the base panel's bevels and locators. Points and display ranges live in
 * data_. XToPixel, YToPixel and their inverses map between that range and the inner pixel area,
 * and every hit test, drawing step and drag goes through them. A press picks one path: point drag,
 * rubber band or the base's own cursor handling. dragging_ and pointDrag_ record it, and the move
 * and release handlers follow it until the same button is released. List changes repaint and emit
 * OnChange; deletions, insertions and moving drags also emit OnEdited.
 */
#include "ui/timeline/envelope.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "show/muldiv.h"

namespace kadrin {

namespace {

// XToPixel and YToPixel clamp their results into plus or minus these bounds.
constexpr int kEnvelopeXLimit = 32700;
constexpr int kEnvelopeYLimit = 32767;

// Clamps V between Lo and Hi given in either order; example: EnvelopeLimit(15, 10, 0) gives 10.
int64_t EnvelopeLimit(int64_t V, int64_t Lo, int64_t Hi) {
  return std::clamp(V, std::min(Lo, Hi), std::max(Lo, Hi));
}

}  // namespace

TEnvelope::TEnvelope(QWidget* parent) : TBasePanel(parent) {
  resize(200, 100);
  SetColor(palette().color(QPalette::Button));
  // Any change of the point list repaints and reports OnChange.
  data_.Points().OnChange = [this] {
    update();
    emit OnChange(this);
  };
  // The base's horizontal range starts as the data's display X range.
  TBasePanel::SetRange(data_.DispMinX(), data_.DispMaxX());
}

void TEnvelope::SetKind(int V) {
  if (V == kind_) return;
  kind_ = V;
  update();
}

void TEnvelope::SetBaseLineColor(const QColor& C) {
  baseLineColor_ = C;
  update();
}

void TEnvelope::SetLineColor(const QColor& C) {
  lineColor_ = C;
  update();
}

void TEnvelope::SetPointColor(const QColor& C) {
  pointColor_ = C;
  update();
}

void TEnvelope::SetSelectedColor(const QColor& C) {
  selectedColor_ = C;
  update();
}

void TEnvelope::SetDrawBaseLine(bool V) {
  if (V == drawBaseLine_) return;
  drawBaseLine_ = V;
  update();
}

void TEnvelope::SetPointSize(int V) {
  data_.SetPointSize(V);
  update();
}

// Compares the vertical range before and after, since DisplayChanged itself detects only
// horizontal changes.
void TEnvelope::SetRanges(int32_t MinX, int32_t MaxX, int32_t BaseY, int32_t MaxY, int32_t MinY) {
  const int32_t minY = data_.DispMinY(), maxY = data_.DispMaxY();
  data_.SetRanges(MinX, MaxX, BaseY, MaxY, MinY);
  DisplayChanged(minY != data_.DispMinY() || maxY != data_.DispMaxY());
}

void TEnvelope::SetDisplay(int32_t MinX, int32_t MaxX, int32_t MaxY, int32_t MinY) {
  DisplayChanged(data_.SetDisplay(MinX, MaxX, MaxY, MinY));
}

// A horizontal change goes through the base's SetRange. A vertical-only change (Changed) is
// reported and repainted here, because the base's range stayed the same.
void TEnvelope::DisplayChanged(bool Changed) {
  if (data_.DispMinX() != DispMin() || data_.DispMaxX() != DispMax()) {
    // The base reports the change and repaints.
    TBasePanel::SetRange(data_.DispMinX(), data_.DispMaxX());
  } else if (Changed) {
    DoRangeChanged();
    update();
  }
}

// The horizontal display follows the base's range; the vertical display is kept.
void TEnvelope::SetRange(int32_t Min, int32_t Max) {
  SetDisplay(Min, Max, data_.DispMaxY(), data_.DispMinY());
}

// Maps DispMinX..DispMaxX onto the inner columns b..width - b - 1, rounded. Example: width 200 and
// bevel 2 give 195 steps, so DispMinX lands at 2 and DispMaxX at 197.
int TEnvelope::XToPixel(int32_t X) const {
  const int b = BevelExtent();
  const int64_t x = int64_t{MulDivRound(int64_t{X} - data_.DispMinX(), width() - 2 * b - 1,
                                        int64_t{data_.DispMaxX()} - data_.DispMinX())} +
                    b;
  return static_cast<int>(EnvelopeLimit(x, -kEnvelopeXLimit, kEnvelopeXLimit));
}

// Same for Y upside down: DispMinY lands on row height - b - 1, DispMaxY on row b.
int TEnvelope::YToPixel(int32_t Y) const {
  const int b = BevelExtent();
  const int64_t y = int64_t{height()} - b -
                    MulDivRound(int64_t{Y} - data_.DispMinY(), height() - 2 * b - 1,
                                int64_t{data_.DispMaxY()} - data_.DispMinY()) -
                    1;
  return static_cast<int>(EnvelopeLimit(y, -kEnvelopeYLimit, kEnvelopeYLimit));
}

// Inverse of XToPixel, without its clamp.
int32_t TEnvelope::PixelToX(int x) const {
  const int b = BevelExtent();
  return MulDivRound(x - b, int64_t{data_.DispMaxX()} - data_.DispMinX(), width() - 2 * b - 1) +
         data_.DispMinX();
}

int32_t TEnvelope::PixelToY(int y) const {
  const int b = BevelExtent();
  return MulDivRound(height() - b - y - 1, int64_t{data_.DispMaxY()} - data_.DispMinY(),
                     height() - 2 * b - 1) +
         data_.DispMinY();
}

// Indices to draw and hit-test: two extra on the left and the first beyond the right edge, so
// segments leaving the view are kept. With no points, To is -1 and the range is empty.
void TEnvelope::VisibleRange(int& From, int& To) const {
  const int n = data_.Count();
  From = std::max(data_.IndexAtOrAfter(data_.DispMinX() - 1) - 2, 0);
  To = std::min(data_.IndexAtOrAfter(data_.DispMaxX()), n - 1);
}

// Nearest visible point in pixels, or -1 if none lies within PointSize - 1 pixels; ties keep the
// lower index. Example: point size 7 reaches 6 pixels (squared distance 36).
int TEnvelope::HitPoint(int x, int y) const {
  int from = 0, to = 0;
  VisibleRange(from, to);
  int best = -1;
  int64_t bestDistance = 0;
  for (int i = from; i <= to; ++i) {
    const int64_t dx = XToPixel(Points()[i].X) - x;
    const int64_t dy = YToPixel(Points()[i].Y) - y;
    const int64_t d = dx * dx + dy * dy;
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  const int64_t reach = PointSize() - 1;
  return best >= 0 && bestDistance <= reach * reach ? best : -1;
}

// Tests every point, not only visible ones, and groups the changes in one BeginUpdate/EndUpdate
// pair.
void TEnvelope::SelectInRect(const QRect& R, bool V) {
  envpanel::TEnvelopePointList& points = data_.Points();
  points.BeginUpdate();
  for (int i = 0; i < data_.Count(); ++i)
    if (R.contains(XToPixel(points[i].X), YToPixel(points[i].Y))) data_.SetSelected(i, V);
  points.EndUpdate();
}

// ------------------------------------------------------------------ painting

void TEnvelope::PaintPoints(QPainter& P) const {
  // Draws the line through the visible points, then a marker centred on each vertex. Owner-drawn
  // kinds leave each marker to OnDrawPoint with its rectangle.
  int from = 0, to = 0;
  VisibleRange(from, to);
  if (to < from) return;
  P.setRenderHint(QPainter::Antialiasing, false);
  QPolygon line;
  for (int i = from; i <= to; ++i) line << QPoint(XToPixel(Points()[i].X), YToPixel(Points()[i].Y));
  P.setPen(lineColor_);
  P.drawPolyline(line);
  const int s = PointSize();
  for (int i = from; i <= to; ++i) {
    const bool selected = Points()[i].Selected;
    const QRect r(line[i - from].x() - s / 2, line[i - from].y() - s / 2, s, s);
    if (kind_ == ekOwnerDrawn) {
      // Signals are not const, so this const painter casts this.
      emit const_cast<TEnvelope*>(this)->OnDrawPoint(const_cast<TEnvelope*>(this), &P, i, selected,
                                                     r);
      continue;
    }
    P.setPen(selected ? selectedColor_ : lineColor_);
    P.setBrush(selected ? selectedColor_ : pointColor_);
    if (kind_ == ekCircle) {
      // Antialiasing only for the circle, inset half a pixel so its edge stays within r.
      P.setRenderHint(QPainter::Antialiasing, true);
      P.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
      P.setRenderHint(QPainter::Antialiasing, false);
    } else {
      // The outline's last row and column lie inside r.
      P.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }
  // Leaves no brush for the bevels, locators and rubber band painted next.
  P.setBrush(Qt::NoBrush);
}

// Renders the panel at Dpr. Baseline and points are clipped to the inner area so they never cover
// the bevels; bevels, locators and the dotted rubber band go on top.
QImage TEnvelope::Picture(qreal Dpr) const {
  QImage image(size() * Dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(Dpr);
  QPainter p(&image);
  p.fillRect(rect(), Color());
  p.save();
  p.setClipRect(InnerRect());
  if (drawBaseLine_)
    DrawDotLineH(p, InnerRect().left(), InnerRect().right() + 1, YToPixel(data_.BaseY()),
                 baseLineColor_);
  PaintPoints(p);
  p.restore();
  PaintBevels(p);
  DrawLocators(p);
  if (!rubber_.isNull()) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(rubber_.adjusted(0, 0, -1, -1));
  }
  return image;
}

void TEnvelope::paintEvent(QPaintEvent*) {
  // Drawn aside first, then shown in one step.
  const QImage picture = Picture(devicePixelRatioF());
  QPainter p(this);
  p.drawImage(0, 0, picture);
}

// --------------------------------------------------------------------- mouse

QPoint TEnvelope::Confined(const QPoint& P) const {
  // Pins a dragged mouse point to the inner area; an empty inner area leaves it unchanged.
  const QRect inner = InnerRect();
  if (inner.isEmpty()) return P;
  return {std::clamp(P.x(), inner.left(), inner.right()),
          std::clamp(P.y(), inner.top(), inner.bottom())};
}

// With markers off or either one unset (negative), every X is inside; otherwise the closed range
// between them.
bool TEnvelope::InsideMarkers(int32_t X) const {
  if (!UseMarkers() || MarkerA() < 0 || MarkerB() < 0) return true;
  return X >= std::min(MarkerA(), MarkerB()) && X <= std::max(MarkerA(), MarkerB());
}

void TEnvelope::mousePressEvent(QMouseEvent* event) {
  Press(event, false);
}

void TEnvelope::mouseDoubleClickEvent(QMouseEvent* event) {
  // The press before it may have begun a drag or a rubber band: the double
  // click replaces it.
  if (dragging_ && event->button() == pressButton_) CancelDrag();
  Press(event, true);
}

// Drops a drag or rubber band without release effects; DoTrackEnd only closes the DoTrackBegin of
// a point drag.
void TEnvelope::CancelDrag() {
  const bool wasPointDrag = pointDrag_;
  dragging_ = false;
  pointDrag_ = false;
  selectOnRelease_ = false;
  pressed_ = -1;
  rubber_ = QRect();
  update();
  if (wasPointDrag) DoTrackEnd();
}

// Shared by single and double presses. Presses during a drag are ignored, and buttons other than
// left and right go to the base. A right press always starts a rubber band, since only left
// presses hit points.
void TEnvelope::Press(QMouseEvent* event, bool Double) {
  const Qt::MouseButton button = event->button();
  const QPoint at = event->position().toPoint();
  if (dragging_ || (button != Qt::LeftButton && button != Qt::RightButton)) {
    if (!dragging_) TBasePanel::mousePressEvent(event);
    return;
  }
  const int hit = button == Qt::LeftButton ? HitPoint(at.x(), at.y()) : -1;
  // The cursors of the base (locator, range markers) go before the space
  // beside the points.
  if (hit < 0 && button == Qt::LeftButton && !Double && HitAny(at.x())) {
    TBasePanel::mousePressEvent(event);
    return;
  }
  if (TrackMode() != tmNone) return;  // a cursor drag of the base is running
  pressButton_ = button;
  if (button == Qt::RightButton)
    StartRubberBand(at);
  else if (hit >= 0)
    PressOnPoint(hit, event->modifiers(), Double);
  else
    PressBeside(at, event->modifiers(), Double);
}

// Ignores immovable points and those outside the markers. A double click deletes. Shift selects
// from the anchor (or this point), Ctrl toggles, and a press on a selected point waits for release
// so a group can be dragged; any other press selects the point alone.
void TEnvelope::PressOnPoint(int i, Qt::KeyboardModifiers Mods, bool Double) {
  if (!data_.Movable(i) || !InsideMarkers(Points()[i].X)) return;
  if (Double) {
    if (data_.Delete(i)) {
      // An anchor past the end after the delete is dropped.
      if (anchorPoint_ >= data_.Count()) anchorPoint_ = -1;
      emit OnEdited(this);
    }
    return;
  }
  envpanel::TEnvelopePointList& points = data_.Points();
  points.BeginUpdate();
  if (Mods & Qt::ShiftModifier) {
    data_.SelectAll(false);
    data_.SelectRange(anchorPoint_ >= 0 ? anchorPoint_ : i, i, true);
  } else {
    anchorPoint_ = i;
    if (Mods & Qt::ControlModifier) {
      data_.SetSelected(i, !data_.GetSelected(i));
    } else if (data_.GetSelected(i)) {
      selectOnRelease_ = true;
    } else {
      data_.SelectAll(false);
      data_.SetSelected(i, true);
    }
  }
  points.EndUpdate();
  pressed_ = i;
  dragging_ = true;
  pointDrag_ = true;
  moved_ = false;
  DoTrackBegin();
  limits_ = data_.DragLimits();
  anchorX_ = Points()[i].X;
  anchorY_ = Points()[i].Y;
  // The locator follows the pressed point.
  emit OnLocatorChanged(this, Points()[i].X);
}

// A double click inserts a point at the mouse unless outside the markers, with interpolation when
// Shift or Ctrl is held; a single press starts a rubber band. Either way the selection is cleared.
void TEnvelope::PressBeside(const QPoint& At, Qt::KeyboardModifiers Mods, bool Double) {
  envpanel::TEnvelopePointList& points = data_.Points();
  points.BeginUpdate();
  if (Double) {
    const int32_t x = PixelToX(At.x());
    if (InsideMarkers(x)) {
      const bool interpolate = Mods & (Qt::ShiftModifier | Qt::ControlModifier);
      data_.Insert({x, PixelToY(At.y()), false}, interpolate);
    }
  } else {
    StartRubberBand(At);
  }
  data_.SelectAll(false);
  points.EndUpdate();
  if (Double) emit OnEdited(this);
}

void TEnvelope::StartRubberBand(const QPoint& At) {
  dragging_ = true;
  pointDrag_ = false;
  rubberFrom_ = At;
  rubber_ = QRect();
}

void TEnvelope::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    TBasePanel::mouseMoveEvent(event);
    return;
  }
  const QPoint at = Confined(event->position().toPoint());
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (pointDrag_) {
    int64_t x = PixelToX(at.x());
    // The point may not leave the marker range.
    if (UseMarkers() && MarkerA() >= 0 && MarkerB() >= 0)
      x = EnvelopeLimit(x, MarkerA(), MarkerB());
    // Shift locks X, Ctrl locks Y, and each delta is clamped to what the limits still allow.
    const int64_t dx =
        (mods & Qt::ShiftModifier) ? 0 : EnvelopeLimit(x - anchorX_, limits_.MinDX, limits_.MaxDX);
    const int64_t dy = (mods & Qt::ControlModifier) ? 0
                                                    : EnvelopeLimit(PixelToY(at.y()) - anchorY_,
                                                                    limits_.MinDY, limits_.MaxDY);
    if (dx != 0 || dy != 0) {
      // Moved: the press no longer means "only this one".
      selectOnRelease_ = false;
      moved_ = true;
      data_.MoveSelected(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
      // The anchor follows and the limits shrink by the applied step, so they count from the
      // current position. Example: limits -100..50 and a step of 30 give -130..20.
      anchorX_ += dx;
      anchorY_ += dy;
      limits_.MinDX -= dx;
      limits_.MaxDX -= dx;
      limits_.MinDY -= dy;
      limits_.MaxDY -= dy;
    }
    // QWidget's handler, not the base's: the base takes no part in a point drag.
    QWidget::mouseMoveEvent(event);
    return;
  }
  // Grows the band by half a point so points touched by its edge count; the selection is rebuilt
  // on every move.
  const int grow = PointSize() / 2;
  rubber_ = QRect(rubberFrom_, at).normalized().adjusted(-grow, -grow, grow, grow);
  envpanel::TEnvelopePointList& points = data_.Points();
  points.BeginUpdate();
  data_.SelectAll(false);
  SelectInRect(rubber_, true);
  points.EndUpdate();
  update();
}

// Only the button that started the drag ends it; other releases go to the base.
void TEnvelope::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != pressButton_) {
    TBasePanel::mouseReleaseEvent(event);
    return;
  }
  dragging_ = false;
  if (pointDrag_) {
    pointDrag_ = false;
    // A click on a selected point without moving selects just that point.
    if (selectOnRelease_) {
      envpanel::TEnvelopePointList& points = data_.Points();
      points.BeginUpdate();
      data_.SelectAll(false);
      data_.SetSelected(pressed_, true);
      points.EndUpdate();
    }
    selectOnRelease_ = false;
    pressed_ = -1;
    // OnChange follows every point drag, OnEdited only a drag that moved.
    DoTrackEnd();
    emit OnChange(this);
    if (moved_) emit OnEdited(this);
    return;
  }
  // The selection made by the band stays.
  rubber_ = QRect();
  update();
}

}  // namespace kadrin
