/*
 * Tests slide pictures held as 3 bytes per pixel in blue-green-red order, rows bottom-up. The .kdc
 * files tested here hold a 128-byte header with magic, size and per-channel statistics, followed
 * by the pixels. The tests also cover damaged files that load black with a reason, loading by
 * slide ID from the picture folders, old .kdb files of 32-bit words, bitmap import and DrawTo, and
 * converting the old files of all slides. PictureDirsTest points the slides at temporary folders
 * for each test.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <cstring>

#include "picturefixture.h"
#include "pictures/avpicture.h"
#include "pictures/picturefiles.h"
#include "pictures/pictureusers.h"
#include "show/dias.h"

namespace kadrin {
namespace {

using testing::AllBlack;
using testing::At;
using testing::Pattern;
using testing::PictureDirsTest;
using testing::ReadBytes;
using testing::WriteBytes;

// Reads a little-endian int32 at a byte offset of a file image.
int32_t Int32At(const QByteArray& b, int offset) {
  return qFromLittleEndian<int32_t>(b.constData() + offset);
}

// Only magic, width and height are set; the statistics and the rest of the 128 bytes stay zero.
QByteArray Header(int32_t width, int32_t height, const char* magic = "KDXC") {
  QByteArray h(128, '\0');
  std::memcpy(h.data(), magic, 4);
  qToLittleEndian<int32_t>(width, h.data() + 8);
  qToLittleEndian<int32_t>(height, h.data() + 12);
  return h;
}

TEST(AVPicture, NewPictureIsBlackWithMagicAndSize) {
  TAVPicture p(192, 128);
  EXPECT_EQ(std::memcmp(p.Header().Magic, "KDXC", 4), 0);
  EXPECT_EQ(p.ByteCount(), 192u * 128u * 3u);
  EXPECT_TRUE(AllBlack(p));
  // Resize reports false when the size is unchanged. A real resize clears the picture to black and
  // resets its statistics.
  EXPECT_FALSE(p.Resize(192, 128));
  TAVPicture q = Pattern(192, 128, 1);
  EXPECT_TRUE(q.Resize(384, 256));
  EXPECT_EQ(q.ByteCount(), 384u * 256u * 3u);
  EXPECT_TRUE(AllBlack(q));
  EXPECT_EQ(q.Header().Max[0], 0);
}

TEST(AVPicture, StatisticsRoundTheAverage) {
  TAVPicture p(2, 1);
  const uint8_t bytes[] = {0, 10, 255, 1, 11, 0};
  std::memcpy(p.Pixels(), bytes, sizeof bytes);
  p.ComputeStatistics();
  const auto& h = p.Header();
  // Per channel over the pixels {0, 10, 255} and {1, 11, 0}.
  EXPECT_EQ((std::vector<int>{h.Min[0], h.Min[1], h.Min[2]}), (std::vector<int>{0, 10, 0}));
  EXPECT_EQ((std::vector<int>{h.Max[0], h.Max[1], h.Max[2]}), (std::vector<int>{1, 11, 255}));
  // (sum + n div 2) div n: 1/2 -> 1, 21/2 -> 11, 255/2 -> 128.
  EXPECT_EQ((std::vector<int>{h.Average[0], h.Average[1], h.Average[2]}),
            (std::vector<int>{1, 11, 128}));
}

TEST_F(PictureDirsTest, KdcFileLayoutAndRoundTrip) {
  const TAVPicture p = Pattern(192, 128, 3);
  const QString name = pics.filePath("x.kdc");
  TAVPicture writer = p;
  ASSERT_TRUE(writer.SaveToPictureFile(name));
  QByteArray file = ReadBytes(name);
  // Min[0] at byte 16, Max[0] at byte 19 and Average[2] at byte 24 put three bytes per statistic,
  // and bytes 25–127 are padding.
  ASSERT_EQ(file.size(), 128 + 192 * 128 * 3);
  EXPECT_EQ(file.left(4), QByteArray("KDXC"));
  EXPECT_EQ(Int32At(file, 4), 0);
  EXPECT_EQ(Int32At(file, 8), 192);
  EXPECT_EQ(Int32At(file, 12), 128);
  EXPECT_EQ(static_cast<uint8_t>(file[16]), p.Header().Min[0]);
  EXPECT_EQ(static_cast<uint8_t>(file[24]), p.Header().Average[2]);
  EXPECT_EQ(file.mid(25, 103), QByteArray(103, '\0'));
  EXPECT_EQ(std::memcmp(file.constData() + 128, p.Pixels(), p.ByteCount()), 0);

  // The stored statistics are taken as they are, not recomputed.
  file[19] = 7;
  ASSERT_TRUE(WriteBytes(name, file));
  TAVPicture reader;
  ASSERT_TRUE(reader.LoadFromPictureFile(name)) << reader.ErrorString().toStdString();
  EXPECT_EQ(reader.Header().Max[0], 7);
  EXPECT_EQ(std::memcmp(reader.Pixels(), p.Pixels(), p.ByteCount()), 0);
}

// Each case must fail with a reason, keep the 192 × 128 size and go black, even "other size",
// whose stated width differs.
TEST_F(PictureDirsTest, DamagedKdcFilesLoadBlackWithAReason) {
  const QByteArray pixels(192 * 128 * 3, '\x55');
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"127 bytes", Header(192, 128).left(127)},
      {"foreign magic", Header(192, 128, "KDXB") + pixels},
      {"short pixels", Header(192, 128) + pixels.left(pixels.size() - 1)},
      {"other size", Header(193, 128) + pixels + pixels},
      {"absurd size", Header(0x7fffffff, 0x7fffffff) + pixels},
      {"negative size", Header(-192, 128) + pixels},
      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = pics.filePath("bad.kdc");
    ASSERT_TRUE(WriteBytes(name, c.bytes));
    TAVPicture p = Pattern(192, 128, 1);
    EXPECT_FALSE(p.LoadFromPictureFile(name));
    EXPECT_FALSE(p.ErrorString().isEmpty());
    EXPECT_EQ(p.Width(), 192);
    EXPECT_EQ(p.Height(), 128);
    EXPECT_TRUE(AllBlack(p));
    EXPECT_EQ(p.Header().Max[1], 0);
  }
  // A missing file is handled like a damaged one.
  TAVPicture missing = Pattern(192, 128, 1);
  EXPECT_FALSE(missing.LoadFromPictureFile(pics.filePath("none.kdc")));
  EXPECT_TRUE(AllBlack(missing));
}

TEST_F(PictureDirsTest, SavingIntoAMissingFolderSaysWhy) {
  TAVPicture p = Pattern(192, 128, 1);
  EXPECT_FALSE(p.SaveToPictureFile(pics.filePath("no/such/folder/x.kdc")));
  EXPECT_TRUE(p.ErrorString().contains("x.kdc")) << p.ErrorString().toStdString();
}

// Store saves under the file name that TDia gives for the ID, and LoadByID looks it up there. An
// unknown ID fails and blacks the picture.
TEST_F(PictureDirsTest, LoadByIdFindsTheSlideFileOnlyForSlidePictures) {
  const TAVPicture stored = Store(0x00abcdef, 5);
  TAVPicture p;
  ASSERT_TRUE(p.LoadByID(0x00abcdef));
  EXPECT_EQ(std::memcmp(p.Pixels(), stored.Pixels(), p.ByteCount()), 0);
  EXPECT_FALSE(p.LoadByID(0x12345678));
  EXPECT_TRUE(AllBlack(p));
  // A larger picture is made from source bitmaps, never from the file.
  TAVPicture big = Pattern(384, 256, 2);
  EXPECT_FALSE(big.LoadByID(0x00abcdef));
  EXPECT_EQ(big.Pixels()[0], Pattern(384, 256, 2).Pixels()[0]);
}

// Puts each word little-endian at index × 4 and drops any word that would reach past size.
QByteArray KdbWords(const std::vector<std::pair<int, uint32_t>>& words, int size) {
  QByteArray b(size, '\0');
  for (const auto& [index, word] : words) {
    if (index * 4 + 4 <= size) qToLittleEndian<uint32_t>(word, b.data() + index * 4);
  }
  return b;
}

// Bits 20–24 give blue, 10–14 green and 0–4 red, each 5-bit value v becoming v × 8: 31 → 248, 3 →
// 24, 17 → 136, 30 → 240. The 98304 bytes are 24576 words, one per pixel of 192 × 128.
TEST_F(PictureDirsTest, KdbWordsBecomeFiveBitBytes) {
  const struct {
    uint32_t word;
    int blue, green, red;
  } cases[] = {
      {0x01F07C1F, 248, 248, 248},  // every field 31
      {0xFFFFFFFF, 248, 248, 248},  // the bits outside the fields do not matter
      {0xFE0F83E0, 0, 0, 0},        // only bits outside the fields
      {1u << 20, 8, 0, 0},
      {1u << 10, 0, 8, 0},
      {1u, 0, 0, 8},
      {(3u << 20) | (17u << 10) | 30u, 24, 136, 240},
  };
  std::vector<std::pair<int, uint32_t>> words;
  // Word index i × 500 is pixel i × 500, so each case lands in its own pixel.
  for (size_t i = 0; i < std::size(cases); ++i) words.emplace_back(int(i) * 500, cases[i].word);
  const QString name = pics.filePath("old.kdb");
  // A longer file is read only up to its 98304 bytes.
  ASSERT_TRUE(WriteBytes(name, KdbWords(words, 98304) + QByteArray(100, '\xff')));
  TAVPicture p;
  ASSERT_TRUE(p.LoadFromLegacyFile(name));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const uint8_t* px = p.Pixels() + i * 500 * 3;
    EXPECT_EQ(px[0], cases[i].blue);
    EXPECT_EQ(px[1], cases[i].green);
    EXPECT_EQ(px[2], cases[i].red);
  }
  EXPECT_EQ(p.Header().Max[0], 248);
  EXPECT_EQ(p.Header().Min[0], 0);

  // Short or missing: black.
  ASSERT_TRUE(WriteBytes(name, KdbWords({{0, 0xFFFFFFFF}}, 98303)));
  EXPECT_FALSE(p.LoadFromLegacyFile(name));
  EXPECT_TRUE(AllBlack(p));
  EXPECT_FALSE(p.LoadFromLegacyFile(pics.filePath("none.kdb")));

  // Only a 192 x 128 picture takes an old one.
  T192X128Picture old;
  old.SetWord(0, 0xFFFFFFFF);
  TAVPicture wide = Pattern(196, 128, 1);
  // The wider target is refused and left as it was.
  EXPECT_FALSE(old.ConvertTo(wide));
  EXPECT_EQ(wide.Pixels()[0], Pattern(196, 128, 1).Pixels()[0]);
}

TEST_F(PictureDirsTest, BitmapsAreStretchedAndStoredBottomUpInBlueGreenRed) {
  // Left half red, right half blue, the top row green.
  QImage image(96, 64, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter(&image).fillRect(48, 0, 48, 64, Qt::blue);
  QPainter(&image).fillRect(0, 0, 96, 1, Qt::green);
  const QString bmp = src.filePath("half.bmp");
  ASSERT_TRUE(image.save(bmp, "BMP"));
  TAVPicture p;
  ASSERT_TRUE(p.LoadFromBitmapFile(bmp)) << p.ErrorString().toStdString();
  // At counts rows from the top, while memory holds them bottom-up. Red is stored as the bytes 0,
  // 0, 255.
  const uint8_t* left = At(p, 10, 100);
  const uint8_t* right = At(p, 180, 100);
  EXPECT_EQ((std::vector<int>{left[0], left[1], left[2]}), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ((std::vector<int>{right[0], right[1], right[2]}), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(At(p, 10, 0)[1], 255);  // the top row is the last one in memory
  // The last pixel in memory is the top-right one, and its middle byte is green.
  EXPECT_EQ(p.Pixels()[p.ByteCount() - 2], 255);
  EXPECT_EQ(p.Header().Max[2], 255);

  // DrawTo gives the same pixels back at the same size, stretched otherwise.
  QImage same(192, 128, QImage::Format_RGB32);
  p.DrawTo(same);
  EXPECT_EQ(same.pixel(10, 100), qRgb(255, 0, 0));
  EXPECT_EQ(same.pixel(180, 100), qRgb(0, 0, 255));
  QImage half(96, 64, QImage::Format_RGB32);
  // At half size, DrawTo still keeps the left half red and the right half blue.
  p.DrawTo(half);
  EXPECT_EQ(half.pixel(5, 50), qRgb(255, 0, 0));
  EXPECT_EQ(half.pixel(90, 50), qRgb(0, 0, 255));

  // An unreadable bitmap leaves black and says why.
  const QString junk = src.filePath("junk.bmp");
  ASSERT_TRUE(WriteBytes(junk, "BM not really a bitmap"));
  EXPECT_FALSE(p.LoadFromBitmapFile(junk));
  EXPECT_FALSE(p.ErrorString().isEmpty());
  EXPECT_TRUE(AllBlack(p));
  // An empty file name fails as well.
  EXPECT_FALSE(p.LoadFromBitmapFile(QString()));
}

// Counts ForgetAll calls; the conversion test expects one for each ConvertLegacyPictures run.
class CountingUser : public TPictureUser {
 public:
  void Forget(uint32_t) override {}
  void ForgetAll() override { ++all; }
  int all = 0;
};

TEST_F(PictureDirsTest, KdbToKdcConvertsTraysAndPoolAndKeepsTheOldFiles) {
  TDias dias;
  // Tray −1 with position 3999 is a pool slide alongside the tray slides.
  auto put = [&](int t, int p, uint32_t id) { dias.SetDia(t, p, new TDia(id)); };
  put(0, 0, 0x101);
  put(15, 250, 0x102);
  put(-1, 3999, 0x103);
  put(3, 7, 0x104);  // no old picture
  const QByteArray white(98304, '\xff');
  ASSERT_TRUE(WriteBytes(pics.filePath("00000101.kdb"), white));
  ASSERT_TRUE(WriteBytes(alt.filePath("00000102.kdb"), white));         // in the other folder
  // The old file is found both in the other folder and under a six-digit name. The short one is
  // still converted, as black, and is listed as damaged.
  ASSERT_TRUE(WriteBytes(pics.filePath("000103.kdb"), white.left(5)));  // short: black

  QStringList status;
  CountingUser user;
  const TLegacyConvertResult r =
      ConvertLegacyPictures(dias, [&](const QString& s) { status << s; });
  EXPECT_EQ(r.Converted, 3);
  EXPECT_EQ(r.Damaged, QStringList{"000103.kdb"});
  EXPECT_TRUE(r.Failed.isEmpty());
  // One status line for each old file and an empty one at the end.
  EXPECT_EQ(status, (QStringList{"Bearbeite  00000101.kdb", "Bearbeite  00000102.kdb",
                                 "Bearbeite  000103.kdb", ""}));
  EXPECT_EQ(user.all, 1);
  TAVPicture p;
  ASSERT_TRUE(p.LoadFromPictureFile(pics.filePath("00000102.kdc")));
  EXPECT_EQ(p.Pixels()[0], 248);
  ASSERT_TRUE(p.LoadFromPictureFile(pics.filePath("00000103.kdc")));
  EXPECT_TRUE(AllBlack(p));
  // The new file goes into the picture folder even for 0x102, which came from the other folder,
  // and the old files stay. Slide 0x104 has no old file, so it gets no new one.
  EXPECT_TRUE(QFile::exists(pics.filePath("00000101.kdb")));
  EXPECT_FALSE(QFile::exists(pics.filePath("00000104.kdc")));

  // Without old pictures nothing is written, but the caches still forget.
  QTemporaryDir empty;
  TDia::SetPictureDir(empty.path());
  TDia::SetAltPictureDir({});
  status.clear();
  EXPECT_EQ(ConvertLegacyPictures(dias, [&](const QString& s) { status << s; }).Converted, 0);
  EXPECT_EQ(status, QStringList{""});
  EXPECT_TRUE(QDir(empty.path()).isEmpty());
  EXPECT_EQ(user.all, 2);
}

}  // namespace
}  // namespace kadrin
