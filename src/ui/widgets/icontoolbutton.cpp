#include "ui/widgets/icontoolbutton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace kadrin {

TIconToolButton::TIconToolButton(QWidget* parent) : QToolButton(parent) {}

void TIconToolButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  // The style would ask for a bitmap at the window's ratio and scale it to
  // the painter's; the icon paints straight onto the painter instead.
  const QIcon icon = opt.icon;
  opt.icon = QIcon();
  p.drawComplexControl(QStyle::CC_ToolButton, opt);
  if (icon.isNull()) return;
  QRect r(QPoint(0, 0), iconSize().boundedTo(size()));
  r.moveCenter(rect().center());
  if (opt.state & (QStyle::State_Sunken | QStyle::State_On))
    r.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
  const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
  icon.paint(&p, r, Qt::AlignCenter, mode, isChecked() ? QIcon::On : QIcon::Off);
}

}  // namespace kadrin
