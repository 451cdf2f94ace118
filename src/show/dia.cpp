/*
 * Slides find their picture files by hexadecimal ID in a primary and an alternate directory, kept
 * in one process-wide TPictureDirs. An import converts the source through the installed converter
 * into a ".new" side file, then renames that over the picture file, with the reason for a failure
 * kept in a per-thread string. StagePicture must come before PlacePicture, and ImportPicture runs
 * both. NewID draws nonzero random IDs under a mutex, and Duplicate copies the picture file to the
 * new slide's ID.
 */
#include "show/dia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <mutex>
#include <random>

#include "platform/userfiles.h"

namespace kadrin {

namespace {

// Shared by every slide; the setters store both directories through WithSeparator, so a set
// directory ends in a separator.
struct TPictureDirs {
  QString Dir;
  QString AltDir;
  TPictureConverter Converter;
  QStringList BitmapExtensions;
};

// Per thread, so one thread's import neither sees nor clears another's failure reason.
thread_local QString importError;

TPictureDirs& Dirs() {
  static TPictureDirs dirs;
  return dirs;
}

QString WithSeparator(const QString& dir) {
  // An unset directory stays unset rather than turning into the root.
  if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
    return dir;
  return dir + QLatin1Char('/');
}

// Example: id 0x1A2B with 8 digits and "kdc" gives "00001a2b.kdc", since QString::arg writes
// base-16 digits in lower case.
QString HexName(uint32_t id, int digits, const char* ext) {
  return QStringLiteral("%1.%2").arg(id, digits, 16, QLatin1Char('0')).arg(QLatin1String(ext));
}

// First existing file among dir/alt dir with the eight-digit and, for small
// IDs, the six-digit name older versions used.
QString FindPicture(uint32_t id, const char* ext) {
  const TPictureDirs& d = Dirs();
  QStringList names{HexName(id, 8, ext)};
  // Only IDs below 0xFFFFFF get the six-digit alternative.
  if (id < 0xFFFFFFu) names << HexName(id, 6, ext);
  // The eight-digit name is tried in both directories before the six-digit name in either.
  for (const QString& name : names) {
    for (const QString& dir : {d.Dir, d.AltDir}) {
      if (dir.isEmpty()) continue;
      const QString path = dir + name;
      if (QFileInfo(path).isFile()) return path;
    }
  }
  return {};
}

// The file-name part of a stored path, which may use either separator.
QString FilePart(const QString& path) {
  // With neither separator present both searches give -1, and mid(0) returns the whole path.
  const qsizetype cut =
      std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

}  // namespace

QChar TrayLetter(int32_t Tray) {
  // No range check: tray 0 gives 'A' and tray 15 gives 'P'.
  return QChar(static_cast<char16_t>(u'A' + Tray));
}

TDia::TDia(uint32_t AID) : ID(AID != 0 ? AID : NewID()) {}

uint32_t TDia::NewID() {
  static std::mutex mutex;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard lock(mutex);
  std::uniform_int_distribution<uint32_t> half(0, 65535);
  uint32_t id = 0;
  // Repeats until the value is nonzero, because the constructor reads 0 as a request for a new ID.
  while (id == 0) {
    const uint32_t high = half(random);
    id = (high << 16) + half(random);
  }
  return id;
}

QString TDia::ShortLabel() const {
  // Pool slides read like "X 007" (three zero-padded digits), tray slides like "B  7" (slot padded
  // with spaces to width 2).
  if (tray_ < 0) return QStringLiteral("X %1").arg(position_, 3, 10, QLatin1Char('0'));
  return QStringLiteral("%1 %2").arg(TrayLetter(tray_)).arg(position_, 2);
}

QString TDia::LongLabel() const {
  return ShortLabel() + QStringLiteral("  ") + Title;
}

QString TDia::PictureFileName() const {
  return FindPicture(ID, "kdc");
}

QString TDia::LegacyPictureFileName() const {
  return FindPicture(ID, "kdb");
}

QString TDia::SourceFileName() const {
  if (SourcePath.isEmpty()) return {};
  // A stored path that still exists wins; otherwise only its file name is looked for in the two
  // picture directories.
  if (QFileInfo(SourcePath).isFile()) return SourcePath;
  const QString name = FilePart(SourcePath);
  for (const QString& dir : {Dirs().Dir, Dirs().AltDir}) {
    if (!dir.isEmpty() && QFileInfo(dir + name).isFile()) return dir + name;
  }
  return {};
}

QString TDia::NewPictureFileName() const {
  // Always the primary directory and the eight-digit name, even when the current file was found
  // elsewhere or under six digits.
  return Dirs().Dir + HexName(ID, 8, "kdc");
}

bool TDia::ImportPicture(const QString& FileName) {
  const QString side = StagePicture(FileName);
  return !side.isEmpty() && PlacePicture(side);
}

QString TDia::StagePicture(const QString& FileName) {
  importError.clear();
  // Upper-cased, so "photo.jpg" matches "JPG" in BitmapExtensions.
  const QString ext = QFileInfo(FileName).suffix().toUpper();
  const bool bitmap = ext == QLatin1String("BMP") || Dirs().BitmapExtensions.contains(ext);
  // An unsupported type returns empty with importError already cleared, so ImportError() stays
  // empty for an ignored file.
  if (!bitmap && ext != QLatin1String("KDC")) return QString();
  const TPictureConverter& convert = Dirs().Converter;
  if (!convert || Dirs().Dir.isEmpty()) {
    importError = QStringLiteral("Bilder können nicht importiert werden: kein Bildordner.");
    return QString();
  }
  // Convert into a side file first, so a failed import keeps the old picture.
  // One left by an import that was cut off is replaced here.
  const QString side = StagedPictureFileName();
  QFile::remove(side);
  if (!convert(FileName, side)) {
    QFile::remove(side);
    // The converter may already have set a more specific reason through SetImportError; only a
    // missing reason gets the generic message.
    if (importError.isEmpty())
      importError = QStringLiteral("„%1“ kann nicht importiert werden.").arg(FilePart(FileName));
    return QString();
  }
  // Only a bitmap source is remembered as SourcePath; a KDC source leaves it as it was.
  if (bitmap) SourcePath = FileName;
  // Example: "c:\pics\beach.day.jpg" gives the title "BEACH.DAY", since FilePart handles the
  // backslash and completeBaseName drops only the last suffix.
  if (Title.isEmpty()) Title = QFileInfo(FilePart(FileName)).completeBaseName().toUpper();
  return side;
}

QString TDia::StagedPictureFileName() const {
  return NewPictureFileName() + QStringLiteral(".new");
}

bool TDia::PlacePicture(const QString& Side) {
  importError.clear();
  const QString target = NewPictureFileName();
  // rename() replaces the old picture in one step: there is no moment without one.
  if (std::rename(QFile::encodeName(Side).constData(), QFile::encodeName(target).constData()) !=
      0) {
    QFile::remove(Side);
    importError = QStringLiteral("Die Bilddatei „%1“ kann nicht ersetzt werden.").arg(target);
    return false;
  }
  return true;
}

bool TDia::DeletePicture() const {
  const QString name = PictureFileName();
  QString error;
  // False when no picture file is found; the reason from MoveToTrash is dropped.
  return !name.isEmpty() && MoveToTrash(name, error);
}

TDia* TDia::Duplicate() const {
  // TDia(0) draws a fresh ID, so the copy gets its own picture file name.
  auto* copy = new TDia(0);
  copy->tray_ = tray_;
  copy->position_ = position_;
  copy->Screen = Screen;
  copy->Fixed = Fixed;
  copy->Title = Title;
  // SourcePath, Selected, RefCount and ProjectorMask are not copied; the picture copied is
  // whichever file PictureFileName finds, written under the new ID's eight-digit name in the
  // primary directory.
  const QString source = PictureFileName();
  if (!source.isEmpty() && !Dirs().Dir.isEmpty()) {
    const QString target = copy->NewPictureFileName();
    QFile::remove(target);
    QFile::copy(source, target);
  }
  return copy;
}

void TDia::SetPictureDir(const QString& Dir) {
  Dirs().Dir = WithSeparator(Dir);
}
void TDia::SetAltPictureDir(const QString& Dir) {
  Dirs().AltDir = WithSeparator(Dir);
}
QString TDia::PictureDir() {
  return Dirs().Dir;
}
QString TDia::AltPictureDir() {
  return Dirs().AltDir;
}
QString TDia::PictureFileOfID(uint32_t ID) {
  return FindPicture(ID, "kdc");
}
void TDia::SetPictureConverter(TPictureConverter Converter, QStringList BitmapExtensions) {
  // Suffixes are compared upper case, so the extensions must be given upper case and without the
  // dot.
  Dirs().Converter = std::move(Converter);
  Dirs().BitmapExtensions = std::move(BitmapExtensions);
}
QString TDia::ImportError() {
  return importError;
}
void TDia::SetImportError(const QString& Reason) {
  importError = Reason;
}

}  // namespace kadrin
