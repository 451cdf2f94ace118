/*
 * Runs a software controller behind a pseudo-terminal. Bytes the program writes are read from the
 * master side and cut into commands by the framer. Each command waits in pending_ until its
 * computed arrival time; then Apply parses it, updates state, memory or timecode, and logs one
 * JSON entry. Replies go through Send, which stamps every byte with a paced time from outClock_
 * and queues it in outgoing_; WriteDue writes whatever is due and rearms a single-shot timer for
 * the rest. Start must succeed before reading begins, and Shutdown drains the input and applies
 * every pending command once.
 */
#include "controller.h"

#include <unistd.h>

#include <QJsonArray>
#include <cerrno>
#include <cmath>

#include "status.h"

namespace kadrin {

namespace {

// An explicit slot count wins; otherwise models 7 and 8 get 4 slots and every other model gets 3.
int SlotsFor(const TControllerOptions& o) {
  if (o.MemorySlots != 0) return o.MemorySlots;
  const int model = ModelOf(o.Id);
  return model == 7 || model == 8 ? 4 : 3;
}

// Bytes waiting for the program beyond this are dropped: nobody is reading.
constexpr size_t kMaxOutgoing = 65536;

}  // namespace

TVirtualController::TVirtualController(const TControllerOptions& options, QObject* parent)
    : QObject(parent),
      options_(options),
      framer_(options.Baud, options.Framing),
      outClock_(options.Baud, options.Framing),
      memory_(ModelOf(options.Id), SlotsFor(options), options.FailAfter, options.Mask) {
  // Both timers are single-shot and are rearmed by ApplyDue and WriteDue for the next due time;
  // PreciseTimer keeps the millisecond pacing close.
  for (QTimer* t : {&applyTimer_, &writeTimer_}) {
    t->setSingleShot(true);
    t->setTimerType(Qt::PreciseTimer);
  }
  connect(&applyTimer_, &QTimer::timeout, this, [this] { ApplyDue(); });
  connect(&writeTimer_, &QTimer::timeout, this, &TVirtualController::WriteDue);
  tickTimer_.setTimerType(Qt::PreciseTimer);
  tickTimer_.setInterval(TTimecode::kTickMs);
  connect(&tickTimer_, &QTimer::timeout, this, &TVirtualController::Tick);
}

// Shutdown guards itself with shutDown_, so an explicit call made before destruction turns this
// one into a no-op.
TVirtualController::~TVirtualController() {
  Shutdown();
}

bool TVirtualController::Start(QString* error) {
  // Each step fills error and returns false on failure, leaving the later steps undone; the read
  // notifier and the tick timer start only after all steps succeed.
  if (!pty_.Open(options_.Baud, error)) return false;
  if (!options_.LogPath.isEmpty() && !log_.Open(options_.LogPath, error)) return false;
  if (!options_.LinkPath.isEmpty() && !pty_.Link(options_.LinkPath, error)) return false;
  // These settings are the baseline that CheckPort compares against, so only later changes are
  // logged.
  port_ = pty_.PortSettings();
  readNotifier_ = std::make_unique<QSocketNotifier>(pty_.MasterFd(), QSocketNotifier::Read);
  connect(readNotifier_.get(), &QSocketNotifier::activated, this, &TVirtualController::ReadPort);
  tickTimer_.start();
  return true;
}

void TVirtualController::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (readNotifier_) {
    // A last read picks up bytes still in the pty before the notifier is disabled.
    ReadPort();
    readNotifier_->setEnabled(false);
  }
  // Whatever the program has already written would still arrive on a real
  // line; log it with its line times.
  ApplyDue(true);
  pty_.Unlink();
}

void TVirtualController::CheckPort() {
  const TPortSettings now = pty_.PortSettings();
  if (now == port_) return;
  port_ = now;
  QJsonObject entry;
  entry["t"] = LogMs(NowMs());
  entry["event"] = QStringLiteral("port");
  entry["baud"] = now.Baud;
  entry["stopBits"] = now.StopBits;
  if (now.Baud != options_.Baud)
    entry["warning"] = QStringLiteral("Baudrate weicht von %1 ab").arg(options_.Baud);
  log_.Write(entry);
}

void TVirtualController::ReadPort() {
  char buffer[4096];
  std::vector<TReceivedCommand> done;
  for (;;) {
    // Reads in 4 KiB chunks until read reports nothing more or an error; each chunk is stamped
    // with the current time for the framer.
    const ssize_t n = read(pty_.MasterFd(), buffer, sizeof buffer);
    if (n <= 0) break;
    framer_.Feed(buffer, int(n), NowMs(), done);
  }
  CheckPort();
  // Commands are queued rather than applied here, so each takes effect only at the arrival time
  // the framer computed.
  for (TReceivedCommand& c : done) pending_.push_back(std::move(c));
  ApplyDue();
}

void TVirtualController::ApplyDue(bool all) {
  const double now = NowMs();
  while (!pending_.empty() && (all || pending_.front().ArrivalMs <= now)) {
    const TReceivedCommand c = pending_.front();
    pending_.pop_front();
    Apply(c);
  }
  // The timer rounds up and never fires early: if the front arrives at now+2.3 ms, it fires after
  // ceil(2.3)=3 ms, and ApplyDue runs again from the timeout.
  if (!pending_.empty() && !shutDown_)
    applyTimer_.start(int(std::ceil(pending_.front().ArrivalMs - now)));
}

void TVirtualController::Apply(const TReceivedCommand& received) {
  ++commands_;
  QJsonObject entry;
  entry["t"] = LogMs(received.ArrivalMs);
  entry["cmd"] = QString::fromLatin1(received.Text);
  entry["bytes"] = received.Bytes;
  entry["zeros"] = received.Zeros;
  const TCommand cmd = ParseCommand(received.Text);
  if (!cmd.Error.isEmpty()) {
    entry["error"] = cmd.Error;
  } else {
    switch (cmd.Kind) {
      case ECommand::Connect: {
        // On connect, memory transfer state is reset and the Id is echoed after 'G' with a CR; the
        // log shows the reply without the CR.
        state_.Apply(cmd, received.ArrivalMs, entry);
        memory_.Reset();
        const QByteArray reply = "G" + options_.Id + "\r";
        entry["reply"] = QString::fromLatin1(reply.chopped(1));
        Send(reply);
        // Timecode output is queued after the greeting, because Send appends in call order.
        if (options_.Timecode) {
          timecode_.SetRunning(true);
          Send(timecode_.Enable(true));
        }
        break;
      }
      case ECommand::Quit:
        state_.Apply(cmd, received.ArrivalMs, entry);
        memory_.Reset();
        timecode_.Enable(false);
        break;
      case ECommand::MemoryRequest: {
        // A directory request returns bytes to send. A program request returns nothing and only
        // switches memory_ into programming mode, and Send skips empty input.
        const QByteArray reply = memory_.Request(cmd.Value, entry);
        if (!reply.isEmpty()) entry["replyBytes"] = int(reply.size());
        Send(reply);
        break;
      }
      case ECommand::Record:
        // The reply is an ack, a rejection, or nothing at all while the fail-after simulation is
        // active.
        Send(memory_.Record(received.Text, entry));
        break;
      default:
        state_.Apply(cmd, received.ArrivalMs, entry);
        break;
    }
  }
  // Errors can come from parsing or from any handler that writes "error" into the entry, so they
  // are counted from the entry itself.
  if (entry.contains("error")) ++errors_;
  log_.Write(entry);
}

void TVirtualController::Send(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  const double now = NowMs();
  for (char c : bytes) {
    // Once kMaxOutgoing bytes wait, the oldest is discarded for each new one, so the queue never
    // grows past 65536 entries.
    if (outgoing_.size() >= kMaxOutgoing) outgoing_.pop_front();
    // Each byte is due no earlier than now and one byte time after the previous one; at 9600 baud
    // 8N1 that is 10/9600 s ≈ 1.042 ms apart.
    outgoing_.emplace_back(outClock_.Next(now), c);
  }
  WriteDue();
}

void TVirtualController::WriteDue() {
  const double now = NowMs();
  QByteArray chunk;
  // Due times never decrease, because TLineClock::Next never goes back, so the scan can stop at
  // the first byte that is not yet due.
  for (const auto& [due, c] : outgoing_) {
    if (due > now) break;
    chunk.append(c);
  }
  if (!chunk.isEmpty()) {
    const ssize_t n = write(pty_.MasterFd(), chunk.constData(), size_t(chunk.size()));
    // Only the bytes that write accepted are removed; a short or failed write leaves the rest
    // queued for the retry.
    for (ssize_t i = 0; i < n; ++i) outgoing_.pop_front();
  }
  if (outgoing_.empty() || shutDown_) return;
  // A full pty buffer (nobody reading) is retried shortly; otherwise wait
  // until the next byte has gone over the line.
  const double wait = outgoing_.front().first - now;
  writeTimer_.start(wait > 0 ? int(std::ceil(wait)) : 10);
}

void TVirtualController::Tick() {
  // While memory_ reports busy, timecode ticks are skipped so that they do not interleave with
  // transfer bytes.
  if (memory_.Busy()) return;
  Send(timecode_.Tick());
}

QString TVirtualController::StatusText() const {
  TStatusView view;
  view.State = &state_;
  view.Timecode = &timecode_;
  view.Memory = &memory_;
  view.Id = options_.Id;
  view.PtyPath = pty_.SlavePath();
  view.Baud = options_.Baud;
  view.NowMs = NowMs();
  view.Commands = commands_;
  view.Errors = errors_;
  view.Bytes = framer_.ByteCount();
  return FormatStatus(view);
}

QString TVirtualController::Control(const QByteArray& line) {
  // simplified() collapses runs of spaces, so extra spacing does not change the verbs; an empty
  // line yields no answer.
  const QList<QByteArray> words = line.simplified().split(' ');
  const QByteArray verb = words.value(0);
  if (verb.isEmpty()) return {};
  if (verb == "status") return StatusText();
  if (verb == "tc" && words.size() >= 2) {
    const QByteArray what = words[1];
    if (what == "start") {
      timecode_.SetRunning(true);
      Send(timecode_.Enable(true));
      return {};
    }
    if (what == "stop") {
      Send(timecode_.Enable(true));
      timecode_.SetRunning(false);
      return {};
    }
    if (what == "off") {
      timecode_.Enable(false);
      return {};
    }
    bool ok = false;
    // A missing or non-numeric third word leaves ok false, so "tc seek" without a number falls
    // through to the unknown reply.
    const qint64 ms = words.value(2).toLongLong(&ok);
    if (what == "seek" && ok) {
      Send(timecode_.Seek(ms));
      return {};
    }
  }
  if (verb == "send" && words.size() >= 2) {
    // Raw bytes to the program, with \r for CR, to provoke its reply parser.
    QByteArray raw = line.trimmed().mid(5);
    raw.replace("\\r", "\r");
    Send(raw);
    return {};
  }
  // Any other line gets this answer quoting it, including tc with an unknown subcommand.
  return QStringLiteral("? unbekannt: %1\n").arg(QString::fromLatin1(line.trimmed()));
}

}  // namespace kadrin
