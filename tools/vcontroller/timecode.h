#pragma once

#include <QByteArray>

namespace kadrin {

// The controller as a timecode source: a 'Z' with its time when the time is
// set or jumps and every ten seconds, and one tick per 50 ms in between,
// '.' while running and ',' while stopped.
class TTimecode {
 public:
  static constexpr int kTickMs = 50;
  static constexpr int kSyncEveryMs = 10000;

  bool Enabled() const { return enabled_; }
  bool Running() const { return running_; }
  qint64 TimeMs() const { return timeMs_; }

  // Each returns the bytes to send now.
  QByteArray Enable(bool on);
  void SetRunning(bool on) { running_ = on; }
  QByteArray Seek(qint64 ms);
  QByteArray Tick();

  // 'Z' with four digits of seconds on whole seconds, else five or more
  // digits of tenths; four digits would be read as seconds.
  static QByteArray ZReply(qint64 ms);

 private:
  bool enabled_ = false;
  bool running_ = false;
  qint64 timeMs_ = 0;
};

}  // namespace kadrin
