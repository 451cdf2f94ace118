/*
 * Wires picture conversion into the slides and wraps each picture change so that, only after it
 * succeeds, the caches forget the old picture and the store notes the new one. Convert reads a
 * ".KDC" slide file or a bitmap and writes a slide picture file; InstallPictureConverter hands it
 * to TDia. Single imports call KeepSavedPicture before replacing anything. ConvertLegacyPictures
 * reuses one picture object for every slide in the trays and the pool, then forgets all cached
 * pictures.
 */
#include "pictures/picturefiles.h"

#include <QFile>
#include <QFileInfo>

#include "pictures/avpicture.h"
#include "pictures/imagefile.h"
#include "pictures/pictureusers.h"
#include "show/dias.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

bool Convert(const QString& source, const QString& target) {
  TAVPicture picture;
  // The suffix is upper-cased first, so "a.kdc" and "a.KDC" both count as slide picture files.
  const bool slideFile = QFileInfo(source).suffix().toUpper() == QLatin1String("KDC");
  const bool read =
      slideFile ? picture.LoadFromPictureFile(source) : picture.LoadFromBitmapFile(source);
  // Unlike a missing picture in a view, an unreadable import must not
  // replace a good picture with a black one.
  if (!read || !picture.SaveToPictureFile(target)) {
    TDia::SetImportError(picture.ErrorString());
    return false;
  }
  return true;
}

}  // namespace

void InstallPictureConverter() {
  QStringList extensions = ReadableImageExtensions();
  extensions.removeAll(QStringLiteral("KDC"));
  TDia::SetPictureConverter(&Convert, extensions);
}

bool ImportSlidePicture(TDias& Dias, TDia& Dia, const QString& FileName, QString* Error) {
  Dias.KeepSavedPicture(Dia);
  const bool imported = Dia.ImportPicture(FileName);
  if (Error) *Error = imported ? QString() : TDia::ImportError();
  if (!imported) return false;
  ForgetPicture(Dia.ID);
  Dias.NoteNewPicture(Dia.ID);
  return true;
}

bool ImportSlidePictureAndSave(TDias& Dias, TDia& Dia, const QString& FileName,
                               const std::function<bool(QString& Error)>& Save, QString* Error) {
  // StagePicture may set the slide's title and source path, so both are kept here to be restored
  // if Save fails.
  const QString title = Dia.Title;
  const QString source = Dia.SourcePath;
  const QString side = Dia.StagePicture(FileName);
  QString error;
  if (side.isEmpty()) {
    error = TDia::ImportError();
  } else if (!Save(error)) {
    // Save has already filled error; the staged file goes and the slide's data is put back.
    QFile::remove(side);
    Dia.Title = title;
    Dia.SourcePath = source;
  } else if (!Dia.PlacePicture(side)) {
    error = TDia::ImportError() +
            QStringLiteral(
                " Die Show ist schon mit den neuen Angaben des Dias gesichert; bitte "
                "das Bild noch einmal importieren.");
  } else {
    ForgetPicture(Dia.ID);
    Dias.NoteNewPicture(Dia.ID);
    if (Error) Error->clear();
    return true;
  }
  if (Error) *Error = error;
  return false;
}

bool SetPicturePaths(const QString& PicPath, const QString& AltPicPath) {
  const QString dir = TDia::PictureDir();
  const QString alt = TDia::AltPictureDir();
  TDia::SetPictureDir(PicPath);
  TDia::SetAltPictureDir(AltPicPath);
  // Both setters always run; caches are cleared only when either folder differs from its earlier
  // value.
  if (dir == TDia::PictureDir() && alt == TDia::AltPictureDir()) return false;
  ForgetAllPictures();
  return true;
}

TLegacyConvertResult ConvertLegacyPictures(const TDias& Dias,
                                           const std::function<void(const QString&)>& Status) {
  TLegacyConvertResult result;
  TAVPicture picture(kPictureWidth, kPictureHeight);
  auto convert = [&](const TDia* dia) {
    if (!dia) return;
    const QString old = dia->LegacyPictureFileName();
    if (old.isEmpty()) return;
    const QString shown = QFileInfo(old).fileName();
    if (Status) Status(QStringLiteral("%1  %2").arg(GetText(275), shown));
    // A failed load does not skip the save, so a damaged file is listed in Damaged and can also
    // count as Converted.
    if (!picture.LoadFromLegacyFile(old)) result.Damaged << shown;
    if (picture.SaveToPictureFile(dia->NewPictureFileName()))
      ++result.Converted;
    else
      result.Failed << picture.ErrorString();
  };
  for (int t = 0; t < kTrayCount; ++t) {
    for (int p = 0; p < kTraySlots; ++p) convert(Dias.GetDia(t, p));
  }
  // Tray -1 addresses the pool.
  for (int p = 0; p < kPoolSlots; ++p) convert(Dias.GetDia(-1, p));
  if (Status) Status(QString());
  ForgetAllPictures();
  return result;
}

}  // namespace kadrin
