#pragma once
// The screen and its picture areas as the screen designer edits them: a
// working copy of the eight areas, which of them the projectors use, and the
// rules that keep them on the screen. Every area is one slide picture large.

#include <QRect>
#include <QSize>
#include <QString>
#include <array>

#include "settings/settings.h"

namespace kadrin {

// Picture areas lie on columns of four pixels: (X + 2) div 4 × 4.
int RoundAreaOffsetX(int X);
// The stored screen side for a drawing area of Inner pixels: (Inner + 2) div 4 × 4.
int ScreenSideFor(int Inner);

class TScreenLayout {
 public:
  static constexpr int kAreaWidth = 192;
  static constexpr int kAreaHeight = 128;
  static constexpr int kAreas = TSettings::kScreens;

  // The areas and the screen size of Settings; an area is used when at
  // least one projector lights it.
  explicit TScreenLayout(const TSettings& Settings);

  const TScreenValues& Area(int I) const { return areas_[static_cast<size_t>(I)]; }
  QRect AreaRect(int I) const;
  // The area's name, or its number 1..8 when it has none.
  QString Caption(int I) const;
  bool Used(int I) const { return used_[static_cast<size_t>(I)]; }
  void SetUsed(int I, bool Used) { used_[static_cast<size_t>(I)] = Used; }
  // The first used area, or -1.
  int FirstUsed() const;
  // The first used area whose rectangle holds the point, or -1.
  int AreaAt(const QPoint& P) const;

  // The bounding box of all eight areas, used or not: the largest right and
  // bottom edge.
  QSize Extent() const;
  // The screen as opened: the stored size, grown to hold every area.
  QSize ScreenSize() const;

  // Puts area I's top-left corner near (X, Y) on a screen of Screen pixels:
  // OffsetX on its column of four, and the area at least one pixel inside
  // the right and bottom edge (never left of or above the screen).
  void MoveArea(int I, int X, int Y, const QSize& Screen);
  // Moves all areas together so that the smallest OffsetX and OffsetY are 0.
  void Adjust();
  // Every area to (0, 0).
  void Reset();

  // Writes the names and offsets and the screen size for a drawing area of
  // Screen pixels into Settings.
  void WriteTo(TSettings& Settings, const QSize& Screen) const;

 private:
  std::array<TScreenValues, kAreas> areas_;
  std::array<bool, kAreas> used_{};
  QSize stored_;
};

}  // namespace kadrin
