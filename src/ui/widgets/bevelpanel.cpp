#include "ui/widgets/bevelpanel.h"

#include <QPainter>
#include <QPalette>

namespace kadrin {

QColor ColorFromRgb(uint32_t C) {
  return QColor(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF),
                static_cast<int>((C >> 16) & 0xFF));
}

void DrawFrame3D(QPainter& P, const QRect& R, const QColor& TopLeft, const QColor& BottomRight) {
  if (R.width() <= 0 || R.height() <= 0) return;
  // Filled rectangles rather than lines: exact pixels at every device ratio.
  // Smoothing would blur them at fractional ratios; the painter's state is
  // saved only then, as saving it costs more than the frame.
  const bool smooth = P.testRenderHint(QPainter::Antialiasing);
  if (smooth) P.setRenderHint(QPainter::Antialiasing, false);
  P.fillRect(QRect(R.left(), R.top(), R.width(), 1), TopLeft);
  P.fillRect(QRect(R.left(), R.top(), 1, R.height()), TopLeft);
  P.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), BottomRight);
  P.fillRect(QRect(R.right(), R.top(), 1, R.height()), BottomRight);
  if (smooth) P.setRenderHint(QPainter::Antialiasing, true);
}

TBevelPanel::TBevelPanel(QWidget* parent) : QWidget(parent) {
  color_ = palette().color(QPalette::Button);
}

void TBevelPanel::SetBevelOuter(TBevel V) {
  if (V == bevelOuter_) return;
  bevelOuter_ = V;
  update();
}

void TBevelPanel::SetBevelInner(TBevel V) {
  if (V == bevelInner_) return;
  bevelInner_ = V;
  update();
}

void TBevelPanel::SetBevelWidth(int V) {
  V = std::max(V, 1);
  if (V == bevelWidth_) return;
  bevelWidth_ = V;
  update();
}

void TBevelPanel::SetBorderWidth(int V) {
  V = std::max(V, 0);
  if (V == borderWidth_) return;
  borderWidth_ = V;
  update();
}

void TBevelPanel::SetColor(const QColor& C) {
  if (C == color_) return;
  color_ = C;
  ColorChanged();
  update();
}

int TBevelPanel::BevelExtent() const {
  int e = borderWidth_;
  if (bevelOuter_ != TBevel::None) e += bevelWidth_;
  if (bevelInner_ != TBevel::None) e += bevelWidth_;
  return e;
}

QRect TBevelPanel::InnerRect() const {
  const int e = BevelExtent();
  return rect().adjusted(e, e, -e, -e);
}

void TBevelPanel::PaintPanel(QPainter& P) const {
  P.fillRect(rect(), color_);
  PaintBevels(P);
}

void TBevelPanel::PaintBevels(QPainter& P) const {
  // The classic pair: white highlight, mid-grey shadow; the palette's own
  // pair is too close to the face colour to show an edge.
  const QColor light = Qt::white;
  const QColor dark = QColor(128, 128, 128);
  auto bevel = [&](TBevel b, QRect r) {
    for (int i = 0; i < bevelWidth_; ++i) {
      if (b == TBevel::Raised) DrawFrame3D(P, r, light, dark);
      if (b == TBevel::Lowered) DrawFrame3D(P, r, dark, light);
      r.adjust(1, 1, -1, -1);
    }
  };
  QRect r = rect();
  if (bevelOuter_ != TBevel::None) {
    bevel(bevelOuter_, r);
    r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
  }
  r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
  if (bevelInner_ != TBevel::None) bevel(bevelInner_, r);
}

void TBevelPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPanel(p);
}

}  // namespace kadrin
