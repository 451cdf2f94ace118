#pragma once
// The controller unit: the one owner of the conversation with the dissolve
// controller on the serial link. It frames and queues every command (for the
// status window, the event-list playback and the memory transfer), opens and
// closes the connection, keeps the wanted and the last sent projector state
// and sends only their differences, reads the controller's replies
// (identification, timecode) and keeps the show clock in step with it.
//
// Threading: everything runs on the thread that created the unit (the GUI
// thread); a Qt event loop must run there, since replies and line errors come
// through the link's events. The waits of connect and disconnect run a local
// event loop that leaves out user input, so replies keep flowing meanwhile.
// Events may be raised from inside those waits.
//
// Errors: a port that cannot be opened goes to OnErrorDialog as
// "COM<n>: <text 147>"; failures the link notices by itself (the device going
// away, writes that hang) go to OnErrorDialog with the link's text, and a
// lost port ends the connection (OnConnectionLost). Sending on a closed port
// does nothing; a full transmit queue throws the link's ESerialError.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "controller/kdx3list.h"
#include "controller/msclock.h"
#include "controller/serialav.h"

namespace kadrin {

// What a display-change event is about.
enum class THardwareItem { Projector, Relay, Dimmer };

class THardware : public TControllerPort {
 public:
  static constexpr int kProjectorCount = 16;
  static constexpr int kRelayCount = 12;
  static constexpr int kDimmerCount = 16;
  static constexpr int kMinLineBytes = 50;   // a command line is padded with zeros to this
  static constexpr int kTrayPositions = 81;  // positions are sent modulo this
  static constexpr int kPositionUnknown = 9999;
  static constexpr int kLevelUnknown = 255;
  static constexpr int kMaxBrightness = 1000;
  static constexpr int kMaxDimmer = 1000;
  static constexpr int kMaxTolerance = 99;
  static constexpr int kConnectWaitMs = 800;
  static constexpr int kQuitWaitMs = 500;
  static constexpr int kCloseWaitMs = 300;
  static constexpr int kJumpMs = 500;         // a timecode step beyond this is a jump
  static constexpr int kTickMs = 50;          // one '.' or ',' of the controller
  static constexpr int kClockAheadMs = 3000;  // how far the clock may run ahead
  static constexpr int kTextPortFallback = 146;
  static constexpr int kTextPortError = 147;
  static constexpr const char* kUnknownHardware = "<Hardware unknown>";

  // The link is set up for the controller: 9600 baud, 8N1, no handshake,
  // driver queues 1024/4096 bytes, raw receive, errors as exceptions.
  THardware();
  // Disconnects first when connected (with its waits).
  ~THardware() override;
  THardware(const THardware&) = delete;
  THardware& operator=(const THardware&) = delete;

  // --- Events (on the creating thread) ---
  // The controller started or stopped running, or its time jumped by more
  // than 500 ms.
  std::function<void(THardware* Sender)> OnTimecodeChange;
  // An identification reply arrived.
  std::function<void(THardware* Sender)> OnIdentify;
  // The port went away while connected; the unit is disconnected now.
  std::function<void(THardware* Sender)> OnConnectionLost;
  // A wanted value shown by a status tile changed (Index: projector, relay
  // or dimmer number).
  std::function<void(THardware* Sender, THardwareItem Item, int Index)> OnDisplayChange;
  // Texts the user must see: an error dialog and an information message.
  std::function<void(THardware* Sender, const QString& Text)> OnErrorDialog;
  std::function<void(THardware* Sender, const QString& Text)> OnInfoMessage;

  // --- Link ---
  // The serial link itself, for the memory transfer (which sends its records
  // unpadded and reads replies while the parser is paused) and for tests.
  TSerialAV& Serial() { return serial_; }
  // Text, CR, zero bytes up to 50 bytes in all, queued as one line. Nothing
  // when the port is closed or Text is empty.
  void SendCommand(const QByteArray& Text) override;
  // Zero bytes for Milliseconds of transmission (ten bit times per byte);
  // nothing when the port is closed or Milliseconds <= 0.
  void SendFill(int Milliseconds) override;
  int TxWaiting() override { return serial_.TxWaiting(); }
  void ClearTx() { serial_.ClearTx(); }

  // Runs the event loop (without user input) for Ms milliseconds. False when
  // the unit was destroyed meanwhile: the caller must then leave at once.
  bool WaitWithEvents(int Ms);

  // --- Connection ---
  bool GetConnected() const { return connected_ && serial_.GetActive(); }
  // Connect: open the port, send "G0<tolerance>", wait 800 ms, send the full
  // state. Disconnect: "Q", wait 500 ms, close, wait 300 ms. A call while a
  // connect or disconnect is under way is ignored.
  void SetConnected(bool Connected);
  int GetComPort() const { return serial_.GetPort(); }
  // The device port n opens, as the owner's settings name it (empty: the
  // link's default).
  void SetDevice(int Port, const QString& Device) { serial_.SetDevice(Port, Device); }
  // Moves the connection to port n (1..9). When the new port cannot be
  // opened, the old one is taken back (text 146) and connected again.
  void SetComPort(int Port);
  int GetTimecodeTolerance() const { return tolerance_; }
  // 0..99 (0 stands for 0.3 s); sent at once when connected and changed.
  void SetTimecodeTolerance(int Tolerance);

  // --- Wanted state (nothing is sent) ---
  void SetProjectorPos(int i, int Pos);
  void SetProjectorBrightness(int i, int Value);  // 0..1000
  void SetProjectorSnap(int i, bool On);
  void SetRelay(int i, bool On);     // i = 0..11
  void SetDimmer(int i, int Value);  // i = 0..15, 0..1000 (10 mV)
  int GetProjectorPos(int i) const;  // 0 for an invalid index
  int GetProjectorBrightness(int i) const;
  bool GetProjectorSnap(int i) const;
  uint16_t GetSnapMask() const { return snapMask_; }
  bool GetRelay(int i) const;
  int GetDimmer(int i) const;

  // Sends the differences between the wanted and the sent state (only while
  // connected): "S", "P" or one "O" line, "J" per level, "R" when a lamp went
  // dark, "LFFFF".
  void SendState();
  // Marks every sent position and level unknown, so SendState sends all.
  void ForgetSentState();
  int GetSentPos(int i) const;    // kPositionUnknown when unknown
  int GetSentLevel(int i) const;  // kLevelUnknown when unknown

  // --- Show clock ---
  TMsClock& Clock() { return clock_; }
  int32_t GetTime() const { return clock_.GetTime(); }
  void SetTime(int32_t T) { clock_.SetTime(T); }
  bool GetRunning() const { return clock_.GetRunning(); }
  void SetRunning(bool Running) { clock_.SetRunning(Running); }

  // --- Controller replies ---
  int32_t GetControllerTime() const { return controllerTime_; }
  bool GetControllerRunning() const { return controllerRunning_; }
  // The process-wide busy flag of the memory transfer: while set, replies
  // stay unread for the transfer to read itself.
  bool GetBusy() const { return busy_; }
  void SetBusy(bool Busy) { busy_ = Busy; }

  // --- Identification ---
  // An identification reply came since the last connect.
  bool GetIdentified() const { return identified_; }
  // Of the last identified controller (0 and empty before the first).
  int GetModelCode() const { return model_; }
  int GetVersion() const { return version_; }
  const QString& GetHardwareText() const { return hardwareText_; }
  // The display text of a model code and version.
  static QString IdentificationText(int Model, int Version);

 private:
  bool Connect();
  void Disconnect();
  void ReportError(const QString& Text);
  void LinkError(const QString& Text);
  void Changed(THardwareItem Item, int Index);
  void RxData();
  void ParseReply(char Ch);
  void SyncClock();
  void RaiseTimecodeChange();

  TSerialAV serial_;
  TMsClock clock_;
  // Cleared by the destructor; waits hold a copy to notice it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  bool connected_ = false;
  bool switching_ = false;  // a connect or disconnect is waiting
  int tolerance_ = 1;

  std::array<uint16_t, kProjectorCount> pos_{};
  std::array<uint16_t, kProjectorCount> brightness_{};
  uint16_t snapMask_ = 0;
  std::array<bool, kRelayCount> relays_{};
  std::array<uint16_t, kDimmerCount> dimmers_{};
  std::array<uint16_t, kProjectorCount> sentPos_{};
  std::array<uint8_t, kProjectorCount> sentLevel_{};

  // Reply parser.
  bool busy_ = false;
  char letter_ = 0;  // 'G' or 'Z' while a value is being received
  uint32_t value_ = 0;
  int digits_ = 0;
  int leadDigit_ = 0;  // first digit of the value: the model of a 'G'
  uint32_t tail_ = 0;  // the digits after it: the version of a 'G'
  int32_t controllerTime_ = 0;
  bool controllerRunning_ = false;
  bool jump_ = false;

  bool identified_ = false;
  int model_ = 0;
  int version_ = 0;
  QString hardwareText_;

  std::array<char, 1024> zeros_{};
};

}  // namespace kadrin
