/*
 * Implements the memory port over the shared TSerialAV: Connect configures the line and opens it,
 * sends the G command carrying the tolerance and pumps the event loop until the identification
 * reply arrives or 800 ms pass. Received bytes reach Reply through the OnRxData handler installed
 * by the constructor, except while paused_ is set. Reply collects the hex digits of a 'G' or 'Z'
 * reply up to CR and takes the model from the first identification digit. ReadByte and Wait poll
 * in 1 ms steps while running Qt events, so waiting keeps the GUI alive. Disconnect sends Q and
 * gives it up to 500 ms to leave before closing.
 */
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <thread>

#include "controller/memtransfer.h"
#include "controller/serialav.h"

namespace kadrin {

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kBaudrate = 9600;
constexpr int kRxQueue = 1024;
constexpr int kTxQueue = 4096;
// Every command is padded with NUL bytes up to this length.
constexpr int kCommandLength = 50;
constexpr int kIdentifyMs = 800;
constexpr int kQuitMs = 500;

// A negative wait is clamped to zero, so the deadline is simply now.
TClock::time_point After(int Ms) {
  return TClock::now() + std::chrono::milliseconds(std::max(Ms, 0));
}

// Runs pending events, then rests a millisecond.
void Pump() {
  QCoreApplication::processEvents();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Only uppercase hex counts; a lowercase letter returns -1, which Reply ignores.
int HexDigit(char Ch) {
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
  return -1;
}

}  // namespace

// The tolerance is clamped to 0..99 so it always fits the two digits of the G command.
TSerialMemoryPort::TSerialMemoryPort(TSerialAV& Serial, int Port, int Tolerance)
    : serial_(Serial), port_(Port), tolerance_(std::clamp(Tolerance, 0, 99)) {
  serial_.OnRxData = [this](TSerialAV*) { ReadReplies(); };
}

TSerialMemoryPort::~TSerialMemoryPort() {
  // Cleared so the serial port never calls back into a destroyed object.
  serial_.OnRxData = nullptr;
}

bool TSerialMemoryPort::Connect() {
  connectError_.clear();
  identified_ = false;
  identification_.clear();
  model_ = 0;
  letter_ = 0;
  paused_ = false;
  try {
    serial_.SetBaudrate(kBaudrate);
    serial_.SetDataBits(d8bit);
    serial_.SetParity(paNone);
    serial_.SetStopBits(st1bit);
    serial_.SetFlowMode(fcNone);
    serial_.SetCheckParity(true);
    serial_.SetRxQueueSize(kRxQueue);
    serial_.SetTxQueueSize(kTxQueue);
    serial_.SetRxEventMode(rxNormal);
    serial_.SetPort(port_);
    serial_.SetActive(true);
  } catch (const ESerialError& e) {
    connectError_ = e.Message();
    return false;
  }
  if (!serial_.GetActive()) {
    connectError_ = serial_.GetErrorText();
    return false;
  }
  // Tolerance 5 gives "G005"; SendCommand then adds CR and pads it to 50 bytes.
  SendCommand(QByteArray("G0") + QByteArray::number(tolerance_).rightJustified(2, '0'));
  // The identification comes within a few byte times; no answer means an
  // unknown model, which the caller finds out from Model().
  const auto deadline = After(kIdentifyMs);
  while (!identified_ && TClock::now() < deadline) Pump();
  return true;
}

void TSerialMemoryPort::Disconnect() {
  if (!serial_.GetActive()) return;
  SendCommand("Q");
  const auto deadline = After(kQuitMs);
  while (serial_.TxWaiting() > 0 && TClock::now() < deadline) Pump();
  serial_.SetActive(false);
}

void TSerialMemoryPort::ClearTx() {
  serial_.ClearTx();
}

void TSerialMemoryPort::ClearRx() {
  serial_.ClearRx();
}

void TSerialMemoryPort::SendCommand(const QByteArray& Text) {
  if (!serial_.GetActive()) return;
  QByteArray line = Text + '\r';
  // "G005\r" is 5 bytes, so 45 NUL bytes follow it.
  if (line.size() < kCommandLength) line.append(kCommandLength - line.size(), '\0');
  serial_.SendString(line);
}

void TSerialMemoryPort::SendLine(const QByteArray& Text) {
  // Record lines get only the CR, no padding.
  if (serial_.GetActive()) serial_.SendString(Text + '\r');
}

int TSerialMemoryPort::TxWaiting() {
  return serial_.TxWaiting();
}

int TSerialMemoryPort::ReadByte(int TimeoutMs) {
  const auto deadline = After(TimeoutMs);
  for (;;) {
    char ch = 0;
    try {
      // The byte is returned as 0..255 so that -1 can only mean no byte.
      if (serial_.GetActive() && serial_.ReadChar(ch) == 1) return static_cast<uint8_t>(ch);
    } catch (const ESerialError&) {
      // The port went away while reading: no answer.
      return -1;
    }
    // The deadline is checked after the read, so even a zero timeout reads once.
    if (TClock::now() >= deadline) return -1;
    Pump();
  }
}

void TSerialMemoryPort::Wait(int Ms) {
  const auto deadline = After(Ms);
  // Events run at least once, even for a wait of zero.
  do {
    Pump();
  } while (TClock::now() < deadline);
}

void TSerialMemoryPort::ReadReplies() {
  char ch = 0;
  while (!paused_ && serial_.GetActive() && serial_.ReadChar(ch) == 1) Reply(ch);
}

// The connection replies: 'G' with the identification, 'Z' with the
// controller's time (not needed here), each ended by CR.
void TSerialMemoryPort::Reply(char Ch) {
  if (Ch == 'G' || Ch == 'Z') {
    letter_ = Ch;
    digits_.clear();
  } else if (HexDigit(Ch) >= 0) {
    // Digits that arrive outside a reply are dropped.
    if (letter_ != 0) digits_.append(Ch);
  } else if (Ch == '\r') {
    if (letter_ == 'G') {
      identification_ = digits_;
      // "G3A\r" stores identification "3A" and model 3; an empty reply gives model 0.
      model_ = digits_.isEmpty() ? 0 : HexDigit(digits_[0]);
      identified_ = true;
    }
    // A 'Z' reply's digits are discarded here.
    letter_ = 0;
  }
}

}  // namespace kadrin
