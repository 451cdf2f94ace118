/*
 * Shows a frameless window covering one monitor and paints a supplied frame on black, scaled to
 * fit and centred. SetPictureSize sets the proportions and SetFrame sets the frame; each only
 * schedules a repaint. paintEvent then places the frame in PictureRect, which FitInto computes
 * from the window's rect. Esc, a double click or the removal of its monitor closes the window,
 * which then deletes itself; every other key goes out through OnKeyPressed.
 */
#include "ui/pictures/fullscreenpreview.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace kadrin {

TFullScreenPreview::TFullScreenPreview(QScreen* Screen, QSize Picture, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), screen_(Screen), picture_(Picture) {
  setObjectName(QStringLiteral("FullScreenPreview"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowTitle(QStringLiteral("KADRIN Virtuelle Leinwand – Vollbild"));
  setAccessibleName(QStringLiteral("Virtuelle Leinwand im Vollbild"));
  setToolTip(QStringLiteral("Esc oder Doppelklick beendet das Vollbild"));
  setCursor(Qt::BlankCursor);
  if (Screen) {
    setScreen(Screen);
    setGeometry(Screen->geometry());
  }
  // A monitor unplugged while the picture is on it takes the picture along.
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* Gone) {
    // !screen_ is true when no screen was given or the QPointer was already cleared by the
    // screen's destruction, so then any removed monitor closes the window.
    if (Gone == screen_ || !screen_) close();
  });
}

QRect TFullScreenPreview::FitInto(const QRect& Area, QSize Picture) {
  // An empty picture or area gives an empty rect, and paintEvent then leaves the whole window
  // black.
  if (Picture.isEmpty() || Area.isEmpty()) return {};
  const QSize size = Picture.scaled(Area.size(), Qt::KeepAspectRatio);
  // Example: Area 1920x1080 at 0,0 and a 4:3 picture scale to 1440x1080, so left is (1920 - 1440)
  // / 2 = 240 and top is 0.
  return QRect(Area.left() + (Area.width() - size.width()) / 2,
               Area.top() + (Area.height() - size.height()) / 2, size.width(), size.height());
}

QRect TFullScreenPreview::PictureRect() const {
  return FitInto(rect(), picture_);
}

void TFullScreenPreview::SetPictureSize(QSize Picture) {
  picture_ = Picture;
  update();
}

void TFullScreenPreview::SetFrame(const QImage& Frame) {
  frame_ = Frame;
  update();
}

void TFullScreenPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (frame_.isNull()) return;
  const QRect at = PictureRect();
  // A frame already at the target size is drawn unscaled at the corner; any other size is
  // stretched into the rectangle.
  if (frame_.size() == at.size())
    p.drawImage(at.topLeft(), frame_);
  else
    p.drawImage(at, frame_);
}

void TFullScreenPreview::keyPressEvent(QKeyEvent* E) {
  if (E->key() == Qt::Key_Escape) {
    close();
    return;
  }
  emit OnKeyPressed(E);
}

void TFullScreenPreview::mouseDoubleClickEvent(QMouseEvent*) {
  close();
}

}  // namespace kadrin
