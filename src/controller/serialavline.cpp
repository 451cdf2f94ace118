/*
 * Translates TLineSettings into a kernel termios2 record for raw binary use and writes it to the
 * descriptor, then reports back the output rate the driver holds. Rates that have a fixed code use
 * it, while any other rate goes through BOTHER with the number itself in the speed fields.
 */
#include "controller/serialavline.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace kadrin {

namespace {

// The fixed rate codes where one exists, so old drivers see what they know.
tcflag_t RateCode(int Baudrate) {
  switch (Baudrate) {
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      // 14400 has no fixed code and gets BOTHER, with 14400 in c_ispeed and c_ospeed.
      return BOTHER;
  }
}

}  // namespace

int ApplyLineSettings(int Fd, const TLineSettings& Settings) {
  termios2 t{};
  // The current record is read first so fields not set below keep the driver's values.
  if (ioctl(Fd, TCGETS2, &t) < 0) return errno;

  // Breaks are counted by the driver, not delivered as NUL bytes.
  t.c_iflag = IGNBRK;
  // Parity checking is enabled only when a parity bit is sent.
  if (Settings.CheckParity && Settings.Parity != 0) t.c_iflag |= INPCK;
  // Flow mode 3 is fcXON_XOF.
  if (Settings.FlowMode == 3) t.c_iflag |= IXON | IXOFF;
  t.c_oflag = 0;
  t.c_lflag = 0;

  // CLOCAL ignores the modem status lines; HUPCL drops them when the port closes.
  t.c_cflag = CREAD | CLOCAL | HUPCL;
  // DataBits 0 is d7bit.
  t.c_cflag |= Settings.DataBits == 0 ? CS7 : CS8;
  switch (Settings.Parity) {
    case 1:
      t.c_cflag |= PARENB | PARODD;
      break;
    case 2:
      t.c_cflag |= PARENB;
      break;
    // With CMSPAR, PARODD selects mark parity and its absence space parity.
    case 3:
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case 4:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  // StopBits 1 is st2bit.
  if (Settings.StopBits == 1) t.c_cflag |= CSTOPB;
  // Flow mode 2 (fcDTR_DSR) sets nothing here.
  if (Settings.FlowMode == 1) t.c_cflag |= CRTSCTS;

  const tcflag_t code = RateCode(Settings.Baudrate);
  t.c_cflag |= code;
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(Settings.Baudrate);

  // XON and XOFF are the ASCII DC1 and DC3 characters.
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;

  if (ioctl(Fd, TCSETS2, &t) < 0) return errno;
  return 0;
}

int ReadLineBaudrate(int Fd) {
  termios2 t{};
  if (ioctl(Fd, TCGETS2, &t) < 0) return -1;
  // A BOTHER rate such as 14400 is read back as the number itself.
  return static_cast<int>(t.c_ospeed);
}

}  // namespace kadrin
