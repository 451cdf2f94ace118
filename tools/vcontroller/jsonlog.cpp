#include "jsonlog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <cmath>

#include "errnotext.h"

namespace kadrin {

bool TJsonLog::Open(const QString& path, QString* error) {
  file_.setFileName(path);
  errno = 0;
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    // The open's errno is still there: QFile's own text would be English.
    const int code = errno;
    *error = QStringLiteral("Das Protokoll „%1“ lässt sich nicht anlegen: %2")
                 .arg(path, code != 0 ? ErrnoReason(code) : file_.errorString());
    return false;
  }
  return true;
}

void TJsonLog::Write(const QJsonObject& entry) {
  if (!file_.isOpen()) return;
  // The time and the command lead each line so that it reads like a trace;
  // QJsonObject alone would sort the keys.
  QJsonObject rest = entry;
  QByteArray line = "{";
  for (const char* key : {"t", "cmd", "event", "bytes", "zeros"}) {
    const QString name = QString::fromLatin1(key);
    if (!rest.contains(name)) continue;
    QByteArray value = QJsonDocument(QJsonArray{rest.take(name)}).toJson(QJsonDocument::Compact);
    line += '"' + QByteArray(key) + "\":" + value.mid(1, value.size() - 2) + ',';
  }
  const QByteArray tail = QJsonDocument(rest).toJson(QJsonDocument::Compact);
  if (rest.isEmpty())
    line.back() = '}';
  else
    line += tail.mid(1);
  line += '\n';
  file_.write(line);
  file_.flush();
}

double LogMs(double ms) {
  return std::round(ms * 1000.0) / 1000.0;
}

}  // namespace kadrin
