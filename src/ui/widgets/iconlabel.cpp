/*
 * Paints one of the program's vector icons in a raised panel, as a square at the top of the
 * contents with the optional caption in the strip below it. The constructor sets a 9-pixel font
 * for that caption.
 */
#include "ui/widgets/iconlabel.h"

#include <QPainter>

namespace kadrin {

TIconLabel::TIconLabel(TIconKind Kind, const QString& Caption, QWidget* parent)
    : QLabel(parent), kind_(Kind), caption_(Caption) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  QFont small = font();
  small.setPixelSize(9);
  setFont(small);
}

void TIconLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);  // the frame
  QPainter p(this);
  const QRect inside = contentsRect().adjusted(1, 1, -1, -1);
  const int textHeight = caption_.isEmpty() ? 0 : fontMetrics().height();
  // The side is the smaller of the width and the height the caption leaves over, and 0 when the
  // caption takes all of it.
  const int side = std::max(0, std::min(inside.width(), inside.height() - textHeight));
  const QRect icon(inside.left() + (inside.width() - side) / 2, inside.top(), side, side);
  PaintIcon(p, icon, kind_, isEnabled());
  if (textHeight == 0) return;
  p.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(QRect(inside.left(), icon.bottom() + 1, inside.width(), textHeight),
             Qt::AlignHCenter | Qt::AlignTop, caption_);
}

}  // namespace kadrin
