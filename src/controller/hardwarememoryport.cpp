/*
 * Adapts the controller unit to the memory-transfer port. Connecting and disconnecting go through
 * the unit's SetConnected, with its waits. Pausing replies sets the unit's busy flag, so its
 * parser leaves incoming bytes for ReadByte. Every wait runs the unit's event loop. ReadByte polls
 * the link about once a millisecond until it gets a byte, the time runs out or the port closes.
 */
#include "controller/hardwarememoryport.h"

#include <QElapsedTimer>
#include <algorithm>

#include "controller/hardware.h"
#include "controller/serialav.h"

namespace kadrin {

bool THardwareMemoryPort::Connect() {
  hardware_.SetConnected(true);
  return hardware_.GetConnected();
}

void THardwareMemoryPort::Disconnect() {
  hardware_.SetConnected(false);
}

int THardwareMemoryPort::Model() const {
  return hardware_.GetIdentified() ? hardware_.GetModelCode() : 0;
}

void THardwareMemoryPort::PauseReplies(bool Pause) {
  hardware_.SetBusy(Pause);
}

void THardwareMemoryPort::ClearTx() {
  hardware_.ClearTx();
}

void THardwareMemoryPort::ClearRx() {
  if (hardware_.Serial().GetActive()) hardware_.Serial().ClearRx();
}

void THardwareMemoryPort::SendLine(const QByteArray& Text) {
  TSerialAV& serial = hardware_.Serial();
  if (!serial.GetActive()) return;
  const QByteArray line = Text + '\r';
  // Records fit one transmit block; anything longer goes out in pieces.
  for (qsizetype done = 0; done < line.size(); done += TSerialAV::kBlockSize) {
    const qsizetype piece = std::min<qsizetype>(TSerialAV::kBlockSize, line.size() - done);
    serial.SendBlock(line.constData() + done, static_cast<int>(piece));
  }
}

int THardwareMemoryPort::TxWaiting() {
  return hardware_.TxWaiting();
}

int THardwareMemoryPort::ReadByte(int TimeoutMs) {
  QElapsedTimer timer;
  timer.start();
  TSerialAV& serial = hardware_.Serial();
  for (;;) {
    char ch = 0;
    try {
      // The byte comes back as 0..255, which leaves -1 free to mean no answer.
      if (serial.GetActive() && serial.ReadChar(ch) == 1) return static_cast<uint8_t>(ch);
    } catch (const ESerialError&) {
      // The port went away while reading: no answer.
      return -1;
    }
    if (timer.elapsed() >= TimeoutMs || !serial.GetActive()) return -1;
    // False means the unit was destroyed during the wait, so the serial reference is stale and the
    // loop must leave at once.
    if (!hardware_.WaitWithEvents(1)) return -1;
  }
}

void THardwareMemoryPort::Wait(int Ms) {
  hardware_.WaitWithEvents(Ms);
}

}  // namespace kadrin
