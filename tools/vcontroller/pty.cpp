/*
 * Provides the controller's end of a virtual serial port as a POSIX pseudo-terminal. Open creates
 * the master/slave pair, keeps its own slave descriptor, sets raw mode at a rate from the table
 * and makes the master non-blocking. Link and Unlink publish the slave under a fixed path as a
 * symlink. PortSettings reads back the rate and stop bits the program set on the shared slave
 * terminal.
 */
#include "pty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "errnotext.h"

namespace kadrin {

namespace {

struct TSpeed {
  speed_t Code;
  int Baud;
};

// Only these rates are known. Any other baud leaves the terminal's current speed in Open and reads
// back as 0 in PortSettings.
const TSpeed kSpeeds[] = {
    {B300, 300},   {B600, 600},     {B1200, 1200},   {B2400, 2400},   {B4800, 4800},
    {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
};

// The system's reason after a German lead naming the call that failed.
QString ErrnoText(const char* what) {
  return QStringLiteral("Das Pseudo-Terminal lässt sich nicht anlegen (%1): %2")
      .arg(QLatin1String(what), ErrnoReason(errno));
}

}  // namespace

TPty::~TPty() {
  // Removes the link while slavePath_ is still known for the ownership check, then closes both
  // descriptors. A partly failed Open is also cleaned up here.
  Unlink();
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

bool TPty::Open(int baud, QString* error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    *error = ErrnoText("posix_openpt");
    return false;
  }
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    *error = ErrnoText("unlockpt");
    return false;
  }
  const char* name = ptsname(master_);
  if (name == nullptr) {
    *error = ErrnoText("ptsname");
    return false;
  }
  slavePath_ = QString::fromLocal8Bit(name);
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    *error = ErrnoText("open");
    return false;
  }
  // Raw from the start: CR must stay CR in both directions even when the
  // other side never sets up the port.
  termios tio{};
  if (tcgetattr(slave_, &tio) == 0) {
    cfmakeraw(&tio);
    for (const TSpeed& s : kSpeeds) {
      if (s.Baud == baud) cfsetspeed(&tio, s.Code);
    }
    tcsetattr(slave_, TCSANOW, &tio);
  }
  const int flags = fcntl(master_, F_GETFL);
  // Non-blocking, so reading the master when the program has sent nothing returns at once.
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  return true;
}

bool TPty::Link(const QString& linkPath, QString* error) {
  const QFileInfo info(linkPath);
  // A symlink is replaced whatever it points to, but any other existing file makes Link fail.
  if (info.isSymLink()) {
    QFile::remove(linkPath);
  } else if (info.exists()) {
    *error = QStringLiteral("%1 existiert bereits und ist kein symbolischer Link").arg(linkPath);
    return false;
  }
  if (symlink(slavePath_.toLocal8Bit().constData(), linkPath.toLocal8Bit().constData()) != 0) {
    *error = ErrnoText("symlink");
    return false;
  }
  linkPath_ = linkPath;
  return true;
}

void TPty::Unlink() {
  if (linkPath_.isEmpty()) return;
  // Only our own link: another controller may have taken the name since.
  if (QFileInfo(linkPath_).symLinkTarget() == slavePath_) QFile::remove(linkPath_);
  linkPath_.clear();
}

TPortSettings TPty::PortSettings() const {
  TPortSettings settings;
  termios tio{};
  // The program's changes show up through our own slave descriptor, since both refer to the same
  // terminal. Without an open slave, the defaults are returned.
  if (slave_ < 0 || tcgetattr(slave_, &tio) != 0) return settings;
  const speed_t code = cfgetospeed(&tio);
  for (const TSpeed& s : kSpeeds) {
    if (s.Code == code) settings.Baud = s.Baud;
  }
  settings.StopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
  return settings;
}

}  // namespace kadrin
