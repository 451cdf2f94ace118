#pragma once
// Remote control by the digital audio player on the same computer, on local
// sockets in the user's runtime folder instead of DDE conversations.
//
// The server "AVClient" offers the topic "EEI"; the peer pokes its items to
// load, locate, start and stop. The client talks to the peer's server
// "solantAV": it reads the peer's sample rate and pokes "SetTime" when the
// user moves the locator in the slave mode.
//
// Wire format, one line per transaction (UTF-8, LF):
//   POKE <topic> <item> <text>   answered "OK" (or "ERR <reason>")
//   REQUEST <topic> <item>       answered "OK <text>" (or "ERR <reason>")
//
// Threading: one thread, driven by its Qt event loop; the events are called
// on it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace kadrin {

class TRemoteControl {
 public:
  static constexpr int kSlaveMode = 3;
  // Lines handled per read notification; the rest waits for the next turn of
  // the event loop, so a flood of pokes cannot hold it up.
  static constexpr int kLinesPerTurn = 32;
  // Connections served at once. When another comes, the client quiet for the
  // longest gives way (one resting between its transactions only when no
  // other is left), so silent clients cannot keep anyone out. Each client's
  // bytes are limited on their own: a line of kRemoteMaxLine, a few lines
  // read ahead and answers it has not read.
  static constexpr int kMaxClients = 64;
  // A client that finishes no line for this long is dropped: one that says
  // nothing after connecting, or stops in the middle of a line. A client that
  // has spoken may rest between transactions.
  static constexpr int kIdleMs = 5000;
  // Unanswered transactions to the peer before further "SetTime" are dropped.
  static constexpr int kMaxPending = 64;
  static constexpr int kReconnectMs = 1000;

  explicit TRemoteControl(QString Service = QStringLiteral("AVClient"),
                          QString Peer = QStringLiteral("solantAV"),
                          QString Topic = QStringLiteral("EEI"));
  ~TRemoteControl();
  TRemoteControl(const TRemoteControl&) = delete;
  TRemoteControl& operator=(const TRemoteControl&) = delete;

  // Opens the server socket (replacing one left behind by a crashed
  // instance) and tries the peer. False with Error when the socket cannot be
  // opened, another instance serving it included.
  bool Start(QString* Error = nullptr);
  // Closes the conversation with the peer and the server.
  void Shutdown();

  QString SocketPath() const;
  // The idle time of clients (kIdleMs unless a test sets a shorter one).
  void SetIdleTime(int Ms);
  QString Item(const QString& Name) const;

  // --- State the owner sets ---
  void SetMode(int Mode) { mode_ = Mode; }
  int Mode() const { return mode_; }
  int SampleRate() const { return rate_; }
  bool PeerConnected() const { return peerConnected_; }
  // The millisecond timer "SetLocPlay" measures the delay with; the system's
  // monotonic clock unless a test sets another.
  std::function<int64_t()> TimerMs;

  // --- Towards the peer ---
  // The user moved the locator: pokes "SetTime" in the slave mode when the
  // peer is connected; does not wait for it.
  void LocatorMoved(int64_t Ms);
  // (Re)connects to the peer, closing any open conversation first; the rate
  // is requested once it answers. True when the peer's socket took the
  // connection.
  bool ConnectPeer();
  void ClosePeer();

  // --- Events ---
  std::function<void()> OnLoad;   // "ArrLoad", after the peer is reconnected
  std::function<void()> OnClose;  // "ArrClose"
  std::function<void(int Rate)> OnRate;
  std::function<void(int64_t Ms)> OnLocator;      // "SetLoc"
  std::function<void(int64_t Clock)> OnRunStart;  // "SetLocPlay": the clock, not started
  std::function<void()> OnPlay;
  std::function<void()> OnStop;
  std::function<void(bool Connected)> OnPeer;

 private:
  enum class TPending { Poke, Rate };
  struct TClient {
    bool Scheduled = false;  // a turn of ReadClient is queued
    bool Spoke = false;      // has finished a line
    bool Resting = false;    // has spoken and nothing of a next line came yet
    int64_t Since = 0;       // connected, finished its last line or began the next
  };

  void Accept();
  void ReadClient(QLocalSocket* Socket);
  void DropClient(QLocalSocket* Socket);
  // Makes room for one more client: the quietest gives way.
  void DropQuietest();
  void DropIdleClients();
  QByteArray Handle(const QByteArray& Line);
  QByteArray Poke(const QString& Item, const QString& Text);
  void SetRate(int Rate);
  void SetPeerConnected(bool Connected);
  void ReadPeer();
  void PeerLost();
  // Ends a broken conversation; it is tried again when it was wanted.
  void DropPeer();
  void SendToPeer(const QByteArray& Line, TPending Kind);

  QString service_;
  QString peer_;
  QString topic_;
  std::unique_ptr<QLocalServer> server_;
  std::map<QLocalSocket*, TClient> clients_;
  int idleMs_ = kIdleMs;
  std::map<QString, QString> items_;
  int mode_ = 0;
  int rate_;
  bool peerConnected_ = false;
  bool peerWanted_ = false;  // reconnect when the peer appears
  std::unique_ptr<QLocalSocket> peerSocket_;
  std::deque<TPending> pending_;
  std::unique_ptr<QTimer> idleCheck_;
  std::unique_ptr<QTimer> reconnect_;
  std::shared_ptr<bool> alive_;
};

}  // namespace kadrin
