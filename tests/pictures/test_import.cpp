/*
 * Checks picture import and image reading, using test images built in memory: red and blue halves,
 * a JPEG with a hand-made EXIF orientation block, and a bare bitmap header that claims any size.
 * Loading must follow the EXIF orientation. ImportSlidePicture must accept each readable format,
 * write the slide's picture file and tell picture users and the slide list about the new ID. A
 * failed import must leave everything as it was and give a message. ReadImageData must refuse
 * oversized or damaged data before it decodes anything.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include "picturefixture.h"
#include "pictures/imagefile.h"
#include "pictures/picturefiles.h"
#include "pictures/pictureusers.h"
#include "show/dias.h"

namespace kadrin {
namespace {

using testing::At;
using testing::PictureDirsTest;
using testing::ReadBytes;
using testing::WriteBytes;

// Left half red, right half blue.
QImage Halves(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
  return image;
}

// A JPEG of Image with an EXIF block that carries only the orientation tag,
// as a camera writes it for a photo taken in portrait.
QByteArray JpegWithOrientation(const QImage& Image, uint16_t Orientation) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(Image.save(&buffer, "JPEG", 95));
  QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);  // big-endian, first IFD at 8
  // The IFD is a two-byte entry count, one twelve-byte entry and a four-byte offset of the next
  // IFD, left zero so that there is none.
  char ifd[2 + 12 + 4] = {};
  qToBigEndian<uint16_t>(1, ifd);           // one entry
  qToBigEndian<uint16_t>(0x0112, ifd + 2);  // Orientation
  qToBigEndian<uint16_t>(3, ifd + 4);       // SHORT
  qToBigEndian<uint32_t>(1, ifd + 6);       // one value
  qToBigEndian<uint16_t>(Orientation, ifd + 10);
  tiff.append(ifd, sizeof ifd);
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray app1("\xff\xe1", 2);
  char length[2];
  // The segment length counts its own two bytes and the payload, but not the two marker bytes.
  qToBigEndian<uint16_t>(static_cast<uint16_t>(payload.size() + 2), length);
  app1.append(length, 2).append(payload);
  return jpeg.left(2) + app1 + jpeg.mid(2);  // right after the start-of-image marker
}

bool Near(const uint8_t* bgr, int b, int g, int r) {
  // Bytes are in blue, green, red order; the wide tolerance of 40 absorbs JPEG compression loss.
  return std::abs(bgr[0] - b) < 40 && std::abs(bgr[1] - g) < 40 && std::abs(bgr[2] - r) < 40;
}

TEST_F(PictureDirsTest, PortraitPhotoStandsUprightAfterItsOrientation) {
  // Stored landscape; orientation 6 turns it a quarter clockwise for viewing,
  // so the stored left half (red) becomes the top.
  const QString name = src.filePath("portrait.jpg");
  // The large photo is decoded reduced: the orientation must still follow.
  for (const QSize size : {QSize(64, 48), QSize(3200, 2400)}) {
    SCOPED_TRACE(size.width());
    ASSERT_TRUE(WriteBytes(name, JpegWithOrientation(Halves(size.width(), size.height()), 6)));
    QImageReader probe(name);
    probe.setAutoTransform(true);
    ASSERT_EQ(probe.read().size(), size.transposed()) << "the JPEG reader ignored the EXIF block";

    TAVPicture p;
    ASSERT_TRUE(p.LoadFromBitmapFile(name)) << p.ErrorString().toStdString();
    for (int x : {10, 96, 180}) {
      // Near(..., 0, 0, 255) is red in this byte order: the stored left half now runs along the
      // top row, at every sampled column.
      EXPECT_TRUE(Near(At(p, x, 15), 0, 0, 255)) << "top at " << x;
      EXPECT_TRUE(Near(At(p, x, 112), 255, 0, 0)) << "bottom at " << x;
    }

    // Without the tag the same photo stays as stored.
    ASSERT_TRUE(WriteBytes(name, JpegWithOrientation(Halves(size.width(), size.height()), 1)));
    ASSERT_TRUE(p.LoadFromBitmapFile(name));
    EXPECT_TRUE(Near(At(p, 10, 112), 0, 0, 255));
    EXPECT_TRUE(Near(At(p, 180, 15), 255, 0, 0));
  }
}

class ForgetLog : public TPictureUser {
 public:
  // Records each ID passed to Forget and counts ForgetAll calls, so a test can see which slides
  // the import told its picture users about.
  void Forget(uint32_t ID) override { ids.push_back(ID); }
  void ForgetAll() override { ++all; }
  std::vector<uint32_t> ids;
  int all = 0;
};

TEST_F(PictureDirsTest, ImportTakesImagesOfEveryReadableTypeAndTellsTheCaches) {
  InstallPictureConverter();
  TDias dias;
  ForgetLog log;
  const struct {
    const char* file;
    const char* format;
  } types[] = {{"Strand.png", "PNG"}, {"Berg.JPG", "JPEG"}, {"alt.bmp", "BMP"}, {"x.ppm", "PPM"}};
  for (const auto& t : types) {
    if (!QImageReader::supportedImageFormats().contains(QByteArray(t.format).toLower())) {
      ADD_FAILURE() << t.format << " cannot be read here";
      continue;
    }
    SCOPED_TRACE(t.file);
    const QString name = src.filePath(t.file);
    ASSERT_TRUE(Halves(96, 64).save(name, t.format));
    // Each successful import appends one ID to log.ids, so its size gives every loop pass a fresh
    // slide ID.
    TDia dia(0x20000000u + static_cast<uint32_t>(log.ids.size()));
    QString error;
    ASSERT_TRUE(ImportSlidePicture(dias, dia, name, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(dia.SourcePath, name);
    // The title is the upper-cased name without extension: "Berg.JPG" becomes "BERG".
    EXPECT_EQ(dia.Title, QFileInfo(name).completeBaseName().toUpper());
    TAVPicture p;
    ASSERT_TRUE(p.LoadFromPictureFile(dia.NewPictureFileName()));
    EXPECT_TRUE(Near(At(p, 10, 64), 0, 0, 255));
    EXPECT_TRUE(Near(At(p, 180, 64), 255, 0, 0));
    EXPECT_EQ(log.ids.back(), dia.ID);
    EXPECT_EQ(dias.NewPictureIDs().back(), dia.ID);
  }
}

TEST_F(PictureDirsTest, AFailedImportKeepsTheOldPictureAndSaysWhy) {
  InstallPictureConverter();
  TDias dias;
  ForgetLog log;
  TDia dia(0x0abc0abc);
  dia.Title = "Alt";
  const TAVPicture old = Store(dia.ID, 9);
  // The old picture file's bytes are kept to show that no failing case touches it.
  const QByteArray before = ReadBytes(dia.NewPictureFileName());

  QImage wide(20001, 1, QImage::Format_RGB32);
  wide.fill(Qt::white);
  ASSERT_TRUE(wide.save(src.filePath("wide.png"), "PNG"));
  // Twelve bytes that begin like a JPEG but hold no image; for this case the expected message
  // contains the file name.
  ASSERT_TRUE(WriteBytes(src.filePath("broken.jpg"), QByteArray("\xff\xd8\xff\xe0 nothing", 12)));
  ASSERT_TRUE(WriteBytes(src.filePath("foreign.kdc"), QByteArray(300, 'x')));
  const struct {
    const char* file;
    const char* reason;  // part of the message
  } cases[] = {
      {"missing.png", "nicht gefunden"},
      {"broken.jpg", "broken.jpg"},
      {"wide.png", "zu groß"},
      {"foreign.kdc", "keine Dia-Bilddatei"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QString error;
    EXPECT_FALSE(ImportSlidePicture(dias, dia, src.filePath(c.file), &error));
    // Each reason is a fragment of the message, converted from UTF-8 so that the non-ASCII one
    // compares correctly.
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    EXPECT_EQ(ReadBytes(dia.NewPictureFileName()), before);
  }
  EXPECT_EQ(dia.Title, "Alt");
  EXPECT_TRUE(dia.SourcePath.isEmpty());
  EXPECT_TRUE(log.ids.empty());
  EXPECT_TRUE(dias.NewPictureIDs().empty());

  // Files that are no pictures at all are ignored without a reason.
  QString error = "x";
  ASSERT_TRUE(WriteBytes(src.filePath("notes.txt"), "text"));
  EXPECT_FALSE(ImportSlidePicture(dias, dia, src.filePath("notes.txt"), &error));
  EXPECT_TRUE(error.isEmpty());
}

QByteArray BmpHeader(int32_t width, int32_t height) {
  // The 54-byte header holds the file size at 2, the pixel data offset at 10, the info header size
  // 40 at 14, width at 18, height at 22, one plane at 26 and 24 bits per pixel at 28.
  QByteArray b(54, '\0');
  b[0] = 'B';
  b[1] = 'M';
  qToLittleEndian<uint32_t>(54 + 16, b.data() + 2);
  qToLittleEndian<uint32_t>(54, b.data() + 10);
  qToLittleEndian<uint32_t>(40, b.data() + 14);
  qToLittleEndian<int32_t>(width, b.data() + 18);
  qToLittleEndian<int32_t>(height, b.data() + 22);
  qToLittleEndian<uint16_t>(1, b.data() + 26);
  qToLittleEndian<uint16_t>(24, b.data() + 28);
  // Sixteen bytes of pixel data exactly fill a 2 x 2 picture, since each 6-byte row is padded to
  // 8; for every larger claimed size the data falls short.
  return b + QByteArray(16, '\x7f');
}

TEST(ImageFile, HugeOrDamagedImagesAreRefusedBeforeDecoding) {
  const struct {
    const char* what;
    QByteArray data;
  } cases[] = {
      {"bitmap claiming 30000 x 30000", BmpHeader(30000, 30000)},
      {"bitmap claiming 8000 x 8000", BmpHeader(8000, 8000)},
      {"bitmap of negative width", BmpHeader(-5, 5)},
      {"nothing", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_TRUE(ReadImageData(c.data, error).isNull());
    EXPECT_FALSE(error.isEmpty());
  }
  QString error;
  EXPECT_FALSE(ReadImageData(BmpHeader(2, 2), error).isNull()) << error.toStdString();
}

}  // namespace
}  // namespace kadrin
