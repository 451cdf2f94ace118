/*
 * Draws the time ruler and derives the grid spacing from the zoom. UpdateGridWidth picks the label
 * step and stores step / gridSteps_ as the grid width. It calls DoGridChanged only when that width
 * changes. The picture is cached in buffer_, and every change of mode, step, range, size or font
 * clears bufferValid_. paintEvent re-renders the cache only when it is invalid or the device ratio
 * differs, then draws the zoom band and the locators over it. A right-button drag is a zoom: press
 * opens the band and calls DoTrackBegin, each move emits OnZooming, and release emits OnZoomEnd
 * and calls DoTrackEnd.
 */
#include "ui/timeline/timepanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "show/formattime.h"
#include "ui/widgets/cursors.h"

namespace kadrin {

TTimePanel::TTimePanel(QWidget* parent) : TBasePanel(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(KadrinCursor(kCurZoom));
  // 100 ms matches the defaults labelStep_ 200 and gridSteps_ 2 until a real width is known.
  StoreGridWidth(100.0f);
}

const std::vector<int32_t>& TTimePanel::LabelSteps(bool SecMode) {
  static const std::vector<int32_t> seconds = {1,       2,       5,       10,       20,      50,
                                               100,     200,     500,     1000,     2000,    5000,
                                               10000,   20000,   50000,   100000,   200000,  500000,
                                               1000000, 2000000, 5000000, 10000000, 20000000};
  // Above ten seconds the steps follow the clock.
  static const std::vector<int32_t> clock = {1,       2,       5,       10,       20,      50,
                                             100,     200,     500,     1000,     2000,    5000,
                                             10000,   30000,   60000,   120000,   300000,  600000,
                                             1800000, 3600000, 7200000, 18000000, 36000000};
  return SecMode ? seconds : clock;
}

void TTimePanel::SetSecmode(bool V) {
  if (V == secMode_) return;
  secMode_ = V;
  bufferValid_ = false;
  update();
}

void TTimePanel::SetMilliSec(bool V) {
  if (V == milliSec_) return;
  milliSec_ = V;
  bufferValid_ = false;
  update();
}

void TTimePanel::SetGridSteps(int V) {
  if (V == gridSteps_) return;
  // Out-of-range counts are clamped, so 0 becomes 1 and 15 becomes 10.
  gridSteps_ = std::clamp(V, 1, 10);
  UpdateGridWidth();
  bufferValid_ = false;
  update();
}

void TTimePanel::SetGridWidth(float) {}

void TTimePanel::DoRangeChanged() {
  UpdateGridWidth();
  bufferValid_ = false;
  TBasePanel::DoRangeChanged();
}

void TTimePanel::UpdateGridWidth() {
  // Before the first layout the width is 0; resizeEvent calls this again once there is a size.
  if (width() <= 0) return;
  // At least one pixel per label, so the label count stays bounded by the width.
  const int64_t w = std::max<int64_t>(
      fontMetrics().horizontalAdvance(FormatTime(DispMax(), secMode_, milliSec_)) * 6 / 5, 1);
  const int64_t avail = width() - 2 * BevelExtent();
  const int64_t span = static_cast<int64_t>(DispMax()) - DispMin();
  const auto& steps = LabelSteps(secMode_);
  // When not even the largest step fits, the largest is taken: a few labels
  // overlap rather than the ruler going blank.
  int32_t step = steps.back();
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    // Walks from the largest step down and keeps shrinking while the label count times the label
    // width stays below the available width. For span 10000, w 60 and avail 500: 5000 needs
    // 2*60=120 and is taken, 2000 needs 300 and is taken, 1000 needs 600 and stops the walk, so
    // the step is 2000.
    if ((span / *it) * w >= avail) break;
    step = *it;
  }
  labelStep_ = step;
  // With step 2000 and gridSteps_ 2, each grid cell is 1000 ms.
  const float g = static_cast<float>(step) / static_cast<float>(gridSteps_);
  // Resizes that keep the same step do not notify the listeners again.
  if (g != GridWidth()) {
    StoreGridWidth(g);
    DoGridChanged();
  }
}

void TTimePanel::resizeEvent(QResizeEvent* event) {
  TBasePanel::resizeEvent(event);
  UpdateGridWidth();
  bufferValid_ = false;
}

void TTimePanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    UpdateGridWidth();
    bufferValid_ = false;
  }
  TBasePanel::changeEvent(event);
}

void TTimePanel::RenderBuffer(qreal dpr) {
  const QSize px(std::max(1, static_cast<int>(std::ceil(width() * dpr))),
                 std::max(1, static_cast<int>(std::ceil(height() * dpr))));
  if (buffer_.size() != px || buffer_.devicePixelRatio() != dpr) {
    buffer_ = QPixmap(px);
    buffer_.setDevicePixelRatio(dpr);
  }
  QPainter p(&buffer_);
  p.fillRect(rect(), Color());
  p.setFont(font());
  p.setPen(Qt::black);
  const int e = BevelExtent();
  const QFontMetrics fm = fontMetrics();
  const double step = static_cast<double>(gridSteps_) * GridWidth();
  if (step > 0 && DispMax() > DispMin()) {
    // n bounds the number of labels. first is the next multiple of step after DispMin; for DispMin
    // 1300 and step 500, m is 300 and first is 1500.
    const double n = std::trunc((static_cast<double>(DispMax()) - DispMin()) / step);
    const double m = DispMin() - std::trunc(DispMin() / step) * step;
    const int64_t first = static_cast<int64_t>(std::nearbyint(DispMin() + step - m));
    const int xEnd = TimeToPixelClamped(DispMax());
    const QRect inner = InnerRect();
    p.save();
    p.setClipRect(inner);
    for (int64_t k = 0; k <= static_cast<int64_t>(n); ++k) {
      const int64_t t = first + static_cast<int64_t>(std::nearbyint(k * step));
      const int x = TimeToPixelClamped(t);
      // Labels at or past the right end of the range are dropped.
      if (x >= xEnd) break;
      const QString text = FormatTime(static_cast<int32_t>(t), secMode_, milliSec_);
      // The tick starts below the text row and runs to the inner bottom edge.
      const int y0 = fm.height() + e + 1;
      p.fillRect(QRect(x, y0, 1, height() - e - 1 - y0), Qt::black);
      const int tw = fm.horizontalAdvance(text);
      // The text is centred on its tick; the clip rectangle cuts off labels that reach past the
      // frame.
      p.drawText(QRect(x - tw / 2, inner.top(), tw + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop,
                 text);
    }
    p.restore();
  }
  PaintBevels(p);
  bufferValid_ = true;
}

void TTimePanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // The target's ratio, not the screen's: render() into a 2x image stays sharp.
  const qreal dpr = p.device()->devicePixelRatioF();
  // A ratio change, such as moving to another screen or rendering into a 2x image, rebuilds the
  // cache even when it is valid.
  if (!bufferValid_ || buffer_.devicePixelRatio() != dpr) RenderBuffer(dpr);
  p.setClipRegion(event->region());
  p.drawPixmap(0, 0, buffer_);
  if (zooming_ && zoomEdge_ != zoomStart_) {
    // The band is the buffer inverted with the zoom colour between its ends.
    const int a = std::min(zoomStart_, zoomEdge_);
    const int b = std::max(zoomStart_, zoomEdge_);
    // XOR inverts the cached pixels with the zoom colour, so the band shows on any background.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(a, BevelExtent(), b - a, height() - 2 * BevelExtent()), zoomColor_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  DrawLocators(p);
}

int TTimePanel::ZoomX(const QMouseEvent* e) const {
  // The highest value is width-2, so the exclusive edge c+1 still falls inside the widget.
  return std::clamp(e->position().toPoint().x(), 0, std::max(width() - 2, 0));
}

void TTimePanel::UpdateBand(int From, int To) {
  const int a = std::min(From, To);
  const int b = std::max(From, To);
  // The +1 includes the exclusive end column. Passing the old and new edges repaints only the
  // strip that changed.
  update(QRect(a, 0, b - a + 1, height()));
}

void TTimePanel::mousePressEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  // A zoom starts only when HitAny finds nothing under the pointer; otherwise the base class
  // handles the press.
  if (event->button() == Qt::RightButton && !zooming_ && !HitAny(x)) {
    zooming_ = true;
    zoomStart_ = ZoomX(event);
    zoomEdge_ = zoomStart_ + 1;  // the one-pixel strip at the start
    UpdateBand(zoomStart_, zoomEdge_);
    DoTrackBegin();
    return;
  }
  TBasePanel::mousePressEvent(event);
}

void TTimePanel::mouseMoveEvent(QMouseEvent* event) {
  if (zooming_) {
    const int c = ZoomX(event);
    // The band covers start..pointer inclusive in either direction.
    const int edge = c >= zoomStart_ ? c + 1 : c;
    if (edge != zoomEdge_) {
      UpdateBand(zoomEdge_, edge);
      zoomEdge_ = edge;
    }
    // Emitted on every move, even when the band edge stays on the same pixel.
    emit OnZooming(this, PixelToTime(zoomStart_), PixelToTime(c));
    return;
  }
  setCursor(KadrinCursor(kCurZoom));
  TBasePanel::mouseMoveEvent(event);
}

void TTimePanel::mouseReleaseEvent(QMouseEvent* event) {
  if (zooming_ && event->button() == Qt::RightButton) {
    // Queued before zooming_ is cleared, so the next paint draws the area without the band.
    UpdateBand(zoomStart_, zoomEdge_);
    zooming_ = false;
    const int c = ZoomX(event);
    // The end time comes from the release pixel, not from zoomEdge_.
    emit OnZoomEnd(this, PixelToTime(zoomStart_), PixelToTime(c));
    DoTrackEnd();
    return;
  }
  TBasePanel::mouseReleaseEvent(event);
}

}  // namespace kadrin
