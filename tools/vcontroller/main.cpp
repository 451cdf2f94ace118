// kadrin-vcontroller: a dissolve controller that exists only in software, on a
// pseudo-terminal, for rehearsing without hardware and for the tests.

#include <fcntl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "controller.h"

using namespace kadrin;

namespace {

// The signal handler only writes the signal number into this pipe, and the event loop reads it
// from the other end, so no Qt call runs inside the handler.
int signalPipe[2] = {-1, -1};

void OnSignal(int sig) {
  const char c = char(sig);
  [[maybe_unused]] const ssize_t n = write(signalPipe[1], &c, 1);
}

// Flushed at once so that a process reading stdout gets the PTY line and status text without
// delay.
void Print(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  fflush(stdout);
}

// Exit code 2 covers bad options and a failed start alike.
[[noreturn]] void Fail(const QString& message) {
  fprintf(stderr, "kadrin-vcontroller: %s\n", message.toLocal8Bit().constData());
  exit(2);
}

// Exits through Fail unless the value parses as an int within [min, max]; for example, --baud 40
// fails because the minimum is 50.
int IntOption(const QCommandLineParser& p, const QString& name, int min, int max) {
  bool ok = false;
  const int v = p.value(name).toInt(&ok);
  if (!ok || v < min || v > max)
    Fail(QStringLiteral("--%1 erwartet eine Zahl von %2 bis %3").arg(name).arg(min).arg(max));
  return v;
}

const char* kDescription =
    "Virtuelles Dia-Steuergerät an einem Pseudo-Terminal.\n"
    "\n"
    "Legt ein Pseudo-Terminal an und gibt als erste Zeile \"PTY <Pfad>\" aus; das\n"
    "Programm öffnet diesen Pfad als seine serielle Schnittstelle. Jedes empfangene\n"
    "Byte erhält die Zeit, zu der es auf einer echten Leitung der eingestellten\n"
    "Baudrate vollständig angekommen wäre (Start-, Daten-, Paritäts- und Stoppbits,\n"
    "lückenlos nach dem vorigen Byte, nie vor dem Schreiben); Null-Bytes zählen als\n"
    "Füllung. Befehle wirken zu ihrer Ankunftszeit, Antworten gehen ebenso getaktet\n"
    "zurück.\n"
    "\n"
    "Protokoll (--log): eine JSON-Zeile je Befehl mit t (ms seit Start, Ankunft des\n"
    "CR), cmd, bytes (mit CR), zeros (Null-Bytes seit dem vorigen Befehl) und der\n"
    "Deutung des Befehls; Fehler stehen unter \"error\".\n"
    "\n"
    "Lampen: Tempozeichen 1..7 bedeuten 0, 1, 2, 3, 4, 8 und 16 s für eine volle\n"
    "Überblendung, 0 die Zeit aus dem letzten N (Index × 0,5 s); kürzere Wege\n"
    "brauchen anteilig weniger. K nimmt zuerst den Code der Hell-, dann der\n"
    "Dunkelzeit.\n"
    "\n"
    "Steuerung über die Standardeingabe, eine Anweisung je Zeile:\n"
    "  status          Zustand aller Projektoren ausgeben (ebenso bei SIGUSR1)\n"
    "  tc start        Timecode laufen lassen ('.'-Takte alle 50 ms)\n"
    "  tc stop         Timecode anhalten (','-Takte)\n"
    "  tc seek MS      Timecode-Zeit setzen und mit 'Z' melden\n"
    "  tc off          keine Timecode-Ausgabe\n"
    "  send TEXT       TEXT an das Programm senden, \\r steht für CR\n"
    "  quit            beenden\n"
    "Mit --stdin-control beendet auch das Ende der Eingabe das Gerät. SIGINT und\n"
    "SIGTERM beenden es immer.";

}  // namespace

int main(int argc, char** argv) {
  // Called first so that the static start in NowMs, and with it every logged t, counts from
  // program start.
  NowMs();  // the line clock counts from here
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("kadrin-vcontroller"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(kDescription));
  // A separate help option, rather than addHelpOption, lets the help text be printed after the
  // German replacements below.
  const QCommandLineOption help({"h", "help"}, QStringLiteral("Diese Hilfe anzeigen."));
  parser.addOption(help);
  parser.addOptions({
      {"baud", QStringLiteral("Baudrate der Leitung (Standard 9600)."), "N", "9600"},
      {"framing",
       QStringLiteral("Zeichenrahmen: Datenbits, Parität N/E/O/M/S, Stoppbits (Standard 8N1)."),
       "RAHMEN", "8N1"},
      {"id",
       QStringLiteral(
           "Kennung als Antwort auf G0..: die Hex-Ziffern nach 'G', erste Ziffer = Modell "
           "(Standard 864 = SOLANT Vers. 1.00)."),
       "TEXT", "864"},
      {"log", QStringLiteral("Jeden Befehl als JSON-Zeile in DATEI schreiben."), "DATEI"},
      {"link",
       QStringLiteral("Zusätzlich einen symbolischen Link PFAD auf das Pseudo-Terminal anlegen."),
       "PFAD"},
      {"timecode",
       QStringLiteral("Nach dem Verbindungsaufbau Timecode senden ('Z' und '.'-Takte).")},
      {"memory-slots",
       QStringLiteral(
           "Zahl der Speicherplätze, 3 oder 4 (Standard: 4 bei Modell 7 und 8, sonst 3)."),
       "N"},
      {"fail-after",
       QStringLiteral("Nach N quittierten Speichersätzen keine Quittung mehr senden."), "N"},
      {"xor-mask",
       QStringLiteral("Maske der Speicherübertragung (Modelle außer 7 und 8) als 128 Hex-Ziffern."),
       "HEX"},
      {"status", QStringLiteral("Laufend den Zustand aller Projektoren auf stdout zeigen.")},
      {"stdin-control", QStringLiteral("Ende der Standardeingabe beendet das Gerät.")},
  });
  // Faults of the command line in German, not in the parser's English.
  if (!parser.parse(QCoreApplication::arguments())) {
    // An unknown option is named on its own; any other parse fault shows the parser's text.
    const QStringList unknown = parser.unknownOptionNames();
    Fail(unknown.isEmpty()
             ? QStringLiteral("fehlerhafte Befehlszeile (%1)").arg(parser.errorText())
             : QStringLiteral("unbekannte Option „%1“ (siehe --help)").arg(unknown.first()));
  }
  if (parser.isSet(help)) {
    QString text = parser.helpText();
    // Only Qt's fixed English headings are replaced; the option texts are already German.
    text.replace(QStringLiteral("Usage:"), QStringLiteral("Aufruf:"));
    text.replace(QStringLiteral("[options]"), QStringLiteral("[Optionen]"));
    text.replace(QStringLiteral("Options:"), QStringLiteral("Optionen:"));
    Print(text);
    return 0;
  }

  TControllerOptions options;
  options.Baud = IntOption(parser, "baud", 50, 4000000);
  if (!TFraming::Parse(parser.value("framing"), options.Framing))
    Fail(QStringLiteral("--framing erwartet z. B. 8N1"));
  // A leading 'G' is dropped, so "G864" and "864" give the same Id; only 1 to 8 upper-case hex
  // digits pass.
  QString id = parser.value("id").trimmed();
  if (id.startsWith('G')) id.remove(0, 1);
  if (!QRegularExpression(QStringLiteral("^[0-9A-F]{1,8}$")).match(id).hasMatch())
    Fail(QStringLiteral("--id erwartet 1 bis 8 Hex-Ziffern (groß)"));
  options.Id = id.toLatin1();
  options.LogPath = parser.value("log");
  options.LinkPath = parser.value("link");
  options.Timecode = parser.isSet("timecode");
  if (parser.isSet("memory-slots")) options.MemorySlots = IntOption(parser, "memory-slots", 3, 4);
  if (parser.isSet("fail-after")) options.FailAfter = IntOption(parser, "fail-after", 0, 1000000);
  if (parser.isSet("xor-mask")) {
    const QByteArray hex = parser.value("xor-mask").toLatin1();
    if (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{128}$"))
             .match(QString::fromLatin1(hex))
             .hasMatch())
      Fail(QStringLiteral("--xor-mask erwartet 128 Hex-Ziffern"));
    // 128 hex digits give exactly 64 bytes, one per mask entry; fromHex accepts both cases, as the
    // check above does.
    const QByteArray bytes = QByteArray::fromHex(hex);
    for (int i = 0; i < 64; ++i) options.Mask[i] = quint8(bytes[i]);
  }
  const bool liveStatus = parser.isSet("status");
  const bool stdinControl = parser.isSet("stdin-control");

  TVirtualController controller(options);
  QString error;
  if (!controller.Start(&error)) Fail(error);
  // Every way of stopping goes through this, so pending commands are applied and logged and the
  // link is removed before the loop exits.
  auto quit = [&] {
    controller.Shutdown();
    QCoreApplication::quit();
  };

  // O_CLOEXEC keeps the pipe out of any child processes.
  if (pipe2(signalPipe, O_CLOEXEC) != 0) Fail(QStringLiteral("pipe2"));
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART makes interrupted system calls resume rather than fail with EINTR.
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGUSR1}) sigaction(sig, &sa, nullptr);
  // With SIGPIPE ignored, a write to a closed reader returns an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
    char sig = 0;
    // One byte per signal: SIGUSR1 prints the status, and SIGINT or SIGTERM stop.
    if (read(signalPipe[0], &sig, 1) != 1) return;
    if (sig == SIGUSR1)
      Print(controller.StatusText());
    else
      quit();
  });

  // This is the first output line, so a caller can read the slave path before anything else.
  Print(QStringLiteral("PTY %1\n").arg(controller.PtyPath()));

  // Control lines on stdin; a descriptor that is not there or at its end is
  // left alone unless --stdin-control makes the end a stop.
  std::unique_ptr<QSocketNotifier> input;
  QByteArray inputLine;
  // F_GETFD fails only when descriptor 0 is not open; then no notifier is created and stdin is
  // never read.
  if (fcntl(STDIN_FILENO, F_GETFD) != -1) {
    input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
      char buffer[1024];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      // On end of input or a read error, the notifier is disabled so that it does not keep firing.
      if (n <= 0) {
        input->setEnabled(false);
        if (stdinControl) quit();
        return;
      }
      inputLine.append(buffer, n);
      int eol;
      // Input can arrive in pieces: only complete lines are handled, and the remainder waits in
      // inputLine for the next read.
      while ((eol = inputLine.indexOf('\n')) >= 0) {
        const QByteArray line = inputLine.left(eol).trimmed();
        inputLine.remove(0, eol + 1);
        // After quit, any further lines in this chunk are left unhandled.
        if (line == "quit") {
          quit();
          return;
        }
        // Control returns an empty string for most commands, and Print then writes nothing.
        Print(controller.Control(line));
      }
    });
  }

  QTimer statusTimer;
  if (liveStatus) {
    QObject::connect(&statusTimer, &QTimer::timeout,
                     [&] { Print(QStringLiteral("\x1b[H\x1b[2J") + controller.StatusText()); });
    statusTimer.start(250);
  }

  return app.exec();
}
