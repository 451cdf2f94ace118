/*
 * Maps a visible time slice dispMin_..dispMax_ linearly onto the panel's pixel columns, and draws,
 * hit-tests and drags the time cursors over the panel's own picture. Every conversion goes through
 * MulDivRound64, and drawing and hit tests use the clamped pixel so that times far off screen stay
 * in int range. A press on a cursor picks a track mode and sets tracking_. Mouse moves then report
 * new positions through signals; only the list-marker drag changes the panel's own state, through
 * the help locator. The release ends tracking and writes a dragged list marker back to the marker
 * list, and setters repaint only when a value actually changes.
 */
#include "ui/timeline/basepanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/markerlist.h"
#include "ui/timeline/panelclamp.h"
#include "ui/widgets/cursors.h"

namespace kadrin {

namespace {

// Half-width in pixels of the zone around a cursor line that counts as a hit, so the zone is 11
// pixels wide in all.
constexpr int kHitTolerance = 5;

// v limited to lo..hi; bounds in the wrong order are exchanged.
// a * b / c rounded, halves away from zero, in 64 bits (no 32-bit cut).
int64_t MulDivRound64(int64_t a, int64_t b, int64_t c) {
  // A zero divisor yields 0 instead of a division fault; it occurs with an empty slice or a panel
  // one pixel wide.
  if (c == 0) return 0;
  const int64_t p = a * b;
  const bool negative = (p < 0) != (c < 0);
  // The rounding is done on magnitudes by adding half the divisor, and the sign is put back
  // afterwards. For example, 7 * 3 / 2 is (21 + 1) / 2 = 11, and with a negative product the
  // result is -11.
  const int64_t q = (std::abs(p) + std::abs(c) / 2) / std::abs(c);
  return negative ? -q : q;
}

}  // namespace

// Mouse tracking delivers move events with no button held, which the hover cursor in
// mouseMoveEvent needs.
TBasePanel::TBasePanel(QWidget* parent) : TBevelPanel(parent) {
  setMouseTracking(true);
}

// The bounds are taken as given, neither ordered nor checked, and an unchanged pair neither
// signals nor repaints. DoRangeChanged runs before the repaint.
void TBasePanel::SetRange(int32_t Min, int32_t Max) {
  if (Min == dispMin_ && Max == dispMax_) return;
  dispMin_ = Min;
  dispMax_ = Max;
  DoRangeChanged();
  update();
}

// Pixel 0 shows dispMin_ and pixel width()-1 shows dispMax_. For example, slice 0..120000 on a
// 1201-pixel panel maps 60000 to 60000 * 1200 / 120000 = 600. The difference is taken in 64 bits,
// so times far outside the slice do not overflow.
int64_t TBasePanel::TimeToPixel(int64_t T) const {
  return MulDivRound64(T - dispMin_, width() - 1, static_cast<int64_t>(dispMax_) - dispMin_);
}

int32_t TBasePanel::TimeToPixelClamped(int64_t T) const {
  return static_cast<int32_t>(std::clamp<int64_t>(TimeToPixel(T), -kPixelClamp, kPixelClamp));
}

// Inverse of TimeToPixel: with the same slice, pixel 600 gives 0 + 600 * 120000 / 1200 = 60000.
// Pixels outside the panel extrapolate, and the result is held to the int32 range.
int32_t TBasePanel::PixelToTime(int32_t X) const {
  const int64_t t =
      dispMin_ + MulDivRound64(X, static_cast<int64_t>(dispMax_) - dispMin_, width() - 1);
  return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

// Taken as the difference of two rounded conversions, so it is the step one pixel actually makes:
// 100 for 0..120000 on 1201 pixels, 120 on 1001 pixels.
int32_t TBasePanel::MsPerPixel() const {
  const int64_t d = int64_t{PixelToTime(1)} - PixelToTime(0);
  return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

void TBasePanel::StoreGridWidth(float V) {
  // A width of zero or below becomes 1, so the grid arithmetic in SnapPixel and DrawGridLines
  // never divides by zero or steps backwards.
  if (V <= 0.0f) V = 1.0f;
  if (V == gridWidth_) return;
  gridWidth_ = V;
  update();
}

void TBasePanel::SetGridWidth(float V) {
  StoreGridWidth(V);
}

void TBasePanel::SetDrawGrid(bool V) {
  if (V == drawGrid_) return;
  drawGrid_ = V;
  update();
}

bool TBasePanel::SnapPixel(int32_t X, int32_t& Time) const {
  Time = PixelToTime(X);
  if (!snapToGrid_) return false;
  // k is the grid index truncated toward zero, and g0 and g1 are the grid times at k and k + 1.
  // Each is computed directly from its index, so fractional widths add no error.
  const int64_t k = static_cast<int64_t>(std::trunc(Time / static_cast<double>(gridWidth_)));
  const int64_t g0 = static_cast<int64_t>(std::trunc(k * static_cast<double>(gridWidth_)));
  if (X - TimeToPixelClamped(g0) <= snapRange_) {
    Time = static_cast<int32_t>(g0);
    return true;
  }
  const int64_t g1 = static_cast<int64_t>(std::trunc((k + 1) * static_cast<double>(gridWidth_)));
  if (TimeToPixelClamped(g1) - X <= snapRange_) {
    Time = static_cast<int32_t>(g1);
    return true;
  }
  return false;
}

void TBasePanel::MoveCursorLine(int32_t OldTime, int32_t NewTime, bool Shown) {
  if (!Shown) return;
  // Only the two strips are repainted; the rest of the panel stays.
  const int w = drawGriff_ ? griffWidth_ : 1;
  for (int32_t t : {OldTime, NewTime}) {
    // A negative time means the cursor is hidden and has no strip to repaint.
    if (t < 0) continue;
    const int x = TimeToPixelClamped(t);
    // The strip is centred on x; positions off the panel need no repaint.
    if (x >= 0 && x < width()) update(QRect(x - w / 2, 0, w, height()));
  }
}

void TBasePanel::SetDrawGriff(bool V) {
  if (V == drawGriff_) return;
  drawGriff_ = V;
  update();
}

void TBasePanel::SetGriffWidth(int V) {
  // Rounds up to an odd width with 3 as the floor: 10 and 11 both give 11, and 1 and 0 give 3. The
  // handle thus has equal pixels on each side of its grip line.
  V = std::max(2 * (V / 2) + 1, 3);
  if (V == griffWidth_) return;
  griffWidth_ = V;
  update();
}

void TBasePanel::SetLocator(int32_t V) {
  if (V == locator_) return;
  const int32_t old = locator_;
  locator_ = V;
  // The locator is drawn whatever the flags, so its old and new strips are always refreshed.
  MoveCursorLine(old, V, true);
}

void TBasePanel::SetHelpLocator(int32_t V) {
  if (V == helpLocator_) return;
  const int32_t old = helpLocator_;
  helpLocator_ = V;
  // The help locator's strips are refreshed only while it is in use, because it is drawn only
  // then.
  MoveCursorLine(old, V, useHelpLocator_);
}

void TBasePanel::SetMarkerA(int32_t V) {
  if (V == markerA_) return;
  const int32_t old = markerA_;
  markerA_ = V;
  // Range markers repaint only while useMarkers_ is on, matching DrawLocators, which draws them
  // only then.
  MoveCursorLine(old, V, useMarkers_);
}

void TBasePanel::SetMarkerB(int32_t V) {
  if (V == markerB_) return;
  const int32_t old = markerB_;
  markerB_ = V;
  MoveCursorLine(old, V, useMarkers_);
}

void TBasePanel::SetUseMarkers(bool V) {
  if (V == useMarkers_) return;
  useMarkers_ = V;
  // Showing or hiding whole cursors needs a full repaint, not just strips.
  update();
}

void TBasePanel::SetUseHelpLocator(bool V) {
  if (V == useHelpLocator_) return;
  useHelpLocator_ = V;
  update();
}

void TBasePanel::SetMarkerList(TMarkerList* L) {
  // There is no equality check, so handing in the same list again still repaints and picks up
  // changes to its contents.
  markerList_ = L;
  update();
}

bool TBasePanel::HitLocator(int X) const {
  // Negative times never hit. X may equal width(), and the test allows kHitTolerance pixels on
  // either side of the drawn column.
  return X >= 0 && X <= width() && locator_ >= 0 &&
         std::abs(X - TimeToPixelClamped(locator_)) <= kHitTolerance;
}

bool TBasePanel::HitMarkerA(int X) const {
  return X >= 0 && X <= width() && markerA_ >= 0 &&
         std::abs(X - TimeToPixelClamped(markerA_)) <= kHitTolerance;
}

bool TBasePanel::HitMarkerB(int X) const {
  return X >= 0 && X <= width() && markerB_ >= 0 &&
         std::abs(X - TimeToPixelClamped(markerB_)) <= kHitTolerance;
}

// Checks the entry FirstIndexAfter gives for the time under X and the entry before it, preferring
// the former. Returns -1 when neither lies within kHitTolerance, when X is off the panel, or when
// the list is absent or empty.
int TBasePanel::ListMarkerAt(int X) const {
  if (X < 0 || X > width() || !markerList_ || markerList_->Count() == 0) return -1;
  const int b = markerList_->FirstIndexAfter(PixelToTime(X));
  auto near = [&](int i) {
    return std::abs(X - TimeToPixelClamped((*markerList_)[i].Time)) <= kHitTolerance;
  };
  if (b < markerList_->Count() && near(b)) return b;
  if (b > 0 && near(b - 1)) return b - 1;
  return -1;
}

bool TBasePanel::HitListMarker(int X) const {
  const int i = ListMarkerAt(X);
  // Frozen list markers are still found by ListMarkerAt but cannot be grabbed.
  return i >= 0 && !(*markerList_)[i].Frozen;
}

bool TBasePanel::HitAny(int X) const {
  // Checks in the same priority order as mousePressEvent and stops at the first hit.
  return HitLocator(X) || HitMarkerA(X) || HitMarkerB(X) || HitListMarker(X);
}

void TBasePanel::DrawDotLineV(QPainter& P, int X, int Y1, int Y2, const QColor& C) const {
  // Sets one pixel in every three, from Y1 up to but excluding Y2.
  for (int y = Y1; y < Y2; y += 3) P.fillRect(QRect(X, y, 1, 1), C);
}

void TBasePanel::DrawDotLineH(QPainter& P, int X1, int X2, int Y, const QColor& C) const {
  for (int x = X1; x < X2; x += 3) P.fillRect(QRect(x, Y, 1, 1), C);
}

// Draws dotted verticals at grid times from the first grid line after dispMin_, only between the
// columns of FromTime and ToTime and between the bevels.
void TBasePanel::DrawGridLines(QPainter& P, int32_t FromTime, int32_t ToTime) const {
  if (!drawGrid_) return;
  const double gw = gridWidth_;
  const double n = std::trunc((static_cast<double>(dispMax_) - dispMin_) / gw);
  // n counts grid steps in the slice. With more than one line per two pixels, or a reversed slice,
  // no grid is drawn.
  if (n > width() / 2 || n < 0) return;
  // m is dispMin_ modulo the grid width, so first is the next grid line strictly after a
  // non-negative dispMin_. With dispMin_ 250 and width 100, m is 50 and first is 300; with
  // dispMin_ 300, first is 400.
  const double m = dispMin_ - std::trunc(dispMin_ / gw) * gw;
  const int64_t first = static_cast<int64_t>(std::nearbyint(dispMin_ + gw - m));
  const int b = BevelExtent();
  const int xTo = TimeToPixelClamped(ToTime);
  const int xFrom = TimeToPixelClamped(FromTime);
  for (int64_t h = 0; h <= static_cast<int64_t>(n); ++h) {
    // Each offset is h * gw truncated afresh rather than summed, so a fractional width such as
    // 33.3 does not drift.
    const int x = TimeToPixelClamped(first + static_cast<int64_t>(std::trunc(h * gw)));
    // A line at or past ToTime's column ends the loop; lines before FromTime's column are skipped.
    if (x >= xTo) break;
    if (x >= xFrom) DrawDotLineV(P, x, b, height() - b, GridColor);
  }
}

void TBasePanel::DrawLocators(QPainter& P) const {
  // Draws one cursor line, unless its time is negative or its column is off the panel.
  auto line = [&](int32_t t, const QColor& c, bool dotted) {
    if (t < 0) return;
    const int x = TimeToPixelClamped(t);
    if (x < 0 || x >= width()) return;
    if (dotted)
      DrawDotLineV(P, x, 0, height(), c);
    else
      P.fillRect(QRect(x, 0, 1, height()), c);
  };
  if (markerList_ && markerList_->Count() > 0) {
    // The loop runs from two entries before a up to n, bounded to the list; entries off the panel
    // are dropped by line.
    const int a = markerList_->FirstIndexAfter(dispMin_ - 1);
    const int n = markerList_->FirstIndexAfter(dispMax_);
    for (int i = std::max(a - 2, 0); i <= std::min(n, markerList_->Count() - 1); ++i) {
      const auto& mk = (*markerList_)[i];
      line(mk.Time, ColorFromRgb(mk.Color), true);
    }
  }
  // Reports whether t is shown, and leaves its clamped column in x for the handle and box
  // drawings.
  auto visible = [&](int32_t t, int& x) {
    x = TimeToPixelClamped(t);
    return t >= 0 && x >= 0 && x < width();
  };
  // The drawing order sets what lies on top: list markers first, then the locator and the range
  // markers, and the help locator last.
  int x = 0;
  if (!drawGriff_)
    line(locator_, LocatorColor, false);
  else if (visible(locator_, x))
    DrawGriffLocator(P, x);
  if (useMarkers_) {
    if (!drawGriff_) {
      line(markerA_, MarkerAColor, false);
      line(markerB_, MarkerBColor, false);
    } else {
      if (visible(markerA_, x)) DrawGriffMarker(P, x, MarkerAColor);
      if (visible(markerB_, x)) DrawGriffMarker(P, x, MarkerBColor);
    }
  }
  if (useHelpLocator_) line(helpLocator_, HelpLocatorColor, true);
}

void TBasePanel::DrawGriffLocator(QPainter& P, int X) const {
  const QRect inner = InnerRect();
  // griffWidth_ is odd, so subtracting half of it centres the handle: width 11 at X = 100 covers
  // 95..105.
  const QRect handle(X - griffWidth_ / 2, inner.top(), griffWidth_, inner.height());
  if (handle.height() > 0) {
    P.save();
    // Clipping to the inner rect keeps the handle off the bevel.
    P.setClipRect(inner);
    P.fillRect(handle, QColor(192, 192, 192));
    // While the locator is dragged, the light and dark edges swap so the handle looks pressed.
    // Press and release repaint for this.
    const bool pressed = tracking_ && trackMode_ == tmLocator;
    const QColor light = Qt::white;
    const QColor dark = QColor(128, 128, 128);
    DrawFrame3D(P, handle, pressed ? dark : light, pressed ? light : dark);
    // The grip line in the middle shows the exact time.
    P.fillRect(QRect(X, handle.top() + 2, 1, std::max(handle.height() - 4, 0)), LocatorColor);
    P.restore();
  }
  // Below the handle, a one-pixel locator line runs on to the panel's bottom edge.
  P.fillRect(QRect(X, inner.bottom() + 1, 1, height() - inner.bottom() - 1), LocatorColor);
}

void TBasePanel::DrawGriffMarker(QPainter& P, int X, const QColor& C) const {
  const QRect inner = InnerRect();
  const int bottom = inner.bottom() + 1 - 4;  // the box's lower edge
  P.save();
  P.setClipRect(inner);
  // The box is 7 by 6 pixels, from X-3 to X+3, with its bottom row just above the lower edge and
  // clipped to the inner rect.
  P.fillRect(QRect(X - 3, bottom - 6, 7, 6), C);
  P.restore();
  // The marker line continues from the box down to the bottom of the panel.
  P.fillRect(QRect(X, bottom, 1, height() - bottom), C);
}

void TBasePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Cursors are painted last, so they lie over both the panel's picture and the grid.
  PaintPanel(p);
  DrawGridLines(p, dispMin_, dispMax_);
  DrawLocators(p);
}

int TBasePanel::X(const QMouseEvent* e) const {
  // The event position is fractional; toPoint rounds it to a widget column.
  return e->position().toPoint().x();
}

void TBasePanel::mousePressEvent(QMouseEvent* event) {
  // A second button pressed during a drag is ignored, so only trackButton_ can end the drag.
  if (tracking_) return;
  const int x = X(event);
  const bool left = event->button() == Qt::LeftButton;
  uint8_t mode = tmNone;
  // The priority is the locator (left button only), then marker A, then marker B, then a list
  // marker. On a range marker the left button drags that marker alone, while another button moves
  // both and keeps their distance. A list marker needs the left button and no edit lock.
  if (left && HitLocator(x))
    mode = tmLocator;
  else if (useMarkers_ && HitMarkerA(x))
    mode = left ? tmMarkerA : tmMarkersByA;
  else if (useMarkers_ && HitMarkerB(x))
    mode = left ? tmMarkerB : tmMarkersByB;
  else if (left && !editLocked_ && HitListMarker(x))
    mode = tmListMarker;
  trackMode_ = mode;
  // The middle button never starts a drag, even on a cursor, and neither does a press that hit
  // nothing.
  if (mode == tmNone || event->button() == Qt::MiddleButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The grabbed entry's index is kept because only the help locator moves during the drag; the
  // release writes the time back to this entry.
  if (mode == tmListMarker) listMarkerIndex_ = ListMarkerAt(x);
  trackButton_ = event->button();
  tracking_ = true;
  if (drawGriff_) update();  // the handle is drawn pressed
  DoTrackBegin();
}

void TBasePanel::mouseMoveEvent(QMouseEvent* event) {
  const int x = X(event);
  if (!tracking_) {
    // Hovering shows the marker cursor over any grabbable cursor, except when handles are drawn.
    // The cursor is unset only when it is the marker cursor, so a cursor set elsewhere stays.
    if (HitAny(x) && !drawGriff_)
      setCursor(KadrinCursor(kCurMarker));
    else if (KadrinCursorNumber(cursor()) == kCurMarker)
      unsetCursor();
    QWidget::mouseMoveEvent(event);
    return;
  }
  // step is one pixel's length, the least gap kept between the locator and a dragged range marker.
  const int32_t step = MsPerPixel();
  int32_t t = 0;
  // t is the snapped time (raw when nothing snaps) and is used by the locator and list-marker
  // drags. px is unsnapped and is used by the range-marker drags.
  SnapPixel(x, t);
  const int32_t px = PixelToTime(x);
  switch (trackMode_) {
    case tmLocator:
      // The locator is held between the range markers while they are in use, otherwise within the
      // slice. The panel only reports the time; locator_ changes through SetLocator.
      t = useMarkers_ ? ClampEitherWay(t, markerA_, markerB_)
                      : ClampEitherWay(t, dispMin_, dispMax_);
      emit OnLocatorChanged(this, t);
      break;
    case tmMarkerA: {
      // A stays within the slice and at least one pixel left of the locator: with the locator at
      // 60000 and 100 per pixel, A is at most 59900.
      const int32_t a = ClampEitherWay(px, dispMin_, int64_t{locator_} - step);
      if (a != markerA_) emit OnMarkerAChanged(this, a);
      break;
    }
    case tmMarkerB: {
      // Mirrors marker A: B stays within the slice and at least one pixel right of the locator.
      const int32_t b = ClampEitherWay(px, int64_t{locator_} + step, dispMax_);
      if (b != markerB_) emit OnMarkerBChanged(this, b);
      break;
    }
    case tmMarkersByA: {
      // Both markers move by A and keep their distance d. The bounds keep A one pixel left of the
      // locator, B one pixel right of it, and both inside the slice. For example, with A 50000, B
      // 70000, locator 60000, step 100 and slice 0..120000, A is limited to 40100..59900 and B
      // runs 60100..79900.
      const int64_t d = int64_t{markerB_} - markerA_;
      const int32_t a = ClampEitherWay(px, std::max<int64_t>(dispMin_, locator_ + step - d),
                                       std::min<int64_t>(int64_t{locator_} - step, dispMax_ - d));
      if (a != markerA_) emit OnMarkersChanged(this, 4, a, static_cast<int32_t>(a + d));
      break;
    }
    case tmMarkersByB: {
      const int64_t d = int64_t{markerB_} - markerA_;
      // Bounds B instead: with the example above, B is held from max(20000, 60100) = 60100 up to
      // min(120000, 59900 + 20000) = 79900, and A follows at B - d.
      const int32_t b = ClampEitherWay(
          px, std::max<int64_t>(dispMin_ + d, int64_t{locator_} + step),
          std::min<int64_t>(dispMax_, std::max<int64_t>(int64_t{locator_} - step, 0) + d));
      if (b != markerB_) emit OnMarkersChanged(this, 5, static_cast<int32_t>(b - d), b);
      break;
    }
    case tmListMarker:
      // A list-marker drag moves only the help locator, which the panel sets itself so its line
      // follows the mouse; the list changes on release.
      t = ClampEitherWay(t, dispMin_, dispMax_);
      emit OnHelpLocatorChanged(this, t);
      SetHelpLocator(t);
      break;
    default:
      break;
  }
}

void TBasePanel::mouseReleaseEvent(QMouseEvent* event) {
  // Releases of other buttons, and any release outside a drag, go to the base class.
  if (!tracking_ || event->button() != trackButton_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  tracking_ = false;
  // The help locator's time at release is where the list marker goes. The help locator is hidden
  // first, and the saved index is checked against the list's current count.
  if (trackMode_ == tmListMarker && helpLocator_ >= 0) {
    const int32_t t = helpLocator_;
    emit OnHelpLocatorChanged(this, -1);
    SetHelpLocator(-1);
    if (markerList_ && listMarkerIndex_ >= 0 && listMarkerIndex_ < markerList_->Count())
      markerList_->SetTime(listMarkerIndex_, t);
  }
  trackMode_ = tmNone;
  // Repaints the handle in its released look; tracking_ is already false.
  if (drawGriff_) update();
  DoTrackEnd();
}

}  // namespace kadrin
