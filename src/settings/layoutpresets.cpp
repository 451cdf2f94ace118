/*
 * Computes the window places of the five layout presets for one screen, and keeps a rectangle
 * reachable on a set of screens. ApplyPresetLayout places windows relative to the usable area and
 * then adds that area's origin in one final pass. PullOntoScreen ranks screens by SharedArea, then
 * by GapBetween, and clamps the rectangle into the winner.
 */
#include "settings/layoutpresets.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kadrin {

namespace {

void SetPlace(TWindowPlace& P, int Left, int Top, int Width, int Height) {
  P.Left = Left;
  P.Top = Top;
  P.Width = Width;
  P.Height = Height;
}

// The status window's usual place: beside the main window's tools.
void StandardStatusPlace(TWindowLayout& L, int W) {
  // The status window runs from x 690 to 10 pixels short of the right edge: W = 1024 gives width
  // 324.
  if (W >= 700)
    SetPlace(L.Status, 690, 22, W - 700, 88);
  else
    SetPlace(L.Status, 500, 22, 140, 88);
}

// Squared distance between two rectangles (0 when they touch or overlap).
int64_t GapBetween(const QRect& A, const QRect& B) {
  // QRect's right() and bottom() are the last pixel inside, hence the -1. A spanning x 0..99 and B
  // starting at x 150 give dx 50; adjacent rectangles give 0. Squares keep the ordering without a
  // root.
  const int64_t dx = std::max({0, B.left() - A.right() - 1, A.left() - B.right() - 1});
  const int64_t dy = std::max({0, B.top() - A.bottom() - 1, A.top() - B.bottom() - 1});
  return dx * dx + dy * dy;
}

int64_t SharedArea(const QRect& A, const QRect& B) {
  const QRect i = A.intersected(B);
  return i.isEmpty() ? 0 : int64_t{i.width()} * i.height();
}

}  // namespace

void ResetTrackRows(TWindowLayout& Layout) {
  for (int i = 0; i < TWindowLayout::kTrackRows; ++i) {
    Layout.Tracks[static_cast<size_t>(i)].Number = i;
    Layout.Tracks[static_cast<size_t>(i)].Active = i < 3 || i > 7;
  }
}

bool ApplyPresetLayout(TWindowLayout& L, int Preset, const TPresetScreen& S) {
  if (Preset < 1 || Preset > 5) return false;
  const int W = S.Width, H = S.Height, M = S.MainHeight, T = S.TrayHeight;
  // k counts 52-pixel columns in half of the width beside a 208-pixel strip, and C is the rest, so
  // C + 208 = W - 52k. For W = 1024, k = 7 and C = 452: the tray editor spans 0..452, the virtual
  // screen starts at 452, and the slide sorter starts at 660.
  const int k = ((W - 208) / 2) / 52;
  const int C = W - 52 * k - 208;

  L.MainLeft = 0;
  L.MainTop = 0;
  L.MainWidth = W;
  L.StatusValid = true;
  L.Status.Visible = true;
  StandardStatusPlace(L, W);
  // H - H / 2 covers an odd height: H = 769 gives top 384 and height 385.
  if (Preset >= 2) SetPlace(L.Cutter, 0, H / 2, W, H - H / 2);

  // Everything closed that the preset does not name; the marker list stays
  // as it is except in preset V.
  L.TrayEditor.Visible = Preset >= 2;
  L.VirtualScreen.Visible = Preset >= 3;
  L.SlideSorter.Visible = Preset >= 4;
  L.TitleEditor.Visible = Preset == 5;

  L.TrayEditorRows = 3;
  L.TrayEditor.Left = 0;
  L.TrayEditor.Top = M;
  L.TrayEditor.Width = Preset == 2 ? W : Preset == 3 ? W - 208 : C;
  if (Preset == 3) {
    L.VirtualScreen.Left = W - 208;
    L.VirtualScreen.Top = M;
  } else if (Preset >= 4) {
    L.VirtualScreen.Left = C;
    L.VirtualScreen.Top = M;
    // Preset IV leaves 50 pixels free at the right. With W = 1024 the slide sorter is 314 wide in
    // preset IV and 364 in preset V.
    const int right = Preset == 4 ? W - 50 : W;
    SetPlace(L.SlideSorter, W - 52 * k, M, right - (W - 52 * k), 160);
  }

  L.ArrangerLeft = 0;
  L.ArrangerTop = Preset == 1 ? M : M + T;
  L.ArrangerWidth = W;
  L.ArrangerVisibleTracks = 0;
  if (Preset == 5) {
    SetPlace(L.TitleEditor, 0, M + T, 166, S.ArrangerHeight);
    L.FindMarker.Visible = false;
    SetPlace(L.FindMarker, 100, 100, 300, 150);
    L.ArrangerLeft = 166;
    L.ArrangerWidth = W - 166;
    if (W >= 700) SetPlace(L.Status, 743, 46, W - 749, 64);
  }

  // The table counts from the screen's corner; the usable area may begin
  // beside a panel of the desktop.
  for (TWindowPlace* p : {&L.FindMarker, &L.TitleEditor, &L.Cutter, &L.SlideSorter, &L.Status,
                          &L.TrayEditor, &L.VirtualScreen}) {
    p->Left += S.Left;
    p->Top += S.Top;
  }
  L.MainLeft += S.Left;
  L.MainTop += S.Top;
  L.ArrangerLeft += S.Left;
  L.ArrangerTop += S.Top;
  // True for presets III to V, the ones that show the virtual screen.
  return Preset >= 3;
}

QRect PullOntoScreen(const QRect& R, const std::vector<QRect>& Screens) {
  if (Screens.empty()) return R;
  const QRect* best = &Screens.front();
  int64_t bestArea = -1;
  int64_t bestGap = std::numeric_limits<int64_t>::max();
  for (const QRect& s : Screens) {
    const int64_t area = SharedArea(R, s);
    const int64_t gap = GapBetween(R, s);
    // bestArea starts at -1, so the first screen is always taken. After that, a larger overlap
    // wins; a smaller gap wins only while no screen overlaps. Ties keep the earlier screen.
    if (area > bestArea || (area == 0 && bestArea == 0 && gap < bestGap)) {
      best = &s;
      bestArea = area;
      bestGap = gap;
    }
  }
  const QRect& s = *best;
  const int w = std::clamp(R.width(), 0, s.width());
  const int h = std::clamp(R.height(), 0, s.height());
  // The upper bound keeps the right edge inside the screen: on 0,0 1920×1080, R at x 1800 with
  // width 400 ends up at x 1520.
  const int left = std::clamp(R.left(), s.left(), s.left() + s.width() - w);
  const int top = std::clamp(R.top(), s.top(), s.top() + s.height() - h);
  return QRect(left, top, w, h);
}

}  // namespace kadrin
