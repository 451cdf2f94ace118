#pragma once
// The controller connection as the memory transfer sees it.

#include <QByteArray>

namespace kadrin {

// What the transfer needs of the controller connection. The controller unit
// provides it on its serial link (THardwareMemoryPort); tests script it.
class TMemoryPort {
 public:
  virtual ~TMemoryPort() = default;
  // Opens the port and the connection, which identifies the model. False
  // when the port cannot be opened.
  virtual bool Connect() = 0;
  // Ends the connection and closes the port.
  virtual void Disconnect() = 0;
  // First digit of the last identification; 0 when none came.
  virtual int Model() const = 0;
  // While paused the reply parser reads nothing, so every received byte is
  // left for the transfer.
  virtual void PauseReplies(bool Pause) = 0;
  virtual void ClearTx() = 0;
  virtual void ClearRx() = 0;
  // Text and CR as one block; unlike a command line, no zero padding.
  virtual void SendLine(const QByteArray& Text) = 0;
  // Bytes not yet on the wire.
  virtual int TxWaiting() = 0;
  // The next received byte (0..255), waiting up to TimeoutMs while events
  // run; -1 when none came. 0 only looks.
  virtual int ReadByte(int TimeoutMs) = 0;
  // Waits while events run.
  virtual void Wait(int Ms) = 0;
};

}  // namespace kadrin
