#include "ui/widgets/analyzer.h"

#include <QPainter>
#include <algorithm>

namespace kadrin {

namespace {
constexpr float kFall = 0.1f;  // per update: 6 dB of the 60 dB scale
constexpr float kPeakFall = 0.05f;
constexpr int kPeakHoldUpdates = 10;
constexpr double kMidFrom = 0.6;
constexpr double kHighFrom = 0.85;
}  // namespace

TSpectrum::TSpectrum(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSpectrum::SetBands(std::span<const float> Levels) {
  if (Levels.size() != levels_.size()) {
    levels_.assign(Levels.size(), 0.0f);
    peaks_.assign(Levels.size(), 0.0f);
    holds_.assign(Levels.size(), 0);
  }
  for (size_t i = 0; i < Levels.size(); ++i) {
    const float v = std::clamp(Levels[i], 0.0f, 1.0f);
    levels_[i] = std::max(v, levels_[i] - kFall);
    if (v >= peaks_[i]) {
      peaks_[i] = v;
      holds_[i] = kPeakHoldUpdates;
    } else if (holds_[i] > 0) {
      --holds_[i];
    } else {
      peaks_[i] = std::max(levels_[i], peaks_[i] - kPeakFall);
    }
  }
  update();
}

void TSpectrum::Clear() {
  std::fill(levels_.begin(), levels_.end(), 0.0f);
  std::fill(peaks_.begin(), peaks_.end(), 0.0f);
  std::fill(holds_.begin(), holds_.end(), 0);
  update();
}

QColor TSpectrum::ColorAt(double Level) const {
  return Level > kHighFrom ? HighColor : Level > kMidFrom ? MidColor : LowColor;
}

void TSpectrum::paintEvent(QPaintEvent*) {
  // Logical pixels throughout: on a high-density screen the painter scales
  // the rectangles, so the bars stay sharp.
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const int n = static_cast<int>(levels_.size());
  const int h = height();
  if (n == 0 || h <= 0) return;
  // Whole pixels of height for a level, from the bottom.
  auto rows = [h](float Level) { return static_cast<int>(Level * static_cast<float>(h) + 0.5f); };
  for (int i = 0; i < n; ++i) {
    const int x0 = i * width() / n;
    const int x1 = (i + 1) * width() / n - 1;  // one pixel apart
    const int w = std::max(x1 - x0, 1);
    const int lit = rows(levels_[static_cast<size_t>(i)]);
    // Colour bands from the bottom, each as far as the bar reaches.
    const struct {
      double from, to;
      QColor color;
    } zones[] = {
        {0, kMidFrom, LowColor}, {kMidFrom, kHighFrom, MidColor}, {kHighFrom, 1, HighColor}};
    for (const auto& z : zones) {
      const int bottom = static_cast<int>(z.from * h + 0.5);
      const int top = std::min(static_cast<int>(z.to * h + 0.5), lit);
      if (top > bottom) p.fillRect(QRect(x0, h - top, w, top - bottom), z.color);
    }
    const int peak = rows(peaks_[static_cast<size_t>(i)]);
    if (peak > lit) p.fillRect(QRect(x0, h - peak, w, 1), ColorAt(static_cast<double>(peak) / h));
  }
}

}  // namespace kadrin
