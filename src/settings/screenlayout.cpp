/*
 * Holds the screen designer's working copy of the picture areas taken from TSettings, plus the
 * stored screen size and which areas some projector lights. Editing calls change only this copy.
 * WriteTo puts names, offsets and the screen size back into a TSettings, while the used flags stay
 * here. OffsetX values are kept on columns of four pixels.
 */
#include "settings/screenlayout.h"

#include <algorithm>
#include <cstdint>

namespace kadrin {

// For example, X = 5 gives 4 and X = 6 gives 8.
int RoundAreaOffsetX(int X) {
  // Rounded, not truncated, with div toward zero.
  return static_cast<int>((int64_t{X} + 2) / 4 * 4);
}

// Inner = 1021 gives 1020.
int ScreenSideFor(int Inner) {
  return static_cast<int>((int64_t{Inner} + 2) / 4 * 4);
}

TScreenLayout::TScreenLayout(const TSettings& Settings)
    : areas_(Settings.Screens),
      stored_(Settings.VirtualScreen.RealSizeX, Settings.VirtualScreen.RealSizeY) {
  // ProScreen values outside 0..kAreas-1 mark no area; several projectors on one area just leave
  // it marked.
  for (const TProjectorValues& p : Settings.Projectors)
    if (p.ProScreen >= 0 && p.ProScreen < kAreas) used_[static_cast<size_t>(p.ProScreen)] = true;
}

QRect TScreenLayout::AreaRect(int I) const {
  return QRect(Area(I).OffsetX, Area(I).OffsetY, kAreaWidth, kAreaHeight);
}

QString TScreenLayout::Caption(int I) const {
  const QString& name = Area(I).ScrName;
  return name.isEmpty() ? QString::number(I + 1) : name;
}

int TScreenLayout::FirstUsed() const {
  for (int i = 0; i < kAreas; ++i)
    if (Used(i)) return i;
  return -1;
}

int TScreenLayout::AreaAt(const QPoint& P) const {
  for (int i = 0; i < kAreas; ++i)
    if (Used(i) && AreaRect(i).contains(P)) return i;
  return -1;
}

QSize TScreenLayout::Extent() const {
  int right = 0, bottom = 0;
  for (const TScreenValues& a : areas_) {
    right = std::max(right, a.OffsetX + kAreaWidth);
    bottom = std::max(bottom, a.OffsetY + kAreaHeight);
  }
  return QSize(right, bottom);
}

QSize TScreenLayout::ScreenSize() const {
  return stored_.expandedTo(Extent());
}

void TScreenLayout::MoveArea(int I, int X, int Y, const QSize& Screen) {
  // The upper limits first: on a screen one picture wide the area stays at 0.
  const int maxX = (Screen.width() - kAreaWidth - 1) / 4 * 4;
  const int maxY = Screen.height() - kAreaHeight - 1;
  TScreenValues& a = areas_[static_cast<size_t>(I)];
  a.OffsetX = std::max(0, std::min(RoundAreaOffsetX(X), maxX));
  a.OffsetY = std::max(0, std::min(Y, maxY));
}

void TScreenLayout::Adjust() {
  // Subtracting the smallest offsets keeps the areas' relative positions. It also keeps every
  // OffsetX on a column of four when all of them were on one before.
  int left = areas_[0].OffsetX, top = areas_[0].OffsetY;
  for (const TScreenValues& a : areas_) {
    left = std::min(left, a.OffsetX);
    top = std::min(top, a.OffsetY);
  }
  for (TScreenValues& a : areas_) {
    a.OffsetX -= left;
    a.OffsetY -= top;
  }
}

void TScreenLayout::Reset() {
  for (TScreenValues& a : areas_) a.OffsetX = a.OffsetY = 0;
}

void TScreenLayout::WriteTo(TSettings& Settings, const QSize& Screen) const {
  Settings.Screens = areas_;
  Settings.VirtualScreen.RealSizeX = ScreenSideFor(Screen.width());
  Settings.VirtualScreen.RealSizeY = ScreenSideFor(Screen.height());
}

}  // namespace kadrin
