#include "ui/widgets/cursors.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

namespace kadrin {

namespace {

constexpr int kSize = 32;

// Picture of one cursor in logical pixels; black lines with a white rim so
// that it shows on every background. Returns the hot spot.
QPoint DrawCursor(QPainter& p, int Number) {
  QPen rim(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPen line(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPainterPath path;
  QPoint hot;
  switch (Number) {
    case kCurMarker:
      // A vertical line between two arrows pointing left and right.
      path.moveTo(16, 4);
      path.lineTo(16, 28);
      path.moveTo(6, 16);
      path.lineTo(26, 16);
      path.moveTo(9, 13);
      path.lineTo(6, 16);
      path.lineTo(9, 19);
      path.moveTo(23, 13);
      path.lineTo(26, 16);
      path.lineTo(23, 19);
      hot = QPoint(16, 16);
      break;
    case kCurZoom:
      // A magnifying glass with a horizontal range inside.
      path.addEllipse(QRectF(4, 4, 15, 15));
      path.moveTo(17, 17);
      path.lineTo(27, 27);
      path.moveTo(8, 11.5);
      path.lineTo(15, 11.5);
      hot = QPoint(11, 11);
      break;
    case kCurBtnDrag:
      // An arrow carrying a small button.
      path.moveTo(4, 4);
      path.lineTo(4, 20);
      path.lineTo(8, 16);
      path.lineTo(11, 23);
      path.lineTo(13, 22);
      path.lineTo(10, 15);
      path.lineTo(16, 15);
      path.closeSubpath();
      path.addRect(QRectF(15.5, 19.5, 12, 8));
      hot = QPoint(4, 4);
      break;
    default:
      return hot;
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.strokePath(path, rim);
  if (Number == kCurBtnDrag) p.fillRect(QRectF(16, 20, 11, 7), QColor(192, 192, 192));
  p.strokePath(path, line);
  return hot;
}

}  // namespace

QCursor KadrinCursor(int Number) {
  static QHash<int, QCursor> cache;
  if (Number != kCurMarker && Number != kCurZoom && Number != kCurBtnDrag) return QCursor();
  auto it = cache.find(Number);
  if (it != cache.end()) return *it;
  qreal dpr = 1.0;
  if (auto* s = QGuiApplication::primaryScreen()) dpr = std::max<qreal>(1.0, s->devicePixelRatio());
  QPixmap pm(static_cast<int>(kSize * dpr), static_cast<int>(kSize * dpr));
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QPoint hot = DrawCursor(p, Number);
  p.end();
  QCursor c(pm, hot.x(), hot.y());
  cache.insert(Number, c);
  return c;
}

int KadrinCursorNumber(const QCursor& C) {
  if (C.shape() != Qt::BitmapCursor) return 0;
  for (int n : {kCurMarker, kCurZoom, kCurBtnDrag})
    if (KadrinCursor(n).pixmap().cacheKey() == C.pixmap().cacheKey()) return n;
  return 0;
}

}  // namespace kadrin
