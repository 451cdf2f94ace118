/*
 * Checks TDiaCache, which draws slide pictures as thumbnails from cells of one strip image, or as
 * full pictures, and counts its picture-file reads in Loads(). The fixture writes flat grey
 * picture files and draws into a 96 x 64 canvas. Each test reads back pixels and Loads() to tell a
 * draw from the cache apart from one that read the disk. Cells are reused least recently drawn
 * first. Forget, an import and a change of the picture folders each make a slide be read again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "picturefixture.h"
#include "pictures/diacache.h"
#include "pictures/picturefiles.h"
#include "show/dias.h"

namespace kadrin {
namespace {

using testing::PictureDirsTest;
using testing::WriteBytes;

class DiaCacheTest : public PictureDirsTest {
 protected:
  // A one-colour picture file for the slide ID (grey level from the ID).
  void StoreFlat(uint32_t ID, uint8_t Value) {
    TAVPicture p;
    std::fill(p.Pixels(), p.Pixels() + p.ByteCount(), Value);
    ASSERT_TRUE(p.SaveToPictureFile(TDia(ID).NewPictureFileName()));
  }
  bool Draw(uint32_t ID) {
    const TDia dia(ID);
    QPainter painter(&canvas);
    return cache.DrawThumb(&dia, painter, QRect(0, 0, 48, 32));
  }

  // program is declared before cache, and members are initialised in declaration order, so the
  // temporary folder exists before the cache is built from its path.
  QTemporaryDir program;
  TDiaCache cache{true, program.path()};
  QImage canvas{96, 64, QImage::Format_RGB32};
};

TEST_F(DiaCacheTest, ThumbnailsAreDrawnFromTheirCellAndTheFileReadOnce) {
  EXPECT_TRUE(QDir(program.filePath("Sound")).exists());
  EXPECT_EQ(cache.PictureFolder(), program.filePath("Pictures") + "/");
  StoreFlat(0x11, 200);
  canvas.fill(Qt::white);
  const TDia dia(0x11);
  QPainter painter(&canvas);
  ASSERT_TRUE(cache.DrawThumb(&dia, painter, QRect(0, 0, 48, 32)));
  ASSERT_TRUE(cache.DrawThumb(&dia, painter, QRect(0, 32, 96, 32)));  // stretched
  painter.end();
  // (47, 31) is the last pixel of the first 48 x 32 rectangle and (95, 63) the last of the
  // stretched one; (60, 10) lies in neither and keeps the white fill.
  EXPECT_EQ(canvas.pixel(47, 31), qRgb(200, 200, 200));
  EXPECT_EQ(canvas.pixel(95, 63), qRgb(200, 200, 200));
  EXPECT_EQ(canvas.pixel(60, 10), qRgb(255, 255, 255));
  EXPECT_EQ(cache.Loads(), 1);
  // 2400 / 48 gives 50 thumbnail-sized cells, the capacity the next test fills.
  EXPECT_EQ(cache.Strip().size(), QSize(2400, 32));
}

TEST_F(DiaCacheTest, TheFiftyFirstSlideEvictsTheLeastRecentlyDrawn) {
  // Each slide's grey level equals its ID, so the drawn colour tells which slide a cell holds.
  for (uint32_t id = 1; id <= 51; ++id) StoreFlat(id, static_cast<uint8_t>(id));
  for (uint32_t id = 1; id <= 50; ++id) ASSERT_TRUE(Draw(id));
  EXPECT_EQ(cache.Loads(), 50);
  EXPECT_TRUE(Draw(1));  // refreshed: slide 2 is now the oldest
  EXPECT_EQ(cache.Loads(), 50);
  EXPECT_TRUE(Draw(51));
  EXPECT_EQ(cache.Loads(), 51);
  // Slides 1..50 took cells 0..49 in draw order, so slide 51 reuses cell 1, the one slide 2 had.
  EXPECT_EQ(cache.CellID(1), 51u);  // slide 2's cell
  EXPECT_TRUE(Draw(1));
  EXPECT_EQ(cache.Loads(), 51);
  EXPECT_TRUE(Draw(2));
  EXPECT_EQ(cache.Loads(), 52);
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(2, 2, 2));
}

TEST_F(DiaCacheTest, ForgottenAndClearedSlidesAreReadAgain) {
  StoreFlat(0x21, 10);
  StoreFlat(0x22, 20);
  ASSERT_TRUE(Draw(0x21));
  ASSERT_TRUE(Draw(0x22));
  StoreFlat(0x21, 99);  // replaced on disk
  ASSERT_TRUE(Draw(0x21));
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(10, 10, 10)) << "a cached slide is not read again";

  cache.Forget(0x21);
  ASSERT_TRUE(Draw(0x21));
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(99, 99, 99));
  // Three reads: 0x21 and 0x22 once each, and 0x21 again after Forget.
  EXPECT_EQ(cache.Loads(), 3);

  // Importing tells every cache; so does a change of the picture folders.
  InstallPictureConverter();
  TDias dias;
  TDia dia(0x22);
  QImage white(8, 8, QImage::Format_RGB32);
  white.fill(Qt::white);
  ASSERT_TRUE(white.save(src.filePath("w.png")));
  ASSERT_TRUE(ImportSlidePicture(dias, dia, src.filePath("w.png")));
  ASSERT_TRUE(Draw(0x22));
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(cache.Loads(), 4);

  // A call that returns false leaves the cached cells alone, so 0x21 is drawn without a read; the
  // call that returns true makes the next draw of 0x21 read its file again.
  EXPECT_FALSE(SetPicturePaths(pics.path(), alt.path()));
  ASSERT_TRUE(Draw(0x21));
  EXPECT_EQ(cache.Loads(), 4);
  EXPECT_TRUE(SetPicturePaths(alt.path(), pics.path()));
  ASSERT_TRUE(Draw(0x21));
  EXPECT_EQ(cache.Loads(), 5);
}

TEST_F(DiaCacheTest, NothingIsDrawnWithoutPictureFileOrWhenDisabled) {
  StoreFlat(0x31, 50);
  canvas.fill(Qt::white);
  EXPECT_FALSE(Draw(0x32));
  {
    QPainter painter(&canvas);
    EXPECT_FALSE(cache.DrawThumb(nullptr, painter, QRect(0, 0, 4, 4)));
  }
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));

  // The full picture: from the file, or the button colour at 0, 0, 192, 128.
  QImage big(400, 300, QImage::Format_RGB32);
  big.fill(Qt::white);
  {
    QPainter painter(&big);
    const TDia with(0x31), without(0x32);
    EXPECT_TRUE(cache.DrawPicture(&with, painter, QRect(200, 150, 192, 128)));
    EXPECT_FALSE(cache.DrawPicture(&without, painter, QRect(300, 0, 50, 50)));
  }
  EXPECT_EQ(big.pixel(300, 200), qRgb(50, 50, 50));
  // (191, 127) is the last pixel of the button-coloured area, while (320, 10), inside the
  // rectangle passed for the slide without a picture, stays white.
  EXPECT_EQ(big.pixel(191, 127), qRgb(240, 240, 240));
  EXPECT_EQ(big.pixel(320, 10), qRgb(255, 255, 255));

  TDiaCache off(false, program.path());
  big.fill(Qt::white);
  QPainter painter(&big);
  const TDia with(0x31);
  EXPECT_FALSE(off.DrawThumb(&with, painter, QRect(0, 0, 48, 32)));
  EXPECT_FALSE(off.DrawPicture(&with, painter, QRect(0, 0, 192, 128)));
  painter.end();
  EXPECT_EQ(big.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(off.Loads(), 0);
}

TEST(DiaCache, PictureFolderStaysEmptyWhenItCannotBeMade) {
  QTemporaryDir dir;
  // A plain file named Pictures keeps the cache from creating that folder.
  ASSERT_TRUE(WriteBytes(dir.filePath("Pictures"), "a file in the way"));
  TDiaCache cache(true, dir.path());
  EXPECT_TRUE(cache.PictureFolder().isEmpty());
}

}  // namespace
}  // namespace kadrin
