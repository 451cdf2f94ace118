#include "app/cli_demo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>

#include "app/cli_output.h"
#include "playback/demoshow.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "show/show.h"

namespace kadrin {

namespace {

// The demo writes into Folder and its picture folder only; what is in those
// two before it starts.
QSet<QString> Entries(const QString& Folder) {
  QSet<QString> out;
  for (const QString& dir : {Folder, DemoFiles(Folder).PictureDir}) {
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) out.insert(QDir::cleanPath(it.next()));
  }
  return out;
}

// Takes back what a failed demo added to Folder and its picture folder, and
// the folders themselves when the demo made them: what was there before
// stays untouched.
void RemoveAdded(const QString& Folder, const QSet<QString>& Before, bool FolderExisted) {
  const QString pictures = QDir::cleanPath(DemoFiles(Folder).PictureDir);
  for (const QString& entry : Entries(Folder)) {
    if (Before.contains(entry) || entry == pictures) continue;
    const QFileInfo info(entry);
    // Nothing but its picture folder is a folder the demo makes.
    if (!info.isDir() || info.isSymLink()) QFile::remove(entry);
  }
  if (!Before.contains(pictures)) QDir().rmdir(pictures);
  if (!FolderExisted) QDir().rmdir(Folder);
}

}  // namespace

int DemoCommand(const QStringList& Args, TShowWriter Write) {
  QString folder;
  bool force = false;
  for (const QString& a : Args) {
    if (a == QLatin1String("--force")) {
      force = true;
    } else if (folder.isEmpty() && !a.startsWith(QLatin1String("--"))) {
      folder = a;
    } else {
      return Fail(QStringLiteral("unerwartetes Argument „%1“").arg(a));
    }
  }
  if (folder.isEmpty()) return Fail(QStringLiteral("Aufruf: demo ORDNER [--force]"));
  const QFileInfo info(folder);
  if (info.exists() && !info.isDir())
    return Fail(QStringLiteral("„%1“ ist kein Ordner").arg(folder));
  // Someone else's files are never mixed with the demo's unless asked for.
  if (info.isDir() && !force &&
      !QDir(folder)
           .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
           .isEmpty())
    return Fail(
        QStringLiteral("Der Ordner „%1“ ist nicht leer (--force schreibt die Demo trotzdem hinein)")
            .arg(folder));
  const bool existed = info.isDir();
  const QSet<QString> before = existed ? Entries(folder) : QSet<QString>();
  // A demo that fails part-way takes its files back: no half-written picture
  // or sound stays behind.
  const auto fail = [&](const QString& Error) {
    RemoveAdded(folder, before, existed);
    return Fail(Error);
  };
  if (!QDir().mkpath(folder))
    return fail(QStringLiteral("Der Ordner „%1“ lässt sich nicht anlegen").arg(folder));
  if (!QFileInfo(folder).isWritable())
    return fail(QStringLiteral("In den Ordner „%1“ darf nicht geschrieben werden").arg(folder));

  TShow show;
  QString error;
  if (!BuildDemoShow(show, folder, error)) return fail(error);
  const QString project = QDir(folder).filePath(QString::fromLatin1(kDemoProjectName));
  if (!Write(show, project, error)) return fail(error);
  const TDemoFiles files = DemoFiles(folder);
  // The project's settings travel in its layout file: the user's standard,
  // with the demo's own picture folder, so the program finds its slides.
  TSettings settings;
  settings.ReadStandard(false);
  settings.Path.PicPath = files.PictureDir;
  TIniFile layout;
  settings.Store(layout);
  if (!layout.Write(TSettings::LayoutFileName(project), error)) return fail(error);
  PrintJson(QJsonObject{{"project", project},
                        {"wave", files.Wave},
                        {"pictureDir", files.PictureDir},
                        {"slides", kDemoSlides},
                        {"length", kDemoLength}});
  return 0;
}

}  // namespace kadrin
