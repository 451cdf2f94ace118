// Entry of the GUI program: application names, command line, main window.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "pictures/picturefiles.h"
#include "platform/openfiles.h"
#include "platform/processend.h"
#include "strings/gettext.h"
#include "ui/shell/appsetup.h"
#include "ui/shell/apptitle.h"
#include "ui/shell/mainform.h"
#include "ui/shell/singleinstance.h"

namespace {

int Run(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Playing keeps a file open for every sample still to play.
  kadrin::RaiseOpenFileLimit();
  // Names, and Qt's buttons and dialogs in German; the windows build their
  // captions themselves.
  kadrin::SetUpApplication();

  // The text library is loaded once, before any window asks it for captions.
  kadrin::TextLibraryAvailable();
  // Slides take pictures of every type the image readers here know.
  kadrin::InstallPictureConverter();

  // The command line speaks German: own help and version options, and faults
  // reported here rather than in the parser's English.
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Diashows mit mehreren Projektoren, im Takt einer Tonspur."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Diese Hilfe anzeigen."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Die Version anzeigen."));
  const QCommandLineOption quitAfter(
      QStringLiteral("quit-after"),
      QStringLiteral("Das Hauptfenster nach <ms> Millisekunden schließen (für Tests und CI)."),
      QStringLiteral("ms"));
  parser.addOptions({help, version, quitAfter});
  parser.addPositionalArgument(
      QStringLiteral("projekt"),
      QStringLiteral("Die Projektdatei, die statt der zuletzt benutzten geöffnet wird."),
      QStringLiteral("[projekt]"));
  if (!parser.parse(QCoreApplication::arguments())) {
    const QStringList unknown = parser.unknownOptionNames();
    const QString text =
        unknown.isEmpty() ? QStringLiteral("fehlerhafte Befehlszeile (%1)").arg(parser.errorText())
                          : QStringLiteral("unbekannte Option „%1“").arg(unknown.first());
    std::fprintf(stderr, "kadrin: %s (siehe --help)\n", qPrintable(text));
    return 2;
  }
  if (parser.isSet(help)) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("Usage:"), QStringLiteral("Aufruf:"));
    text.replace(QStringLiteral("[options]"), QStringLiteral("[Optionen]"));
    text.replace(QStringLiteral("Options:"), QStringLiteral("Optionen:"));
    text.replace(QStringLiteral("Arguments:"), QStringLiteral("Argumente:"));
    std::fputs(qPrintable(text), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("KADRIN %s\n", kadrin::kAppVersion);
    return 0;
  }

  int quitAfterMs = -1;
  if (parser.isSet(quitAfter)) {
    bool ok = false;
    quitAfterMs = parser.value(quitAfter).toInt(&ok);
    if (!ok || quitAfterMs < 0) {
      std::fprintf(stderr, "kadrin: --quit-after erwartet eine Zahl von Millisekunden (ab 0)\n");
      return 2;
    }
  }

  // One program per user: a second start hands its project to the first.
  const QStringList args = parser.positionalArguments();
  kadrin::TSingleInstance instance;
  if (instance.HandOver(args.isEmpty() ? QString() : args.first(), 3000)) return 0;
  instance.Listen();

  kadrin::TMainForm mainForm;
  if (!args.isEmpty()) mainForm.SetProjectToOpen(args.first());
  QObject::connect(&instance, &kadrin::TSingleInstance::OpenRequested, &mainForm,
                   [&mainForm](const QString& file) { mainForm.OpenFromOtherInstance(file); });
  // Tool windows may still be open when the main window goes; its closing ends the program.
  QObject::connect(&mainForm, &kadrin::TMainForm::Closed, &app, &QCoreApplication::quit);
  mainForm.show();
  // Settings and the project come once the window stands, so a slow load
  // shows the hourglass over it rather than nothing.
  QTimer::singleShot(0, &mainForm, &kadrin::TMainForm::StartUp);
  if (quitAfterMs >= 0) QTimer::singleShot(quitAfterMs, &mainForm, &QWidget::close);
  return app.exec();
}

}  // namespace

// Every object of the program is gone when Run returns.
int main(int argc, char* argv[]) {
  kadrin::EndProcess(Run(argc, argv));
}
