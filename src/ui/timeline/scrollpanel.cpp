/*
 * Draws a bevelled bar whose slider spans a value range and turns mouse, double-click and key
 * input into new slider bounds. Values and pixels are converted by linear interpolation between
 * the bar's inner edges (ValueToPos, PosToValue). SliderPixels and ZoneAt build on that to find
 * the drawn slider and which part of it a point falls on. A left press records the zone and a grab
 * offset. Later moves reshape the slider through SetSliderBounds and emit OnTrack or OnTrackSize;
 * the release emits OnTrackEnd. Programmatic changes through SetSlider emit OnTrackEnd at once.
 */
#include "ui/timeline/scrollpanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "show/formattime.h"
#include "ui/timeline/basepanel.h"

namespace kadrin {

namespace {

// v into lo..hi; bounds in the wrong order are exchanged.
int64_t Limit(int64_t v, int64_t lo, int64_t hi) {
  // Same rule as ClampEitherWay, so a range shorter than the slider still gives a value between
  // the two bounds instead of an inverted clamp.
  if (lo > hi) std::swap(lo, hi);
  return std::clamp(v, lo, hi);
}

int32_t RoundEven(double v) {
  // Clamping to the int32 range before the cast keeps the conversion defined; nearbyint in the
  // default rounding mode sends halves to even, e.g. 99.5 becomes 100.
  return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

constexpr int kMinSliderPixels = 15;

}  // namespace

TScrollPanel::TScrollPanel(QWidget* parent) : TBevelPanel(parent) {
  SetBevelOuter(TBevel::Lowered);
  SetBorderWidth(2);
  // Tab focus lets keyPressEvent page the slider; mouse tracking makes mouseMoveEvent run without
  // a button held, so the resize cursor appears over the ends.
  setFocusPolicy(Qt::TabFocus);
  setMouseTracking(true);
}

void TScrollPanel::SetRange(int32_t Min, int32_t Max) {
  if (Min > Max) std::swap(Min, Max);
  // Only redraws: the slider values are not changed here.
  if (Min == rangeMin_ && Max == rangeMax_) return;
  rangeMin_ = Min;
  rangeMax_ = Max;
  update();
}

void TScrollPanel::SetSlider(int32_t Min, int32_t Max) {
  if (Min == sliderMin_ && Max == sliderMax_) return;
  SetSliderBounds(Min, Max);
  FireTrackEnd();
}

void TScrollPanel::SetSliderBounds(int32_t Min, int32_t Max) {
  if (Min > Max) std::swap(Min, Max);
  // A zero-width slider is widened by one unit, downwards when it sits at the range's top so it
  // stays inside the range.
  if (Min == Max) {
    if (Max == rangeMax_)
      --Min;
    else
      ++Max;
  }
  if (Min == sliderMin_ && Max == sliderMax_) return;
  sliderMin_ = static_cast<int32_t>(std::clamp<int64_t>(Min, rangeMin_, rangeMax_));
  sliderMax_ = static_cast<int32_t>(std::clamp<int64_t>(Max, rangeMin_, rangeMax_));
  update();
}

void TScrollPanel::SetKind(TKind V) {
  if (V == kind_) return;
  kind_ = V;
  update();
}

QRect TScrollPanel::LineRect(int Pos) const {
  return kind_ == spHorizontal ? QRect(Pos, 0, 1, height()) : QRect(0, Pos, width(), 1);
}

void TScrollPanel::SetLocator(int32_t V) {
  if (V == locator_) return;
  // A value outside the range has no pixel (-1), so moving the locator off the range only erases
  // its old line.
  auto pixel = [&](int32_t v) { return v >= rangeMin_ && v <= rangeMax_ ? ValueToPos(v) : -1; };
  const int now = pixel(V);
  const int old = pixel(locator_);
  if (now == old) return;
  locator_ = V;
  // Only the one-pixel lines at the old and the new position are repainted, not the whole bar.
  if (old > 0) update(LineRect(old));
  if (now > 0) update(LineRect(now));
}

void TScrollPanel::SetLocatorColor(const QColor& C) {
  if (C == locatorColor_) return;
  locatorColor_ = C;
  update();
}

void TScrollPanel::SetSliderColor(const QColor& C) {
  if (C == sliderColor_) return;
  sliderColor_ = C;
  update();
}

void TScrollPanel::SetShowTime(bool V) {
  if (V == showTime_) return;
  showTime_ = V;
  update();
}

void TScrollPanel::SetSecMode(bool V) {
  if (V == secMode_) return;
  secMode_ = V;
  update();
}

void TScrollPanel::SetMilliSec(bool V) {
  if (V == milliSec_) return;
  milliSec_ = V;
  update();
}

int32_t TScrollPanel::ValueToPos(int64_t V) const {
  const int lo = Inset();
  const int hi = Length() - Inset() - 1;
  if (rangeMax_ == rangeMin_) return lo;
  // Interpolation between the inner edges lo and hi; e.g. range 0..120000, width 200, inset 4: lo
  // 4, hi 195, V 60000 gives 99.5, rounded to 100.
  const double p =
      ((static_cast<double>(rangeMax_) - V) * lo + (V - static_cast<double>(rangeMin_)) * hi) /
      (static_cast<double>(rangeMax_) - rangeMin_);
  return RoundEven(std::clamp<double>(p, -kPixelClamp, kPixelClamp));
}

int32_t TScrollPanel::PosToValue(int X, int Y) const {
  const int lo = Inset();
  const int hi = Length() - Inset() - 1;
  if (hi <= lo) return rangeMin_;
  const double p = kind_ == spHorizontal ? X : Y;
  // Inverse of ValueToPos with the same lo and hi; in the example above, pixel 100 gives 11520000
  // / 191 = 60314.1, so 60314.
  return RoundEven(((hi - p) * rangeMin_ + (p - lo) * static_cast<double>(rangeMax_)) / (hi - lo));
}

void TScrollPanel::SliderPixels(int& A, int& B) const {
  A = ValueToPos(sliderMin_);
  B = ValueToPos(sliderMax_);
  // A slider drawn narrower than the minimum grows by g on each side, e.g. A 50, B 52: g = 6, so
  // 44..58. The Limit calls then keep it inside the range pixels.
  if (B - A <= kMinSliderPixels - 1) {
    const int g = (kMinSliderPixels - (B - A)) / 2;
    const int pMin = ValueToPos(rangeMin_);
    const int pMax = ValueToPos(rangeMax_);
    A = static_cast<int>(Limit(A - g, pMin, pMax - kMinSliderPixels));
    B = static_cast<int>(Limit(B + g, pMin + kMinSliderPixels, pMax));
  }
}

TScrollPanel::TZone TScrollPanel::ZoneAt(int X, int Y) const {
  const int p = kind_ == spHorizontal ? X : Y;
  int a, b;
  SliderPixels(a, b);
  // Each end is a 5-pixel grip inside the slider. Start is tested first, so it wins where the
  // grips overlap on a narrow slider.
  if (sizeable_ && a <= p && p <= a + 4) return zStart;
  if (sizeable_ && b - 4 <= p && p <= b) return zFinish;
  if (a <= p && p <= b) return zBody;
  const int r0 = ValueToPos(rangeMin_);
  const int r1 = ValueToPos(rangeMax_);
  // Any other pixel of the range counts as beside the slider; pixels on the bevel border are
  // zNone.
  if (std::min(r0, r1) <= p && p <= std::max(r0, r1)) return zBeside;
  return zNone;
}

void TScrollPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPanel(p);
  const int e = Inset();
  int a, b;
  SliderPixels(a, b);
  const QRect s = kind_ == spHorizontal ? QRect(QPoint(a, e), QPoint(b, height() - e - 1))
                                        : QRect(QPoint(e, a), QPoint(width() - e - 1, b));
  // The rectangle is empty, and nothing is drawn, when the bar is too small to hold the inset and
  // the slider.
  if (s.isValid()) {
    p.fillRect(s, sliderColor_);
    const QColor light = palette().color(QPalette::Light);
    if (pressed_)
      DrawFrame3D(p, s, Qt::black, light);
    else
      DrawFrame3D(p, s, light, Qt::black);
    if (showTime_ && kind_ == spHorizontal) {
      const QString text = FormatTime(sliderMax_ - sliderMin_, secMode_, milliSec_);
      // A thin bar takes a font that fits its height rather than clipping it.
      QFont f = font();
      const int room = height() - 2 * e - 2;
      if (QFontMetrics(f).height() > room && room > 4) f.setPixelSize(room * 4 / 5);
      p.setFont(f);
      // The slider's length as a time is drawn only when it fits inside the slider with 2 pixels
      // to spare on each side.
      if (QFontMetrics(f).horizontalAdvance(text) < b - a - 4) {
        p.setPen(Qt::black);
        p.drawText(QRect(a, 0, b - a + 1, height()), Qt::AlignCenter, text);
      }
    }
  }
  if (locator_ >= rangeMin_ && locator_ <= rangeMax_) {
    const int x = ValueToPos(locator_);
    // Inside the slider the locator line stops one pixel short of each edge; outside it reaches
    // one pixel further.
    const int d = (x >= ValueToPos(sliderMin_) && x <= ValueToPos(sliderMax_)) ? 1 : -1;
    const int from = e + d;
    const int to = Across() - e - d;
    // XOR keeps the locator visible on both the slider colour and the background.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (kind_ == spHorizontal)
      p.fillRect(QRect(x, from, 1, to - from), locatorColor_);
    else
      p.fillRect(QRect(from, x, to - from, 1), locatorColor_);
  }
  if (hasFocus()) {
    // Resets the XOR mode left by the locator so the focus frame is drawn normally.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TScrollPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint pt = event->position().toPoint();
    zone_ = ZoneAt(pt.x(), pt.y());
    const int32_t v = PosToValue(pt.x(), pt.y());
    // grab_ is the distance from the pressed value to the slider end being dragged (sliderMax_ for
    // the finish grip, sliderMin_ otherwise), so the slider does not jump to the cursor.
    grab_ = zone_ == zFinish ? sliderMax_ - v : v - sliderMin_;
    if (zone_ == zBody) {
      pressed_ = true;
      update();
    } else if (zone_ == zBeside) {
      const int64_t w = int64_t{sliderMax_} - sliderMin_;
      // Centres the slider on the pressed value at its current width. E.g. range 0..120000, width
      // 15000, v 5000: the minimum is limited to 0 and the maximum to 15000.
      SetSlider(static_cast<int32_t>(Limit(v - w / 2, rangeMin_, rangeMax_ - w)),
                static_cast<int32_t>(Limit(v + w / 2, rangeMin_ + w, rangeMax_)));
    }
  }
  TBevelPanel::mousePressEvent(event);
}

void TScrollPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pt = event->position().toPoint();
  const TZone over = ZoneAt(pt.x(), pt.y());
  if (over == zStart || over == zFinish)
    setCursor(kind_ == spVertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
  else
    unsetCursor();
  // m is the value span of 15 pixels, at least 1, so resizing an end cannot make the slider
  // shorter than this.
  const int64_t m = std::max<int64_t>(int64_t{PosToValue(15, 15)} - PosToValue(0, 0), 1);
  const int64_t v = PosToValue(pt.x(), pt.y());
  const int64_t w = int64_t{sliderMax_} - sliderMin_;
  // zone_ is zNone after a release, so moves without a press only change the cursor; a press
  // beside the slider also leaves moves without effect.
  switch (zone_) {
    case zBody: {
      const int64_t mn = Limit(v - grab_, rangeMin_, rangeMax_ - w);
      SetSliderBounds(static_cast<int32_t>(mn), static_cast<int32_t>(mn + w));
      // OnTrack and OnTrackSize report each step of a drag; OnTrackEnd waits for the release.
      emit OnTrack(this, sliderMin_, sliderMax_);
      break;
    }
    case zStart:
      SetSliderBounds(static_cast<int32_t>(Limit(v - grab_, rangeMin_, sliderMax_ - m)),
                      sliderMax_);
      emit OnTrackSize(this, sliderMin_, sliderMax_);
      break;
    case zFinish:
      SetSliderBounds(sliderMin_,
                      static_cast<int32_t>(Limit(v + grab_, sliderMin_ + m, rangeMax_)));
      emit OnTrackSize(this, sliderMin_, sliderMax_);
      break;
    default:
      break;
  }
  TBevelPanel::mouseMoveEvent(event);
}

void TScrollPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    zone_ = zNone;
    if (pressed_) {
      pressed_ = false;
      update();
    }
    FireTrackEnd();
  }
  TBevelPanel::mouseReleaseEvent(event);
}

void TScrollPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  // Replaces the second press: no zone, no jump.
  const QPoint pt = event->position().toPoint();
  if (event->button() == Qt::LeftButton && sizeable_ && ZoneAt(pt.x(), pt.y()) == zBody) {
    if (sliderMin_ == rangeMin_ && sliderMax_ == rangeMax_) {
      // Both saved values at zero means no slider is saved, so a double click on a full-range
      // slider then does nothing.
      if (savedMin_ != 0 || savedMax_ != 0) {
        SetSlider(savedMin_, savedMax_);
        savedMin_ = savedMax_ = 0;
      }
    } else {
      savedMin_ = sliderMin_;
      savedMax_ = sliderMax_;
      SetSlider(rangeMin_, rangeMax_);
    }
  }
  // Not the base handling: it would treat the event as a second press.
  event->accept();
}

void TScrollPanel::keyPressEvent(QKeyEvent* event) {
  // Keys page the slider by a tenth of its length (Ctrl: its whole length).
  const int64_t w = int64_t{sliderMax_} - sliderMin_;
  // e.g. a slider 15000 wide steps by 1500, or 15000 with Ctrl; a step of at least 1 keeps a tiny
  // slider moving.
  const int64_t step = event->modifiers() & Qt::ControlModifier ? w : std::max<int64_t>(w / 10, 1);
  int64_t mn = sliderMin_;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      mn -= step;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      mn += step;
      break;
    case Qt::Key_Home:
      mn = rangeMin_;
      break;
    case Qt::Key_End:
      mn = rangeMax_ - w;
      break;
    default:
      TBevelPanel::keyPressEvent(event);
      return;
  }
  // Keeps the whole slider inside the range at its current width before SetSlider emits
  // OnTrackEnd.
  mn = Limit(mn, rangeMin_, rangeMax_ - w);
  SetSlider(static_cast<int32_t>(mn), static_cast<int32_t>(mn + w));
}

}  // namespace kadrin
