#pragma once
// The memory transfer on the controller unit's own link, as the memory
// dialog uses it: the unit connects (and so identifies the model), its reply
// parser is paused while the transfer reads the acknowledgements, and every
// wait keeps the unit's events flowing.

#include "controller/memport.h"

namespace kadrin {

class THardware;

class THardwareMemoryPort : public TMemoryPort {
 public:
  // Hardware must outlive the port.
  explicit THardwareMemoryPort(THardware& Hardware) : hardware_(Hardware) {}

  bool Connect() override;
  void Disconnect() override;
  // 0 unless an identification came with the last connect: a model seen on
  // an earlier connection must not choose the record scheme.
  int Model() const override;
  void PauseReplies(bool Pause) override;
  void ClearTx() override;
  void ClearRx() override;
  void SendLine(const QByteArray& Text) override;
  int TxWaiting() override;
  int ReadByte(int TimeoutMs) override;
  void Wait(int Ms) override;

 private:
  THardware& hardware_;
};

}  // namespace kadrin
