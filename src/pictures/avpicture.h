#pragma once
// A slide picture in memory and its file (".kdc"): a 128-byte header and the
// pixels as 24-bit blue-green-red triples, bottom row first, no row padding.
// The older 5-bit picture file (".kdb") is read by T192X128Picture.

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

class QIODevice;
class QPainter;
class QRect;

namespace kadrin {

constexpr int kPictureWidth = 192;
constexpr int kPictureHeight = 128;
// Pictures made from source bitmaps stay at or below this size (scale 4).
constexpr int kMaxPictureWidth = 768;
constexpr int kMaxPictureHeight = 512;

#pragma pack(push, 1)
struct TAVPictureHeader {
  char Magic[4] = {'K', 'D', 'X', 'C'};
  int32_t Reserved = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t Min[3] = {};
  uint8_t Max[3] = {};
  uint8_t Average[3] = {};
  uint8_t Zero[3] = {};
  uint8_t Spare[100] = {};
};
#pragma pack(pop)
static_assert(sizeof(TAVPictureHeader) == 128);

class TAVPicture {
 public:
  // A black picture with the magic and size set and the statistics zeroed.
  explicit TAVPicture(int Width = kPictureWidth, int Height = kPictureHeight);

  int Width() const { return header_.Width; }
  int Height() const { return header_.Height; }
  const TAVPictureHeader& Header() const { return header_; }
  // Width * Height * 3 bytes, blue-green-red, bottom row first.
  const uint8_t* Pixels() const { return pixels_.data(); }
  uint8_t* Pixels() { return pixels_.data(); }
  size_t ByteCount() const { return pixels_.size(); }

  // False when the size is unchanged; otherwise takes the size and clears.
  bool Resize(int Width, int Height);
  // All pixels black, statistics zero.
  void Clear();
  // Minimum, maximum and rounded average of each of the three bytes.
  void ComputeStatistics();

  // Each loader leaves a black picture and returns false with a German
  // reason in ErrorString() when the file is missing, short, foreign or
  // damaged; the caller may simply draw the black picture.
  //
  // A ".kdc" file: its header's statistics are kept. A file whose size
  // differs from this picture's counts as damaged.
  bool LoadFromPictureFile(const QString& Name);
  // The same from an open device; Name only for the messages.
  bool LoadFromPictureDevice(QIODevice& Device, const QString& Name);
  // Any image Qt reads (BMP, PNG, JPEG, ...), upright after its EXIF
  // orientation, stretched to this picture's size.
  bool LoadFromBitmapFile(const QString& Name);
  // An old ".kdb" file; only into a 192 x 128 picture.
  bool LoadFromLegacyFile(const QString& Name);
  // The slide picture file of the ID, found in the picture folders; only for a
  // picture 192 pixels wide (a wider one is left as it is, false).
  bool LoadByID(uint32_t ID);
  // Writes the header and the pixels, replacing the file only once all is
  // written. False with the reason in ErrorString().
  bool SaveToPictureFile(const QString& Name);

  // Takes the graphic over stretched to this picture's size and computes the
  // statistics. A null graphic leaves the picture black.
  void AssignFromGraphic(const QImage& Graphic);

  // The pixels as an image of the picture's size (top row first).
  QImage ToImage() const;
  // Stretched onto the whole of Target, or onto Rect of a painter.
  void DrawTo(QImage& Target) const;
  void DrawTo(QPainter& Painter, const QRect& Rect) const;

  const QString& ErrorString() const { return error_; }

 private:
  bool Fail(const QString& Reason);

  TAVPictureHeader header_;
  std::vector<uint8_t> pixels_;
  QString error_;
};

// The old picture: 192 x 128 little-endian words of three 5-bit values.
class T192X128Picture {
 public:
  static constexpr int kWords = kPictureWidth * kPictureHeight;
  static constexpr qint64 kFileSize = kWords * 4;

  T192X128Picture() : words_(kWords, 0) {}

  // Reads the first 98304 bytes; all words zero (and false, with a reason)
  // when the file cannot be opened or is shorter.
  bool LoadFromFile(const QString& Name);
  bool LoadFromDevice(QIODevice& Device, const QString& Name);
  // Into a picture of exactly 192 x 128 (others are left unchanged, false):
  // blue from bits 20..24, green from 10..14, red from 0..4, each times 8.
  bool ConvertTo(TAVPicture& Picture) const;

  uint32_t Word(int i) const { return words_[static_cast<size_t>(i)]; }
  void SetWord(int i, uint32_t V) { words_[static_cast<size_t>(i)] = V; }
  const QString& ErrorString() const { return error_; }

 private:
  std::vector<uint32_t> words_;
  QString error_;
};

}  // namespace kadrin
