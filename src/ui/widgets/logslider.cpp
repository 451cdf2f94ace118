/*
 * A horizontal slider that maps an integer in [min_, max_] to a thumb position along a logarithmic
 * curve. ValueToX turns a value into a fraction of the range, bends it with ToFraction and scales
 * it over Travel(); XToValue runs the same path backwards through FromFraction. Mouse, key and
 * wheel input and SetRange all change the value through SetPosition, which clamps it, repaints and
 * emits Changed.
 */
#include "ui/widgets/logslider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/widgets/bevelpanel.h"

namespace kadrin {

namespace {
// f = log10(1 + 9 u) for u = 0..1: fine steps at low volumes, unity near 3/4.
double ToFraction(double u) {
  // Both ends stay fixed: u = 0 gives 0, u = 1 gives 1, and u = 0.5 gives about 0.74.
  return std::log10(1.0 + 9.0 * u);
}
double FromFraction(double f) {
  return (std::pow(10.0, f) - 1.0) / 9.0;
}
}  // namespace

TLogSlider::TLogSlider(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void TLogSlider::SetRange(int Min, int Max) {
  if (Max < Min) std::swap(Min, Max);
  min_ = Min;
  max_ = Max;
  // Re-clamps the value into the new range; update() repaints even when the value does not move,
  // because its pixel does.
  SetPosition(position_);
  update();
}

void TLogSlider::SetPosition(int V) {
  V = std::clamp(V, min_, max_);
  if (V == position_) return;
  position_ = V;
  update();
  emit Changed(this);
}

double TLogSlider::Fraction(int V) const {
  // An empty range would divide by zero here, so every value sits at the left end instead.
  if (max_ == min_) return 0.0;
  return ToFraction(static_cast<double>(V - min_) / (max_ - min_));
}

int TLogSlider::ValueToX(int V) const {
  // Example: range 0..32768, value 16384 and width 218, so Travel() is 200: x = 9 + round(0.74 *
  // 200) = 157.
  return ThumbWidth / 2 + static_cast<int>(std::lround(Fraction(V) * Travel()));
}

int TLogSlider::XToValue(int X) const {
  const double f = std::clamp(static_cast<double>(X - ThumbWidth / 2) / Travel(), 0.0, 1.0);
  // Rounding loses values: x = 157 maps back to about 16367, because one pixel there spans some
  // 230 values.
  return min_ + static_cast<int>(std::lround(FromFraction(f) * (max_ - min_)));
}

void TLogSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), BevelColor);
  const int cy = height() / 2;
  p.fillRect(QRect(ThumbWidth / 2, cy, width() - ThumbWidth, 1), GrooveColor.darker(160));
  // The thumb: black outline with cut corners, a raised frame filled with the
  // thumb colour, three engraved grip lines.
  const int x = ValueToX(position_) - ThumbWidth / 2;
  const int y = (height() - ThumbHeight) / 2;
  const QRect t(x, y, ThumbWidth, ThumbHeight);
  p.setPen(Qt::black);
  // The four lines stop a pixel short of each end, which leaves the corners unpainted.
  p.drawLine(t.left() + 1, t.top(), t.right() - 1, t.top());
  p.drawLine(t.left() + 1, t.bottom(), t.right() - 1, t.bottom());
  p.drawLine(t.left(), t.top() + 1, t.left(), t.bottom() - 1);
  p.drawLine(t.right(), t.top() + 1, t.right(), t.bottom() - 1);
  const QRect face = t.adjusted(1, 1, -1, -1);
  p.fillRect(face, ThumbColor);
  DrawFrame3D(p, face, palette().color(QPalette::Light), palette().color(QPalette::Dark));
  for (int gx : {face.left() + 3, face.center().x(), face.right() - 3}) {
    p.fillRect(QRect(gx, face.top() + 3, 1, face.height() - 6), palette().color(QPalette::Dark));
    p.fillRect(QRect(gx + 1, face.top() + 3, 1, face.height() - 6),
               palette().color(QPalette::Light));
  }
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TLogSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int x = event->position().toPoint().x();
  const int c = ValueToX(position_);
  // A press beside the thumb moves it there first, then drags from its centre.
  if (std::abs(x - c) > ThumbWidth / 2) SetPosition(XToValue(x));
  // Kept so that a drag moves the thumb by the pointer's motion and does not jump the thumb's
  // centre under the pointer.
  grab_ = x - ValueToX(position_);
}

void TLogSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  SetPosition(XToValue(event->position().toPoint().x() - grab_));
}

void TLogSlider::mouseReleaseEvent(QMouseEvent*) {
  grab_ = 0;
}

void TLogSlider::keyPressEvent(QKeyEvent* event) {
  // A 64th of the range and at least 1, which is 512 on the default range.
  const int step = std::max(1, (max_ - min_) / 64);
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      SetPosition(position_ - step);
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      SetPosition(position_ + step);
      break;
    case Qt::Key_Home:
      SetPosition(min_);
      break;
    case Qt::Key_End:
      SetPosition(max_);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TLogSlider::wheelEvent(QWheelEvent* event) {
  const int step = std::max(1, (max_ - min_) / 64);
  SetPosition(position_ + (event->angleDelta().y() > 0 ? step : -step));
}

}  // namespace kadrin
