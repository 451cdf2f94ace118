/*
 * Drives a projector controller over a serial line: setters store the wanted positions,
 * brightness, snap, relay and dimmer values, SendState sends the snap mask and what differs from
 * what went out, and ParseReply turns reply characters into time code, running state and
 * identification. Connect opens the port, sends the tolerance, waits and sends the whole state;
 * Disconnect sends Q and closes. Waits run a nested Qt event loop in which handlers may destroy
 * the object; the shared alive_ flag, copied before and read after each wait, tells the caller to
 * return.
 */
#include "controller/hardware.h"
#include "controller/commandtext.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <thread>

#include "strings/gettext.h"

namespace kadrin {

namespace {

// Only digits and capital A..F count; anything else, lowercase hex included, goes to ParseReply's
// letter switch.
int HexDigit(char Ch) {
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
  return -1;
}

// value * 16 + digit, held at the top instead of wrapping: an endless run of
// digits must not turn into a small time.
uint32_t AddDigit(uint32_t Value, int Digit) {
  const uint64_t v = uint64_t{Value} * 16 + static_cast<uint64_t>(Digit);
  return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

int32_t ClampTime(int64_t T) {
  return static_cast<int32_t>(std::clamp<int64_t>(T, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool ValidIndex(int i, int Count) {
  return i >= 0 && i < Count;
}

}  // namespace

// Eight data bits, no parity and one stop bit make ten bits per byte on the line, which SendFill's
// byte count relies on.
THardware::THardware() {
  serial_.SetDataBits(d8bit);
  serial_.SetParity(paNone);
  serial_.SetStopBits(st1bit);
  serial_.SetFlowMode(fcNone);
  serial_.SetCheckParity(true);
  serial_.SetRxQueueSize(1024);
  serial_.SetTxQueueSize(4096);
  serial_.SetRxEventMode(rxNormal);
  serial_.SetNotifyErrors(neDialog);
  serial_.OnRxData = [this](TSerialAV*) { RxData(); };
  serial_.OnErrorDialog = [this](TSerialAV*, const QString& Text) { LinkError(Text); };
  sentPos_.fill(kPositionUnknown);
  sentLevel_.fill(kLevelUnknown);
}

// alive_ is cleared last: each wait holds its own copy of the shared flag, so a wait still on the
// stack reads false after the object is gone.
THardware::~THardware() {
  // Inside one of our own waits (destroyed from a nested event) the waiting
  // code notices the cleared flag; the link then simply closes.
  if (connected_ && !switching_) Disconnect();
  *alive_ = false;
}

// --- Link -------------------------------------------------------------------

void THardware::SendCommand(const QByteArray& Text) {
  if (Text.isEmpty() || !serial_.GetActive()) return;
  QByteArray line = Text;
  line.append('\r');
  // Short lines are padded with NUL bytes after the carriage return up to kMinLineBytes.
  if (line.size() < kMinLineBytes) line.append(kMinLineBytes - line.size(), '\0');
  // Lines longer than a transmit block go out as consecutive blocks.
  for (qsizetype done = 0; done < line.size(); done += TSerialAV::kBlockSize) {
    const qsizetype piece = std::min<qsizetype>(TSerialAV::kBlockSize, line.size() - done);
    serial_.SendBlock(line.constData() + done, static_cast<int>(piece));
  }
}

void THardware::SendFill(int Milliseconds) {
  if (!serial_.GetActive()) return;
  // Ten bits per byte give Milliseconds * baud / 10000 bytes: 100 ms at 9600 baud send 96 zero
  // bytes from zeros_, in blocks of at most kBlockSize; a negative time sends nothing.
  int64_t bytes = std::max<int64_t>(0, int64_t{Milliseconds} * serial_.GetBaudrate() / 10000);
  while (bytes > 0) {
    const int piece = static_cast<int>(std::min<int64_t>(bytes, TSerialAV::kBlockSize));
    serial_.SendBlock(zeros_.data(), piece);
    bytes -= piece;
  }
}

bool THardware::WaitWithEvents(int Ms) {
  const std::shared_ptr<bool> alive = alive_;
  if (QCoreApplication::instance() == nullptr) {
    // Without an application there is no event loop to keep running.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(Ms, 0)));
    return *alive;
  }
  if (Ms <= 0) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return *alive;
  }
  QEventLoop loop;
  // User input stays queued during the wait, so no click runs inside it; timers and other events
  // still run.
  QTimer::singleShot(Ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return *alive;
}

void THardware::ReportError(const QString& Text) {
  if (OnErrorDialog) OnErrorDialog(this, Text);
}

void THardware::LinkError(const QString& Text) {
  ReportError(Text);
  // During connect or disconnect the waiting code looks at the port itself.
  if (!connected_ || switching_ || serial_.GetActive()) return;
  connected_ = false;
  controllerRunning_ = false;
  if (OnConnectionLost) OnConnectionLost(this);
}

// --- Connection -------------------------------------------------------------

void THardware::SetConnected(bool Connected) {
  if (Connected) {
    Connect();
  } else {
    Disconnect();
  }
}

bool THardware::Connect() {
  // A call during a switch or on a live connection changes nothing and reports the current state.
  if (GetConnected() || switching_) return GetConnected();
  connected_ = false;
  try {
    serial_.SetActive(true);
  } catch (const ESerialError&) {
    // The link's own text stays in GetErrorText(); the user sees ours.
  }
  if (!serial_.GetActive()) {
    ReportError(QStringLiteral("COM%1: %2").arg(GetComPort()).arg(GetText(kTextPortError)));
    return false;
  }

  switching_ = true;
  // The parser and the memory of sent state start afresh, so half a reply from before and earlier
  // sends do not count.
  ForgetSentState();
  letter_ = 0;
  value_ = 0;
  digits_ = 0;
  identified_ = false;
  // Each wait returns false when the object was destroyed in it; the caller must then touch no
  // member.
  if (!WaitWithEvents(0)) return false;
  // Example: tolerance 5 sends "G005"; a G reply arriving during the following wait sets
  // identified_.
  SendCommand(FormatCommand("G0%2.2d", tolerance_));
  if (!WaitWithEvents(kConnectWaitMs)) return false;
  switching_ = false;
  // The far end may have gone during the wait; the link has reported it.
  if (!serial_.GetActive()) return false;
  connected_ = true;
  SendState();
  return true;
}

void THardware::Disconnect() {
  if (!connected_ || switching_) return;
  if (!serial_.GetActive()) {
    connected_ = false;
    controllerRunning_ = false;
    return;
  }
  switching_ = true;
  sentLevel_.fill(0);
  SendCommand("Q");
  if (!WaitWithEvents(kQuitWaitMs)) return;
  serial_.SetActive(false);
  if (!WaitWithEvents(kCloseWaitMs)) return;
  switching_ = false;
  connected_ = false;
  controllerRunning_ = false;
}

void THardware::SetComPort(int Port) {
  const int old = GetComPort();
  // Only ports 1..9 are taken; the current port and any call during a switch are ignored.
  if (Port < 1 || Port > 9 || Port == old || switching_) return;
  const std::shared_ptr<bool> alive = alive_;
  const bool was = connected_;
  if (was) {
    Disconnect();
    if (!*alive) return;
  }
  try {
    // Reopens a port that is open without a connection (memory transfer).
    serial_.SetPort(Port);
  } catch (const ESerialError& e) {
    ReportError(e.Message());
  }
  // Returns when there was no connection to restore, when the new port connects, or when the
  // object is gone; otherwise it falls back to the old port, says so and connects there.
  if (!was || Connect() || !*alive) return;
  serial_.SetPort(old);
  if (OnInfoMessage) {
    OnInfoMessage(
        this, QString::asprintf("%s COM%1.1d ", qUtf8Printable(GetText(kTextPortFallback)), old));
  }
  if (*alive) Connect();
}

void THardware::SetTimecodeTolerance(int Tolerance) {
  Tolerance = std::clamp(Tolerance, 0, kMaxTolerance);
  if (Tolerance == tolerance_) return;
  tolerance_ = Tolerance;
  // Example: 7 sends "[007"; while unconnected the value is only kept for Connect's G command.
  if (GetConnected()) SendCommand(FormatCommand("[0%2.2d", tolerance_));
}

// --- Wanted state -------------------------------------------------------------

void THardware::Changed(THardwareItem Item, int Index) {
  if (OnDisplayChange) OnDisplayChange(this, Item, Index);
}

void THardware::SetProjectorPos(int i, int Pos) {
  if (!ValidIndex(i, kProjectorCount)) return;
  // Clamped below kPositionUnknown, so a wanted position can never equal the unknown marker and
  // slip past SendState's comparison.
  const auto v = static_cast<uint16_t>(std::clamp(Pos, 0, kPositionUnknown - 1));
  if (pos_[i] == v) return;
  pos_[i] = v;
  Changed(THardwareItem::Projector, i);
}

void THardware::SetProjectorBrightness(int i, int Value) {
  if (!ValidIndex(i, kProjectorCount)) return;
  const auto v = static_cast<uint16_t>(std::clamp(Value, 0, kMaxBrightness));
  if (brightness_[i] == v) return;
  brightness_[i] = v;
  Changed(THardwareItem::Projector, i);
}

void THardware::SetProjectorSnap(int i, bool On) {
  if (!ValidIndex(i, kProjectorCount) || GetProjectorSnap(i) == On) return;
  snapMask_ ^= static_cast<uint16_t>(1u << i);
  Changed(THardwareItem::Projector, i);
}

void THardware::SetRelay(int i, bool On) {
  if (!ValidIndex(i, kRelayCount) || relays_[i] == On) return;
  relays_[i] = On;
  Changed(THardwareItem::Relay, i);
}

void THardware::SetDimmer(int i, int Value) {
  if (!ValidIndex(i, kDimmerCount)) return;
  const auto v = static_cast<uint16_t>(std::clamp(Value, 0, kMaxDimmer));
  if (dimmers_[i] == v) return;
  dimmers_[i] = v;
  Changed(THardwareItem::Dimmer, i);
}

int THardware::GetProjectorPos(int i) const {
  return ValidIndex(i, kProjectorCount) ? pos_[i] : 0;
}

int THardware::GetProjectorBrightness(int i) const {
  return ValidIndex(i, kProjectorCount) ? brightness_[i] : 0;
}

bool THardware::GetProjectorSnap(int i) const {
  return ValidIndex(i, kProjectorCount) && ((snapMask_ >> i) & 1) != 0;
}

bool THardware::GetRelay(int i) const {
  return ValidIndex(i, kRelayCount) && relays_[i];
}

int THardware::GetDimmer(int i) const {
  return ValidIndex(i, kDimmerCount) ? dimmers_[i] : 0;
}

int THardware::GetSentPos(int i) const {
  return ValidIndex(i, kProjectorCount) ? sentPos_[i] : kPositionUnknown;
}

int THardware::GetSentLevel(int i) const {
  return ValidIndex(i, kProjectorCount) ? sentLevel_[i] : kLevelUnknown;
}

void THardware::ForgetSentState() {
  sentPos_.fill(kPositionUnknown);
  sentLevel_.fill(kLevelUnknown);
}

void THardware::SendState() {
  if (!GetConnected()) return;
  // The snap mask goes out in full on every call, as S and four hex digits.
  SendCommand(FormatCommand("S%4.4X", snapMask_));

  int moved = 0;
  for (int i = 0; i < kProjectorCount; ++i) moved += pos_[i] != sentPos_[i];
  if (moved > 0) {
    // Many moves go out as one line: a line costs at least 50 bytes.
    QByteArray bulk;
    for (int i = 0; i < kProjectorCount; ++i) {
      if (pos_[i] == sentPos_[i]) continue;
      const int sent = pos_[i] % kTrayPositions;
      sentPos_[i] = pos_[i];
      // Fewer than five moves go out as one P command each, e.g. projector 3 to tray position 12
      // as "P30C"; five or more are joined into one line of O commands, and an empty bulk is
      // ignored by SendCommand.
      if (moved < 5) {
        SendCommand(FormatCommand("P%1.1X%2.2X", i, sent));
      } else {
        if (!bulk.isEmpty()) bulk.append('\r');
        bulk += FormatCommand("O%1.1X%2.2X", i, sent);
      }
    }
    SendCommand(bulk);
  }

  std::array<uint16_t, 11> changed{};
  uint16_t lit = 0;
  for (int i = 0; i < kProjectorCount; ++i) {
    // Levels are brightness / 100 rounded up: 1..100 give 1, 250 gives 3, 0 gives 0.
    const int level = (brightness_[i] + 99) / 100;
    const auto bit = static_cast<uint16_t>(1u << i);
    if (level > 0) lit |= bit;
    if (level == sentLevel_[i]) continue;
    sentLevel_[i] = static_cast<uint8_t>(level);
    // Changed projectors are grouped by their new level, so each level needs one J line:
    // projectors 0 and 2 going to level 3 give "J000513".
    changed[level] |= bit;
  }
  for (int level = 1; level <= 10; ++level) {
    if (changed[level] != 0) SendCommand(FormatCommand("J%4.4X1%1.1X", changed[level], level));
  }
  // When any projector went dark, R sends the mask of all lit ones; LFFFF closes every call.
  if (changed[0] != 0) SendCommand(FormatCommand("R%4.4X", lit));
  SendCommand("LFFFF");
}

// --- Replies ------------------------------------------------------------------

void THardware::RxData() {
  const std::shared_ptr<bool> alive = alive_;
  char ch = 0;
  // A handler may close the port, pause the parser or destroy the unit.
  while (*alive && !busy_ && serial_.GetActive() && serial_.ReadChar(ch) == 1) ParseReply(ch);
}

void THardware::RaiseTimecodeChange() {
  if (OnTimecodeChange) OnTimecodeChange(this);
}

void THardware::SyncClock() {
  const int64_t clock = clock_.GetTime();
  // The local clock is pulled to the controller time only when it is behind it or more than
  // kClockAheadMs ahead; inside that window it keeps running on its own.
  if (clock < controllerTime_ || clock > int64_t{controllerTime_} + kClockAheadMs)
    clock_.SetTime(controllerTime_);
}

void THardware::ParseReply(char Ch) {
  const int digit = HexDigit(Ch);
  if (digit >= 0) {
    // The first digit of a number is kept in leadDigit_, the rest in tail_, all of them in value_,
    // each read as hex: "G312" gives lead 3, tail 0x12 = 18, value 0x312.
    if (digits_ == 0) {
      leadDigit_ = digit;
      tail_ = 0;
    } else {
      tail_ = AddDigit(tail_, digit);
    }
    value_ = AddDigit(value_, digit);
    ++digits_;
    return;
  }
  switch (Ch) {
    case 'G':
    case 'Z':
      letter_ = Ch;
      value_ = 0;
      digits_ = 0;
      return;
    case '\r': {
      const char letter = letter_;
      letter_ = 0;
      if (letter == 'Z') {
        // Four digits count seconds, any other number tenths.
        const int64_t t = int64_t{value_} * (digits_ == 4 ? 1000 : 100);
        // A move beyond kJumpMs either way is announced through OnTimecodeChange, after time and
        // clock are updated.
        if (t > int64_t{controllerTime_} + kJumpMs || t < int64_t{controllerTime_} - kJumpMs)
          jump_ = true;
        controllerTime_ = ClampTime(t);
        SyncClock();
        if (jump_) {
          jump_ = false;
          RaiseTimecodeChange();
        }
      } else if (letter == 'G') {
        // With "G312" the model is 3 and the version 18, which IdentificationText shows as 1.8; a
        // single digit gives version 0.
        model_ = digits_ > 0 ? leadDigit_ : 0;
        version_ =
            digits_ > 1
                ? static_cast<int>(std::min<uint32_t>(tail_, std::numeric_limits<int>::max()))
                : 0;
        hardwareText_ = IdentificationText(model_, version_);
        identified_ = true;
        if (OnIdentify) OnIdentify(this);
      }
      return;
    }
    case '.': {
      // The state is complete before the handler looks at it.
      const bool was = controllerRunning_;
      // Each '.' is one kTickMs tick of a running controller; only the change from stopped is
      // announced.
      controllerRunning_ = true;
      controllerTime_ = ClampTime(int64_t{controllerTime_} + kTickMs);
      SyncClock();
      if (!was) RaiseTimecodeChange();
      return;
    }
    case ',': {
      const bool was = controllerRunning_;
      controllerRunning_ = false;
      // ',' means stopped; the time still advances by one tick while the local clock runs, and
      // only the change from running is announced.
      if (clock_.GetRunning()) controllerTime_ = ClampTime(int64_t{controllerTime_} + kTickMs);
      if (was) RaiseTimecodeChange();
      return;
    }
    default:
      return;
  }
}

// Versions are tenths for models 3, 5 and 6 (18 shows 1.8) and hundredths with two places for 7
// and 8 (108 shows 1.08); model 7 versions 108..112 carry the SOLANT name, and models 5 and 6
// without a version give kUnknownHardware.
QString THardware::IdentificationText(int Model, int Version) {
  const int v = Version;
  switch (Model) {
    case 1:
      return QStringLiteral("KLM-7070");
    case 2:
      return QStringLiteral("KLN-3030");
    case 3:
      return v != 0 ? QString::asprintf("VR-SYNC  Vers:  %1d.%1d", v / 10, v % 10)
                    : QStringLiteral("VR-SYNC / Mini-Sync");
    case 5:
      return v != 0 ? QString::asprintf("VR-DISC  Vers:  %1d.%1d", v / 10, v % 10)
                    : QString::fromLatin1(kUnknownHardware);
    case 6:
      return v != 0 ? QString::asprintf("VR-GRAND  Vers:  %1d.%1d", v / 10, v % 10)
                    : QString::fromLatin1(kUnknownHardware);
    case 7:
      if (v == 0) return QStringLiteral("BRENTOR  Vers. unknown");
      if (v >= 108 && v <= 112)
        return QString::asprintf("BRENTOR/SOLANT  Vers.  %1d.%2.2d", v / 100, v % 100);
      return QString::asprintf("BRENTOR  Vers:  %1d.%2.2d", v / 100, v % 100);
    case 8:
      return QString::asprintf("SOLANT  Vers.  %1d.%2.2d", v / 100, v % 100);
    default:
      return QString::fromLatin1(kUnknownHardware);
  }
}

}  // namespace kadrin
