/*
 * Shortens a path for display by trimming its front until the Width callback fits Room.
 * ShortenPath splits the path into drive, directory and file name. Each round either turns the
 * first directory into "..." through CutFirstDirectory, reduces a lone "\...\" or drops the drive,
 * and then measures again; the file name is never cut.
 */
#include "ui/pictures/shortpath.h"

#include <algorithm>

namespace kadrin {

namespace {

bool IsPathSeparator(QChar C) {
  return C == QLatin1Char('\\') || C == QLatin1Char('/');
}

// "\a\b\" becomes "\...\b\", "\...\b\" becomes "\...\", "...\" becomes "".
QString CutFirstDirectory(QString Dir, QChar Sep) {
  // A leading separator is kept aside and put back at the end.
  const bool root = !Dir.isEmpty() && IsPathSeparator(Dir[0]);
  if (root) Dir.remove(0, 1);
  // An earlier "..." piece is removed first, so the real next directory is the one cut.
  if (Dir.startsWith(QLatin1String("...")) && Dir.size() > 3 && IsPathSeparator(Dir[3]))
    Dir.remove(0, 4);
  int end = -1;
  for (int i = 0; i < Dir.size(); ++i) {
    if (IsPathSeparator(Dir[i])) {
      end = i;
      break;
    }
  }
  if (end < 0)
    Dir.clear();
  else
    Dir = QStringLiteral("...") + Sep + Dir.mid(end + 1);
  if (root) Dir.prepend(Sep);
  return Dir;
}

}  // namespace

QString ShortenPath(const QString& Path, int Room,
                    const std::function<int(const QString&)>& Width) {
  // The path's own separator for the pieces put in.
  QChar sep = QLatin1Char('\\');
  // Without any separator in the path, '\' is used.
  for (QChar c : Path) {
    if (IsPathSeparator(c)) {
      sep = c;
      break;
    }
  }
  int nameStart = 0;
  for (int i = 0; i < Path.size(); ++i)
    if (IsPathSeparator(Path[i])) nameStart = i + 1;
  QString drive;
  if (Path.size() >= 2 && Path[1] == QLatin1Char(':') && Path[0].isLetter()) drive = Path.left(2);
  // For "C:x.jpg" the name starts after the drive, not at 0.
  nameStart = std::max(nameStart, static_cast<int>(drive.size()));
  QString dir = Path.mid(drive.size(), nameStart - drive.size());
  const QString name = Path.mid(nameStart);
  QString result = Path;
  // Example: "C:\a\b\x.jpg" becomes "C:\...\b\x.jpg", then "C:\...\x.jpg", then "...\x.jpg", then
  // "x.jpg". The loop stops there, or earlier when the result fits.
  while ((!dir.isEmpty() || !drive.isEmpty()) && Width(result) > Room) {
    if (dir.size() == 5 && IsPathSeparator(dir[0]) && dir.mid(1, 3) == QLatin1String("...") &&
        IsPathSeparator(dir[4])) {
      // Only "\...\" is left: the drive goes with the leading separator.
      drive.clear();
      dir = QStringLiteral("...") + sep;
    } else if (dir.isEmpty()) {
      drive.clear();
    } else {
      dir = CutFirstDirectory(dir, sep);
    }
    result = drive + dir + name;
  }
  return result;
}

}  // namespace kadrin
