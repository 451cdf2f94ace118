#pragma once
// The five arrangements of the "Layout" menu, computed for a screen, and the
// rule that keeps a window read from a layout on a screen: a layout written
// on another computer, for another screen size, or damaged, must not put a
// window where nobody can reach it.

#include <QRect>
#include <vector>

#include "settings/windowlayout.h"

namespace kadrin {

// What a preset is computed from: the screen area the windows may use (its
// origin is added to every place) and the heights of the windows that stack
// below each other.
struct TPresetScreen {
  int Left = 0, Top = 0;
  int Width = 0, Height = 0;  // W and H
  int MainHeight = 0;         // M: the main window's frame
  int TrayHeight = 0;         // T: the tray editor's frame with three rows
  int ArrangerHeight = 0;     // the arranger's frame below the tray editor
};

// The virtual screen's scale the presets III to V set.
constexpr int kPresetScreenScale = 1020;

// Changes Layout to preset Preset (1..5; anything else changes nothing and
// gives false). True when the preset also wants "ScreenScale" set to
// kPresetScreenScale and the settings applied before the windows are placed.
bool ApplyPresetLayout(TWindowLayout& Layout, int Preset, const TPresetScreen& Screen);

// The track rows of a fresh standard: row i shows track i, rows 3 to 7 off.
void ResetTrackRows(TWindowLayout& Layout);

// R moved onto the screen it overlaps most (the nearest one when it overlaps
// none), no larger than that screen and wholly inside it. Unchanged without
// screens.
QRect PullOntoScreen(const QRect& R, const std::vector<QRect>& Screens);

}  // namespace kadrin
