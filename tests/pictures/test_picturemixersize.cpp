// The picture mixer at a chosen frame size (a video at 1920 x 1080): the
// screen scaled in with its proportions, black bars beside it, the slides'
// photos scaled once to their areas.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "picturefixture.h"
#include "pictures/picturemixer.h"
#include "show/show.h"

namespace kadrin {
namespace {

using testing::PictureDirsTest;

QRgb PixelAt(const QImage& Image, int X, int Y) {
  return Image.pixel(X, Y);
}

bool IsBlack(QRgb P) {
  return qRed(P) == 0 && qGreen(P) == 0 && qBlue(P) == 0;
}

// Within a few steps of the colour (scaling blurs only at edges).
bool Near(QRgb P, QColor C, int Tolerance = 3) {
  return std::abs(qRed(P) - C.red()) <= Tolerance && std::abs(qGreen(P) - C.green()) <= Tolerance &&
         std::abs(qBlue(P) - C.blue()) <= Tolerance;
}

class SizedMixerTest : public PictureDirsTest {
 protected:
  void SetUp() override {
    PictureDirsTest::SetUp();
    // Three areas side by side over two rows: 576 x 256, wider than 16:9.
    screen.RealSizeX = 576;
    screen.RealSizeY = 256;
    for (int a = 0; a < 6; ++a) {
      areas[static_cast<size_t>(a)].OffsetX = (a % 3) * 192;
      areas[static_cast<size_t>(a)].OffsetY = (a / 3) * 128;
    }
    // A photo far larger than the frame: red on the left, blue on the right.
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(Qt::red);
    QPainter(&photo).fillRect(1500, 0, 1500, 2000, Qt::blue);
    ASSERT_TRUE(photo.save(src.filePath("photo.png")));
  }

  // A slide on Track lit at full brightness from 0 to 10 s in Area.
  TDia* Lit(int Track, uint32_t ID, int Area) {
    auto* dia = new TDia(ID);
    show.Dias().SetDia(Track, 0, dia);
    dia->Screen = Area;
    TCue c;
    c.Start = 0;
    c.FadeInEnd = 0;
    c.FadeOutStart = 10000;
    c.FadeOutEnd = 10000;
    c.Dia = dia;
    EXPECT_GE(show.DiaTrack(Track).InsertCopy(c), 0);
    return dia;
  }

  TShow show;
  TVirtualScreenValues screen;
  TPictureMixer::TAreas areas;
};

TEST_F(SizedMixerTest, ScreenFillsTheFrameWidthWithBarsAboveAndBelow) {
  Lit(0, 0x41, 1)->SourcePath = src.filePath("photo.png");
  // A slide with a picture file but no photo shows its picture file, scaled.
  TAVPicture grey(kPictureWidth, kPictureHeight);
  std::fill(grey.Pixels(), grey.Pixels() + grey.ByteCount(), uint8_t{200});
  TDia* old = Lit(1, 0x42, 3);
  ASSERT_TRUE(grey.SaveToPictureFile(old->NewPictureFileName()));

  TPictureMixer mixer(screen, areas);
  mixer.SetOutputSize({1920, 1080});
  // 576 x 256 at 10/3: 1920 x 853, centred 113 pixels down; areas 640 x 427.
  EXPECT_EQ(mixer.ScreenRect(), QRect(0, 113, 1920, 853));
  QImage frame;
  mixer.RenderAt(show, 5000, frame);
  ASSERT_EQ(frame.size(), QSize(1920, 1080));
  // Area 1 (640..1279 across, 113..539 down): the photo squeezed into it.
  EXPECT_TRUE(Near(PixelAt(frame, 700, 300), Qt::red));
  EXPECT_TRUE(Near(PixelAt(frame, 1200, 300), Qt::blue));
  EXPECT_TRUE(Near(PixelAt(frame, 959, 120), Qt::red, 40));  // the seam stays in the middle
  EXPECT_TRUE(Near(PixelAt(frame, 961, 120), Qt::blue, 40));
  // Area 3 (0..639, 540..965): the picture file.
  EXPECT_TRUE(Near(PixelAt(frame, 320, 750), QColor(200, 200, 200), 1));
  EXPECT_TRUE(Near(PixelAt(frame, 639, 965), QColor(200, 200, 200), 1));
  EXPECT_TRUE(IsBlack(PixelAt(frame, 320, 966)));  // rounding keeps it off the bar
  // Unlit areas and the bars are black.
  for (const QPoint& p : {QPoint(100, 300), QPoint(1500, 750), QPoint(960, 50), QPoint(960, 112),
                          QPoint(960, 966), QPoint(960, 1079), QPoint(640, 966)})
    EXPECT_TRUE(IsBlack(PixelAt(frame, p.x(), p.y()))) << p.x() << "," << p.y();
}

TEST_F(SizedMixerTest, NarrowScreenGetsBarsLeftAndRightAndOddSizesStayExact) {
  screen.RealSizeX = 192;
  screen.RealSizeY = 128;
  Lit(0, 0x51, 0)->SourcePath = src.filePath("photo.png");
  TPictureMixer mixer(screen, areas);
  struct TCase {
    QSize Size;
    QRect Screen;
  } cases[] = {
      {{1920, 1080}, QRect(150, 0, 1620, 1080)},
      {{1281, 721}, QRect(99, 0, 1082, 721)},  // 3:2 of 721 rows, 1081.5 wide
      {{3840, 2160}, QRect(300, 0, 3240, 2160)},
      {{16, 16}, QRect(0, 2, 16, 11)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size.width());
    mixer.SetOutputSize(c.Size);
    EXPECT_EQ(mixer.ScreenRect(), c.Screen);
    QImage frame;
    mixer.RenderAt(show, 5000, frame);
    ASSERT_EQ(frame.size(), c.Size);
    const QRect s = c.Screen;
    EXPECT_TRUE(Near(PixelAt(frame, s.left() + s.width() / 8, s.center().y()), Qt::red, 8));
    EXPECT_TRUE(Near(PixelAt(frame, s.right() - s.width() / 8, s.center().y()), Qt::blue, 8));
    if (s.left() > 0) {
      EXPECT_TRUE(IsBlack(PixelAt(frame, s.left() - 1, s.center().y())));
      EXPECT_TRUE(IsBlack(PixelAt(frame, s.right() + 1, s.center().y())));
    }
  }
}

TEST_F(SizedMixerTest, EachPhotoIsScaledOncePerSizeAndAnUnreadableOneIsBlack) {
  TDia* a = Lit(0, 0x61, 0);
  a->SourcePath = src.filePath("photo.png");
  TDia* b = Lit(1, 0x62, 2);
  ASSERT_TRUE(testing::WriteBytes(src.filePath("kaputt.jpg"), "kein Bild"));
  b->SourcePath = src.filePath("kaputt.jpg");
  TPictureMixer mixer(screen, areas);
  mixer.SetOutputSize({1280, 720});
  QImage frame;
  for (int64_t ms = 0; ms < 10000; ms += 40) mixer.RenderAt(show, ms, frame);
  EXPECT_EQ(mixer.ScaledLoads(), 2);
  // The damaged photo's area (1280/3 per area: 853..1279 across) is dark.
  EXPECT_TRUE(IsBlack(PixelAt(frame, 1100, 300)));
  EXPECT_TRUE(Near(PixelAt(frame, 100, 300), Qt::red));
  // A new size scales them again; a replaced photo is read again.
  mixer.SetOutputSize({1920, 1080});
  mixer.RenderAt(show, 5000, frame);
  EXPECT_EQ(mixer.ScaledLoads(), 4);
  mixer.Forget(0x61);
  mixer.RenderAt(show, 5000, frame);
  EXPECT_EQ(mixer.ScaledLoads(), 5);
  // Back to the scale of the settings: the screen at scale 1 again.
  mixer.SetOutputSize({});
  mixer.RenderAt(show, 5000, frame);
  EXPECT_EQ(frame.size(), QSize(576, 256));
}

}  // namespace
}  // namespace kadrin
