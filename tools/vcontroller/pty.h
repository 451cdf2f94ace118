#pragma once

#include <QString>

namespace kadrin {

// What the program on the other end has set on its side of the port. A
// pseudo-terminal keeps only the rate and the stop bits; data bits and parity
// are always 8N by the kernel.
struct TPortSettings {
  int Baud = 0;  // 0 when the rate is not a standard one
  int StopBits = 1;
  bool operator==(const TPortSettings&) const = default;
};

// The controller's end of the serial line: the master side of a
// pseudo-terminal whose slave the program opens as its port.
class TPty {
 public:
  TPty() = default;
  TPty(const TPty&) = delete;
  TPty& operator=(const TPty&) = delete;
  ~TPty();

  // Creates the pair, puts the slave into raw mode at the given rate and keeps
  // a slave descriptor open so that the master survives the program closing
  // and reopening its port.
  bool Open(int baud, QString* error);
  int MasterFd() const { return master_; }
  QString SlavePath() const { return slavePath_; }

  // Also makes the slave reachable under linkPath (replacing a stale link).
  bool Link(const QString& linkPath, QString* error);
  void Unlink();

  TPortSettings PortSettings() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  QString slavePath_;
  QString linkPath_;
};

}  // namespace kadrin
