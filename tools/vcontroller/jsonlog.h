#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

namespace kadrin {

// One JSON object per line, flushed at once so that a test or a second
// terminal can follow the controller while it runs.
class TJsonLog {
 public:
  bool Open(const QString& path, QString* error);
  bool IsOpen() const { return file_.isOpen(); }
  void Write(const QJsonObject& entry);

 private:
  QFile file_;
};

// Milliseconds rounded to microseconds, for log entries.
double LogMs(double ms);

}  // namespace kadrin
