/*
 * Draws the program's icons as vector shapes on a 20-unit grid. PaintIcon fits a square into the
 * target, scales the painter so the grid fills it, and Draw picks one drawing routine per
 * TIconKind. Each routine sets pen and brush through TInk, which greys every colour for disabled
 * icons. TVectorIconEngine wraps PaintIcon in a QIconEngine so a QIcon renders at whatever size or
 * painter it is given. kIcons maps each kind to its name and is checked at compile time to follow
 * the enum order.
 */
#include "ui/widgets/icons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <array>

namespace kadrin {

namespace {

// Thin lines are 1 unit wide on half-unit coordinates and bold ones 2 units on
// whole units: both fall on pixel edges at 1× and at 2×, so they stay crisp.
constexpr qreal kGrid = 20.0;

// Shared palette; kInk is also the default outline of TInk::Shape.
const QColor kInk(38, 38, 38);
const QColor kPaper(255, 255, 255);
const QColor kBlue(47, 111, 214);
const QColor kGreen(31, 157, 58);
const QColor kRed(211, 47, 47);
const QColor kYellow(240, 180, 0);
const QColor kLocator(0, 176, 0);
const QColor kLight(215, 215, 215);

// What an icon draws with: its colours, greyed when the button is disabled.
class TInk {
 public:
  // Holds a reference to the painter, so it must not outlive it. Every setter replaces both pen
  // and brush, so no state from the previous shape leaks into the next.
  TInk(QPainter& P, bool Enabled) : p_(P), enabled_(Enabled) {}

  QColor C(const QColor& Colour) const {
    if (enabled_) return Colour;
    // A disabled colour becomes a grey between 175 and 235 from its luminance, keeping alpha: kInk
    // (grey 38) gives 175 + 38 * 60 / 255 = 183, white gives 235.
    const int v = 175 + qGray(Colour.rgb()) * 60 / 255;
    return QColor(v, v, v, Colour.alpha());
  }
  // Outline in a colour (no fill), or fill and outline, or fill only.
  QPainter& Line(const QColor& Colour, qreal Width = 1.0) {
    // Flat caps and mitre joins keep line ends exactly on the given points instead of growing by
    // half the width.
    p_.setPen(QPen(C(Colour), Width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p_.setBrush(Qt::NoBrush);
    return p_;
  }
  QPainter& RoundLine(const QColor& Colour, qreal Width) {
    p_.setPen(QPen(C(Colour), Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.setBrush(Qt::NoBrush);
    return p_;
  }
  // The outline is 1 unit wide, so shapes drawn this way sit on half-unit coordinates.
  QPainter& Shape(const QColor& FillColour, const QColor& Outline = kInk) {
    p_.setPen(QPen(C(Outline), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p_.setBrush(C(FillColour));
    return p_;
  }
  QPainter& Fill(const QColor& Colour) {
    // No pen, so a fill on whole units has its edges exactly on them.
    p_.setPen(Qt::NoPen);
    p_.setBrush(C(Colour));
    return p_;
  }

 private:
  QPainter& p_;
  bool enabled_;
};

QPolygonF Poly(std::initializer_list<QPointF> Points) {
  return QPolygonF(QList<QPointF>(Points));
}

// An arrowhead at the end of a circular arc, pointing along the arc.
void ArcArrow(TInk& K, QPointF Centre, qreal R, qreal StartDeg, qreal SpanDeg, const QColor& C) {
  QPainterPath arc;
  const QRectF box(Centre.x() - R, Centre.y() - R, 2 * R, 2 * R);
  // Qt arc angles are in degrees, counter-clockwise from three o'clock; a negative span runs
  // clockwise.
  arc.arcMoveTo(box, StartDeg);
  arc.arcTo(box, StartDeg, SpanDeg);
  K.Line(C, 2.0).drawPath(arc);
  const qreal end = qDegreesToRadians(StartDeg + SpanDeg);
  // The sine is subtracted because arc angles count upwards while screen y grows downwards.
  const QPointF tip(Centre.x() + R * qCos(end), Centre.y() - R * qSin(end));
  // The tangent in screen coordinates (y grows downwards), in the arc's direction.
  const qreal sign = SpanDeg > 0 ? 1 : -1;
  // The derivative of (cos, -sin) is (-sin, -cos); a clockwise span reverses it. At an end angle
  // of 90° and a positive span, along is (-1, 0): at the top of the circle, moving left.
  const QPointF along(-qSin(end) * sign, -qCos(end) * sign);
  // The head is a triangle 3 units ahead of the tip and 3 units either side, set half a unit back.
  const QPointF across(-along.y(), along.x());
  K.Fill(C).drawPolygon(Poly(
      {tip + along * 3.0, tip + across * 3.0 - along * 0.5, tip - across * 3.0 - along * 0.5}));
}

void Magnifier(TInk& K) {
  // The handle is drawn first; the paper-filled lens drawn next covers its inner end.
  K.RoundLine(kInk, 3.0).drawLine(QPointF(12.5, 12.5), QPointF(17.5, 17.5));
  QPainter& p = K.Line(kInk, 2.0);
  p.setBrush(K.C(kPaper));
  p.drawEllipse(QPointF(8, 8), 5, 5);
}

void Tray(TInk& K, QPointF Centre, qreal R) {
  // A grey disc with a white hub and twelve marks every 30°, from 55 % to 85 % of the radius.
  K.Shape(kLight).drawEllipse(Centre, R, R);
  K.Shape(kPaper).drawEllipse(Centre, R * 0.35, R * 0.35);
  QPainter& p = K.Line(kInk, 1.0);
  for (int i = 0; i < 12; ++i) {
    const qreal a = qDegreesToRadians(i * 30.0);
    const QPointF d(qCos(a), qSin(a));
    p.drawLine(Centre + d * (R * 0.55), Centre + d * (R * 0.85));
  }
}

void DrawNewProject(TInk& K) {
  // A page with its top-right corner folded; the fold and three grey text lines are drawn over it.
  K.Shape(kPaper).drawPolygon(
      Poly({{4.5, 1.5}, {11.5, 1.5}, {15.5, 5.5}, {15.5, 18.5}, {4.5, 18.5}}));
  K.Line(kInk).drawPolyline(Poly({{11.5, 1.5}, {11.5, 5.5}, {15.5, 5.5}}));
  QPainter& p = K.Line(QColor(150, 150, 150));
  for (qreal y : {9.5, 12.5, 15.5}) p.drawLine(QPointF(7, y), QPointF(13, y));
}

void DrawOpenProject(TInk& K) {
  K.Shape(QColor(233, 196, 106))
      .drawPolygon(
          Poly({{1.5, 3.5}, {7.5, 3.5}, {9.5, 5.5}, {16.5, 5.5}, {16.5, 16.5}, {1.5, 16.5}}));
  // The front flap is drawn after the folder's back so it covers the back's lower part, slanted to
  // the right.
  K.Shape(QColor(247, 218, 146))
      .drawPolygon(Poly({{1.5, 16.5}, {4.5, 8.5}, {19.5, 8.5}, {16.5, 16.5}}));
}

void DrawSaveProject(TInk& K) {
  K.Shape(kBlue).drawPolygon(
      Poly({{2.5, 2.5}, {14.5, 2.5}, {17.5, 5.5}, {17.5, 17.5}, {2.5, 17.5}}));
  K.Shape(kLight).drawRect(QRectF(5.5, 2.5, 8, 5));
  // The shutter slot, filled on whole units so it sits exactly inside the label.
  K.Fill(kInk).drawRect(QRectF(10, 3, 2, 3));
  K.Shape(kPaper).drawRect(QRectF(5.5, 10.5, 9, 7));
}

void DrawOptions(TInk& K) {
  QPainterPath gear;
  gear.addEllipse(QPointF(10, 10), 6.5, 6.5);
  // Eight teeth, each a 3.5 × 4 box from 9 to 5 units above the centre, turned in 45° steps. Each
  // reaches into the 6.5-unit body, so the union is one outline.
  for (int i = 0; i < 8; ++i) {
    QPainterPath tooth;
    tooth.addRect(QRectF(-1.75, -9, 3.5, 4));
    QTransform t;
    t.translate(10, 10);
    t.rotate(i * 45.0);
    gear = gear.united(t.map(tooth));
  }
  QPainterPath hole;
  hole.addEllipse(QPointF(10, 10), 2.5, 2.5);
  // Subtracting the hole leaves the centre transparent rather than painted over in white.
  K.Fill(kInk).drawPath(gear.subtracted(hole));
}

void DrawCurveEditor(TInk& K) {
  K.Line(kInk).drawPolyline(Poly({{3.5, 2}, {3.5, 16.5}, {18, 16.5}}));
  QPainterPath curve(QPointF(3.5, 16.5));
  // The curve starts at the corner of the axes and ends level with their top.
  curve.cubicTo(QPointF(11, 16.5), QPointF(9, 3.5), QPointF(17, 3.5));
  K.RoundLine(kBlue, 2.0).drawPath(curve);
}

void DrawMagnet(TInk& K) {
  QPainterPath u(QPointF(5, 14));
  u.lineTo(5, 9);
  // From the left point (5, 9), a -180° sweep runs clockwise over the top to (15, 9), closing the
  // U of the magnet.
  u.arcTo(QRectF(5, 4, 10, 10), 180, -180);
  u.lineTo(15, 14);
  K.Line(kRed, 4.0).drawPath(u);
  // Grey pole tips under both legs of the 4-unit-wide U.
  K.Fill(QColor(160, 160, 160)).drawRect(QRectF(3, 14, 4, 4));
  K.Fill(QColor(160, 160, 160)).drawRect(QRectF(13, 14, 4, 4));
}

void DrawGrid(TInk& K) {
  K.Shape(kPaper).drawRect(QRectF(2.5, 2.5, 15, 15));
  QPainter& p = K.Line(kInk);
  for (qreal v : {7.5, 12.5}) {
    // Two lines each way split the white square into three by three cells; the centre cell is
    // filled blue.
    p.drawLine(QPointF(v, 3), QPointF(v, 17));
    p.drawLine(QPointF(3, v), QPointF(17, v));
  }
  K.Fill(kBlue).drawRect(QRectF(8, 8, 4, 4));
}

void DrawEditMode(TInk& K, QPainter& P) {
  // The pencil is drawn in a frame turned 45° anticlockwise about the grid centre; save and
  // restore keep that turn out of later drawing.
  P.save();
  P.translate(10, 10);
  P.rotate(-45);
  K.Shape(kYellow).drawRect(QRectF(-5, -2.5, 10, 5));
  K.Shape(QColor(224, 112, 112)).drawRect(QRectF(5, -2.5, 3, 5));
  K.Shape(QColor(243, 217, 168)).drawPolygon(Poly({{-5, -2.5}, {-5, 2.5}, {-9, 0}}));
  K.Fill(kInk).drawPolygon(Poly({{-7.6, -0.9}, {-7.6, 0.9}, {-9, 0}}));
  P.restore();
}

void DrawFindMarker(TInk& K) {
  K.Line(kInk, 2.0).drawLine(QPointF(4, 2), QPointF(4, 18));
  // A red flag on a pole, with a small magnifier at its foot; as in Magnifier, the handle goes
  // first and the lens covers it.
  K.Fill(kRed).drawPolygon(Poly({{5, 2}, {14, 2}, {11.5, 5}, {14, 8}, {5, 8}}));
  K.RoundLine(kInk, 2.5).drawLine(QPointF(15.5, 15.5), QPointF(18.5, 18.5));
  QPainter& p = K.Line(kInk, 1.0);
  p.setBrush(K.C(kPaper));
  p.drawEllipse(QPointF(12.5, 12.5), 3.5, 3.5);
}

void DrawSelectToEnd(TInk& K) {
  // A green locator line with an arrow pointing right from it.
  K.Line(kLocator, 2.0).drawLine(QPointF(3, 3), QPointF(3, 17));
  K.Line(kInk, 2.0).drawLine(QPointF(6, 10), QPointF(14, 10));
  K.Fill(kInk).drawPolygon(Poly({{13, 5.5}, {18.5, 10}, {13, 14.5}}));
}

void DrawSelectAll(TInk& K) {
  QPainter& p = K.Line(kInk, 2.0);
  // Two bars with a double arrow between them.
  p.drawLine(QPointF(2, 3), QPointF(2, 17));
  p.drawLine(QPointF(18, 3), QPointF(18, 17));
  p.drawLine(QPointF(7, 10), QPointF(13, 10));
  K.Fill(kInk).drawPolygon(Poly({{8, 6}, {4, 10}, {8, 14}}));
  K.Fill(kInk).drawPolygon(Poly({{12, 6}, {16, 10}, {12, 14}}));
}

void DrawMemory(TInk& K) {
  QPainter& p = K.Line(kInk);
  // Four pins each side of a black chip, a notch at its top and a yellow label.
  for (qreal y : {5.5, 8.5, 11.5, 14.5}) {
    p.drawLine(QPointF(2, y), QPointF(5, y));
    p.drawLine(QPointF(15, y), QPointF(18, y));
  }
  K.Fill(kInk).drawRect(QRectF(5, 3, 10, 14));
  K.Fill(kPaper).drawEllipse(QPointF(10, 3), 1.5, 1.5);
  K.Fill(kYellow).drawRect(QRectF(7, 12, 6, 3));
}

void DrawPrint(TInk& K) {
  // Order matters: the input sheet, then the printer body over its lower part, then the output
  // sheet over the body.
  K.Shape(kPaper).drawRect(QRectF(5.5, 1.5, 9, 6));
  K.Shape(QColor(190, 190, 190)).drawRect(QRectF(1.5, 6.5, 17, 8));
  K.Fill(kGreen).drawRect(QRectF(15, 8, 2, 2));
  K.Shape(kPaper).drawRect(QRectF(5.5, 11.5, 9, 7));
  QPainter& p = K.Line(QColor(150, 150, 150));
  for (qreal y : {14.5, 16.5}) p.drawLine(QPointF(7, y), QPointF(13, y));
}

void DrawZoom(TInk& K, bool In) {
  Magnifier(K);
  QPainter& p = K.Line(kInk, 2.0);
  p.drawLine(QPointF(5, 8), QPointF(11, 8));
  // Zoom out has only the minus; zoom in adds the vertical stroke.
  if (In) p.drawLine(QPointF(8, 5), QPointF(8, 11));
}

void DrawInfo(TInk& K) {
  K.Fill(kBlue).drawEllipse(QPointF(10, 10), 8.5, 8.5);
  K.Fill(kPaper).drawEllipse(QPointF(10, 5.5), 1.5, 1.5);
  // The white dot and stem of the "i" on a blue disc.
  K.Fill(kPaper).drawRect(QRectF(9, 8, 2, 7));
}

void DrawQuit(TInk& K) {
  QPainterPath arc;
  const QRectF box(3.5, 4, 13, 13);
  arc.arcMoveTo(box, 120);
  // The arc runs 300° from 120°, leaving a 60° gap at the top where the vertical bar stands.
  arc.arcTo(box, 120, 300);
  K.RoundLine(kRed, 2.0).drawPath(arc);
  K.RoundLine(kRed, 2.0).drawLine(QPointF(10, 2), QPointF(10, 9));
}

void DrawSync(TInk& K) {
  // Two 150° clockwise arcs, starting 180° apart, make a circle of two chasing arrows.
  ArcArrow(K, QPointF(10, 10), 6.5, 200, -150, kBlue);
  ArcArrow(K, QPointF(10, 10), 6.5, 20, -150, kBlue);
}

void DrawCdCopy(TInk& K) {
  K.Shape(kLight).drawEllipse(QPointF(8.5, 8.5), 7, 7);
  // drawArc takes sixteenths of a degree: a white highlight from 100° to 160° on the grey disc.
  K.Line(kPaper, 1.0).drawArc(QRectF(3.5, 3.5, 10, 10), 100 * 16, 60 * 16);
  K.Shape(kPaper).drawEllipse(QPointF(8.5, 8.5), 2, 2);
  K.Line(kBlue, 2.0).drawLine(QPointF(16, 10), QPointF(16, 15));
  // A blue arrow pointing down at the lower right of the disc.
  K.Fill(kBlue).drawPolygon(Poly({{12.5, 14.5}, {19.5, 14.5}, {16, 18.5}}));
}

void DrawGoToStart(TInk& K) {
  // A bar at the left with an arrow pointing towards it.
  K.Line(kInk, 2.0).drawLine(QPointF(3, 3), QPointF(3, 17));
  K.Line(kInk, 2.0).drawLine(QPointF(10, 10), QPointF(17, 10));
  K.Fill(kInk).drawPolygon(Poly({{11, 5.5}, {5.5, 10}, {11, 14.5}}));
}

void DrawAuxSource(TInk& K) {
  // An on/off switch with a lamp: relays and dimmer channels.
  K.Fill(kYellow).drawEllipse(QPointF(10, 6), 4.5, 4.5);
  K.Line(kInk).drawEllipse(QPointF(10, 6), 4.5, 4.5);
  K.Shape(kLight).drawRect(QRectF(7.5, 10.5, 5, 2));
  QPainterPath pill;
  pill.addRoundedRect(QRectF(2.5, 13.5, 15, 6), 3, 3);
  K.Shape(kGreen).drawPath(pill);
  K.Shape(kPaper).drawEllipse(QPointF(14.5, 16.5), 2, 2);
}

void DrawDiaSource(TInk& K) {
  // A light slide frame with a blue sky, green hills and a yellow sun.
  K.Shape(QColor(242, 242, 242)).drawRect(QRectF(1.5, 1.5, 17, 17));
  K.Shape(QColor(126, 200, 240)).drawRect(QRectF(4.5, 5.5, 11, 9));
  K.Fill(kGreen).drawPolygon(
      Poly({{5, 14}, {5, 11.5}, {8.5, 9}, {11.5, 11.5}, {15, 10}, {15, 14}}));
  K.Fill(kYellow).drawEllipse(QPointF(12.5, 8), 1.3, 1.3);
}

void DrawAudioSource(TInk& K) {
  // Bar lengths of a small waveform; bars are 2 units apart on half-unit x, centred on y 10.
  constexpr std::array<qreal, 8> kHeights = {4, 9, 14, 7, 16, 11, 6, 3};
  QPainter& p = K.Line(kBlue, 1.0);
  for (size_t i = 0; i < kHeights.size(); ++i) {
    const qreal x = 3.5 + 2.0 * static_cast<qreal>(i);
    p.drawLine(QPointF(x, 10 - kHeights[i] / 2), QPointF(x, 10 + kHeights[i] / 2));
  }
}

void DrawRecycler(TInk& K) {
  // Lid handle, lid bar, then the bin body with three grooves.
  K.Shape(kLight).drawRect(QRectF(7.5, 1.5, 5, 2));
  K.Line(kInk, 2.0).drawLine(QPointF(2, 4.5), QPointF(18, 4.5));
  K.Shape(QColor(207, 216, 220))
      .drawPolygon(Poly({{4.5, 6.5}, {5.5, 18.5}, {14.5, 18.5}, {15.5, 6.5}}));
  QPainter& p = K.Line(kInk);
  for (qreal x : {7.5, 10.0, 12.5}) p.drawLine(QPointF(x, 9), QPointF(x, 16));
}

void DrawTrayPlanning(TInk& K) {
  // The tray is moved down and left and made smaller to leave room for the star at the top right.
  Tray(K, QPointF(9, 11), 7.5);
  K.Fill(kYellow).drawPolygon(
      Poly({{16, 0.5}, {17, 3}, {19.5, 4}, {17, 5}, {16, 7.5}, {15, 5}, {12.5, 4}, {15, 3}}));
}

void DrawLightTable(TInk& K) {
  // A lit table top with three slides on it and two legs below.
  K.Shape(QColor(255, 246, 200)).drawRect(QRectF(1.5, 3.5, 17, 10));
  K.Shape(kPaper).drawRect(QRectF(3.5, 5.5, 4, 3));
  K.Shape(kPaper).drawRect(QRectF(9.5, 5.5, 4, 3));
  K.Shape(kPaper).drawRect(QRectF(6.5, 9.5, 4, 3));
  K.Line(kInk, 2.0).drawLine(QPointF(4, 14), QPointF(4, 19));
  K.Line(kInk, 2.0).drawLine(QPointF(16, 14), QPointF(16, 19));
}

void DrawScreen(TInk& K) {
  // A bar with a white screen hanging from it, over a stand and two feet.
  K.Line(kInk, 2.0).drawLine(QPointF(2, 3), QPointF(18, 3));
  K.Shape(kPaper).drawRect(QRectF(3.5, 4.5, 13, 9));
  K.Line(kInk, 1.0).drawLine(QPointF(10.5, 13.5), QPointF(10.5, 19));
  K.Line(kInk, 1.0).drawPolyline(Poly({{6.5, 19.5}, {10.5, 16.5}, {14.5, 19.5}}));
}

struct TIconDef {
  TIconKind kind;
  const char* name;
};

// Indexed by the enum value; the name is what IconName returns.
constexpr std::array<TIconDef, kIconKinds> kIcons = {{
    {TIconKind::NewProject, "new-project"},
    {TIconKind::OpenProject, "open-project"},
    {TIconKind::SaveProject, "save-project"},
    {TIconKind::Options, "options"},
    {TIconKind::CurveEditor, "curve-editor"},
    {TIconKind::Magnet, "magnet"},
    {TIconKind::Grid, "grid"},
    {TIconKind::EditMode, "edit-mode"},
    {TIconKind::FindMarker, "find-marker"},
    {TIconKind::SelectToEnd, "select-to-end"},
    {TIconKind::SelectAll, "select-all"},
    {TIconKind::Memory, "memory"},
    {TIconKind::Print, "print"},
    {TIconKind::ZoomIn, "zoom-in"},
    {TIconKind::ZoomOut, "zoom-out"},
    {TIconKind::Info, "info"},
    {TIconKind::Quit, "quit"},
    {TIconKind::Sync, "sync"},
    {TIconKind::Stop, "stop"},
    {TIconKind::Play, "play"},
    {TIconKind::Record, "record"},
    {TIconKind::CdCopy, "cd-copy"},
    {TIconKind::GoToStart, "go-to-start"},
    {TIconKind::AuxSource, "aux-source"},
    {TIconKind::DiaSource, "dia-source"},
    {TIconKind::AudioSource, "audio-source"},
    {TIconKind::Recycler, "recycler"},
    {TIconKind::TrayPlanning, "tray-planning"},
    {TIconKind::Tray, "tray"},
    {TIconKind::LightTable, "light-table"},
    {TIconKind::Screen, "screen"},
}};

constexpr bool InEnumOrder() {
  for (size_t i = 0; i < kIcons.size(); ++i)
    if (static_cast<size_t>(kIcons[i].kind) != i) return false;
  return true;
}
// With this check, IconName can index kIcons directly by the kind.
static_assert(InEnumOrder(), "the catalogue follows TIconKind");

void Draw(QPainter& P, TIconKind Kind, TInk& K) {
  // There is no default case; a value outside the enum draws nothing.
  switch (Kind) {
    case TIconKind::NewProject:
      return DrawNewProject(K);
    case TIconKind::OpenProject:
      return DrawOpenProject(K);
    case TIconKind::SaveProject:
      return DrawSaveProject(K);
    case TIconKind::Options:
      return DrawOptions(K);
    case TIconKind::CurveEditor:
      return DrawCurveEditor(K);
    case TIconKind::Magnet:
      return DrawMagnet(K);
    case TIconKind::Grid:
      return DrawGrid(K);
    case TIconKind::EditMode:
      // This routine needs the painter itself, to rotate it.
      return DrawEditMode(K, P);
    case TIconKind::FindMarker:
      return DrawFindMarker(K);
    case TIconKind::SelectToEnd:
      return DrawSelectToEnd(K);
    case TIconKind::SelectAll:
      return DrawSelectAll(K);
    case TIconKind::Memory:
      return DrawMemory(K);
    case TIconKind::Print:
      return DrawPrint(K);
    case TIconKind::ZoomIn:
      return DrawZoom(K, true);
    case TIconKind::ZoomOut:
      return DrawZoom(K, false);
    case TIconKind::Info:
      return DrawInfo(K);
    case TIconKind::Quit:
      return DrawQuit(K);
    case TIconKind::Sync:
      return DrawSync(K);
    case TIconKind::Stop:
      K.Fill(kInk).drawRect(QRectF(5, 5, 10, 10));
      return;
    case TIconKind::Play:
      K.Fill(kGreen).drawPolygon(Poly({{6, 4}, {6, 16}, {16, 10}}));
      return;
    case TIconKind::Record:
      K.Fill(kRed).drawEllipse(QPointF(10, 10), 6, 6);
      return;
    case TIconKind::CdCopy:
      return DrawCdCopy(K);
    case TIconKind::GoToStart:
      return DrawGoToStart(K);
    case TIconKind::AuxSource:
      return DrawAuxSource(K);
    case TIconKind::DiaSource:
      return DrawDiaSource(K);
    case TIconKind::AudioSource:
      return DrawAudioSource(K);
    case TIconKind::Recycler:
      return DrawRecycler(K);
    case TIconKind::TrayPlanning:
      return DrawTrayPlanning(K);
    case TIconKind::Tray:
      // The full-size tray fills the grid: centre 10, radius 8.5.
      return Tray(K, QPointF(10, 10), 8.5);
    case TIconKind::LightTable:
      return DrawLightTable(K);
    case TIconKind::Screen:
      return DrawScreen(K);
  }
}

// Renders on demand at the exact pixel size asked for; nothing is cached, the
// drawings are a handful of shapes.
class TVectorIconEngine : public QIconEngine {
 public:
  explicit TVectorIconEngine(TIconKind Kind) : kind_(Kind) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // Draws straight onto the given painter, so the resolution follows that painter's device. Only
    // the Disabled mode greys the drawing; Active and Selected look like Normal.
    PaintIcon(*painter, QRectF(rect), kind_, mode != QIcon::Disabled);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // Passes ratio 1, so the size is taken as device pixels.
    return scaledPixmap(size, mode, state, 1.0);
  }
  // Size is in device pixels here; the icon fills it.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
    // Starts transparent; the painter lives in its own block so it has finished before the image
    // becomes a pixmap.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      QPainter p(&img);
      PaintIcon(p, QRectF(QPointF(0, 0), QSizeF(size)), kind_, mode != QIcon::Disabled);
    }
    return QPixmap::fromImage(img);
  }
  // Any size is available, since the drawing scales.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new TVectorIconEngine(kind_); }
  QString key() const override { return QStringLiteral("kadrin-vector"); }
  QString iconName() override { return IconName(kind_); }
  // Never null, so a QIcon built on this engine always counts as having content.
  bool isNull() override { return false; }

 private:
  TIconKind kind_;
};

}  // namespace

QIcon KadrinIcon(TIconKind Kind) {
  // The QIcon takes ownership of the engine.
  return QIcon(new TVectorIconEngine(Kind));
}

QString IconName(TIconKind Kind) {
  // Kind must be one of the enum's values; any other value indexes outside the catalogue.
  return QString::fromLatin1(kIcons[static_cast<size_t>(Kind)].name);
}

void PaintIcon(QPainter& P, const QRectF& R, TIconKind Kind, bool Enabled) {
  P.save();
  // Needed for the circles, arcs and diagonals; straight lines on half units stay crisp without
  // it.
  P.setRenderHint(QPainter::Antialiasing);
  // Square, centred in R.
  const qreal side = std::min(R.width(), R.height());
  // Example: R = (0, 0, 30, 20) gives side 20, origin (5, 0) and scale 1; a 40 × 40 rectangle
  // gives scale 2.
  P.translate(R.center().x() - side / 2, R.center().y() - side / 2);
  P.scale(side / kGrid, side / kGrid);
  TInk ink(P, Enabled);
  Draw(P, Kind, ink);
  P.restore();
}

}  // namespace kadrin
