#pragma once
// The program's serial port: one POSIX tty driven through termios, a pool of
// 250 fixed transmit blocks that a transmit thread feeds to the driver, and
// line/receive events delivered to the owner on the thread that created the
// link (the GUI thread; a Qt event loop must run there).
//
// Threading: every public member is for the creating thread only. The
// transmit thread shares nothing but the block queue (and the wire model
// that belongs to it) under one mutex; all events are queued back to the
// creating thread, so handlers may call any member except the destructor.
//
// Port n opens the device its owner gave for it (SetDevice); without one the
// device is /dev/ttyS<n-1>. A pseudo-terminal works as a port.
//
// Typical use (the controller link):
//   serial.SetDataBits(d8bit);
//   serial.SetTxQueueSize(4096);
//   serial.OnRxData = [&](TSerialAV* s) { char c; while (s->ReadChar(c)) Parse(c); };
//   serial.SetPort(n);
//   serial.SetActive(true);          // may throw ESerialError (neDialog)
//   serial.SendString(line);         // queued, returns at once
//   if (serial.TxWaiting() < 3000) … // bytes still to go out
//
// Errors:
// - The link's own misuse errors (closed port, block too long, pool
//   exhausted) are always thrown as ESerialError with the texts below.
// - Failures of the operating system (open, ioctl, read, write, the port
//   vanishing) set GetErrorCode() (an errno value) and GetErrorText() and are
//   then reported as NotifyErrors says: neDialog throws ESerialError from the
//   call that failed, or, when the failure is noticed inside the event loop
//   (transmit thread, receive), hands the text to OnErrorDialog; neEvent
//   raises OnError; neNone stays silent.
// - A device that goes away (the far end of a pseudo-terminal closes, a USB
//   adapter is unplugged) closes the link: GetActive() turns false, the
//   queue is freed, the error (an errno such as EIO, text "SERIAL: <device>:
//   the port has gone away (…)") is reported, and later sends throw
//   kErrNotActive.
// - A write that makes no progress for 60 s ends the transmit thread and is
//   reported; the port stays open, so the queue fills until SendBlock throws
//   kErrQueueFull. Closing and reopening starts a new thread.
// - An exception thrown by one of the owner's handlers while the link
//   dispatches an event is caught there and its text goes to OnErrorDialog,
//   since nothing may propagate through the event loop.

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

class QObject;
class QSocketNotifier;

namespace kadrin {

class ESerialError : public std::runtime_error {
 public:
  explicit ESerialError(const QString& Message)
      : std::runtime_error(Message.toStdString()), message_(Message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

enum eParity { paNone, paOdd, paEven, paMark, paSpace };
enum eDataBits { d7bit, d8bit };
enum eStopBits { st1bit, st2bit };
// fcDTR_DSR has no equivalent in the Linux tty layer; the port then runs
// without handshake.
enum eFlowControl { fcNone, fcRTS_CTS, fcDTR_DSR, fcXON_XOF };
enum eOpModes { rxNormal, rxMessage };
enum eNotifyErr { neDialog, neEvent, neNone };
enum eModemInSignal { msCTS = 0, msDSR = 1, msRLSD = 2 };

class TSerialAV {
 public:
  static constexpr int kBlockSize = 512;  // bytes one SendBlock may queue
  static constexpr int kBlockCount = 250;
  static constexpr int kMaxQueueSize = 32768;
  static constexpr std::array<int, 11> kBaudrates = {300,   600,   1200,  2400,  4800,  9600,
                                                     14400, 19200, 38400, 57600, 115200};

  // Texts of the link's own errors.
  static const QString kErrNotActive;  // "SERIAL: Port not Active"
  static const QString kErrBlockLen;   // "SERIAL: BlockLen to high !"
  static const QString kErrQueueFull;  // "SERIAL: Queue has no free Buffers !" CR LF …
  static const QString kErrNoBlock;    // "SERIAL: Could not get Block !" CR LF …
  static const QString kErrBaudrate;   // "Baudrate is not valid"

  TSerialAV();
  ~TSerialAV();
  TSerialAV(const TSerialAV&) = delete;
  TSerialAV& operator=(const TSerialAV&) = delete;

  // --- Events (all on the creating thread) ---
  // rxNormal: bytes arrived; read them with ReadChar until it returns 0.
  // Raised again (at most about 20 times a second) while bytes stay unread.
  std::function<void(TSerialAV* Sender)> OnRxData;
  // The driver's output ran empty after a transmission (queue and wire).
  std::function<void(TSerialAV* Sender)> OnTxEmpty;
  // rxMessage: one complete frame, start and end characters included, plus
  // the appended bytes. Only while assigned are bytes read and framed.
  std::function<void(TSerialAV* Sender, const QByteArray& RxMessage)> OnMessage;
  // neEvent: an operating-system call failed; see GetErrorCode/GetErrorText.
  std::function<void(TSerialAV* Sender)> OnError;
  std::function<void(TSerialAV* Sender)> OnBreak;
  std::function<void(TSerialAV* Sender)> OnRing;
  // CTS, DSR or carrier detect changed (ports with modem lines only).
  std::function<void(TSerialAV* Sender, eModemInSignal Signal, bool SignalState)> OnSignalChange;
  // A text the user must see in an error dialog (error icon, OK button):
  // "Baudrate is not valid", and failures noticed inside the event loop
  // under neDialog. The owning window shows it.
  std::function<void(TSerialAV* Sender, const QString& Text)> OnErrorDialog;

  // --- Port settings: a change closes and reopens an open port ---
  int GetPort() const { return port_; }
  void SetPort(int Port);  // 1..9, other values are ignored
  int GetBaudrate() const { return baudrate_; }
  // A rate outside kBaudrates goes to OnErrorDialog as "Baudrate is not
  // valid" and keeps the old rate; returns whether the rate was accepted.
  // 14400 is set through the kernel's arbitrary-rate interface.
  bool SetBaudrate(int Baudrate);
  eParity GetParity() const { return parity_; }
  void SetParity(eParity Parity);
  eDataBits GetDataBits() const { return dataBits_; }
  void SetDataBits(eDataBits DataBits);
  eStopBits GetStopBits() const { return stopBits_; }
  void SetStopBits(eStopBits StopBits);
  eFlowControl GetFlowMode() const { return flowMode_; }
  void SetFlowMode(eFlowControl FlowMode);
  bool GetCheckParity() const { return checkParity_; }
  void SetCheckParity(bool CheckParity);
  // Queue sizes clamp to 0..kMaxQueueSize and always reopen an open port.
  // TxQueueSize is the most the transmit thread keeps in the driver (at
  // least 16 bytes are used); RxQueueSize is kept for the settings only, the
  // tty layer sizes its input buffer itself.
  int GetRxQueueSize() const { return rxQueueSize_; }
  void SetRxQueueSize(int Size);
  int GetTxQueueSize() const { return txQueueSize_; }
  void SetTxQueueSize(int Size);

  // --- Plain fields that act at once ---
  eOpModes GetRxEventMode() const { return rxEventMode_; }
  void SetRxEventMode(eOpModes Mode) { rxEventMode_ = Mode; }
  char GetMessageStartChar() const { return messageStartChar_; }
  void SetMessageStartChar(char Ch) { messageStartChar_ = Ch; }
  char GetMessageEndChar() const { return messageEndChar_; }
  void SetMessageEndChar(char Ch) { messageEndChar_ = Ch; }
  int GetMessageAppendCount() const { return messageAppendCount_; }
  void SetMessageAppendCount(int Count);  // 0..65535
  eNotifyErr GetNotifyErrors() const { return notifyErrors_; }
  void SetNotifyErrors(eNotifyErr Mode) { notifyErrors_ = Mode; }

  // errno of the last failed system call and the text reported for it.
  int GetErrorCode() const { return errorCode_; }
  // The reason for GetErrorCode in German ("Keine Berechtigung", …).
  QString GetErrorReason() const;
  const QString& GetErrorText() const { return errorText_; }

  // --- Port ---
  bool GetActive() const { return active_; }
  // Opens or closes the port; the current value again does nothing. A port
  // that cannot be opened reports the system's reason and stays closed.
  void SetActive(bool Active);
  // The device port n (1..9) opens; empty for /dev/ttyS<n-1>. Changing the
  // current port's device reopens an open port.
  void SetDevice(int Port, const QString& Device);
  // The device the current port, or port n, opens.
  QString DeviceName() const { return DeviceName(port_); }
  QString DeviceName(int Port) const;

  // --- Transmit: never blocks ---
  // Queues Len (at most kBlockSize) bytes as one block. Throws kErrNotActive
  // when closed, kErrBlockLen when too long, kErrQueueFull when all blocks
  // wait. Len <= 0 queues nothing.
  void SendBlock(const void* Data, int Len);
  // The bytes of Text as one block.
  void SendString(const QByteArray& Text);
  // Bytes not yet on the wire: the driver's queue plus the bytes still in
  // queued blocks. The driver's queue is the larger of its own count and a
  // model of the wire (bytes handed over minus baud/10 per second since),
  // because ttys like pseudo-terminals and USB adapters undercount. 0 when
  // closed.
  int TxWaiting();
  // Discards every queued block and the driver's output; TxWaiting is 0
  // afterwards. Prompt even when the transmit thread has ended.
  void ClearTx();

  // --- Receive ---
  // Reads at most one byte without waiting; returns 1 or 0. Throws
  // kErrNotActive when closed.
  int ReadChar(char& Ch);
  void ClearRx();
  // Bytes in the driver's input queue; 0 when closed.
  int RxWaiting();

  // Raises or drops RTS (Line 0) or DTR (Line 1); other lines do nothing.
  // Silently nothing on devices without modem lines (pseudo-terminals).
  void SetLine(int Line, bool State);

 private:
  struct TBlock {
    uint8_t Data[kBlockSize];
    uint32_t Len;
    uint32_t Index;
    TBlock* Next;
  };
  // What the transmit thread needs of the open port, copied at open.
  struct TThreadArgs {
    int Fd;
    int WakeFd;
    int Baudrate;
    int TxLimit;
    uint64_t Session;
    bool ModemLines;
  };
  using TClock = std::chrono::steady_clock;
  // Line events the transmit thread forwards, raised in this order.
  static constexpr unsigned kEvCts = 1, kEvDsr = 2, kEvRlsd = 4, kEvTxEmpty = 8, kEvBreak = 16,
                            kEvRing = 32;

  void Open();
  void Close();
  void Reopen();
  // Block queue (serialavtx.cpp), under mutex_.
  void ResetPool();
  void ReturnBlock(TBlock* Block);
  int DriverQueue(int Fd, TClock::time_point Now);
  void AddToWire(int Bytes, TClock::time_point Now);
  void Wake();

  // Errors (serialavrx.cpp).
  // Reports an operating-system failure as NotifyErrors says; Sync: the
  // caller's own call failed (neDialog may throw), else the event loop found it.
  void Fail(int Code, const QString& Text, bool Sync);
  // "SERIAL: device: What: reason", the reason in German.
  QString SystemText(int Code, const QString& What) const;
  void ShowError(const QString& Text);
  template <class F>
  void Guard(F&& Handler);
  // The device vanished: close, free the queue, report.
  void PortLost(int Code, bool Sync);
  int ReadByte(char& Ch, bool Sync);

  // Event-loop side (serialavrx.cpp).
  void RxReady();
  void FrameByte(char Ch);
  void CommEvent(uint64_t Session, unsigned Mask, unsigned Lines);
  void ThreadFailed(uint64_t Session, int Code, bool Lost);

  // Transmit thread (serialavthread.cpp).
  void TransmitLoop(TThreadArgs Args);
  template <class F>
  void Post(F&& Call);

  // Settings.
  int port_ = 1;
  std::array<QString, 9> devices_;  // of ports 1..9
  int baudrate_ = 9600;
  eParity parity_ = paNone;
  eDataBits dataBits_ = d7bit;
  eStopBits stopBits_ = st1bit;
  int rxQueueSize_ = 1024;
  int txQueueSize_ = 1024;
  eFlowControl flowMode_ = fcNone;
  bool checkParity_ = true;
  eOpModes rxEventMode_ = rxNormal;
  char messageStartChar_ = '\x02';
  char messageEndChar_ = '\x03';
  int messageAppendCount_ = 0;
  eNotifyErr notifyErrors_ = neDialog;
  int errorCode_ = 0;
  QString errorText_;

  // Open port (creating thread only).
  bool active_ = false;
  int fd_ = -1;
  int wakeFd_ = -1;
  QString device_;
  uint64_t session_ = 0;  // events of an earlier opening are dropped
  std::unique_ptr<QObject> context_;
  QSocketNotifier* rxNotifier_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};

  // rxMessage framing.
  int frameState_ = 0;  // 1 inside a frame, 2 collecting appended bytes, 3 complete
  int frameRemaining_ = 0;
  QByteArray frameText_;

  // Shared with the transmit thread, under mutex_.
  std::mutex mutex_;
  std::unique_ptr<TBlock[]> blocks_;
  TBlock* freeHead_ = nullptr;
  TBlock* freeTail_ = nullptr;
  TBlock* queueHead_ = nullptr;
  TBlock* queueTail_ = nullptr;
  int queuedBlocks_ = 0;         // including the block being written
  int pendingBytes_ = 0;         // queued, not yet handed to the driver
  uint64_t purgeGen_ = 0;        // a block taken before a purge is no longer ours
  TClock::time_point wireIdle_;  // when the wire model has sent everything
  int wireBaud_ = 9600;
};

}  // namespace kadrin
