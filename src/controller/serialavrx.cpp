// What TSerialAV receives and reports: reading bytes and frames, the line
// events the transmit thread forwards, and the errors of all of it.

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <exception>

#include "controller/serialav.h"
#include "controller/serialavline.h"
#include "platform/syserror.h"

namespace kadrin {

// --- Error reporting --------------------------------------------------------

QString TSerialAV::SystemText(int Code, const QString& What) const {
  // Builds the message as "SERIAL: device: action: system text", so every reported failure names
  // the port and the step that failed.
  return QStringLiteral("SERIAL: %1: %2: %3").arg(device_, What, SystemErrorText(Code));
}

// errorCode_ is set by Fail, so this gives the system text for the code of the last reported
// failure.
QString TSerialAV::GetErrorReason() const {
  return SystemErrorText(errorCode_);
}

void TSerialAV::ShowError(const QString& Text) {
  // Without a dialog handler the text is dropped here; when called through Fail, errorText_ still
  // keeps it.
  if (!OnErrorDialog) return;
  try {
    OnErrorDialog(this, Text);
  } catch (...) {
    // Nothing is left to tell it to.
  }
}

// Runs an owner handler from a notifier, timer or queued call, where an exception could not reach
// any caller. ESerialError shows its message and other std::exception types show their what()
// text. Exceptions of any other type are not caught here.
template <class F>
void TSerialAV::Guard(F&& Handler) {
  try {
    Handler();
  } catch (const ESerialError& e) {
    ShowError(e.Message());
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  }
}

// Code and text are stored before anything is reported, so handlers and GetErrorReason already see
// them. Sync is true when the owner's own call failed (ReadChar, SetLine), so an exception reaches
// that caller. RxReady and ThreadFailed pass false and get a dialog or a guarded event instead.
void TSerialAV::Fail(int Code, const QString& Text, bool Sync) {
  errorCode_ = Code;
  errorText_ = Text;
  switch (notifyErrors_) {
    case neDialog:
      // In dialog mode a synchronous failure becomes an exception for the caller rather than a
      // dialog.
      if (Sync) throw ESerialError(Text);
      ShowError(Text);
      break;
    case neEvent:
      if (!OnError) break;
      if (Sync) {
        OnError(this);
      } else {
        Guard([this] { OnError(this); });
      }
      break;
    case neNone:
      break;
  }
}

void TSerialAV::PortLost(int Code, bool Sync) {
  const QString text =
      QStringLiteral(
          "SERIAL: %1: Die Schnittstelle ist nicht mehr da (%2); bitte die Verbindung "
          "prüfen und die Schnittstelle neu öffnen")
          .arg(device_, SystemErrorText(Code));
  // Close runs before Fail, so an OnError handler or a caller catching the exception finds the
  // port already closed.
  Close();
  Fail(Code, text, Sync);
}

// --- Receive and lines ------------------------------------------------------

void TSerialAV::ClearRx() {
  if (active_) tcflush(fd_, TCIFLUSH);
}

int TSerialAV::RxWaiting() {
  if (!active_) return 0;
  int n = 0;
  // A failing ioctl counts as nothing waiting rather than as an error.
  if (ioctl(fd_, FIONREAD, &n) < 0) return 0;
  return std::max(n, 0);
}

int TSerialAV::ReadChar(char& Ch) {
  // The owner's read: it returns 1 with Ch set, or 0 when no byte is there. Failures throw in
  // dialog mode because Sync is true.
  if (!active_) throw ESerialError(kErrNotActive);
  return ReadByte(Ch, true);
}

int TSerialAV::ReadByte(char& Ch, bool Sync) {
  unsigned char c = 0;
  const ssize_t n = ::read(fd_, &c, 1);
  if (n == 1) {
    Ch = static_cast<char>(c);
    return 1;
  }
  // With VMIN 1 on a non-blocking descriptor an empty read means hang-up.
  const int code = n == 0 ? EIO : errno;
  // These codes only mean no byte is available right now, so they return 0 without a report.
  if (code == EAGAIN || code == EWOULDBLOCK || code == EINTR) return 0;
  if (IsHangup(code)) {
    PortLost(code, Sync);
  } else {
    Fail(code, SystemText(code, QStringLiteral("Lesen von der Schnittstelle gescheitert")), Sync);
  }
  return 0;
}

void TSerialAV::SetLine(int Line, bool State) {
  if (!active_) return;
  const int bit = Line == 0 ? TIOCM_RTS : Line == 1 ? TIOCM_DTR : 0;
  if (bit == 0) return;
  if (ioctl(fd_, State ? TIOCMBIS : TIOCMBIC, &bit) < 0) {
    const int code = errno;
    if (!NoModemLines(code))
      Fail(code, SystemText(code, QStringLiteral("Die Steuerleitung lässt sich nicht setzen")),
           true);
  }
}

void TSerialAV::RxReady() {
  if (!active_) return;
  // Handlers may close or reopen the port. The copied session stops the byte loop and the re-arm
  // once it changes.
  const uint64_t session = session_;
  pollfd p{fd_, POLLIN, 0};
  // A zero timeout only collects revents. A hang-up is reported only when nothing is waiting, so
  // bytes still buffered are delivered first.
  poll(&p, 1, 0);
  if (RxWaiting() == 0) {
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) PortLost(EIO, false);
    return;
  }

  // In normal mode the owner reads in OnRxData. Otherwise bytes are read here and fed to the frame
  // parser until none is left, the session changes or OnMessage is cleared.
  if (rxEventMode_ == rxNormal) {
    if (OnRxData) Guard([this] { OnRxData(this); });
  } else if (OnMessage) {
    char ch = 0;
    while (session == session_ && OnMessage && ReadByte(ch, false) == 1) FrameByte(ch);
  }

  // The notifier is level-triggered: bytes the owner leaves unread would call
  // again at once, so look again a little later instead.
  if (session != session_ || !rxNotifier_ || RxWaiting() == 0) return;
  rxNotifier_->setEnabled(false);
  QTimer::singleShot(50, context_.get(), [this, session] {
    if (session == session_ && rxNotifier_) rxNotifier_->setEnabled(true);
  });
}

// State 1 collects a frame after the start character. State 2 takes messageAppendCount_ further
// bytes, start and end characters included. Other states drop bytes until a start character comes.
// Example with start S, end E and count 2: the bytes S a E c d deliver "SaEcd" after d.
void TSerialAV::FrameByte(char Ch) {
  bool complete = false;
  if (frameState_ == 2) {
    frameText_.append(Ch);
    if (--frameRemaining_ <= 0) complete = true;
  } else if (Ch == messageStartChar_) {
    // A start character always opens a new frame, even inside one.
    frameState_ = 1;
    frameText_ = QByteArray(1, Ch);
  } else if (Ch == messageEndChar_) {
    // An end character outside a frame is dropped.
    if (frameState_ != 1) return;
    frameText_.append(Ch);
    frameState_ = 2;
    frameRemaining_ = messageAppendCount_;
    if (frameRemaining_ == 0) complete = true;
  } else if (frameState_ == 1) {
    frameText_.append(Ch);
  }
  if (!complete) return;
  // State 3 waits for the next start character.
  frameState_ = 3;
  const QByteArray message = frameText_;
  if (OnMessage) Guard([&] { OnMessage(this, message); });
}

// Posted by the transmit thread. Lines is its modem-line snapshot at posting time, not reread
// here. Handlers run in the order CTS, DSR, RLSD, TxEmpty, Break, Ring.
void TSerialAV::CommEvent(uint64_t Session, unsigned Mask, unsigned Lines) {
  // Each handler may close the port; what is left of the mask then lapses.
  auto live = [&] { return Session == session_ && active_; };
  auto signal = [&](unsigned Bit, eModemInSignal Signal, int Line) {
    if (!(Mask & Bit) || !live() || !OnSignalChange) return;
    Guard([&] { OnSignalChange(this, Signal, (Lines & static_cast<unsigned>(Line)) != 0); });
  };
  auto notify = [&](unsigned Bit, std::function<void(TSerialAV*)>& Event) {
    if (!(Mask & Bit) || !live() || !Event) return;
    Guard([&] { Event(this); });
  };
  signal(kEvCts, msCTS, TIOCM_CTS);
  signal(kEvDsr, msDSR, TIOCM_DSR);
  signal(kEvRlsd, msRLSD, TIOCM_CAR);
  notify(kEvTxEmpty, OnTxEmpty);
  notify(kEvBreak, OnBreak);
  notify(kEvRing, OnRing);
}

// Reports from an earlier session or after Close are dropped. Lost marks a hang-up. ETIMEDOUT
// comes from the transmit thread's 60-second write limit and gets its own text.
void TSerialAV::ThreadFailed(uint64_t Session, int Code, bool Lost) {
  if (Session != session_ || !active_) return;
  if (Lost) {
    PortLost(Code, false);
    return;
  }
  const QString text =
      Code == ETIMEDOUT
          ? QStringLiteral(
                "SERIAL: %1: Die Schnittstelle hat 60 s lang nichts angenommen; bitte "
                "Kabel und Steuergerät prüfen")
                .arg(device_)
          : SystemText(Code, QStringLiteral("Schreiben auf die Schnittstelle gescheitert"));
  Fail(Code, text, false);
}

}  // namespace kadrin
