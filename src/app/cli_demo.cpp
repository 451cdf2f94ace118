#include "app/cli_demo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include "app/cli_output.h"
#include "playback/demoshow.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "show/show.h"

namespace kadrin {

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
  if (!QDir().mkpath(folder))
    return Fail(QStringLiteral("Der Ordner „%1“ lässt sich nicht anlegen").arg(folder));
  if (!QFileInfo(folder).isWritable())
    return Fail(QStringLiteral("In den Ordner „%1“ darf nicht geschrieben werden").arg(folder));

  TShow show;
  QString error;
  if (!BuildDemoShow(show, folder, error)) return Fail(error);
  const QString project = QDir(folder).filePath(QString::fromLatin1(kDemoProjectName));
  if (!Write(show, project, error)) return Fail(error);
  const TDemoFiles files = DemoFiles(folder);
  // The project's settings travel in its layout file: the user's standard,
  // with the demo's own picture folder, so the program finds its slides.
  TSettings settings;
  settings.ReadStandard(false);
  settings.Path.PicPath = files.PictureDir;
  TIniFile layout;
  settings.Store(layout);
  if (!layout.Write(TSettings::LayoutFileName(project), error)) return Fail(error);
  PrintJson(QJsonObject{{"project", project},
                        {"wave", files.Wave},
                        {"pictureDir", files.PictureDir},
                        {"slides", kDemoSlides},
                        {"length", kDemoLength}});
  return 0;
}

}  // namespace kadrin
