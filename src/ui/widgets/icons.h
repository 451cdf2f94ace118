#pragma once
// The program's own icons, drawn with QPainter from vector shapes at whatever
// size and pixel ratio a button asks for, so they stay sharp on every screen.
// All share one 20 × 20 design grid, one ink and a few accent colours.

#include <QIcon>
#include <QString>

class QPainter;

namespace kadrin {

enum class TIconKind {
  NewProject,
  OpenProject,
  SaveProject,
  Options,
  CurveEditor,
  Magnet,
  Grid,
  EditMode,
  FindMarker,
  SelectToEnd,
  SelectAll,
  Memory,
  Print,
  ZoomIn,
  ZoomOut,
  Info,
  Quit,
  Sync,
  Stop,
  Play,
  Record,
  CdCopy,
  GoToStart,
  AuxSource,
  DiaSource,
  AudioSource,
  Recycler,
  TrayPlanning,
  Tray,
  LightTable,
  Screen,
};

inline constexpr int kIconKinds = static_cast<int>(TIconKind::Screen) + 1;
// The size the main window's buttons show their icons at (logical pixels).
inline constexpr int kToolIconSize = 20;

// A scalable icon; disabled buttons get a grey version of the same drawing.
QIcon KadrinIcon(TIconKind Kind);
// Its name in the catalogue ("play", "magnet"), for tools and messages.
QString IconName(TIconKind Kind);
// Draws the icon into R (logical coordinates of P), as the icon engine does.
void PaintIcon(QPainter& P, const QRectF& R, TIconKind Kind, bool Enabled = true);

}  // namespace kadrin
