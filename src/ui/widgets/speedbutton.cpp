/*
 * A square button that paints itself with two nested DrawFrame3D frames, whose colours swap
 * between up and down. It counts as down while pressed or checked, and then fills with the down
 * colour and shifts its icon or centred caption. The colour setters repaint only when the colour
 * changes.
 */
#include "ui/widgets/speedbutton.h"

#include <QPainter>

#include "ui/widgets/bevelpanel.h"

namespace kadrin {

TSpeedButton::TSpeedButton(QWidget* parent) : QAbstractButton(parent) {
  // An unset down colour matches the normal face, so a down button differs from an up one only in
  // its frames.
  downColor_ = palette().color(QPalette::Button);
  setFocusPolicy(Qt::TabFocus);
}

void TSpeedButton::SetCaptionColor(const QColor& C) {
  if (C == captionColor_) return;
  captionColor_ = C;
  update();
}

void TSpeedButton::SetDownColor(const QColor& C) {
  if (C == downColor_) return;
  downColor_ = C;
  update();
}

QSize TSpeedButton::sizeHint() const {
  return QSize(17, 17);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool down = Down();
  const QRect r = rect();
  p.fillRect(r, down ? downColor_ : palette().color(QPalette::Button));
  const QColor light = palette().color(QPalette::Light);
  const QColor shadow = palette().color(QPalette::Dark);
  if (down) {
    DrawFrame3D(p, r, Qt::black, light);
    DrawFrame3D(p, r.adjusted(1, 1, -1, -1), shadow, down ? downColor_ : light);
  } else {
    DrawFrame3D(p, r, light, Qt::black);
    DrawFrame3D(p, r.adjusted(1, 1, -1, -1), palette().color(QPalette::Button), shadow);
  }
  // The caption or picture shifts by one pixel when pressed, as on a real key.
  const QRect face = down ? r.translated(1, 1) : r;
  if (!icon().isNull()) {
    // The picture is kept two pixels smaller than the button so that it does not cover the outer
    // frame.
    QRect pic(QPoint(0, 0), iconSize().boundedTo(r.size() - QSize(2, 2)));
    pic.moveCenter(face.center());
    icon().paint(&p, pic, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  } else {
    p.setFont(font());
    p.setPen(isEnabled() ? captionColor_ : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(face, Qt::AlignCenter, text());
  }
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    // A dotted focus rectangle drawn inside both frames.
    p.drawRect(r.adjusted(2, 2, -3, -3));
  }
}

}  // namespace kadrin
