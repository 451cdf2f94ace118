/*
 * Paints the shared panel background, then the time cursors over it.
 */
#include "ui/timeline/locatorpanel.h"

#include <QPainter>

namespace kadrin {

void TLocatorPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPanel(p);
  DrawLocators(p);
}

}  // namespace kadrin
