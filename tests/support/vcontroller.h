#pragma once
// The virtual controller as a child process for tests: started with a JSON
// command log and stdin control, its pseudo-terminal read from its first
// line; it ends when its input closes.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace kadrin::test {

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
  virtual ~TVirtualControllerProcess() { Finish(); }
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

  // The log entries of the commands received so far that start with Prefix.
  QList<QJsonObject> Commands(const QString& Prefix = {}) const {
    QList<QJsonObject> cmds;
    for (const QJsonObject& e : Log())
      if (e.contains("cmd") && e.value("cmd").toString().startsWith(Prefix)) cmds.append(e);
    return cmds;
  }

  // Commands(Prefix) as soon as there are at least Count, or after Ms.
  QList<QJsonObject> WaitForCommands(int Count, int Ms = 5000, const QString& Prefix = {}) const {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      QList<QJsonObject> cmds = Commands(Prefix);
      if (cmds.size() >= Count || timer.elapsed() >= Ms) return cmds;
      QThread::msleep(20);
    }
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

// No log entry reports an error or a warning.
inline void ExpectCleanLog(const QList<QJsonObject>& Log) {
  for (const QJsonObject& e : Log) {
    EXPECT_FALSE(e.contains("error")) << QJsonDocument(e).toJson(QJsonDocument::Compact).data();
    EXPECT_FALSE(e.contains("warning")) << QJsonDocument(e).toJson(QJsonDocument::Compact).data();
  }
}

}  // namespace kadrin::test
