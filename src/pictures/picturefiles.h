#pragma once
// The slide picture files as the program handles them: importing a picture
// into a slide, changing the picture folders, converting a project's old
// pictures ("KdbToKdc-Convert").

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kadrin {

class TDia;
class TDias;

// Makes TDia::ImportPicture convert for real: slide picture files (".KDC")
// and every image type Qt can read here (BMP, PNG, JPEG, GIF, and TIFF or
// WebP where their plugins are installed), photos turned upright after their
// EXIF orientation. The program calls this once at start.
void InstallPictureConverter();

// Imports FileName into the slide and then does what every caller must: the
// caches forget the old picture and the store notes the new file. False when
// the type is not a picture (Error empty) or it could not be imported (Error
// says why in German; the old picture stays).
bool ImportSlidePicture(TDias& Dias, TDia& Dia, const QString& FileName, QString* Error = nullptr);

// Imports FileName into the slide together with a save of the show, so that
// picture and show change together: the new picture waits beside the old one
// while Save runs and takes its place only once Save succeeded. A failed
// import or save leaves the old picture, the slide's title and source path as
// they were, and no side file; Error then says why (German). A process killed
// before the picture is placed leaves at most the side file, which the next
// import into that slide replaces.
bool ImportSlidePictureAndSave(TDias& Dias, TDia& Dia, const QString& FileName,
                               const std::function<bool(QString& Error)>& Save, QString* Error);

// Hands new picture folders to the slides; when they differ from the ones in
// use, every cached picture is forgotten. True when they changed.
bool SetPicturePaths(const QString& PicPath, const QString& AltPicPath);

struct TLegacyConvertResult {
  int Converted = 0;
  // Old files that were short or unreadable; they became black pictures.
  QStringList Damaged;
  // Pictures that could not be written, with the reason.
  QStringList Failed;
};

// "KdbToKdc-Convert": every slide in the trays (0..15, positions 0..250) and
// then in the pool that has an old ".kdb" picture gets a ".kdc" picture of
// it, replacing any; the old files stay. Status, when given, receives the
// line for the status bar before each file and an empty one at the end.
// Afterwards every cached picture is forgotten; the views are the caller's.
TLegacyConvertResult ConvertLegacyPictures(const TDias& Dias,
                                           const std::function<void(const QString&)>& Status = {});

}  // namespace kadrin
