// kadrin-cli's controller commands: play and transfer.

#include "app/cli_play.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>

#include "app/cli_output.h"
#include "app/cli_show.h"
#include "controller/hardware.h"
#include "controller/hardwarememoryport.h"
#include "controller/kdx3list.h"
#include "controller/memtransfer.h"
#include "playback/controllerrun.h"
#include "playback/mixdown.h"
#include "playback/remote.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "settings/settings.h"
#include "show/show.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

// The project's timecode tolerance.
int ToleranceSetting(const QString& File) {
  // Clamped to 0..kMaxTolerance, so a negative setting becomes 0 and an oversized one becomes the
  // hardware maximum.
  return std::clamp(ProjectSettings(File).AVHardware.TcTol, 0, THardware::kMaxTolerance);
}

// SIGINT and SIGTERM reach the event loop through a pipe; the handler itself
// only writes one byte.
class TStopSignals {
 public:
  // Self-pipe: the notifier fires inside the event loop when the read end has data, so onStop_
  // runs as ordinary Qt code, never in signal context. If pipe2 fails, no handler is installed and
  // both signals keep their previous disposition.
  explicit TStopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      char buffer[16];
      // Both ends are non-blocking, so this drains every queued byte and ends on EAGAIN. Several
      // quick Ctrl+C presses then lead to one callback rather than a burst of notifications.
      while (read(fds_[0], buffer, sizeof buffer) > 0) {
      }
      if (onStop_) onStop_();
    });
    // Copied to a static because a captureless handler cannot reach the instance. The handler only
    // calls write(), which is async-signal-safe.
    writeFd_ = fds_[1];
    struct sigaction sa {};
    sa.sa_handler = [](int) {
      // Saved and restored so that code interrupted by the signal does not see errno changed by
      // the write.
      const int saved = errno;
      const char c = 1;
      [[maybe_unused]] const ssize_t n = write(writeFd_, &c, 1);
      errno = saved;
    };
    sigemptyset(&sa.sa_mask);
    // SA_RESTART restarts system calls the signal interrupts instead of making them fail with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
  }
  ~TStopSignals() {
    // Default dispositions come back before the descriptors close, so no handler can write into a
    // closed or reused descriptor. The notifier goes before close because it watches fds_[0].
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
  // Holds the write end of the most recently constructed instance; the signal handler reads it.
  static inline volatile sig_atomic_t writeFd_ = -1;
  std::function<void()> onStop_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Options shared by play and transfer.
struct TControllerArgs {
  QString File;
  QString Device;
  // Milliseconds; 0 plays from the start.
  int32_t From = 0;
  // -1 means no --to was given.
  int32_t To = -1;
  // 0 means no --slot was given; transfer requires at least 1 and passes Slot - 1 to the
  // controller.
  int32_t Slot = 0;
  bool IntClock = false;
  QString Mode;         // play through the transport: "int", "hdr" (--audio), "ext", "remote"
  bool Signal = false;  // the configured control signal in the sound
};

// A mode's position is cast directly to TTimeSource in PlayTransport and read back for the JSON
// "mode" field, so this order must match that enum.
const QStringList kPlayModes{"hdr", "ext", "int", "remote"};

// Reads FILE and the options allowed for a command; false with the message
// of the first fault.
bool ParseControllerArgs(const QStringList& args, const QStringList& allowed, TControllerArgs& out,
                         QString& error) {
  // A non-option argument is the file, and a second one is rejected. Each value option consumes
  // the next argument, so "--from -5" takes "-5" as its value and then fails the >= 0 check.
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
    // Checked before any option is interpreted, so an option valid for the other command, such as
    // --slot given to play, is reported as unexpected.
    if (!allowed.contains(a)) {
      error = QStringLiteral("unerwartetes Argument „%1“").arg(a);
      return false;
    }
    if (a == QLatin1String("--int-clock")) {
      out.IntClock = true;
      continue;
    }
    if (a == QLatin1String("--audio")) {
      // --audio and --mode both write Mode, so whichever comes last wins.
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
  // Mode is never empty here: PlayCommand only calls this when it is set, and parsing limits it to
  // kPlayModes, so indexOf is never -1.
  const auto wanted = static_cast<TTimeSource>(kPlayModes.indexOf(a.Mode));
  TShowPlayer player(show);
  player.ApplySettings(ProjectSettings(a.File));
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
    // Pumps events in 10 ms slices until the queued connect output is sent, the line drops, or 10
    // s pass.
    while (hardware.GetConnected() && hardware.TxWaiting() > 0 && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } else if (wanted == TTimeSource::Ext) {
    return Fail(QStringLiteral("--mode ext braucht das Steuergerät (--port GERÄT)"));
  }
  TTransport& transport = player.Transport();
  TTransportSettings settings = TransportSettingsOf(ProjectSettings(a.File));
  settings.GlobalMode = static_cast<int>(wanted);
  const bool ownClock = wanted == TTimeSource::Hdr || wanted == TTimeSource::Int;
  // With its own clock the transport needs an end. For example, --to 60000 stops at 60 s;
  // otherwise the show end is used.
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
  // When no audio output exists, the transport runs on another source, so Mode() can differ from
  // the one requested.
  if (transport.Mode() != wanted)
    Note(QStringLiteral("Kein Audio-Ausgabegerät: es wird mit der internen Clock gespielt"));
  transport.SetLocator(a.From);

  QString error;
  // Indexed by the TStopReason value, so the order must follow that enum.
  const char* reasons[] = {"stop", "end", "underrun", "audio-error"};
  const char* reason = "";
  transport.OnError = [&error](const QString& text) { error = text; };
  transport.OnStopped = [&](TStopReason r) {
    reason = reasons[static_cast<int>(r)];
    // The exit is posted rather than called directly. It then still takes effect if the stop comes
    // before exec starts, where a direct exit would have no loop to end.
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
      // For example, with --to 30000 the first locator report at or past 30000 while playing posts
      // a stop. Posting keeps StopPlay out of the transport's own callback.
      if (ms >= to && transport.Playing())
        QTimer::singleShot(0, [&transport] { transport.StopPlay(); });
    };
  bool stopAsked = false;
  // While playing, Ctrl+C stops the transport and OnStopped ends the loop. While waiting for the
  // remote peer, nothing is playing, so the loop ends directly.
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
  // A transport error reported through OnError takes precedence over the summary.
  if (!error.isEmpty()) return Fail(error);
  // Set when Ctrl+C ended the loop without OnStopped running, for example while still waiting for
  // the remote peer.
  if (stopAsked && !*reason) reason = "stop";
  // "mode" reports the source actually used, which after a fallback can differ from --mode.
  Print(QJsonDocument(QJsonObject{{"from", transport.PlayStart()},
                                  {"stop", transport.Locator()},
                                  {"reason", reason},
                                  {"mode", kPlayModes.value(static_cast<int>(transport.Mode()))}})
            .toJson(QJsonDocument::Compact) +
        '\n');
  return 0;
}

// The directory as the memory dialog shows it, one row per slot.
void PrintDirectory(const TMemoryDirectory& dir) {
  // A column's width is its longest trimmed cell, and columns beyond the titles are ignored. Cells
  // are padded to width + 2, and the line is trimmed so it has no trailing spaces. Output goes to
  // stderr.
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

}  // namespace

// Without --mode, a port is required and the show runs through TControllerRun. With a mode, the
// port is optional and PlayTransport takes over.
int PlayCommand(const QStringList& args) {
  TControllerArgs a;
  QString error;
  if (!ParseControllerArgs(args, {"--port", "--from", "--to", "--audio", "--mode", "--signal"}, a,
                           error))
    return Fail(error);
  // --signal alone implies the sound card as the time source.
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
  hardware.SetTimecodeTolerance(ToleranceSetting(a.File));
  TControllerRun run(hardware, show);
  const TStopSignals stopSignals([&run] { run.Stop(); });
  // Stays kCliFault if the loop ends without OnFinished having run.
  int exitCode = kCliFault;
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
  // Start is posted so the run begins inside exec, and the exit that OnFinished posts finds the
  // loop already running.
  QTimer::singleShot(0, QCoreApplication::instance(), [&] { run.Start(a.From, a.To); });
  QCoreApplication::exec();
  return exitCode;
}

int TransferCommand(const QStringList& args) {
  TControllerArgs a;
  QString error;
  // Only the port, slot and clock options are allowed; parsing plays no part in --from, --to or
  // the mode options.
  if (!ParseControllerArgs(args, {"--port", "--slot", "--int-clock"}, a, error)) return Fail(error);
  if (a.File.isEmpty() || a.Device.isEmpty() || a.Slot < 1)
    return Fail(QStringLiteral("Aufruf: transfer DATEI --port GERÄT --slot N [--int-clock]"));
  TShow show;
  if (!ReadShow(a.File, show, error)) return Fail(error);
  TKdx3List list;
  // Building the event list may allocate more than is available for a large show. That is reported
  // as a message instead of ending the process.
  try {
    list.Build(show);
  } catch (const std::bad_alloc&) {
    return Fail(QStringLiteral("Die Eventliste passt nicht in den Speicher"));
  }
  TMemoryShowInfo info;
  info.ProjectFile = a.File;
  info.IntClock = a.IntClock;
  info.Tolerance = ToleranceSetting(a.File);

  THardware hardware;
  hardware.SetDevice(hardware.GetComPort(), a.Device);
  hardware.SetTimecodeTolerance(info.Tolerance);
  bool portFailed = false;
  hardware.OnErrorDialog = [&portFailed](THardware*, const QString&) { portFailed = true; };
  THardwareMemoryPort port(hardware);
  TMemoryTransfer transfer(port);
  int lastTenth = -1;
  transfer.OnProgress = [&lastTenth](int done, int total) {
    // Reports at most once per tenth of the total. For example, 37 of 200 is tenth 1, and total 0
    // counts as finished (10).
    const int tenth = total > 0 ? done * 10 / total : 10;
    if (tenth == lastTenth) return;
    lastTenth = tenth;
    Note(QStringLiteral("%1 von %2 Datensätzen übertragen").arg(done).arg(total));
  };

  const TMemoryDirectory& dir = transfer.Open();
  if (!dir.Valid) {
    TSerialAV& serial = hardware.Serial();
    // A port error the hardware reported is shown with the device name and the serial reason.
    // Otherwise the directory's own error is used.
    if (portFailed && serial.GetErrorCode() != 0) {
      return Fail(QStringLiteral("%1: %2 (%3)")
                      .arg(serial.DeviceName(), GetText(THardware::kTextPortError),
                           serial.GetErrorReason()));
    }
    // Model 0 means the controller never identified itself, so the message says so.
    return Fail(transfer.Model() == 0
                    ? dir.Error + QStringLiteral(" (keine Kennung vom Steuergerät)")
                    : dir.Error);
  }
  Note(QStringLiteral("Steuergerät: %1").arg(hardware.GetHardwareText()));
  PrintDirectory(dir);
  // Checked against the directory the controller reported. The transfer is closed before failing.
  if (a.Slot > dir.SlotCount) {
    transfer.Close();
    return Fail(
        QStringLiteral("Speicherplatz %1 gibt es nicht (1 bis %2)").arg(a.Slot).arg(dir.SlotCount));
  }
  // The slot is zero-based here.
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

}  // namespace kadrin
