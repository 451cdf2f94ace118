#pragma once
// The playing side of the program as one object, the way the main window and
// kadrin-cli hold it: the controller unit, the transport and the remote
// control, set up from the settings and wired to each other.
//
// - The controller's timecode changes reach the transport (EXT).
// - The remote peer's pokes locate, set the clock, start and stop (mode 3).
// - A locator move by the user tells the peer in mode 3.
//
// Threading: the owner's thread, which runs a Qt event loop.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "playback/transport.h"

namespace kadrin {

class THardware;
class TRemoteControl;
class TSettings;
class TShow;

// The transport's share of the settings. The SYNC button is no setting and
// stays up.
TTransportSettings TransportSettingsOf(const TSettings& Settings);

class TShowPlayer {
 public:
  explicit TShowPlayer(TShow& Show);
  ~TShowPlayer();
  TShowPlayer(const TShowPlayer&) = delete;
  TShowPlayer& operator=(const TShowPlayer&) = delete;

  THardware& Hardware() { return *hardware_; }
  TTransport& Transport() { return *transport_; }
  // Null until StartRemote succeeded.
  TRemoteControl* Remote() { return remote_.get(); }

  // The serial port and its device, the timecode tolerance, the transport's
  // settings and the remote mode. While playing only what may change then
  // is taken (the transport keeps its own until the stop).
  void ApplySettings(const TSettings& Settings);
  // The transport's settings alone, for an owner that changes some of them.
  void ApplyTransportSettings(const TTransportSettings& Settings);
  // Opens the remote-control server and tries the peer; false with Error
  // when the server cannot be opened (another instance serves it).
  bool StartRemote(QString* Error = nullptr);

  // Closes the remote-control server and the conversation with the peer
  // (at the program's end).
  void StopRemote();

  // A locator move by the user: the controller gets the state there and the
  // peer the new position (mode 3).
  void UserMoveLocator(int32_t Ms);

  // The start and stop the peer asks for (mode 3), once the clock is set
  // running or stopped. An owner with a user interface puts its own start
  // and stop here, so the interface locks as for its buttons; unset, the
  // transport's are used.
  std::function<void()> OnRemotePlay;
  std::function<void()> OnRemoteStop;

  // Passed on after the transport has handled it.
  std::function<void(THardware* Sender)> OnTimecodeChange;

 private:
  std::unique_ptr<THardware> hardware_;
  std::unique_ptr<TTransport> transport_;
  std::unique_ptr<TRemoteControl> remote_;
};

}  // namespace kadrin
