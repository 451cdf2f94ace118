/*
 * Paints a round lamp in the smaller side of the widget, shaded from a lighter top-left highlight
 * to its face colour. SetOn and SetColor repaint only on a real change.
 */
#include "ui/widgets/led.h"

#include <QPainter>
#include <QRadialGradient>

namespace kadrin {

TLed::TLed(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void TLed::SetOn(bool V) {
  if (V == on_) return;
  on_ = V;
  update();
}

void TLed::SetColor(const QColor& C) {
  if (C == color_) return;
  color_ = C;
  update();
}

QColor TLed::DarkColor() const {
  // darker(350) divides the brightness by 3.5: pure green at 255 becomes about 73.
  return color_.darker(350);
}

void TLed::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height()) - 1.0;
  const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
  // A disabled lamp shows the dark shade even when it is on.
  const QColor face = on_ && isEnabled() ? color_ : DarkColor();
  // A highlight towards the top left, as on a domed lamp.
  QRadialGradient g(r.center() - QPointF(side / 5, side / 5), side * 0.7);
  g.setColorAt(0, face.lighter(on_ ? 160 : 130));
  g.setColorAt(1, face);
  p.setBrush(g);
  p.setPen(QPen(QColor(40, 40, 40), 1.0));
  p.drawEllipse(r);
}

}  // namespace kadrin
