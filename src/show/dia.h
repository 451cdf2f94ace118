#pragma once
// One physical slide: its identifier (which names its picture file), where it
// sits (a tray slot or the pool) and its title.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kadrin {

class TDias;

// Converts a picture source (a bitmap such as ".BMP" or a slide picture file
// ".KDC") into a slide picture file at Target. The pictures module installs the
// real converter; until then importing is not possible. Returns false when the
// source cannot be read or the target cannot be written, and may say why
// through TDia::SetImportError.
using TPictureConverter = std::function<bool(const QString& Source, const QString& Target)>;

class TDia {
 public:
  // A new slide in the pool at index 0 with the given ID, or a fresh random
  // one when AID is 0.
  explicit TDia(uint32_t AID = 0);

  uint32_t ID = 0;
  bool Fixed = false;
  bool Selected = false;
  int32_t Screen = 0;
  int32_t RefCount = 0;
  int32_t ProjectorMask = 0;
  QString Title;
  QString SourcePath;

  // Tray 0..15 or -1 for the pool, and the slot inside it; only the store
  // writes these.
  int32_t Tray() const { return tray_; }
  int32_t Position() const { return position_; }

  QString ShortLabel() const;
  QString LongLabel() const;

  QString PictureFileName() const;
  QString LegacyPictureFileName() const;
  QString SourceFileName() const;
  QString NewPictureFileName() const;

  // Makes the slide's picture from a ".BMP" or ".KDC" file, or a bitmap of
  // one of the converter's extensions. Other extensions are ignored (false,
  // slide unchanged). A failed import keeps the old picture and leaves the
  // reason in ImportError(). On success the caller forgets the ID in the
  // picture caches and records it in the store's new-picture list.
  bool ImportPicture(const QString& FileName);
  // ImportPicture in two steps, for a caller that saves the show in between:
  // StagePicture converts into a side file beside the picture file (its name
  // is returned, StagedPictureFileName) and gives the slide the source's path
  // and, when it has none, title; empty as ImportPicture fails or ignores the
  // file, the slide then unchanged. A side file that an earlier import left
  // when it was cut off is replaced. PlacePicture renames the side file over
  // the picture file; on failure it removes the side file.
  QString StagePicture(const QString& FileName);
  bool PlacePicture(const QString& Side);
  QString StagedPictureFileName() const;
  // Why the last ImportPicture of this thread failed (German); empty after a
  // success or an ignored file type.
  static QString ImportError();
  static void SetImportError(const QString& Reason);
  // Moves the file PictureFileName finds to the trash; true when one went.
  bool DeletePicture() const;
  // A new slide with a fresh ID, the same place, screen, fixing and title, and
  // a copy of the picture file. The copy is in no slot; the caller owns it.
  TDia* Duplicate() const;

  // Program-wide picture directories, kept with a trailing separator.
  static void SetPictureDir(const QString& Dir);
  static void SetAltPictureDir(const QString& Dir);
  static QString PictureDir();
  static QString AltPictureDir();
  static QString PictureFileOfID(uint32_t ID);
  // BitmapExtensions: upper case without the dot, read as bitmaps besides
  // "BMP" (a photo's "JPG", "PNG", ...).
  static void SetPictureConverter(TPictureConverter Converter, QStringList BitmapExtensions = {});

  // (Random(65536) shl 16) + Random(65536), never 0.
  static uint32_t NewID();

 private:
  friend class TDias;
  int32_t tray_ = -1;
  int32_t position_ = 0;
};

// "A", "B", ... for trays 0..15.
QChar TrayLetter(int32_t Tray);

}  // namespace kadrin
