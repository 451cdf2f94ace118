#pragma once
// What the track panels share when they draw: the form's colours (given as
// the program stores them, RGB in BGR order) and a box between two pixel
// columns given in either order.

#include <QColor>
#include <QRect>
#include <algorithm>

#include "ui/widgets/bevelpanel.h"

namespace kadrin::paneldraw {

inline const QColor kSilver = ColorFromRgb(12632256);
inline const QColor kWhite = ColorFromRgb(16777215);
inline const QColor kGrey = ColorFromRgb(8421504);
inline const QColor kRed = ColorFromRgb(255);
inline const QColor kNavy = ColorFromRgb(8388608);

inline QRect Box(int X1, int Y1, int X2, int Y2) {
  return QRect(QPoint(std::min(X1, X2), Y1), QPoint(std::max(X1, X2), Y2));
}

}  // namespace kadrin::paneldraw
