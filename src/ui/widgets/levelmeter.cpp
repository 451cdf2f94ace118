/*
 * Maps 16-bit peaks to per mille of a decibel scale. It keeps a lit level that falls by a limited
 * step and a peak marker that is held for a while, and paints both as a row of spots.
 */
#include "ui/widgets/levelmeter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kadrin {

namespace {
constexpr int kPeakHoldUpdates = 10;
}

TLevelMeter::TLevelMeter(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int TLevelMeter::PerMilleOf(int32_t V) const {
  if (V <= 0) return 0;
  // At sensitivity -24, 16384 is about -6 dB, so f = 1 - 6/24 = 0.75 and the result is 749;
  // anything 24 dB or more below full scale gives 0.
  const double db = 20.0 * std::log10(std::min(V, 32768) / 32768.0);
  const double f = 1.0 - db / sensitivity_;
  return std::clamp(static_cast<int>(std::lround(f * 1000.0)), 0, 1000);
}

void TLevelMeter::SetValue(int32_t V) {
  const int target = PerMilleOf(V);
  // With decay 7, the bar drops at most 70 per mille per call.
  lit_ = std::max(target, lit_ - decay_ * 10);
  if (target >= peak_) {
    peak_ = target;
    peakHold_ = kPeakHoldUpdates;
  } else if (peakHold_ > 0) {
    --peakHold_;
  } else {
    // Once the hold has run out, the peak falls at the same rate but never below the bar.
    peak_ = std::max(lit_, peak_ - decay_ * 10);
  }
  update();
}

void TLevelMeter::Clear() {
  lit_ = peak_ = peakHold_ = 0;
  update();
}

void TLevelMeter::SetSensitivity(int Db) {
  sensitivity_ = std::min(Db, -1);
  update();
}

void TLevelMeter::SetSpotWidth(int V) {
  spotWidth_ = std::max(V, 1);
  update();
}

void TLevelMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);  // the border space around the spots
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  if (inner.width() <= 0 || inner.height() <= 0) return;
  const int pitch = spotWidth_ + 1;
  // The last spot needs no gap, hence the +1: an inner width of 59 with pitch 3 gives 20 spots.
  const int spots = std::max(1, (inner.width() + 1) / pitch);
  const int litSpots = (lit_ * spots + 500) / 1000;
  // The index of the spot holding the peak, or -1 when there is none.
  const int peakSpot = peak_ > 0 ? std::max(1, (peak_ * spots + 500) / 1000) - 1 : -1;
  for (int i = 0; i < spots; ++i) {
    QColor c = InactiveColor;
    if (i < litSpots || i == peakSpot) {
      const int at = (i + 1) * 1000 / spots;
      // The colour follows the spot's place on the scale, not the current level.
      c = at > 850 ? HighColor : at > 600 ? MidColor : LowColor;
    }
    p.fillRect(QRect(inner.left() + i * pitch, inner.top(), spotWidth_, inner.height()), c);
  }
}

}  // namespace kadrin
