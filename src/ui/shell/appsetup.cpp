/*
 * Sets organisation, application name and version on the application and installs Qt's qtbase
 * translations for a German locale.
 */
#include "ui/shell/appsetup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "settings/appnames.h"
#include "ui/shell/apptitle.h"

namespace kadrin {

QLocale DialogLocale() {
  const QLocale system = QLocale::system();
  // A German system locale is kept whatever its country; any other becomes German as used in
  // Germany.
  if (system.language() == QLocale::German) return system;
  return QLocale(QLocale::German, QLocale::Germany);
}

QTranslator* InstallQtTranslations(const QLocale& L) {
  // "qtbase" carries the buttons, the file and colour dialogs and the
  // context menus of the edit fields.
  auto* translator = new QTranslator(qApp);
  // Looks for the qtbase file for L in Qt's translations folder; on failure the translator is
  // deleted at once instead of waiting for qApp to free it.
  if (!translator->load(L, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  return translator;
}

bool SetUpApplication() {
  QApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));
  QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
  // True only when the translations were found and installed.
  return InstallQtTranslations(DialogLocale()) != nullptr;
}

}  // namespace kadrin
