/*
 * Produces the controller's timecode byte stream: each call returns what to send now, with Z
 * replies on enable, on seek and on ticks that land on a 10 s boundary.
 */
#include "timecode.h"

namespace kadrin {

QByteArray TTimecode::ZReply(qint64 ms) {
  if (ms < 0) ms = 0;
  // For example, 10000 ms gives "Z000A\r", while 12345 ms falls to tenths and gives "Z0007B\r".
  if (ms % 1000 == 0 && ms / 1000 <= 0xFFFF)
    return "Z" + QByteArray::number(ms / 1000, 16).toUpper().rightJustified(4, '0') + "\r";
  return "Z" + QByteArray::number(ms / 100, 16).toUpper().rightJustified(5, '0') + "\r";
}

QByteArray TTimecode::Enable(bool on) {
  if (on == enabled_) return {};
  enabled_ = on;
  return on ? ZReply(timeMs_) : QByteArray();
}

QByteArray TTimecode::Seek(qint64 ms) {
  timeMs_ = ms < 0 ? 0 : ms;
  return enabled_ ? ZReply(timeMs_) : QByteArray();
}

QByteArray TTimecode::Tick() {
  if (!enabled_) return {};
  if (!running_) return ",";
  timeMs_ += kTickMs;
  QByteArray out = ".";
  if (timeMs_ % kSyncEveryMs == 0) out += ZReply(timeMs_);
  return out;
}

}  // namespace kadrin
