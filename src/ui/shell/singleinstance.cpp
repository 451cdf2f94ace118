/*
 * Both ends of the single-instance check share one local socket name. HandOver connects as a
 * client, writes one request line and waits for the "OK" line, and each wait is bounded by
 * TimeoutMs. Listen opens the server. Serve answers every connection a later start makes, then
 * emits OpenRequested with the file, or an empty string for RAISE.
 */
#include "ui/shell/singleinstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include "platform/userfiles.h"

namespace kadrin {

namespace {

// The longest request line Serve reads; a peer that sends more than this without a newline is cut
// off.
constexpr int kMaxRequest = 8192;

}  // namespace

TSingleInstance::TSingleInstance(const QString& Name, QObject* parent)
    : QObject(parent), name_(Name) {
  if (name_.isEmpty())
    name_ = QDir(PrivateRuntimeFolder()).filePath(QStringLiteral("kadrin-instance"));
  // Must be set before listen() to take effect; it limits the socket to the current user.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::Serve);
}

bool TSingleInstance::HandOver(const QString& ProjectFile, int TimeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(TimeoutMs)) return false;
  // The path is made absolute so that the running instance opens the same file even though its
  // working folder may differ.
  const QByteArray request =
      ProjectFile.isEmpty() ? QByteArray("RAISE\n")
                            : "OPEN " + QFileInfo(ProjectFile).absoluteFilePath().toUtf8() + '\n';
  socket.write(request);
  if (!socket.waitForBytesWritten(TimeoutMs)) return false;
  // Waits until a whole line has come; any wait that times out returns false, so the caller opens
  // the project itself.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(TimeoutMs)) return false;
  }
  return socket.readLine().trimmed() == "OK";
}

bool TSingleInstance::Listen() {
  if (server_.listen(name_)) return true;
  // Nobody answered HandOver, so a socket in the way is a crashed run's.
  QLocalServer::removeServer(name_);
  return server_.listen(name_);
}

void TSingleInstance::Serve() {
  // Several connections can be pending at one signal, so all of them are taken.
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // Each socket deletes itself once its peer is gone, including after the disconnectFromServer
    // below.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // A partial line waits for more data, unless it already exceeds kMaxRequest bytes.
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kMaxRequest).trimmed();
      QString file;
      if (line.startsWith("OPEN "))
        file = QString::fromUtf8(line.mid(5));
      else if (line != "RAISE") {
        socket->abort();
        return;
      }
      // The answer first: the asking program may end while this one opens.
      socket->write("OK\n");
      socket->flush();
      socket->disconnectFromServer();
      emit OpenRequested(file);
    });
  }
}

}  // namespace kadrin
