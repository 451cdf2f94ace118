// kadrin-cli: the show engine without a display. Prints projector states and
// derived slide event times of a show, and numbered texts; plays a show
// through the dissolve controller and writes it into the controller's memory;
// mixes the show's audio down into wave files and exports a project's files.
// The commands live in the cli_*.cpp files beside this one.

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "app/cli_demo.h"
#include "app/cli_mixdown.h"
#include "app/cli_output.h"
#include "app/cli_pictures.h"
#include "app/cli_play.h"
#include "app/cli_record.h"
#include "app/cli_show.h"
#include "platform/openfiles.h"
#include "platform/processend.h"
#include "settings/appnames.h"

namespace {

using namespace kadrin;

// Usage errors exit with the value of kCliFault; only --help or -h exits 0 without running a
// command.
constexpr int kUsageError = kCliFault;

// Printed to standard error when no argument is given and to standard output for --help or -h.
// Adjacent literals join, so an entry split across two literals, like the play and transfer lines,
// prints as one line. The last two paragraphs describe what ProjectSettings and ReadShow do.
const char* const kUsage =
    "Aufruf:\n"
    "  kadrin-cli state SHOW --at MS        Projektoren, Relais und Dimmer bei MS,\n"
    "                                       Zeiten der Dia-Events und die Audio-Samples\n"
    "  kadrin-cli dump FILE                 eine Show (.kd5, .kb5, .kd4, .json) als JSON ausgeben\n"
    "  kadrin-cli convert IN OUT            zwischen .kd5/.kb5 und .json umwandeln\n"
    "  kadrin-cli import-kdx IN.kdx OUT     Kadrin-2/3-Datei in eine neue Show (.kd5/.kb5/.json)\n"
    "  kadrin-cli compile FILE              die Controller-Eventliste der Show als JSON\n"
    "  kadrin-cli export-kdx FILE OUT.kdx   die Show als Kadrin-2/3-Datei\n"
    "  kadrin-cli play FILE --port GERÄT [--from MS] [--to MS]\n"
    "             [--audio | --mode hdr|ext|int|remote] [--signal]\n"
    "                                       die Show über das Steuergerät an GERÄT spielen\n"
    "                                       (interne Clock, Start auf 200 ms abgerundet, ohne "
    "--to\n"
    "                                       bis zum Ende der Show; Strg+C hält an); am Ende geht\n"
    "                                       der Zustand an der Stoppstelle hinaus. Zeitquelle:\n"
    "                                       --audio/hdr Soundkarte, int interne Clock, ext\n"
    "                                       Timecode des Steuergeräts, remote die Fernsteuerung\n"
    "                                       (AVClient); das Steuergerät nur mit --port;\n"
    "                                       --signal: das eingestellte Steuersignal im Ton\n"
    "  kadrin-cli transfer FILE --port GERÄT --slot N [--int-clock]\n"
    "                                       die Show in Speicherplatz N des Steuergeräts "
    "schreiben\n"
    "  kadrin-cli text N                    Text Nummer N der Textbibliothek\n"
    "  kadrin-cli frame SHOW --at MS AUS.png [--scale 1..4] [--picture-dir ORDNER]\n"
    "                                       das Bild der virtuellen Leinwand bei MS\n"
    "  kadrin-cli render SHOW AUS.mp4|AUS.avi [--fps N] [--from MS] [--to MS] [--scale 1..4]\n"
    "             [--size BxH] [--picture-dir ORDNER] [--signal digital|varilink] [--timecode]\n"
    "             [--codec raw|mjpeg|mpeg4|h264] [--audio-codec pcm|mp3|aac]\n"
    "                                       die Show als Video (Bild und Ton); Strg+C bricht ab\n"
    "  kadrin-cli import-picture SHOW MAGAZIN PLATZ BILD [--picture-dir ORDNER]\n"
    "                                       ein Bild (BMP, PNG, JPEG, …) in das Dia an MAGAZIN\n"
    "                                       (A..P) und PLATZ (0..250) übernehmen, die Show "
    "sichern\n"
    "  kadrin-cli convert-kdb SHOW [--picture-dir ORDNER]\n"
    "                                       alte Diabilder (.kdb) in .kdc umwandeln\n"
    "  kadrin-cli mixdown SHOW AUS.wav [--from MS] [--to MS] [--selected] [--markers]\n"
    "             [--signal digital|varilink] [--timecode] [--rate HZ]\n"
    "                                       den Ton der Show in Wave-Dateien abmischen (ganze\n"
    "                                       Show, ausgewählte Samples oder Teile zwischen\n"
    "                                       Markern); Strg+C bricht ab (Exit 1, keine Datei);\n"
    "                                       ohne --rate die Abtastrate des Projektes\n"
    "  kadrin-cli export-project SHOW ORDNER --pictures|--waves|--all [--picture-dir ORDNER]\n"
    "                                       Bilder, Wave-Dateien oder alles in ORDNER kopieren\n"
    "  kadrin-cli delete-pictures SHOW [--picture-dir ORDNER]\n"
    "                                       die Bilddateien der Dias in den Papierkorb legen\n"
    "  kadrin-cli record AUS.wav --seconds N [--auto-start DB] [--rate 44100|48000] [--device ID]\n"
    "                                       N Sekunden von der Soundkarte aufnehmen (mit\n"
    "                                       --auto-start erst ab einem Pegel über DB)\n"
    "  kadrin-cli card-export SHOW --out ORDNER [--program PFAD] [--wave TEMP.wav]\n"
    "             [--signal digital|varilink] [--timecode]\n"
    "                                       Eventliste und Ton mit Steuersignal für die Karte;\n"
    "                                       --program \"\" lässt die Umwandlung aus\n"
    "  kadrin-cli demo ORDNER [--force]     die Demo-Show mit Bildern und Musik in ORDNER\n"
    "\n"
    "Jeder Befehl, der eine Show nimmt, arbeitet mit den Einstellungen des Projektes: aus\n"
    "seiner Layout-Datei (der Name der Show mit der Endung .cfg), wenn sie gültig ist, sonst\n"
    "mit den Vorgaben des Benutzers; geändert wird an ihnen nichts. Daraus kommen die\n"
    "Bild- und Wave-Ordner, Bildfläche und Leinwand, die Werte der Projektoren und die\n"
    "Nullstellung (eine .json-Show bringt ihre eigenen Projektorwerte mit; sie gelten vor\n"
    "der Layout-Datei), Abtastrate, AVI-Bildrate, Steuersignal, Timecode-Toleranz und die\n"
    "Werte der Wiedergabe. Optionen der Befehlszeile gehen vor. Die eigenen Ordner des\n"
    "Programms (Bilder, Ton) werden angelegt, sobald etwas hineingeschrieben wird.\n"
    "\n"
    "Eine beschädigte Show-Datei wird mit den Gründen abgelehnt (Exit 2); mit --salvage\n"
    "liest jeder Befehl, was lesbar ist, und meldet die Gründe als Warnung.\n";

int Run(int argc, char* argv[]) {
  // The application object must exist before the names are set and before any command runs. It
  // lives until Run returns, so every command runs with it in place.
  QCoreApplication app(argc, argv);
  // The same application data folder (the settings' default folders) as the GUI.
  QCoreApplication::setOrganizationName(QString::fromLatin1(kadrin::kOrganisationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(kadrin::kApplicationName));
  // A mixdown keeps a file open for every sample still to play.
  kadrin::RaiseOpenFileLimit();
  // Names are bytes to the system but text here. Bytes that are no UTF-8
  // cannot be carried through a QString back to the same name, so such a
  // file could never be found; say so instead of "not found".
  QStringList args;
  // argv[0] is skipped; the rest are checked one by one, and the first bad name stops the run
  // before any command.
  for (int i = 1; i < argc; ++i) {
    const QString arg = QFile::decodeName(argv[i]);
    // Under a UTF-8 locale, a name holding the single byte 0xE4 decodes to U+FFFD, which encodes
    // back as three other bytes. The comparison differs and the run fails here.
    if (QFile::encodeName(arg) != QByteArray(argv[i]))
      return Fail(QStringLiteral("„%1“: der Name enthält Bytes, die kein gültiges UTF-8 sind "
                                 "(hier als \uFFFD gezeigt); eine Datei dieses Namens kann "
                                 "kadrin-cli nicht öffnen oder anlegen, bitte umbenennen")
                      .arg(arg));
    args.append(arg);
  }
  // Any command that reads a show takes what can be read from a damaged one.
  if (args.removeAll(QStringLiteral("--salvage")) > 0) SetSalvage(true);
  // Checked after removing --salvage, so "kadrin-cli --salvage" alone also gets the usage text and
  // kUsageError.
  if (args.isEmpty()) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  // The first remaining argument is the command and the rest go to it unchanged. --help and -h
  // count only in this first place.
  const QString command = args.takeFirst();
  if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Names match exactly and case-sensitively. Commands in other files that read or write a show
  // get ReadShow or WriteShow passed in, so they share its settings lookup, salvage flag and
  // damage reports. import-picture gets both because it reads a show and saves it again; demo only
  // writes.
  if (command == QLatin1String("state")) return StateCommand(args);
  if (command == QLatin1String("text")) return TextCommand(args);
  if (command == QLatin1String("dump")) return DumpCommand(args);
  if (command == QLatin1String("convert")) return ConvertCommand(args);
  if (command == QLatin1String("import-kdx")) return ImportKdxCommand(args);
  if (command == QLatin1String("compile")) return CompileCommand(args);
  if (command == QLatin1String("export-kdx")) return ExportKdxCommand(args);
  if (command == QLatin1String("play")) return PlayCommand(args);
  if (command == QLatin1String("transfer")) return TransferCommand(args);
  if (command == QLatin1String("mixdown")) return MixdownCommand(args, ReadShow);
  if (command == QLatin1String("export-project")) return ExportProjectCommand(args, ReadShow);
  if (command == QLatin1String("delete-pictures")) return DeletePicturesCommand(args, ReadShow);
  if (command == QLatin1String("record")) return RecordCommand(args);
  if (command == QLatin1String("card-export")) return CardExportCommand(args, ReadShow);
  if (command == QLatin1String("frame")) return FrameCommand(args, ReadShow);
  if (command == QLatin1String("render")) return RenderCommand(args, ReadShow);
  if (command == QLatin1String("import-picture"))
    return ImportPictureCommand(args, ReadShow, WriteShow);
  if (command == QLatin1String("demo")) return DemoCommand(args, WriteShow);
  if (command == QLatin1String("convert-kdb")) return ConvertKdbCommand(args, ReadShow);
  // An unknown name fails with a hint to --help; there is no matching by prefix.
  return Fail(QStringLiteral("unbekannter Befehl „%1“ (siehe --help)").arg(command));
}

}  // namespace

// Every object of the program is gone when Run returns.
int main(int argc, char* argv[]) {
  kadrin::EndProcess(Run(argc, argv));
}
