#pragma once
// One running program per user. The first start listens on a local socket
// that only this user may open; a later start hands its project (or just a
// wish to be shown) to the first one and ends. A request is one line,
// "OPEN <absolute path>" or "RAISE", answered by "OK".

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kadrin {

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  // Name: the socket's path; empty for the user's runtime folder.
  explicit TSingleInstance(const QString& Name = QString(), QObject* parent = nullptr);

  const QString& Name() const { return name_; }
  // Hands the request to a running instance: true when it answered, and this
  // one should end. False when none runs or it did not answer in time; the
  // project is then this one's to open, so it is never lost.
  bool HandOver(const QString& ProjectFile, int TimeoutMs = 3000);
  // Starts answering later starts. A socket left behind by a crash is
  // replaced. False when the socket cannot be made (the program then just
  // runs without the check).
  bool Listen();

 signals:
  // A later start asked to open FileName (empty: only to be shown).
  void OpenRequested(const QString& FileName);

 private:
  void Serve();

  QString name_;
  QLocalServer server_;
};

}  // namespace kadrin
