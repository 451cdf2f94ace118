#include "controller/serialav.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QObject>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "controller/serialavline.h"

namespace kadrin {

namespace {

const char* const kProblem = "\r\nThere might be a problem with the serial port !";

// Pseudo-terminals and some adapters have no modem control lines.
bool NoModemLines(int Code) {
  return Code == ENOTTY || Code == EINVAL;
}

bool IsHangup(int Code) {
  return Code == EIO || Code == ENXIO || Code == ENODEV;
}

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
  std::lock_guard lock(mutex_);
  ResetPool();
}

TSerialAV::~TSerialAV() {
  Close();
}

QString TSerialAV::DeviceName(int Port) {
  const QString fallback = QStringLiteral("/dev/ttyS%1").arg(Port - 1);
  QSettings settings(QStringLiteral("Marwenke"), QStringLiteral("Kadrin"));
  const QString name =
      settings.value(QStringLiteral("5.0/Options/ComDevice%1").arg(Port)).toString().trimmed();
  return name.isEmpty() ? fallback : name;
}

// --- Settings ---------------------------------------------------------------

void TSerialAV::Reopen() {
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
  rxQueueSize_ = std::clamp(Size, 0, kMaxQueueSize);
  Reopen();
}

void TSerialAV::SetTxQueueSize(int Size) {
  txQueueSize_ = std::clamp(Size, 0, kMaxQueueSize);
  Reopen();
}

void TSerialAV::SetMessageAppendCount(int Count) {
  messageAppendCount_ = std::clamp(Count, 0, 65535);
}

// --- Error reporting --------------------------------------------------------

QString TSerialAV::SystemText(int Code) const {
  return QStringLiteral("SERIAL: %1: %2").arg(device_, qt_error_string(Code));
}

void TSerialAV::ShowError(const QString& Text) {
  if (!OnErrorDialog) return;
  try {
    OnErrorDialog(this, Text);
  } catch (...) {
    // Nothing is left to tell it to.
  }
}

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

void TSerialAV::Fail(int Code, const QString& Text, bool Sync) {
  errorCode_ = Code;
  errorText_ = Text;
  switch (notifyErrors_) {
    case neDialog:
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
      QStringLiteral("SERIAL: %1: the port has gone away (%2)").arg(device_, qt_error_string(Code));
  Close();
  Fail(Code, text, Sync);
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
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    Fail(code, SystemText(code), true);
    return;
  }
  bool exclusive = false;
  auto fail = [&](int Code) {
    if (exclusive) ioctl(fd, TIOCNXCL);
    ::close(fd);
    Fail(Code, SystemText(Code), true);
  };

  if (ioctl(fd, TIOCEXCL) < 0) return fail(errno);
  exclusive = true;
  const TLineSettings line{baudrate_, parity_, dataBits_, stopBits_, flowMode_, checkParity_};
  if (const int code = ApplyLineSettings(fd, line)) return fail(code);

  bool modemLines = true;
  const int dtr = TIOCM_DTR;
  if (ioctl(fd, TIOCMBIS, &dtr) < 0) {
    const int code = errno;
    if (!NoModemLines(code)) return fail(code);
    modemLines = false;
  }

  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) return fail(errno);

  {
    std::lock_guard lock(mutex_);
    ResetPool();
    ++purgeGen_;
    wireBaud_ = baudrate_;
    wireIdle_ = TClock::now();
  }
  fd_ = fd;
  wakeFd_ = wake;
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

  rxNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
  QObject::connect(rxNotifier_, &QSocketNotifier::activated, context_.get(), [this] { RxReady(); });
  active_ = true;
}

void TSerialAV::Close() {
  if (!active_) return;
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
  ioctl(fd_, TIOCNXCL);

  if (rxNotifier_) {
    // May be closing from inside the notifier's own signal.
    rxNotifier_->setEnabled(false);
    rxNotifier_->deleteLater();
    rxNotifier_ = nullptr;
  }
  ::close(fd_);
  ::close(wakeFd_);
  fd_ = wakeFd_ = -1;
  ++session_;
  active_ = false;
}

// --- Block queue ------------------------------------------------------------

void TSerialAV::ResetPool() {
  for (int i = 0; i < kBlockCount; ++i) {
    TBlock& b = blocks_[i];
    b.Index = static_cast<uint32_t>(i);
    b.Len = 0;
    b.Next = i + 1 < kBlockCount ? &blocks_[i + 1] : nullptr;
  }
  freeHead_ = &blocks_[0];
  freeTail_ = &blocks_[kBlockCount - 1];
  queueHead_ = queueTail_ = nullptr;
  queuedBlocks_ = 0;
  pendingBytes_ = 0;
}

void TSerialAV::ReturnBlock(TBlock* Block) {
  Block->Next = nullptr;
  if (freeTail_) {
    freeTail_->Next = Block;
  } else {
    freeHead_ = Block;
  }
  freeTail_ = Block;
  if (queuedBlocks_ > 0) --queuedBlocks_;
}

int TSerialAV::DriverQueue(int Fd, TClock::time_point Now) {
  int driver = 0;
  if (ioctl(Fd, TIOCOUTQ, &driver) < 0) driver = 0;
  int64_t wire = 0;
  if (wireIdle_ > Now) {
    const int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(wireIdle_ - Now).count();
    // Ten bit times per byte, rounded up: a byte on its way still counts.
    wire = (ns * wireBaud_ + 9'999'999'999) / 10'000'000'000;
  }
  return std::max(driver, static_cast<int>(wire));
}

void TSerialAV::AddToWire(int Bytes, TClock::time_point Now) {
  const auto start = std::max(Now, wireIdle_);
  wireIdle_ = start + std::chrono::nanoseconds(int64_t{Bytes} * 10'000'000'000 / wireBaud_);
}

void TSerialAV::Wake() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0) {
    // The counter cannot overflow in practice; a failed write still leaves it
    // readable.
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }
}

void TSerialAV::SendBlock(const void* Data, int Len) {
  if (!active_) throw ESerialError(kErrNotActive);
  if (Len > kBlockSize) throw ESerialError(kErrBlockLen);
  if (Len <= 0) return;
  {
    std::lock_guard lock(mutex_);
    if (queuedBlocks_ >= kBlockCount) throw ESerialError(kErrQueueFull);
    if (!freeHead_) throw ESerialError(kErrNoBlock);
    TBlock* b = freeHead_;
    freeHead_ = b->Next;
    if (!freeHead_) freeTail_ = nullptr;
    std::memcpy(b->Data, Data, static_cast<size_t>(Len));
    b->Len = static_cast<uint32_t>(Len);
    b->Next = nullptr;
    if (queueTail_) {
      queueTail_->Next = b;
    } else {
      queueHead_ = b;
    }
    queueTail_ = b;
    pendingBytes_ += Len;
    ++queuedBlocks_;
  }
  Wake();
}

void TSerialAV::SendString(const QByteArray& Text) {
  SendBlock(Text.constData(), static_cast<int>(Text.size()));
}

int TSerialAV::TxWaiting() {
  if (!active_) return 0;
  std::lock_guard lock(mutex_);
  return DriverQueue(fd_, TClock::now()) + pendingBytes_;
}

void TSerialAV::ClearTx() {
  if (!active_) return;
  {
    // The transmit thread writes only under this lock and checks the purge
    // generation first, so nothing of the old queue reaches the driver after
    // the flush and there is no acknowledgement to wait for.
    std::lock_guard lock(mutex_);
    ++purgeGen_;
    ResetPool();
    tcflush(fd_, TCOFLUSH);
    wireIdle_ = TClock::now();
  }
  Wake();
}

// --- Receive and lines ------------------------------------------------------

void TSerialAV::ClearRx() {
  if (active_) tcflush(fd_, TCIFLUSH);
}

int TSerialAV::RxWaiting() {
  if (!active_) return 0;
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) < 0) return 0;
  return std::max(n, 0);
}

int TSerialAV::ReadChar(char& Ch) {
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
  if (code == EAGAIN || code == EWOULDBLOCK || code == EINTR) return 0;
  if (IsHangup(code)) {
    PortLost(code, Sync);
  } else {
    Fail(code, SystemText(code), Sync);
  }
  return 0;
}

void TSerialAV::SetLine(int Line, bool State) {
  if (!active_) return;
  const int bit = Line == 0 ? TIOCM_RTS : Line == 1 ? TIOCM_DTR : 0;
  if (bit == 0) return;
  if (ioctl(fd_, State ? TIOCMBIS : TIOCMBIC, &bit) < 0) {
    const int code = errno;
    if (!NoModemLines(code)) Fail(code, SystemText(code), true);
  }
}

void TSerialAV::RxReady() {
  if (!active_) return;
  const uint64_t session = session_;
  pollfd p{fd_, POLLIN, 0};
  poll(&p, 1, 0);
  if (RxWaiting() == 0) {
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) PortLost(EIO, false);
    return;
  }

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
    if (frameState_ != 1) return;
    frameText_.append(Ch);
    frameState_ = 2;
    frameRemaining_ = messageAppendCount_;
    if (frameRemaining_ == 0) complete = true;
  } else if (frameState_ == 1) {
    frameText_.append(Ch);
  }
  if (!complete) return;
  frameState_ = 3;
  const QByteArray message = frameText_;
  if (OnMessage) Guard([&] { OnMessage(this, message); });
}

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

void TSerialAV::ThreadFailed(uint64_t Session, int Code, bool Lost) {
  if (Session != session_ || !active_) return;
  if (Lost) {
    PortLost(Code, false);
    return;
  }
  const QString text =
      Code == ETIMEDOUT
          ? QStringLiteral("SERIAL: %1: no progress writing to the port for 60 s").arg(device_)
          : SystemText(Code);
  Fail(Code, text, false);
}

}  // namespace kadrin
