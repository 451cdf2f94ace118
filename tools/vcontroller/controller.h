#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <memory>

#include "jsonlog.h"
#include "memory.h"
#include "model.h"
#include "protocol.h"
#include "pty.h"
#include "timecode.h"

namespace kadrin {

struct TControllerOptions {
  int Baud = 9600;
  TFraming Framing;
  QByteArray Id = "864";
  QString LogPath;
  QString LinkPath;
  bool Timecode = false;
  int MemorySlots = 0;  // 0: as the model has them
  int FailAfter = -1;
  TMemoryServer::TMask Mask = TMemoryServer::kDefaultMask;
};

// The virtual controller: reads the program's bytes off the pseudo-terminal,
// applies each command when it would have finished arriving on a real line,
// and answers with the same pacing.
class TVirtualController : public QObject {
  Q_OBJECT

 public:
  explicit TVirtualController(const TControllerOptions& options, QObject* parent = nullptr);
  ~TVirtualController() override;

  bool Start(QString* error);
  QString PtyPath() const { return pty_.SlavePath(); }
  QString StatusText() const;

  // A line of the control channel (stdin); returns an answer to print, if any.
  QString Control(const QByteArray& line);
  // Takes in what is still on the line, then drops the link.
  void Shutdown();

 private:
  void ReadPort();
  void ApplyDue(bool all = false);
  void Apply(const TReceivedCommand& received);
  void Send(const QByteArray& bytes);
  void WriteDue();
  void Tick();
  void CheckPort();

  TControllerOptions options_;
  TPty pty_;
  TLineFramer framer_;
  TLineClock outClock_;
  TControllerState state_;
  TMemoryServer memory_;
  TTimecode timecode_;
  TJsonLog log_;
  std::unique_ptr<QSocketNotifier> readNotifier_;
  std::deque<TReceivedCommand> pending_;
  std::deque<std::pair<double, char>> outgoing_;
  QTimer applyTimer_;
  QTimer writeTimer_;
  QTimer tickTimer_;
  TPortSettings port_;
  qint64 commands_ = 0;
  qint64 errors_ = 0;
  bool shutDown_ = false;
};

}  // namespace kadrin
