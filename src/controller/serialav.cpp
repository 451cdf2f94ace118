// TSerialAV: its settings, and opening and closing the port. The transmit
// queue is in serialavtx.cpp, the transmit thread in serialavthread.cpp,
// receiving and error reports in serialavrx.cpp.

#include "controller/serialav.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <system_error>

#include "controller/serialavline.h"

namespace kadrin {

namespace {

// Appended to the two pool errors, which point at a stalled port.
const char* const kProblem = "\r\nThere might be a problem with the serial port !";

}  // namespace

const QString TSerialAV::kErrNotActive = QStringLiteral("SERIAL: Port not Active");
const QString TSerialAV::kErrBlockLen = QStringLiteral("SERIAL: BlockLen to high !");
const QString TSerialAV::kErrQueueFull =
    QStringLiteral("SERIAL: Queue has no free Buffers !") + QLatin1String(kProblem);
const QString TSerialAV::kErrNoBlock =
    QStringLiteral("SERIAL: Could not get Block !") + QLatin1String(kProblem);
const QString TSerialAV::kErrBaudrate = QStringLiteral("Baudrate is not valid");

TSerialAV::TSerialAV()
    : context_(std::make_unique<QObject>()), blocks_(std::make_unique<TBlock[]>(kBlockCount)) {
  // The pool is built under the mutex because ResetPool is a mutex_-guarded routine.
  std::lock_guard lock(mutex_);
  ResetPool();
}

TSerialAV::~TSerialAV() {
  // Close stops and joins the transmit thread before the pool memory goes away.
  Close();
}

QString TSerialAV::DeviceName(int Port) const {
  const QString name = Port >= 1 && Port <= 9 ? devices_[Port - 1] : QString();
  // Port 3 with no device given opens /dev/ttyS2.
  return name.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(Port - 1) : name;
}

void TSerialAV::SetDevice(int Port, const QString& Device) {
  // The name is trimmed before comparing, so an unchanged name does not reopen the port.
  if (Port < 1 || Port > 9 || devices_[Port - 1] == Device.trimmed()) return;
  devices_[Port - 1] = Device.trimmed();
  if (Port == port_) Reopen();
}

// --- Settings ---------------------------------------------------------------

void TSerialAV::Reopen() {
  // A closed port only keeps the setting; the next Open applies it.
  if (!active_) return;
  Close();
  Open();
}

void TSerialAV::SetPort(int Port) {
  if (Port < 1 || Port > 9 || Port == port_) return;
  port_ = Port;
  Reopen();
}

bool TSerialAV::SetBaudrate(int Baudrate) {
  if (std::find(kBaudrates.begin(), kBaudrates.end(), Baudrate) == kBaudrates.end()) {
    // The rejected rate leaves baudrate_ and an open port untouched.
    ShowError(kErrBaudrate);
    return false;
  }
  if (Baudrate != baudrate_) {
    baudrate_ = Baudrate;
    Reopen();
  }
  return true;
}

void TSerialAV::SetParity(eParity Parity) {
  if (Parity == parity_) return;
  parity_ = Parity;
  Reopen();
}

void TSerialAV::SetDataBits(eDataBits DataBits) {
  if (DataBits == dataBits_) return;
  dataBits_ = DataBits;
  Reopen();
}

void TSerialAV::SetStopBits(eStopBits StopBits) {
  if (StopBits == stopBits_) return;
  stopBits_ = StopBits;
  Reopen();
}

void TSerialAV::SetFlowMode(eFlowControl FlowMode) {
  if (FlowMode == flowMode_) return;
  flowMode_ = FlowMode;
  Reopen();
}

void TSerialAV::SetCheckParity(bool CheckParity) {
  if (CheckParity == checkParity_) return;
  checkParity_ = CheckParity;
  Reopen();
}

void TSerialAV::SetRxQueueSize(int Size) {
  // Unlike the other setters, these reopen even when the size is unchanged.
  rxQueueSize_ = std::clamp(Size, 0, kMaxQueueSize);
  Reopen();
}

void TSerialAV::SetTxQueueSize(int Size) {
  txQueueSize_ = std::clamp(Size, 0, kMaxQueueSize);
  Reopen();
}

void TSerialAV::SetMessageAppendCount(int Count) {
  // Only the rxMessage framing reads this, so no reopen is needed.
  messageAppendCount_ = std::clamp(Count, 0, 65535);
}

// --- Open and close ---------------------------------------------------------

void TSerialAV::SetActive(bool Active) {
  if (Active) {
    Open();
  } else {
    Close();
  }
}

void TSerialAV::Open() {
  if (active_) return;
  device_ = DeviceName(port_);
  const QByteArray path = QFile::encodeName(device_);
  // O_NONBLOCK keeps open from waiting for carrier and makes every read return at once.
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    // Sync is true, so under neDialog this throws out of SetActive.
    Fail(code, SystemText(code, QStringLiteral("Die Schnittstelle lässt sich nicht öffnen")), true);
    return;
  }
  bool exclusive = false;
  // Every later failure goes through here, releasing the exclusive lock and the descriptor before
  // reporting.
  auto fail = [&](int Code) {
    if (exclusive) ioctl(fd, TIOCNXCL);
    ::close(fd);
    Fail(Code, SystemText(Code, QStringLiteral("Die Schnittstelle lässt sich nicht einrichten")),
         true);
  };

  // While held, further opens of the tty are refused.
  if (ioctl(fd, TIOCEXCL) < 0) return fail(errno);
  exclusive = true;
  const TLineSettings line{baudrate_, parity_, dataBits_, stopBits_, flowMode_, checkParity_};
  if (const int code = ApplyLineSettings(fd, line)) return fail(code);

  bool modemLines = true;
  const int dtr = TIOCM_DTR;
  if (ioctl(fd, TIOCMBIS, &dtr) < 0) {
    const int code = errno;
    // Pseudo-terminals refuse modem-line calls; the port then runs on and the thread is told there
    // are no lines.
    if (!NoModemLines(code)) return fail(code);
    modemLines = false;
  }

  // Close writes to this descriptor to wake the transmit thread.
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) return fail(errno);

  {
    std::lock_guard lock(mutex_);
    ResetPool();
    // Blocks taken before this purge are no longer ours to the transmit thread.
    ++purgeGen_;
    wireBaud_ = baudrate_;
    wireIdle_ = TClock::now();
  }
  fd_ = fd;
  wakeFd_ = wake;
  // Events still queued from an earlier opening carry the old session and are dropped.
  ++session_;
  stop_ = false;
  frameState_ = 0;
  frameRemaining_ = 0;
  frameText_.clear();

  const TThreadArgs args{fd, wake, baudrate_, std::max(txQueueSize_, 16), session_, modemLines};
  try {
    thread_ = std::thread(&TSerialAV::TransmitLoop, this, args);
  } catch (const std::system_error& e) {
    ::close(wake);
    fd_ = wakeFd_ = -1;
    return fail(e.code().value());
  }

  // Parented to context_, so read readiness is handled on the creating thread.
  rxNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
  QObject::connect(rxNotifier_, &QSocketNotifier::activated, context_.get(), [this] { RxReady(); });
  // Set last, so every failure above leaves the port closed.
  active_ = true;
}

void TSerialAV::Close() {
  if (!active_) return;
  // The thread is stopped and joined before the pool is reset, so it never holds a block across
  // the reset.
  stop_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();

  {
    std::lock_guard lock(mutex_);
    ++purgeGen_;
    ResetPool();
    wireIdle_ = TClock::now();
  }
  // Output is dropped first, so closing never waits for the driver to drain.
  tcflush(fd_, TCIOFLUSH);
  const int dtr = TIOCM_DTR;
  const int rts = TIOCM_RTS;
  ioctl(fd_, TIOCMBIC, &dtr);
  ioctl(fd_, TIOCMBIC, &rts);
  // Failures of these calls are ignored; the port is closing anyway.
  ioctl(fd_, TIOCNXCL);

  if (rxNotifier_) {
    // May be closing from inside the notifier's own signal.
    rxNotifier_->setEnabled(false);
    // Deleted later because the notifier may be the sender of the signal being handled.
    rxNotifier_->deleteLater();
    rxNotifier_ = nullptr;
  }
  ::close(fd_);
  ::close(wakeFd_);
  fd_ = wakeFd_ = -1;
  // Bumped again so events queued by the thread just stopped are dropped.
  ++session_;
  active_ = false;
}

}  // namespace kadrin
