/*
 * Shows one time value as text from FormatTime, painted without flicker. The value, seconds-mode
 * and millisecond setters return early when nothing changes; otherwise Refresh re-formats the
 * cached text_ and schedules a repaint. A colour change only repaints. paintEvent draws the
 * background and the top-centred text into a pixmap sized in device pixels, then copies that
 * pixmap to the widget in one step.
 */
#include "ui/timeline/timelabel.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "show/formattime.h"

namespace kadrin {

TTimeLabel::TTimeLabel(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel, so Qt can skip erasing the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  color_ = palette().color(QPalette::Button);
}

void TTimeLabel::SetValue(int32_t V) {
  if (V == value_) return;
  value_ = V;
  Refresh();
}

void TTimeLabel::SetSecMode(bool V) {
  if (V == secMode_) return;
  secMode_ = V;
  Refresh();
}

void TTimeLabel::SetMilliSec(bool V) {
  if (V == milliSec_) return;
  milliSec_ = V;
  Refresh();
}

void TTimeLabel::SetColor(const QColor& C) {
  if (C == color_) return;
  color_ = C;
  update();
}

void TTimeLabel::Refresh() {
  text_ = FormatTime(value_, secMode_, milliSec_);
  update();
}

QSize TTimeLabel::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  // Wide enough for the long "00:00:00.000" form, plus 4 pixels of margin.
  return QSize(fm.horizontalAdvance(QStringLiteral("00:00:00.000")) + 4, fm.height());
}

void TTimeLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
  QWidget::changeEvent(event);
}

void TTimeLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const qreal dpr = p.device()->devicePixelRatioF();
  // Logical size times ratio, rounded up and at least 1, so a zero-size widget still gets a valid
  // pixmap; 101x20 at ratio 1.5 gives 152x30.
  const QSize px(std::max(1, static_cast<int>(std::ceil(width() * dpr))),
                 std::max(1, static_cast<int>(std::ceil(height() * dpr))));
  if (buffer_.size() != px || buffer_.devicePixelRatio() != dpr) {
    buffer_ = QPixmap(px);
    buffer_.setDevicePixelRatio(dpr);
  }
  {
    QPainter b(&buffer_);
    b.fillRect(rect(), color_);
    b.setFont(font());
    b.setPen(isEnabled() ? palette().color(QPalette::WindowText)
                         : palette().color(QPalette::Disabled, QPalette::WindowText));
    b.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, text_);
  }
  p.drawPixmap(0, 0, buffer_);
}

}  // namespace kadrin
