#pragma once
// What every start of the program sets on the application before a window
// exists: the names the settings are filed under and Qt's own German texts.

#include <QLocale>
#include <QString>

class QTranslator;

namespace kadrin {

// The language of Qt's own dialogs: the system's when it is German (so an
// Austrian or Swiss system keeps its variant), else German, the language of
// every other text of the program.
QLocale DialogLocale();

// Organisation and application name, version, and the translations of Qt's
// buttons and standard dialogs for DialogLocale(). No display name: window
// captions are built by the windows themselves and Qt adds nothing to them.
// False when Qt's translations are not installed (the dialogs then stay in
// Qt's English).
bool SetUpApplication();

// Installs Qt's translations for L (owned by the application); nullptr when
// none are found.
QTranslator* InstallQtTranslations(const QLocale& L);

}  // namespace kadrin
