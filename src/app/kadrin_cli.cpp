// kadrin-cli: the show engine without a display. Prints projector states and
// derived slide event times of a show, and numbered texts; plays a show
// through the dissolve controller and writes it into the controller's memory;
// mixes the show's audio down into wave files and exports a project's files.

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <new>

#include "app/cli_demo.h"
#include "app/cli_mixdown.h"
#include "app/cli_output.h"
#include "app/cli_pictures.h"
#include "app/cli_record.h"
#include "controller/hardware.h"
#include "controller/hardwarememoryport.h"
#include "controller/kdx3list.h"
#include "controller/legacyexport.h"
#include "controller/memtransfer.h"
#include "platform/openfiles.h"
#include "platform/processend.h"
#include "playback/controllerrun.h"
#include "playback/mixdown.h"
#include "playback/remote.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "projectfile/legacy.h"
#include "projectfile/linecipher.h"
#include "projectfile/projectfile.h"
#include "projectfile/showjson.h"
#include "settings/appnames.h"
#include "settings/settings.h"
#include "show/dia.h"
#include "show/show.h"
#include "strings/gettext.h"

namespace {

using namespace kadrin;

constexpr int kUsageError = kCliFault;

const char* const kUsage =
    "Aufruf:\n"
    "  kadrin-cli state SHOW.json --at MS   Projektoren, Relais und Dimmer bei MS,\n"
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
    "             [--picture-dir ORDNER] [--signal digital|varilink] [--timecode]\n"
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
    "                                       Markern); Strg+C bricht ab (Exit 1, keine Datei)\n"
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
    "  kadrin-cli demo ORDNER [--force]     die Demo-Show mit Bildern und Musik in ORDNER\n";

bool ParseInt(const QString& text, int32_t& out) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (ok) out = v;
  return ok;
}

QString Suffix(const QString& file) {
  return QFileInfo(file).suffix().toLower();
}

// The user's standard settings, read once. A command line leaves the store
// as it is, also on a first start.
const TSettings& UserSettings() {
  static const TSettings settings = [] {
    TSettings s;
    s.ReadStandard(false);
    return s;
  }();
  return settings;
}

TProjectFileOptions FileOptions() {
  TProjectFileOptions options;
  options.Keys = {UserSettings().ProjectFile.InitialKey, UserSettings().ProjectFile.Seed};
  return options;
}

// Reads a show by its file's extension; false with a one-line message.
// Skipped records and missing waves are told on stderr; the show is used.
bool ReadShow(const QString& file, TShow& show, QString& error) {
  if (QFileInfo(file).isDir()) {
    error = QStringLiteral("„%1“ ist ein Ordner, keine Show-Datei").arg(file);
    return false;
  }
  const QString ext = Suffix(file);
  if (ext == QLatin1String("json")) return LoadShowJson(file, show, error);
  if (ext != QLatin1String("kd5") && ext != QLatin1String("kb5") && ext != QLatin1String("kd4")) {
    error =
        QStringLiteral("%1: unbekannte Dateiart (erwartet .kd5, .kb5, .kd4 oder .json)").arg(file);
    return false;
  }
  const TLoadResult result = LoadShow(show, file, ext != QLatin1String("kb5"), 0, FileOptions());
  if (!result.Ok) {
    error = result.Error;
    return false;
  }
  if (result.DamagedRecords > 0)
    std::fprintf(stderr, "kadrin-cli: %s: beschädigte Datensätze übersprungen: %d\n",
                 qPrintable(file), result.DamagedRecords);
  if (result.LateRecords > 0)
    std::fprintf(stderr,
                 "kadrin-cli: %s: Einträge hinter der größten Showzeit von 24 Stunden "
                 "übersprungen: %d\n",
                 qPrintable(file), result.LateRecords);
  if (result.MissingWaves > 0)
    std::fprintf(stderr, "kadrin-cli: %s: %d %s\n", qPrintable(file), result.MissingWaves,
                 qPrintable(GetText(268)));
  return true;
}

// Writes a show by the target's extension; nothing half-written on failure.
bool WriteShow(TShow& show, const QString& file, QString& error) {
  const QString ext = Suffix(file);
  if (ext == QLatin1String("json")) return SaveShowJson(show, file, error);
  if (ext == QLatin1String("kd5") || ext == QLatin1String("kb5"))
    return SaveShow(show, file, ext == QLatin1String("kd5"), FileOptions(), error);
  error = QStringLiteral("%1: unbekannte Zieldateiart (erwartet .kd5, .kb5 oder .json)").arg(file);
  return false;
}

int DumpCommand(const QStringList& args) {
  if (args.size() != 1) return Fail(QStringLiteral("Aufruf: dump DATEI"));
  TShow show;
  QString error;
  if (!ReadShow(args[0], show, error)) return Fail(error);
  Print(ShowToJson(show));
  return 0;
}

int ConvertCommand(const QStringList& args) {
  if (args.size() != 2) return Fail(QStringLiteral("Aufruf: convert EIN AUS"));
  TShow show;
  QString error;
  if (!ReadShow(args[0], show, error) || !WriteShow(show, args[1], error)) return Fail(error);
  return 0;
}

int ImportKdxCommand(const QStringList& args) {
  if (args.size() != 2) return Fail(QStringLiteral("Aufruf: import-kdx EIN.kdx AUS"));
  TShow show;
  const TLegacyResult result = ImportLegacy(show, args[0]);
  if (!result.Ok) return Fail(args[0] + QStringLiteral(": ") + result.Error);
  if (!result.Warning.isEmpty())
    std::fprintf(stderr, "kadrin-cli: %s\n", qPrintable(result.Warning.simplified()));
  QString error;
  if (!WriteShow(show, args[1], error)) return Fail(error);
  return 0;
}

int CompileCommand(const QStringList& args) {
  if (args.size() != 1) return Fail(QStringLiteral("Aufruf: compile DATEI"));
  TShow show;
  QString error;
  if (!ReadShow(args[0], show, error)) return Fail(error);
  TKdx3List list(show);
  list.Seek(0);
  QJsonArray entries;
  for (int i = 0; i < list.Count(); ++i) {
    const TKdx3Entry e = list.Entry(i);
    const QByteArray preset = list.PresetFor(i);
    const QByteArray command = list.CommandFor(i);
    entries.append(QJsonObject{{"time", e.Time * 50},
                               {"type", e.Type},
                               {"mask", e.Mask},
                               {"value", e.Value},
                               {"param", e.Param},
                               {"stop", e.Stop},
                               {"preset", QString::fromLatin1(preset)},
                               {"command", QString::fromLatin1(command)}});
  }
  Print(QJsonDocument(QJsonObject{{"count", list.Count()}, {"entries", entries}})
            .toJson(QJsonDocument::Indented));
  return 0;
}

int ExportKdxCommand(const QStringList& args) {
  if (args.size() != 2) return Fail(QStringLiteral("Aufruf: export-kdx DATEI AUS.kdx"));
  TShow show;
  QString error;
  if (!ReadShow(args[0], show, error) || !ExportLegacy(show, args[1], error)) return Fail(error);
  return 0;
}

int StateCommand(const QStringList& args) {
  QString file;
  int32_t at = 0;
  bool haveTime = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--at")) {
      if (i + 1 >= args.size() || !ParseInt(args[i + 1], at))
        return Fail(QStringLiteral("--at braucht eine Zeit in ms"));
      haveTime = true;
      ++i;
    } else if (file.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
      file = args[i];
    } else {
      return Fail(QStringLiteral("unerwartetes Argument „%1“").arg(args[i]));
    }
  }
  if (file.isEmpty() || !haveTime) return Fail(QStringLiteral("Aufruf: state SHOW --at MS"));

  TShow show;
  QString error;
  if (!ReadShow(file, show, error)) return Fail(error);

  QJsonArray projectors;
  const auto states = show.StateAt(at);
  for (int p = 0; p < kTrayCount; ++p) {
    const TProjectorState& s = states[static_cast<size_t>(p)];
    projectors.append(QJsonObject{{"projector", QString(TrayLetter(p))},
                                  {"position", s.Position},
                                  {"snap", s.Snap},
                                  {"brightness", s.Brightness}});
  }
  QJsonArray events;
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = show.DiaTrack(t);
    for (int i = 0; i < track.Count(); ++i) {
      const TCue& cue = *track.Cue(i);
      const int tray = cue.Dia ? cue.Dia->Tray() : -1;
      events.append(QJsonObject{
          {"track", t},
          {"index", i},
          {"projector", tray >= 0 ? QJsonValue(QString(TrayLetter(tray))) : QJsonValue()},
          {"slide", cue.Dia ? cue.Dia->ShortLabel() : QString()},
          {"start", cue.Start},
          {"fadeOutEnd", cue.FadeOutEnd},
          {"transportStart", cue.TransportStart},
          {"transportEnd", cue.TransportEnd},
          {"rampStart", cue.RampStart},
          {"rampLength", cue.RampLength}});
    }
  }
  const TAuxList& aux = show.AuxList();
  QJsonArray dimmers;
  for (int c = 0; c < kDimmerCount; ++c) dimmers.append(aux.DimmerLevelAt(at, c));
  QJsonArray samples;
  for (int t = 0; t < kAudioTracks; ++t) {
    const TAudioTrack& track = show.AudioTrack(t);
    for (int i = 0; i < track.GetCount(); ++i) {
      const TSample& s = *track.Sample(i);
      QJsonArray cuts, envelope;
      for (const TCutRegion& c : s.Cuts())
        cuts.append(QJsonArray{static_cast<double>(c.Start), static_cast<double>(c.Length)});
      for (const TEnvelopePoint& p : s.Envelope())
        envelope.append(QJsonArray{static_cast<double>(p.Position), p.Volume});
      samples.append(QJsonObject{{"track", t},
                                 {"index", i},
                                 {"file", s.FileName()},
                                 {"title", s.Title},
                                 {"start", s.StartTime()},
                                 {"fadeInEnd", s.FadeInEnd()},
                                 {"fadeOutStart", s.FadeOutStart()},
                                 {"end", s.EndTime()},
                                 {"inPoint", s.InPoint()},
                                 {"outPoint", s.OutPoint()},
                                 {"cuts", cuts},
                                 {"envelope", envelope}});
    }
  }
  const QJsonObject root{{"time", at},
                         {"projectors", projectors},
                         {"relays", RelayLetters(aux.RelayStateAt(at))},
                         {"dimmers", dimmers},
                         {"events", events},
                         {"samples", samples}};
  Print(QJsonDocument(root).toJson(QJsonDocument::Indented));
  return 0;
}

int TextCommand(const QStringList& args) {
  int32_t n = 0;
  if (args.size() != 1 || !ParseInt(args[0], n)) return Fail(QStringLiteral("Aufruf: text N"));
  Print(GetText(n).toUtf8() + '\n');
  return 0;
}

// --- The controller ------------------------------------------------------------

// The user's timecode tolerance.
int ToleranceSetting() {
  return std::clamp(UserSettings().AVHardware.TcTol, 0, THardware::kMaxTolerance);
}

// SIGINT and SIGTERM reach the event loop through a pipe; the handler itself
// only writes one byte.
class TStopSignals {
 public:
  explicit TStopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      char buffer[16];
      while (read(fds_[0], buffer, sizeof buffer) > 0) {
      }
      if (onStop_) onStop_();
    });
    writeFd_ = fds_[1];
    struct sigaction sa {};
    sa.sa_handler = [](int) {
      const int saved = errno;
      const char c = 1;
      [[maybe_unused]] const ssize_t n = write(writeFd_, &c, 1);
      errno = saved;
    };
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
  }
  ~TStopSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    notifier_.reset();
    for (int fd : fds_)
      if (fd >= 0) close(fd);
    writeFd_ = -1;
  }
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

 private:
  static inline volatile sig_atomic_t writeFd_ = -1;
  std::function<void()> onStop_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Options shared by play and transfer.
struct TControllerArgs {
  QString File;
  QString Device;
  int32_t From = 0;
  int32_t To = -1;
  int32_t Slot = 0;
  bool IntClock = false;
  QString Mode;         // play through the transport: "int", "hdr" (--audio), "ext", "remote"
  bool Signal = false;  // the configured control signal in the sound
};

const QStringList kPlayModes{"hdr", "ext", "int", "remote"};

// Reads FILE and the options allowed for a command; false with the message
// of the first fault.
bool ParseControllerArgs(const QStringList& args, const QStringList& allowed, TControllerArgs& out,
                         QString& error) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!a.startsWith(QLatin1String("--"))) {
      if (!out.File.isEmpty()) {
        error = QStringLiteral("unerwartetes Argument „%1“").arg(a);
        return false;
      }
      out.File = a;
      continue;
    }
    if (!allowed.contains(a)) {
      error = QStringLiteral("unerwartetes Argument „%1“").arg(a);
      return false;
    }
    if (a == QLatin1String("--int-clock")) {
      out.IntClock = true;
      continue;
    }
    if (a == QLatin1String("--audio")) {
      out.Mode = QStringLiteral("hdr");
      continue;
    }
    if (a == QLatin1String("--signal")) {
      out.Signal = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = QStringLiteral("%1 braucht einen Wert").arg(a);
      return false;
    }
    const QString& value = args[++i];
    bool ok = true;
    if (a == QLatin1String("--port")) {
      out.Device = value;
      ok = !value.isEmpty();
    } else if (a == QLatin1String("--from")) {
      ok = ParseInt(value, out.From) && out.From >= 0;
    } else if (a == QLatin1String("--to")) {
      ok = ParseInt(value, out.To) && out.To >= 0;
    } else if (a == QLatin1String("--slot")) {
      ok = ParseInt(value, out.Slot) && out.Slot >= 1;
    } else if (a == QLatin1String("--mode")) {
      out.Mode = value;
      ok = kPlayModes.contains(value);
    }
    if (!ok) {
      error = QStringLiteral("ungültiger Wert „%1“ für %2").arg(value, a);
      return false;
    }
  }
  return true;
}

// Plays through the transport with the show time from the sound card, the
// internal clock, the controller's timecode or the remote peer, with the
// controller when a port is given, until the play end, --to or Ctrl+C.
int PlayTransport(const TControllerArgs& a, TShow& show) {
  const auto wanted = static_cast<TTimeSource>(kPlayModes.indexOf(a.Mode));
  TShowPlayer player(show);
  player.ApplySettings(UserSettings());
  THardware& hardware = player.Hardware();
  if (!a.Device.isEmpty()) {
    hardware.SetDevice(hardware.GetComPort(), a.Device);
    hardware.SetConnected(true);
    if (!hardware.GetConnected())
      return Fail(QStringLiteral("%1: keine Verbindung zum Steuergerät").arg(a.Device));
    // The state sent on connecting goes out first, so the show starts on an
    // idle line as it would after a user's start.
    QElapsedTimer waited;
    waited.start();
    while (hardware.GetConnected() && hardware.TxWaiting() > 0 && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } else if (wanted == TTimeSource::Ext) {
    return Fail(QStringLiteral("--mode ext braucht das Steuergerät (--port GERÄT)"));
  }
  TTransport& transport = player.Transport();
  TTransportSettings settings = TransportSettingsOf(UserSettings());
  settings.GlobalMode = static_cast<int>(wanted);
  const bool ownClock = wanted == TTimeSource::Hdr || wanted == TTimeSource::Int;
  if (ownClock) settings.MaxArrangerTime = a.To >= 0 ? a.To : TMixdown::ShowEnd(show);
  settings.SyncDown = a.Signal;
  // A port on the command line means the controller is fed, unless the
  // signal in the sound was asked for.
  if (!a.Device.isEmpty() && !a.Signal) settings.CueSignalMode = 0;
  if (a.Signal && settings.CueSignalMode == 0)
    Note(
        QStringLiteral("Das Steuersignal geht über den seriellen Anschluss (Einstellung "
                       "„CueSignalMode“); --signal bleibt ohne Wirkung"));
  player.ApplyTransportSettings(settings);
  if (transport.Mode() != wanted)
    Note(QStringLiteral("Kein Audio-Ausgabegerät: es wird mit der internen Clock gespielt"));
  transport.SetLocator(a.From);

  QString error;
  const char* reasons[] = {"stop", "end", "underrun", "audio-error"};
  const char* reason = "";
  transport.OnError = [&error](const QString& text) { error = text; };
  transport.OnStopped = [&](TStopReason r) {
    reason = reasons[static_cast<int>(r)];
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(); });
  };
  transport.OnStarted = [&transport](int32_t) {
    Note(QStringLiteral("Start bei %1 ms, Ende bei %2 ms")
             .arg(transport.PlayStart())
             .arg(transport.PlayEnd()));
  };
  // On the controller's or the peer's clock the show ends where --to says.
  if (!ownClock && a.To >= 0)
    transport.OnLocatorChange = [&transport, to = a.To](int32_t ms) {
      if (ms >= to && transport.Playing())
        QTimer::singleShot(0, [&transport] { transport.StopPlay(); });
    };
  bool stopAsked = false;
  const TStopSignals stopSignals([&] {
    stopAsked = true;
    if (transport.Playing())
      transport.StopPlay();
    else
      QCoreApplication::exit();
  });
  if (wanted == TTimeSource::Remote) {
    if (!player.StartRemote(&error)) return Fail(error);
    Note(QStringLiteral("Warte auf die Fernsteuerung (%1)").arg(player.Remote()->SocketPath()));
  } else if (!transport.StartPlay()) {
    return Fail(error);
  }
  QCoreApplication::exec();
  if (!error.isEmpty()) return Fail(error);
  if (stopAsked && !*reason) reason = "stop";
  Print(QJsonDocument(QJsonObject{{"from", transport.PlayStart()},
                                  {"stop", transport.Locator()},
                                  {"reason", reason},
                                  {"mode", kPlayModes.value(static_cast<int>(transport.Mode()))}})
            .toJson(QJsonDocument::Compact) +
        '\n');
  return 0;
}

int PlayCommand(const QStringList& args) {
  TControllerArgs a;
  QString error;
  if (!ParseControllerArgs(args, {"--port", "--from", "--to", "--audio", "--mode", "--signal"}, a,
                           error))
    return Fail(error);
  if (a.Signal && a.Mode.isEmpty()) a.Mode = QStringLiteral("hdr");
  if (a.File.isEmpty() || (a.Device.isEmpty() && a.Mode.isEmpty()))
    return Fail(
        QStringLiteral("Aufruf: play DATEI --port GERÄT [--from MS] [--to MS] [--audio] "
                       "[--mode hdr|ext|int|remote] [--signal]"));
  TShow show;
  if (!ReadShow(a.File, show, error)) return Fail(error);
  if (!a.Mode.isEmpty()) return PlayTransport(a, show);
  THardware hardware;
  hardware.SetDevice(hardware.GetComPort(), a.Device);
  hardware.SetTimecodeTolerance(ToleranceSetting());
  TControllerRun run(hardware, show);
  const TStopSignals stopSignals([&run] { run.Stop(); });
  int exitCode = kUsageError;
  run.OnMessage = [](const QString& text) { Note(text); };
  run.OnStarted = [](int32_t from, int32_t to) {
    Note(QStringLiteral("Start bei %1 ms, Ende bei %2 ms").arg(from).arg(to));
  };
  run.OnFinished = [&exitCode](const TControllerRunResult& r) {
    if (r.Ok) {
      Print(QJsonDocument(QJsonObject{{"from", r.From},
                                      {"to", r.To},
                                      {"stop", r.StopPosition},
                                      {"identified", r.Identified},
                                      {"model", r.Model},
                                      {"controller", r.HardwareText}})
                .toJson(QJsonDocument::Compact) +
            '\n');
      exitCode = 0;
    } else {
      exitCode = Fail(r.Error);
    }
    // Not from inside the run: leave its code first.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(); });
  };
  QTimer::singleShot(0, QCoreApplication::instance(), [&] { run.Start(a.From, a.To); });
  QCoreApplication::exec();
  return exitCode;
}

// The directory as the memory dialog shows it, one row per slot.
void PrintDirectory(const TMemoryDirectory& dir) {
  const QStringList titles = TMemoryDirectory::ColumnTitles();
  std::vector<QStringList> rows{titles};
  for (const TMemorySlotRow& slot : dir.Slots) rows.push_back(slot.Cells());
  std::vector<qsizetype> widths(static_cast<size_t>(titles.size()), 0);
  for (const QStringList& row : rows)
    for (qsizetype c = 0; c < row.size() && c < titles.size(); ++c)
      widths[static_cast<size_t>(c)] =
          std::max(widths[static_cast<size_t>(c)], row[c].trimmed().size());
  for (const QStringList& row : rows) {
    QString line;
    for (qsizetype c = 0; c < row.size() && c < titles.size(); ++c)
      line += row[c].trimmed().leftJustified(widths[static_cast<size_t>(c)] + 2);
    std::fprintf(stderr, "%s\n", qPrintable(line.trimmed()));
  }
}

int TransferCommand(const QStringList& args) {
  TControllerArgs a;
  QString error;
  if (!ParseControllerArgs(args, {"--port", "--slot", "--int-clock"}, a, error)) return Fail(error);
  if (a.File.isEmpty() || a.Device.isEmpty() || a.Slot < 1)
    return Fail(QStringLiteral("Aufruf: transfer DATEI --port GERÄT --slot N [--int-clock]"));
  TShow show;
  if (!ReadShow(a.File, show, error)) return Fail(error);
  TKdx3List list;
  try {
    list.Build(show);
  } catch (const std::bad_alloc&) {
    return Fail(QStringLiteral("Die Eventliste passt nicht in den Speicher"));
  }
  TMemoryShowInfo info;
  info.ProjectFile = a.File;
  info.IntClock = a.IntClock;
  info.Tolerance = ToleranceSetting();

  THardware hardware;
  hardware.SetDevice(hardware.GetComPort(), a.Device);
  hardware.SetTimecodeTolerance(info.Tolerance);
  bool portFailed = false;
  hardware.OnErrorDialog = [&portFailed](THardware*, const QString&) { portFailed = true; };
  THardwareMemoryPort port(hardware);
  TMemoryTransfer transfer(port);
  int lastTenth = -1;
  transfer.OnProgress = [&lastTenth](int done, int total) {
    const int tenth = total > 0 ? done * 10 / total : 10;
    if (tenth == lastTenth) return;
    lastTenth = tenth;
    Note(QStringLiteral("%1 von %2 Datensätzen übertragen").arg(done).arg(total));
  };

  const TMemoryDirectory& dir = transfer.Open();
  if (!dir.Valid) {
    TSerialAV& serial = hardware.Serial();
    if (portFailed && serial.GetErrorCode() != 0) {
      return Fail(QStringLiteral("%1: %2 (%3)")
                      .arg(serial.DeviceName(), GetText(THardware::kTextPortError),
                           qt_error_string(serial.GetErrorCode())));
    }
    return Fail(transfer.Model() == 0
                    ? dir.Error + QStringLiteral(" (keine Kennung vom Steuergerät)")
                    : dir.Error);
  }
  Note(QStringLiteral("Steuergerät: %1").arg(hardware.GetHardwareText()));
  PrintDirectory(dir);
  if (a.Slot > dir.SlotCount) {
    transfer.Close();
    return Fail(
        QStringLiteral("Speicherplatz %1 gibt es nicht (1 bis %2)").arg(a.Slot).arg(dir.SlotCount));
  }
  const TMemoryWriteResult r = transfer.Write(a.Slot - 1, list, info);
  transfer.Close();
  switch (r.Status) {
    case TMemoryWriteResult::kWritten:
      break;
    case TMemoryWriteResult::kTooSmall:
      return Fail(r.Error);
    case TMemoryWriteResult::kAborted:
      // Erase (models 7 and 8), program, data, header and end records.
      return Fail(QStringLiteral("Übertragung abgebrochen: Satz %1 von %2 wurde nicht quittiert")
                      .arg(r.FailedRecord)
                      .arg(r.DataRecords + (memory::IsBigModel(transfer.Model()) ? 4 : 3)));
    case TMemoryWriteResult::kNoSlot:
      return Fail(QStringLiteral("Speicherplatz %1 gibt es nicht").arg(a.Slot));
  }
  Print(QJsonDocument(QJsonObject{{"slot", a.Slot},
                                  {"model", transfer.Model()},
                                  {"entries", list.Count()},
                                  {"records", r.DataRecords},
                                  {"acknowledged", r.Acknowledged}})
            .toJson(QJsonDocument::Compact) +
        '\n');
  return 0;
}

int Run(int argc, char* argv[]) {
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
  for (int i = 1; i < argc; ++i) {
    const QString arg = QFile::decodeName(argv[i]);
    if (QFile::encodeName(arg) != QByteArray(argv[i]))
      return Fail(QStringLiteral("„%1“: der Name enthält Bytes, die kein gültiges UTF-8 sind "
                                 "(hier als \uFFFD gezeigt); eine Datei dieses Namens kann "
                                 "kadrin-cli nicht öffnen oder anlegen, bitte umbenennen")
                      .arg(arg));
    args.append(arg);
  }
  if (args.isEmpty()) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  const QString command = args.takeFirst();
  if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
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
  if (command == QLatin1String("frame")) return FrameCommand(args, ReadShow, UserSettings());
  if (command == QLatin1String("render")) return RenderCommand(args, ReadShow, UserSettings());
  if (command == QLatin1String("import-picture"))
    return ImportPictureCommand(args, ReadShow, WriteShow, UserSettings());
  if (command == QLatin1String("demo")) return DemoCommand(args, WriteShow);
  if (command == QLatin1String("convert-kdb"))
    return ConvertKdbCommand(args, ReadShow, UserSettings());
  return Fail(QStringLiteral("unbekannter Befehl „%1“ (siehe --help)").arg(command));
}

}  // namespace

// Every object of the program is gone when Run returns.
int main(int argc, char* argv[]) {
  kadrin::EndProcess(Run(argc, argv));
}
