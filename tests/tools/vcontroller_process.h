#pragma once
// The virtual controller as a child process for tests: started with a JSON
// command log and stdin control, its pseudo-terminal read from its first
// line; it ends when its input closes.

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kadrin::vctest {

class TVirtualControllerProcess {
 public:
  // Args come after "--log LOG --stdin-control"; LogPath empty = a private file.
  explicit TVirtualControllerProcess(const QStringList& Args, const QString& LogPath = QString())
      : logPath_(LogPath.isEmpty() ? dir_.filePath("log.jsonl") : LogPath) {
    process_.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-vcontroller"),
                   QStringList{"--log", logPath_, "--stdin-control"} + Args);
    QElapsedTimer timer;
    timer.start();
    while (!process_.canReadLine() && timer.elapsed() < 10000) process_.waitForReadyRead(100);
    const QByteArray first = process_.readLine().trimmed();
    if (first.startsWith("PTY ")) path_ = QString::fromLocal8Bit(first.mid(4));
  }
  ~TVirtualControllerProcess() { Finish(); }
  TVirtualControllerProcess(const TVirtualControllerProcess&) = delete;
  TVirtualControllerProcess& operator=(const TVirtualControllerProcess&) = delete;

  // The pseudo-terminal to open as the controller's port; empty when the
  // controller did not start.
  const QString& Path() const { return path_; }
  const QString& LogPath() const { return logPath_; }
  QProcess& Process() { return process_; }

  // The command log so far, one object per line.
  QList<QJsonObject> Log() const {
    QList<QJsonObject> entries;
    QFile file(logPath_);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.isEmpty()) entries.append(QJsonDocument::fromJson(line).object());
    return entries;
  }

  // Ends the controller, which logs what is still on its line, and returns
  // the whole log.
  QList<QJsonObject> Finish() {
    if (process_.state() != QProcess::NotRunning) {
      process_.closeWriteChannel();
      if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
      }
    }
    return Log();
  }

 private:
  QTemporaryDir dir_;
  QString logPath_;
  QProcess process_;
  QString path_;
};

}  // namespace kadrin::vctest
