#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "lineclock.h"

namespace kadrin {

// One command as it came off the line: the bytes up to its CR.
struct TReceivedCommand {
  QByteArray Text;         // without the CR
  double ArrivalMs = 0.0;  // line-clock time at which the CR had arrived
  int Bytes = 0;           // text and CR
  int Zeros = 0;           // zero bytes received since the previous command ended
};

// Cuts the byte stream into commands and stamps them with the line clock.
// Zero bytes are fill: they take line time but belong to no command.
class TLineFramer {
 public:
  TLineFramer(int baud, const TFraming& framing) : clock_(baud, framing) {}

  // Bytes read from the port at wallMs; finished commands are appended to out.
  void Feed(const char* data, int size, double wallMs, std::vector<TReceivedCommand>& out);
  const TLineClock& Clock() const { return clock_; }
  qint64 ByteCount() const { return byteCount_; }

 private:
  // A line this long without CR is garbage; it is cut so memory stays bounded.
  static constexpr int kMaxLine = 4096;

  TLineClock clock_;
  QByteArray text_;
  int zeros_ = 0;
  qint64 byteCount_ = 0;
};

enum class ECommand {
  Empty,
  Unknown,
  Connect,        // G0nn
  Tolerance,      // [0nn
  Quit,           // Q
  Snap,           // Smmmm
  Position,       // Pipp
  BulkPosition,   // Oipp
  Level,          // Jmmmmsl
  Dissolve,       // Hmmmms
  LampsOn,        // Rmmmm
  PulseStart,     // Kmmmmab
  PulseEnd,       // Lmmmm
  Relays,         // Mmmmm
  DissolveTime,   // Ntt
  CdPlayer,       // Ypddcc
  MemoryRequest,  // Xhhhh
  Record,         // :...
};

// A command read by the controller's own rules. Fields not used by the kind
// stay 0; Error is set when the text breaks the command's layout.
struct TCommand {
  ECommand Kind = ECommand::Empty;
  QByteArray Text;
  int Mask = 0;
  int Projector = 0;
  int Value = 0;  // tray position, level, dissolve index, tolerance, X code
  char Speed = 0;
  int PulseOn = 0;  // codes as sent
  int PulseOff = 0;
  int CdProtocol = 0;
  int CdDevice = 0;
  int CdCommand = 0;
  QString Error;
};

TCommand ParseCommand(const QByteArray& text);

// Letters of the projectors (A..P) and the relays (by relay-mask bit).
QString ProjectorLetters(int mask);
QString RelayLetters(int mask);
constexpr int kValidRelayBits = 0x7777;

// Dissolve index of a speed character, -1 for '0' (use "N") or an unknown one.
int SpeedIndex(char speed);
// Milliseconds of a pulse code, 0 for an invalid one.
int PulseCodeMs(int code);

}  // namespace kadrin
