/*
 * Checks TAVPictureAccu, which adds pictures at a position with a weight in thousandths into
 * per-byte sums and renders these into a BGR888 bitmap whose width is rounded up to four. Weight
 * 1000 copies a picture and weights add. When a sum would pass 255, the whole image is scaled down
 * together rather than clipped. Mix with a list of additions must give the same bitmap as Clear,
 * one Add for each and Render. RenderTo stretches the result onto another image.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "picturefixture.h"
#include "pictures/pictureaccu.h"

namespace kadrin {
namespace {

using testing::At;
using testing::Pattern;

// Byte b (0 blue, 1 green, 2 red) of the rendered pixel (x, y).
int Byte(const QImage& image, int x, int y, int b) {
  // Three bytes per pixel, so byte b of pixel x sits at x * 3 + b in its row.
  return image.constScanLine(y)[x * 3 + b];
}

TAVPicture Flat(int w, int h, uint8_t value) {
  TAVPicture p(w, h);
  std::fill(p.Pixels(), p.Pixels() + p.ByteCount(), value);
  return p;
}

TEST(PictureAccu, WidthIsRoundedUpToFour) {
  // Pairs of requested and resulting width, e.g. 193 rounds up to 196.
  const int cases[][2] = {{190, 192}, {192, 192}, {1, 4}, {0, 0}, {193, 196}};
  for (const auto& c : cases) EXPECT_EQ(TAVPictureAccu(c[0], 10).Width(), c[1]) << c[0];
  TAVPictureAccu a(190, 128);
  // 191 rounds to 192 and the height is unchanged, so Resize reports no change; 192 x 64 differs
  // and resizes the bitmap.
  EXPECT_FALSE(a.Resize(191, 128));
  EXPECT_TRUE(a.Resize(192, 64));
  EXPECT_EQ(a.Bitmap().size(), QSize(192, 64));
}

TEST(PictureAccu, FullWeightReproducesThePictureAndZeroIsBlack) {
  const TAVPicture p = Pattern(192, 128, 4);
  TAVPictureAccu a(192, 128);
  a.Clear();
  a.Add(0, 0, p, 1000);
  a.Render();
  const QImage& out = a.Bitmap();
  EXPECT_EQ(out.format(), QImage::Format_BGR888);
  for (int y : {0, 1, 64, 127}) {
    for (int x : {0, 5, 191}) {
      for (int b = 0; b < 3; ++b) ASSERT_EQ(Byte(out, x, y, b), At(p, x, y)[b]) << x << "," << y;
    }
  }
  a.Clear();
  a.Add(0, 0, p, 0);
  a.Render();
  EXPECT_EQ(a.Bitmap(), [] {
    QImage black(192, 128, QImage::Format_BGR888);
    black.fill(Qt::black);
    return black;
  }());
}

TEST(PictureAccu, WeightsAddAndOverflowDarkensTheWholeImage) {
  // Columns 0..3 of picture A are 200, of B 100; elsewhere both 75.
  TAVPicture pa = Flat(8, 1, 75), pb = Flat(8, 1, 75);
  // The first 12 bytes are the three colour bytes of pixels 0..3.
  for (int i = 0; i < 12; ++i) {
    pa.Pixels()[i] = 200;
    pb.Pixels()[i] = 100;
  }
  const struct {
    int weightA, weightB;
    int at0, at7;  // bytes of pixel 0 (200 + 100) and pixel 7 (75 + 75)
  } cases[] = {
      {1000, 1000, 255, 128},  // 300 is the largest sum: 255, and 150 scales to 128
      {500, 500, 150, 75},     // rounded average
      {1000, 0, 200, 75},     {250, 0, 50, 19},  // 75 * 0.25 = 18.75 rounds to 19
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.weightA << "+" << c.weightB);
    TAVPictureAccu a(8, 1);
    a.Clear();
    a.Add(0, 0, pa, c.weightA);
    a.Add(0, 0, pb, c.weightB);
    a.Render();
    EXPECT_EQ(Byte(a.Bitmap(), 0, 0, 1), c.at0);
    EXPECT_EQ(Byte(a.Bitmap(), 7, 0, 1), c.at7);
  }
}

TEST(PictureAccu, PicturesLandTopLeftAtTheirPlaceAndAreCutAtTheEdges) {
  const TAVPicture p = Pattern(16, 8, 2);
  // (4, 2) fits wholly, (20, 10) and (30, 14) are cut at the right and bottom, (-3, -2) at the
  // left and top, and (40, 0) and (0, 40) lie wholly outside and leave black.
  const struct { int x, y; } places[] = {{4, 2}, {20, 10}, {-3, -2}, {30, 14}, {40, 0}, {0, 40}};
  for (const auto& place : places) {
    SCOPED_TRACE(::testing::Message() << place.x << "," << place.y);
    TAVPictureAccu a(32, 16);
    a.Clear();
    a.Add(place.x, place.y, p, 1000);
    a.Render();
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 32; ++x) {
        const int px = x - place.x, py = y - place.y;
        const bool inside = px >= 0 && px < 16 && py >= 0 && py < 8;
        ASSERT_EQ(Byte(a.Bitmap(), x, y, 2), inside ? At(p, px, py)[2] : 0) << x << "," << y;
      }
    }
  }
}

TEST(PictureAccu, MixingBandByBandEqualsAddingOneByOne) {
  const TAVPicture a = Pattern(40, 30, 1), b = Pattern(40, 30, 2), c = Pattern(24, 12, 3);
  using TAdd = TAVPictureAccu::TAddition;
  const std::vector<std::vector<TAdd>> frames = {
      {},
      {{0, 0, &a, 1000}},
      {{4, 3, &a, 600}, {30, 20, &b, 400}, {-5, -7, &c, 900}},  // cut at every edge
      {{0, 0, &a, 1000}, {0, 0, &b, 1000}, {8, 9, &c, 1000}},   // overflows: darkened
      {{0, 0, &a, 999}, {0, 0, &b, 1}, {100, 100, &c, 500}},
  };
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    TAVPictureAccu one(52, 37), banded(52, 37);
    one.Clear();
    for (const TAdd& add : frames[f]) one.Add(add.X, add.Y, *add.Picture, add.Weight);
    one.Render();
    banded.Mix(frames[f].data(), static_cast<int>(frames[f].size()));
    EXPECT_EQ(banded.Bitmap(), one.Bitmap());
  }
}

TEST(PictureAccu, DarkeningIsExactForLargeSums) {
  // value * 256 div (m + 256) computed in 64 bits, against the table of
  // steps the renderer uses, over a wide range of sums.
  TAVPicture p(64, 1);
  for (int i = 0; i < 64 * 3; ++i) p.Pixels()[i] = static_cast<uint8_t>(i * 37 % 256);
  TAVPictureAccu a(64, 1);
  a.Clear();
  // 32 additions with weights from 1000 down to 597 push the sums past 24 bits, as the assertion
  // below makes sure.
  for (int k = 0; k < 32; ++k) a.Add(0, 0, p, 1000 - k * 13);
  a.Render();
  uint64_t m = 0;
  for (int i = 0; i < 64 * 3; ++i) m = std::max<uint64_t>(m, a.Value(i));
  ASSERT_GT(m, 16777215u);
  for (int i = 0; i < 64 * 3; ++i) {
    // With m the largest sum, a byte whose sum is m itself gets m * 256 / (m + 256), just under
    // 256, so every result fits in a byte.
    const uint64_t want = uint64_t{a.Value(i)} * 256 / (m + 256);
    ASSERT_EQ(a.Bitmap().constScanLine(0)[i], want) << i;
  }
}

TEST(PictureAccu, RenderToStretchesOntoAnotherSize) {
  TAVPictureAccu a(8, 4);
  a.Clear();
  a.Add(0, 0, Flat(8, 4, 100), 1000);
  QImage same;
  a.RenderTo(same);
  // An image without a size receives the accumulator's own size.
  EXPECT_EQ(same.size(), QSize(8, 4));
  QImage big(16, 8, QImage::Format_RGB32);
  big.fill(Qt::white);
  a.RenderTo(big);
  EXPECT_EQ(big.pixel(15, 7), qRgb(100, 100, 100));
  EXPECT_EQ(big.pixel(0, 0), qRgb(100, 100, 100));
}

}  // namespace
}  // namespace kadrin
