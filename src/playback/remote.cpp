#include "playback/remote.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "platform/shorttext.h"
#include "playback/remotetext.h"

namespace kadrin {

namespace {

const std::array<const char*, 7> kItems = {"ArrLoad",    "ArrClose", "Freq", "SetLoc",
                                           "SetLocPlay", "Play",     "Stop"};

// Room for several lines; once full, the socket stops taking bytes from the
// peer until the lines are handled.
constexpr qint64 kReadBuffer = 4 * kRemoteMaxLine;

int64_t MonotonicMs() {
  // The monotonic clock since boot, as the peer's timer on the same computer
  // counts (steady_clock is CLOCK_MONOTONIC here).
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TRemoteControl::TRemoteControl(QString Service, QString Peer, QString Topic)
    : TimerMs(MonotonicMs),
      service_(std::move(Service)),
      peer_(std::move(Peer)),
      topic_(std::move(Topic)),
      rate_(kRemoteDefaultRate),
      idleCheck_(std::make_unique<QTimer>()),
      reconnect_(std::make_unique<QTimer>()),
      alive_(std::make_shared<bool>(true)) {
  for (const char* item : kItems) items_[QString::fromLatin1(item)] = QString();
  reconnect_->setInterval(kReconnectMs);
  QObject::connect(reconnect_.get(), &QTimer::timeout, [this] {
    if (peerWanted_ && !peerConnected_) ConnectPeer();
  });
  SetIdleTime(kIdleMs);
  QObject::connect(idleCheck_.get(), &QTimer::timeout, [this] { DropIdleClients(); });
}

TRemoteControl::~TRemoteControl() {
  *alive_ = false;
  Shutdown();
}

QString TRemoteControl::SocketPath() const {
  return RemoteSocketPath(service_);
}

void TRemoteControl::SetIdleTime(int Ms) {
  idleMs_ = std::max(Ms, 100);
  // Looked at a few times per idle time, so a client goes soon after it.
  idleCheck_->setInterval(std::max(idleMs_ / 4, 25));
}

QString TRemoteControl::Item(const QString& Name) const {
  const auto it = items_.find(Name);
  return it == items_.end() ? QString() : it->second;
}

bool TRemoteControl::Start(QString* Error) {
  if (server_) return true;
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  server->setMaxPendingConnections(kMaxClients);
  const QString path = SocketPath();
  // Listening with access options replaces an existing socket file, so ask
  // first whether someone serves it; a file nobody answers on is what a
  // crashed instance leaves.
  QLocalSocket probe;
  probe.connectToServer(path);
  if (probe.waitForConnected(200)) {
    probe.abort();
    if (Error) *Error = QStringLiteral("Fernsteuerung: %1 wird schon bedient").arg(path);
    return false;
  }
  QLocalServer::removeServer(path);
  if (!server->listen(path)) {
    if (Error)
      *Error = QStringLiteral("Fernsteuerung: %1 lässt sich nicht öffnen: %2")
                   .arg(path, server->errorString());
    return false;
  }
  server_ = std::move(server);
  QObject::connect(server_.get(), &QLocalServer::newConnection, [this] { Accept(); });
  ConnectPeer();
  return true;
}

void TRemoteControl::Shutdown() {
  ClosePeer();
  idleCheck_->stop();
  for (auto& [socket, client] : clients_) {
    (void)client;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
  }
  clients_.clear();
  if (server_) server_->close();
  server_.reset();
}

void TRemoteControl::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (static_cast<int>(clients_.size()) >= kMaxClients) DropQuietest();
    socket->setReadBufferSize(kReadBuffer);
    TClient& client = clients_[socket];
    client.Since = MonotonicMs();
    QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] {
      auto it = clients_.find(socket);
      if (it == clients_.end()) return;
      if (it->second.Resting) {
        // A new line begins: it has the idle time to arrive.
        it->second.Resting = false;
        it->second.Since = MonotonicMs();
      }
      if (!it->second.Scheduled) ReadClient(socket);
    });
    QObject::connect(socket, &QLocalSocket::bytesWritten, [this, socket] {
      auto it = clients_.find(socket);
      if (it != clients_.end() && !it->second.Scheduled && socket->bytesAvailable() > 0)
        ReadClient(socket);
    });
    QObject::connect(socket, &QLocalSocket::disconnected, [this, socket] {
      if (clients_.erase(socket) > 0) socket->deleteLater();
    });
  }
  if (!clients_.empty() && !idleCheck_->isActive()) idleCheck_->start();
}

void TRemoteControl::DropClient(QLocalSocket* Socket) {
  clients_.erase(Socket);
  QObject::disconnect(Socket, nullptr, nullptr, nullptr);
  Socket->abort();
  Socket->deleteLater();
}

void TRemoteControl::DropQuietest() {
  QLocalSocket* quietest = nullptr;
  const TClient* q = nullptr;
  for (const auto& [socket, client] : clients_) {
    // Rank: a client resting between transactions stays before one that never
    // finished a line; then the longer quiet goes first.
    if (!q || (client.Resting != q->Resting ? !client.Resting : client.Since < q->Since)) {
      quietest = socket;
      q = &client;
    }
  }
  if (quietest) DropClient(quietest);
}

void TRemoteControl::DropIdleClients() {
  const int64_t now = MonotonicMs();
  std::vector<QLocalSocket*> idle;
  for (const auto& [socket, client] : clients_)
    if (!client.Resting && now - client.Since >= idleMs_) idle.push_back(socket);
  for (QLocalSocket* socket : idle) DropClient(socket);
  if (clients_.empty()) idleCheck_->stop();
}

void TRemoteControl::ReadClient(QLocalSocket* Socket) {
  for (int n = 0; n < kLinesPerTurn; ++n) {
    // A client that does not read its answers is not served further until it
    // does (bytesWritten resumes it).
    if (Socket->bytesToWrite() > kReadBuffer) return;
    const QByteArray head = Socket->peek(kRemoteMaxLine);
    const qsizetype end = head.indexOf('\n');
    if (end < 0) {
      if (head.size() >= kRemoteMaxLine) {
        // Too long to be a transaction: drop it and the connection.
        DropClient(Socket);
        return;
      }
      // The rest of the line is still coming, or the client has said all.
      const auto it = clients_.find(Socket);
      if (it != clients_.end()) it->second.Resting = it->second.Spoke && head.isEmpty();
      return;
    }
    const QByteArray line = Socket->read(end + 1).chopped(1);
    if (const auto it = clients_.find(Socket); it != clients_.end()) {
      it->second.Spoke = true;
      it->second.Since = MonotonicMs();
    }
    const std::shared_ptr<bool> alive = alive_;
    const QByteArray answer = Handle(line);
    // An event may have shut the control down or dropped this client.
    if (!*alive || clients_.find(Socket) == clients_.end()) return;
    Socket->write(answer);
    if (clients_.find(Socket) == clients_.end()) return;
  }
  // More may be waiting: continue on the next turn of the event loop.
  if (const auto it = clients_.find(Socket); it != clients_.end()) it->second.Scheduled = true;
  const std::shared_ptr<bool> alive = alive_;
  QMetaObject::invokeMethod(
      Socket,
      [this, Socket, alive] {
        if (!*alive) return;
        auto it = clients_.find(Socket);
        if (it == clients_.end()) return;
        it->second.Scheduled = false;
        ReadClient(Socket);
      },
      Qt::QueuedConnection);
}

QByteArray TRemoteControl::Handle(const QByteArray& Line) {
  const TRemoteLine l = ParseRemoteLine(Line);
  if (l.Kind == TRemoteLine::Invalid) return "ERR Unbekannter Befehl\n";
  if (l.Topic != topic_) return "ERR Unbekanntes Thema " + ShortText(l.Topic).toUtf8() + '\n';
  if (items_.find(l.Item) == items_.end())
    return "ERR Unbekannter Eintrag " + ShortText(l.Item).toUtf8() + '\n';
  if (l.Kind == TRemoteLine::Request) return "OK " + items_[l.Item].toUtf8() + '\n';
  return Poke(l.Item, l.Text);
}

QByteArray TRemoteControl::Poke(const QString& Item, const QString& Text) {
  items_[Item] = Text;
  if (Item == QLatin1String("ArrLoad")) {
    ConnectPeer();
    if (OnLoad) OnLoad();
  } else if (Item == QLatin1String("ArrClose")) {
    ClosePeer();
    if (OnClose) OnClose();
  } else if (Item == QLatin1String("Freq")) {
    const std::optional<int> rate = RemoteRate(Text);
    if (!rate) return "ERR Abtastrate unter 100 Hz\n";
    SetRate(*rate);
  } else if (mode_ != kSlaveMode) {
    // Locating, starting and stopping belong to the slave mode only.
  } else if (Item == QLatin1String("SetLoc")) {
    if (OnLocator) OnLocator(std::max<int64_t>(0, RemoteLocatorMs(Text, rate_)));
  } else if (Item == QLatin1String("SetLocPlay")) {
    if (OnRunStart) OnRunStart(RemoteRunningStart(Text, rate_, TimerMs()));
  } else if (Item == QLatin1String("Play")) {
    if (OnPlay) OnPlay();
  } else if (Item == QLatin1String("Stop")) {
    if (OnStop) OnStop();
  }
  return "OK\n";
}

void TRemoteControl::SetRate(int Rate) {
  if (Rate < kRemoteMinRate) return;
  rate_ = Rate;
  if (OnRate) OnRate(rate_);
}

void TRemoteControl::SetPeerConnected(bool Connected) {
  if (Connected == peerConnected_) return;
  peerConnected_ = Connected;
  if (OnPeer) OnPeer(Connected);
}

bool TRemoteControl::ConnectPeer() {
  ClosePeer();
  peerWanted_ = true;
  reconnect_->start();
  auto socket = std::make_unique<QLocalSocket>();
  socket->setReadBufferSize(kReadBuffer);
  socket->connectToServer(RemoteSocketPath(peer_));
  // A local socket is taken or refused at once; a peer that is not running
  // counts as not connected and is tried again later.
  if (!socket->waitForConnected(200)) return false;
  peerSocket_ = std::move(socket);
  QObject::connect(peerSocket_.get(), &QLocalSocket::readyRead, [this] { ReadPeer(); });
  QObject::connect(peerSocket_.get(), &QLocalSocket::disconnected, [this] {
    // Not from inside the socket's own signal.
    QTimer::singleShot(0, [this, alive = alive_] {
      if (*alive) PeerLost();
    });
  });
  reconnect_->stop();
  SetPeerConnected(true);
  SendToPeer(RequestLine(topic_, QStringLiteral("Freq")), TPending::Rate);
  return true;
}

void TRemoteControl::ClosePeer() {
  peerWanted_ = false;
  reconnect_->stop();
  pending_.clear();
  if (peerSocket_) {
    QObject::disconnect(peerSocket_.get(), nullptr, nullptr, nullptr);
    peerSocket_->abort();
    peerSocket_.release()->deleteLater();
  }
  SetPeerConnected(false);
}

void TRemoteControl::PeerLost() {
  if (!peerSocket_ || peerSocket_->state() == QLocalSocket::ConnectedState) return;
  DropPeer();
}

void TRemoteControl::DropPeer() {
  const bool wanted = peerWanted_;
  ClosePeer();
  peerWanted_ = wanted;
  if (wanted) reconnect_->start();
}

void TRemoteControl::SendToPeer(const QByteArray& Line, TPending Kind) {
  if (!peerSocket_ || static_cast<int>(pending_.size()) >= kMaxPending) return;
  pending_.push_back(Kind);
  peerSocket_->write(Line);
  peerSocket_->flush();
}

void TRemoteControl::ReadPeer() {
  if (!peerSocket_) return;
  for (int n = 0; n < kLinesPerTurn && peerSocket_; ++n) {
    const QByteArray head = peerSocket_->peek(kRemoteMaxLine);
    const qsizetype end = head.indexOf('\n');
    if (end < 0) {
      if (head.size() >= kRemoteMaxLine) DropPeer();
      return;
    }
    QByteArray line = peerSocket_->read(end + 1).chopped(1);
    if (line.endsWith('\r')) line.chop(1);
    if (pending_.empty()) continue;  // nothing asked: not an answer
    const TPending kind = pending_.front();
    pending_.pop_front();
    if (kind == TPending::Rate && line.startsWith("OK")) {
      if (const std::optional<int> rate = RemoteRate(QString::fromUtf8(line.mid(3))))
        SetRate(*rate);
    }
  }
  if (peerSocket_ && peerSocket_->bytesAvailable() > 0)
    QTimer::singleShot(0, [this, alive = alive_] {
      if (*alive) ReadPeer();
    });
}

void TRemoteControl::LocatorMoved(int64_t Ms) {
  if (mode_ != kSlaveMode || !peerConnected_) return;
  SendToPeer(PokeLine(topic_, QStringLiteral("SetTime"), RemoteTimeText(Ms)), TPending::Poke);
}

}  // namespace kadrin
