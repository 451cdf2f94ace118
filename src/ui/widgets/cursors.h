#pragma once
// The program's own mouse cursors, drawn in code so that they stay sharp at
// every device pixel ratio.

#include <QCursor>

namespace kadrin {

constexpr int kCurMarker = 10;   // "CUR_MARKER": over a cursor line that can be dragged
constexpr int kCurZoom = 11;     // "CUR_ZOOM": over the ruler
constexpr int kCurBtnDrag = 12;  // "CUR_BTNDRAG": dragging a track button

// The cursor of that number; the arrow for an unknown number.
QCursor KadrinCursor(int Number);
// Which of the numbers above a cursor is; 0 for any other cursor.
int KadrinCursorNumber(const QCursor& C);

}  // namespace kadrin
