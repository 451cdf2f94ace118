// The spectrum display: a bar per band from the bottom, a short peak hold,
// and sharp bars at any pixel ratio.

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "ui/widgets/analyzer.h"

namespace kadrin {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 40;

// Rendered at Ratio physical pixels per logical one.
QImage Shot(TSpectrum& S, double Ratio = 1.0) {
  QImage img(S.size() * Ratio, QImage::Format_RGB32);
  img.setDevicePixelRatio(Ratio);
  S.render(&img);
  return img;
}

bool Lit(const QImage& Img, int X, int Y) {
  return Img.pixelColor(X, Y) != QColor(Qt::black);
}

// The middle of band I's bar, in logical pixels.
int BarX(int I, int Bands) {
  return (2 * I + 1) * kWidth / (2 * Bands);
}

TEST(SpectrumDisplay, AFullBandLightsItsTopAndAnEmptyOneNothing) {
  TSpectrum s;
  s.resize(kWidth, kHeight);
  const std::vector<float> bands = {1.0f, 0.0f, 0.5f, 0.0f, 0.2f, 1.0f};
  s.SetBands(bands);
  const int n = static_cast<int>(bands.size());
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const QImage img = Shot(s, ratio);
    auto lit = [&](int I, int Y) {
      return Lit(img, static_cast<int>(BarX(I, n) * ratio), static_cast<int>(Y * ratio));
    };
    for (int i = 0; i < n; ++i) {
      const float v = bands[static_cast<size_t>(i)];
      // Lit from the bottom up to its level, dark above.
      const int topRow = kHeight - static_cast<int>(v * kHeight + 0.5f);
      EXPECT_EQ(lit(i, 0), v == 1.0f) << i;
      EXPECT_EQ(lit(i, kHeight - 1), v > 0) << i;
      if (v > 0 && v < 1) {
        EXPECT_TRUE(lit(i, topRow)) << i;
        EXPECT_FALSE(lit(i, topRow - 1)) << i;
        // No blurred edge at a higher ratio.
        EXPECT_FALSE(
            Lit(img, static_cast<int>(BarX(i, n) * ratio), static_cast<int>(topRow * ratio) - 1))
            << i;
      }
    }
    // Green at the bottom, red at the top of a full bar; the gap between
    // two bars stays black.
    EXPECT_EQ(img.pixelColor(static_cast<int>(BarX(0, n) * ratio), img.height() - 1), s.LowColor);
    EXPECT_EQ(img.pixelColor(static_cast<int>(BarX(0, n) * ratio), 0), s.HighColor);
    EXPECT_EQ(img.pixelColor(static_cast<int>(ratio * (kWidth / n - 1)), img.height() - 1),
              QColor(Qt::black));
  }
}

TEST(SpectrumDisplay, APeakHoldsAWhileAboveTheFallingBarThenClears) {
  TSpectrum s;
  s.resize(kWidth, kHeight);
  const std::vector<float> loud = {1.0f};
  const std::vector<float> quiet = {0.0f};
  s.SetBands(loud);
  for (int i = 0; i < 5; ++i) s.SetBands(quiet);
  // The bar falls, the peak mark stays at the top.
  EXPECT_LT(s.Levels()[0], 0.6f);
  EXPECT_GT(s.Levels()[0], 0.0f);
  EXPECT_EQ(s.Peaks()[0], 1.0f);
  QImage img = Shot(s);
  EXPECT_TRUE(Lit(img, BarX(0, 1), 0));
  EXPECT_FALSE(Lit(img, BarX(0, 1), 2));
  // Some time later both are gone.
  for (int i = 0; i < 40; ++i) s.SetBands(quiet);
  EXPECT_EQ(s.Peaks()[0], 0.0f);
  EXPECT_FALSE(Lit(Shot(s), BarX(0, 1), kHeight - 1));

  s.SetBands(loud);
  s.Clear();
  img = Shot(s);
  for (int y = 0; y < kHeight; ++y) EXPECT_FALSE(Lit(img, BarX(0, 1), y)) << y;
}

}  // namespace
}  // namespace kadrin
