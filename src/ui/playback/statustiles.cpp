#include "ui/playback/statustiles.h"

#include <QFont>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/widgets/bevelpanel.h"

namespace kadrin {

namespace {

const QColor kFace(192, 192, 192);
const QColor kShadow(128, 128, 128);
const QColor kDark(64, 64, 64);

// Pictures drawn once per pixel ratio and shared by all tiles of a kind.
struct TSheet {
  qreal dpr;
  QImage image;
};

template <typename Draw>
const QImage& SheetAt(std::vector<TSheet>& Cache, qreal Dpr, QSize Size, Draw&& DrawIt) {
  for (const TSheet& s : Cache)
    if (s.dpr == Dpr) return s.image;
  QImage img(QSize(static_cast<int>(std::ceil(Size.width() * Dpr)),
                   static_cast<int>(std::ceil(Size.height() * Dpr))),
             QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(Dpr);
  img.fill(Qt::transparent);
  QPainter p(&img);
  DrawIt(p);
  p.end();
  Cache.push_back({Dpr, img});
  return Cache.back().image;
}

// Copies the logical rectangle Src of Sheet onto Dest (stretching when the
// sizes differ), both as left, top, right, bottom with the right and bottom
// edge outside.
void CopyRect(QPainter& P, int L, int T, int R, int B, const QImage& Sheet, int SL, int ST, int SR,
              int SB) {
  if (R <= L || B <= T || SR <= SL || SB <= ST) return;
  const qreal d = Sheet.devicePixelRatio();
  P.drawImage(QRectF(L, T, R - L, B - T), Sheet,
              QRectF(SL * d, ST * d, (SR - SL) * d, (SB - ST) * d));
}

// The projector sheet, 86 × 36: the tile's background on the left 72 pixels,
// the lamp bar (rows 0..12) and the two snap marks (rows 20..32) in the strip
// x = 72..85.
void DrawProjectorSheet(QPainter& P) {
  P.fillRect(QRect(0, 0, 72, 36), kFace);
  DrawFrame3D(P, QRect(0, 0, 72, 36), Qt::white, kShadow);
  // The projector body: a darker case with a lens on its left.
  P.fillRect(QRect(3, 3, 66, 30), QColor(160, 160, 168));
  DrawFrame3D(P, QRect(3, 3, 66, 30), QColor(224, 224, 232), kDark);
  P.fillRect(QRect(6, 6, 18, 3), kDark);
  P.fillRect(QRect(7, 7, 3, 1), QColor(255, 230, 120));
  // The lamp window the bar rises in: bottom at y = 29.
  P.fillRect(QRect(7, 15, 16, 15), kDark);
  P.fillRect(QRect(8, 16, 14, 13), Qt::black);
  // The field for letter and tray position.
  P.fillRect(QRect(26, 12, 40, 18), Qt::white);
  DrawFrame3D(P, QRect(25, 11, 42, 20), kShadow, QColor(232, 232, 232));
  P.fillRect(QRect(42, 14, 1, 14), QColor(200, 200, 200));

  // Lamp bar: full height 13, lit yellow with a highlight and a shade.
  P.fillRect(QRect(72, 0, 14, 13), QColor(255, 208, 0));
  P.fillRect(QRect(72, 0, 2, 13), QColor(255, 240, 150));
  P.fillRect(QRect(84, 0, 2, 13), QColor(208, 150, 0));
  P.fillRect(QRect(72, 13, 14, 7), kFace);
  // Snap marks: two red blades that hide the bar.
  auto blade = [&](QRect R) {
    P.fillRect(R, QColor(200, 0, 0));
    P.fillRect(QRect(R.left(), R.top(), 1, R.height()), QColor(255, 110, 110));
    P.fillRect(QRect(R.right(), R.top(), 1, R.height()), QColor(110, 0, 0));
  };
  blade(QRect(72, 20, 6, 13));
  blade(QRect(78, 20, 8, 13));
  P.fillRect(QRect(72, 33, 14, 3), kFace);
}

// A relay picture, 24 × 20: a switch with its lever closed and a lit lamp
// (on) or open and a dark lamp (off).
void DrawRelayPicture(QPainter& P, bool On) {
  P.fillRect(QRect(0, 0, 24, 20), kFace);
  P.fillRect(QRect(1, 2, 22, 16), On ? QColor(0, 96, 0) : QColor(72, 72, 72));
  DrawFrame3D(P, QRect(0, 1, 24, 18), kShadow, Qt::white);
  // Contacts and lever.
  P.fillRect(QRect(3, 12, 3, 3), Qt::white);
  P.fillRect(QRect(12, 12, 3, 3), Qt::white);
  P.setRenderHint(QPainter::Antialiasing, true);
  P.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
  if (On)
    P.drawLine(QPointF(4.5, 12.5), QPointF(13.5, 12.5));
  else
    P.drawLine(QPointF(4.5, 12.5), QPointF(12.0, 6.0));
  // The lamp.
  P.setPen(QPen(kDark, 1));
  P.setBrush(On ? QColor(80, 255, 80) : QColor(40, 80, 40));
  P.drawEllipse(QRectF(16.5, 5.5, 5, 5));
  P.setRenderHint(QPainter::Antialiasing, false);
}

const QImage& ProjectorSheet(qreal Dpr) {
  static std::vector<TSheet> cache;
  return SheetAt(cache, Dpr, QSize(86, 36), DrawProjectorSheet);
}

const QImage& RelayPicture(qreal Dpr, bool On) {
  static std::vector<TSheet> on, off;
  return SheetAt(On ? on : off, Dpr, QSize(24, 20), [On](QPainter& P) { DrawRelayPicture(P, On); });
}

// The narrow tiles take a condensed face where there is one: "10.0" must fit
// into 23 pixels.
QFont MakeFont(int PixelSize, bool Bold, bool Narrow = false) {
  QFont f(QStringLiteral("Sans Serif"));
  f.setStyleHint(QFont::SansSerif);
  if (Narrow) f.setStretch(QFont::Condensed);
  f.setPixelSize(PixelSize);
  f.setBold(Bold);
  return f;
}

// Size 10 is 13 pixels at 96 dpi, the tiny size 7 is 9.
const QFont& CaptionFont() {
  static const QFont f = MakeFont(13, true);
  return f;
}
const QFont& ValueFont() {
  static const QFont f = MakeFont(12, false, true);
  return f;
}
const QFont& SmallFont() {
  static const QFont f = MakeFont(9, false, true);
  return f;
}

void TextAt(QPainter& P, int X, int Y, const QString& Text) {
  P.drawText(QRect(X, Y, 100, 30), Qt::AlignLeft | Qt::AlignTop, Text);
}

// Raised frame, sunken while dragged, plus the dark bottom and right edge.
void SmallTileFrame(QPainter& P, QSize Size, bool Dragging) {
  const QRect r(0, 0, Size.width() - 1, Size.height() - 1);
  if (Dragging)
    DrawFrame3D(P, r, kShadow, Qt::white);
  else
    DrawFrame3D(P, r, Qt::white, kShadow);
  P.fillRect(QRect(0, Size.height() - 1, Size.width(), 1), kDark);
  P.fillRect(QRect(Size.width() - 1, 0, 1, Size.height()), kDark);
}

}  // namespace

// --- TStatusTile ---------------------------------------------------------------

TStatusTile::TStatusTile(QSize Size, QWidget* parent) : QWidget(parent) {
  setFixedSize(Size);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStatusTile::SetGrid(int X, int Y) {
  gridX_ = std::max(X, 1);
  gridY_ = std::max(Y, 1);
}

void TStatusTile::SetNr(int V) {
  if (V == nr_) return;
  nr_ = V;
  Redraw();
}

void TStatusTile::Redraw() {
  bufferValid_ = false;
  update();
}

void TStatusTile::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const qreal dpr = p.device()->devicePixelRatioF();
  const QSize px(static_cast<int>(std::ceil(width() * dpr)),
                 static_cast<int>(std::ceil(height() * dpr)));
  if (!bufferValid_ || buffer_.size() != px || buffer_.devicePixelRatio() != dpr) {
    buffer_ = QImage(px, QImage::Format_RGB32);
    buffer_.setDevicePixelRatio(dpr);
    buffer_.fill(kFace);
    QPainter b(&buffer_);
    Render(b);
    bufferValid_ = true;
  }
  p.setClipRegion(event->region());
  p.drawImage(0, 0, buffer_);
}

void TStatusTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  grab_ = event->position().toPoint();
  dragging_ = true;
  raise();
  Redraw();
}

void TStatusTile::mouseMoveEvent(QMouseEvent* event) {
  QWidget* parent = parentWidget();
  if (!dragging_ || !parent) return;
  const QPoint at = parent->mapFromGlobal(event->globalPosition().toPoint()) - grab_;
  // Rounded down to the grid, then held inside the parent.
  auto place = [](int V, int Step, int Max) {
    V = V >= 0 ? V / Step * Step : -((-V + Step - 1) / Step) * Step;
    return std::clamp(V, 0, std::max(Max, 0));
  };
  const QPoint p(place(at.x(), gridX_, parent->width() - width()),
                 place(at.y(), gridY_, parent->height() - height()));
  if (p != pos()) move(p);
}

void TStatusTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) {
    event->ignore();
    return;
  }
  dragging_ = false;
  Redraw();
}

// --- TProjektor ----------------------------------------------------------------

TProjektor::TProjektor(QWidget* parent) : TStatusTile(QSize(kWidth, kHeight), parent) {}

int TProjektor::BarOffset(int Hell) {
  return (12000 - std::clamp(Hell, 0, 1000) * 12) / 1000;
}

void TProjektor::SetPos(int V) {
  if (V == pos_) return;
  pos_ = V;
  Redraw();
}

void TProjektor::SetHell(int V) {
  V = std::clamp(V, 0, 1000);
  if (V == hell_) return;
  const bool shows = BarOffset(V) != BarOffset(hell_);
  hell_ = V;
  if (shows) Redraw();
}

void TProjektor::SetSnap(bool V) {
  if (V == snap_) return;
  snap_ = V;
  Redraw();
}

void TProjektor::Render(QPainter& P) const {
  const QImage& sheet = ProjectorSheet(P.device()->devicePixelRatioF());
  CopyRect(P, 0, 0, 72, 36, sheet, 0, 0, 72, 36);
  P.setPen(Qt::black);
  P.setFont(CaptionFont());
  TextAt(P, 28, 14, QString(QChar('A' + Nr())));
  TextAt(P, 45, 14, QStringLiteral("%1").arg(pos_, 2, 10, QLatin1Char('0')));
  const int h = BarOffset(hell_);
  CopyRect(P, 8, h + 16, 22, 29, sheet, 72, h, 86, 13);
  if (Dragging()) {
    P.fillRect(QRect(0, 0, 1, 36), Qt::black);
    P.fillRect(QRect(0, 0, 72, 1), Qt::black);
    P.fillRect(QRect(71, 0, 1, 36), Qt::white);
    P.fillRect(QRect(0, 35, 72, 1), Qt::white);
  }
  if (snap_) {
    CopyRect(P, 8, 16, 14, 29, sheet, 72, 20, 78, 33);
    CopyRect(P, 16, 16, 22, 29, sheet, 78, 20, 86, 33);
  }
}

// --- TRelais -------------------------------------------------------------------

TRelais::TRelais(QWidget* parent) : TStatusTile(QSize(kWidth, kHeight), parent) {}

QChar TRelais::Letter(int Nr) {
  return QChar('A' + (Nr % 3) + 4 * (Nr / 3));
}

void TRelais::SetState(bool V) {
  if (V == state_) return;
  state_ = V;
  Redraw();
}

void TRelais::Render(QPainter& P) const {
  P.fillRect(QRect(0, 0, kWidth, kHeight), kFace);
  P.setPen(Qt::black);
  P.setFont(SmallFont());
  TextAt(P, 10, 1, QString(Letter(Nr())));
  P.drawImage(QPointF(1, 10), RelayPicture(P.device()->devicePixelRatioF(), state_));
  SmallTileFrame(P, size(), Dragging());
}

// --- TDimmer -------------------------------------------------------------------

TDimmer::TDimmer(QWidget* parent) : TStatusTile(QSize(kWidth, kHeight), parent) {}

QString TDimmer::VoltText(int Volt) {
  return QStringLiteral("%1.%2").arg(Volt / 100).arg(Volt % 100 / 10);
}

void TDimmer::SetVolt(int V) {
  V = std::clamp(V, 0, 0xFFFF);
  if (V == volt_) return;
  const bool shows = V / 10 != volt_ / 10;
  volt_ = V;
  if (shows) Redraw();
}

void TDimmer::Render(QPainter& P) const {
  P.fillRect(QRect(0, 0, kWidth, kHeight), kFace);
  P.setPen(Qt::black);
  P.setFont(SmallFont());
  TextAt(P, 1, 1, QStringLiteral("10V-") + QChar('A' + Nr()));
  P.setFont(ValueFont());
  P.drawText(QRect(1, 12, 23, 22), Qt::AlignCenter, VoltText(volt_));
  SmallTileFrame(P, size(), Dragging());
}

}  // namespace kadrin
