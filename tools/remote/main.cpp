// kadrin-remote: pokes and requests items of a running program's remote
// control, as the audio player does, for scripts and the tests.
//
//   kadrin-remote [--service NAME] [--topic NAME] poke ITEM TEXT
//   kadrin-remote [--service NAME] [--topic NAME] request ITEM
//
// Exit 0 with the requested text on stdout, 1 when the server refuses the
// transaction, 2 when no server answers, 3 for a wrong command line.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cstdio>

namespace {

constexpr int kWaitMs = 3000;

int Fail(int code, const QString& message) {
  std::fprintf(stderr, "kadrin-remote: %s\n", message.toLocal8Bit().constData());
  return code;
}

// The server's socket in the user's runtime folder, as the program opens it.
QString SocketPath(const QString& service) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  return dir + QLatin1Char('/') + service;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Fernsteuerung: Einträge setzen und abfragen"));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Diese Hilfe anzeigen."));
  parser.addOption(help);
  parser.addOption({QStringLiteral("service"), QStringLiteral("Dienst"), QStringLiteral("name"),
                    QStringLiteral("AVClient")});
  parser.addOption({QStringLiteral("topic"), QStringLiteral("Thema"), QStringLiteral("name"),
                    QStringLiteral("EEI")});
  parser.addPositionalArgument(QStringLiteral("poke|request"), QStringLiteral("Transaktion"));
  parser.addPositionalArgument(QStringLiteral("item"), QStringLiteral("Eintrag"));
  parser.addPositionalArgument(QStringLiteral("text"), QStringLiteral("Text (nur poke)"));
  // Faults of the command line in German, not in the parser's English.
  if (!parser.parse(QCoreApplication::arguments())) {
    const QStringList unknown = parser.unknownOptionNames();
    return Fail(3,
                unknown.isEmpty()
                    ? QStringLiteral("fehlerhafte Befehlszeile (%1)").arg(parser.errorText())
                    : QStringLiteral("unbekannte Option „%1“ (siehe --help)").arg(unknown.first()));
  }
  if (parser.isSet(help)) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("Usage:"), QStringLiteral("Aufruf:"));
    text.replace(QStringLiteral("[options]"), QStringLiteral("[Optionen]"));
    text.replace(QStringLiteral("Options:"), QStringLiteral("Optionen:"));
    text.replace(QStringLiteral("Arguments:"), QStringLiteral("Argumente:"));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
  }

  const QStringList args = parser.positionalArguments();
  const QString topic = parser.value(QStringLiteral("topic"));
  QByteArray line;
  if (args.size() == 3 && args[0] == QLatin1String("poke")) {
    QString text = args[2];
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line = QStringLiteral("POKE %1 %2 %3\n").arg(topic, args[1], text).toUtf8();
  } else if (args.size() == 2 && args[0] == QLatin1String("request")) {
    line = QStringLiteral("REQUEST %1 %2\n").arg(topic, args[1]).toUtf8();
  } else {
    return Fail(3, QStringLiteral("Aufruf: kadrin-remote poke EINTRAG TEXT | request EINTRAG"));
  }

  const QString service = parser.value(QStringLiteral("service"));
  QLocalSocket socket;
  socket.connectToServer(SocketPath(service));
  if (!socket.waitForConnected(kWaitMs))
    return Fail(2, QStringLiteral("Dienst %1 antwortet nicht").arg(service));
  socket.write(line);
  if (!socket.waitForBytesWritten(kWaitMs))
    return Fail(2, QStringLiteral("Dienst %1 antwortet nicht").arg(service));
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(kWaitMs))
      return Fail(2, QStringLiteral("Dienst %1 antwortet nicht").arg(service));
  }
  QByteArray answer = socket.readLine();
  while (answer.endsWith('\n') || answer.endsWith('\r')) answer.chop(1);
  socket.disconnectFromServer();
  if (answer == "OK") return 0;
  if (answer.startsWith("OK ")) {
    std::printf("%s\n", answer.mid(3).constData());
    return 0;
  }
  return Fail(1, QString::fromUtf8(answer.startsWith("ERR ") ? answer.mid(4) : answer));
}
