#pragma once
// Line settings of a tty through the kernel's termios2 interface, which takes
// any baud rate (the glibc termios API only knows the fixed B-constants).
// Kept in its own file because <asm/termbits.h> and <termios.h> clash.

#include <cerrno>

namespace kadrin {

struct TLineSettings {
  int Baudrate = 9600;
  int Parity = 0;    // eParity
  int DataBits = 1;  // eDataBits
  int StopBits = 0;  // eStopBits
  int FlowMode = 0;  // eFlowControl
  bool CheckParity = true;
};

// Raw binary mode with the given framing; reads never block (VMIN 1 with a
// non-blocking descriptor, so a read of 0 means the line hung up). Returns 0
// or the errno of the failing call.
int ApplyLineSettings(int Fd, const TLineSettings& Settings);

// The output rate the driver holds, -1 when it cannot be read. On the master
// of a pseudo-terminal this reads the slave's settings.
int ReadLineBaudrate(int Fd);

// The device has gone away (the far end of a pseudo-terminal closed, an
// adapter was unplugged).
inline bool IsHangup(int Code) {
  return Code == EIO || Code == ENXIO || Code == ENODEV;
}

// Pseudo-terminals and some adapters have no modem control lines.
inline bool NoModemLines(int Code) {
  return Code == ENOTTY || Code == EINVAL;
}

}  // namespace kadrin
