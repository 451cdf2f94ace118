#pragma once
// Saving a file so that the old one survives any failure: the bytes go to a
// side file in the target's folder, which replaces the target only once every
// byte is on the disk. Every writer of show files goes through here.

#include <sys/types.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

namespace kadrin {

// Where the bytes of a save go. The system's write(2) normally; a test puts
// in one that fails part-way, as a full disk does.
class TWriteSink {
 public:
  virtual ~TWriteSink() = default;
  // As write(2): the bytes taken, possibly fewer than Size, or -1 with errno
  // set.
  virtual ssize_t Write(int Fd, const char* Data, size_t Size);
};

class TSafeFile : public QIODevice {
 public:
  // Sink: nullptr for the system's.
  explicit TSafeFile(const QString& Target, TWriteSink* Sink = nullptr);
  // Without a successful Commit the side file is removed and the target stays
  // as it was.
  ~TSafeFile() override;
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Before Commit: the previous target is kept under this name as well (an
  // older file of that name goes).
  void SetBackupName(const QString& Backup) { backup_ = Backup; }

  // Creates the side file; side files a killed save of the same target left
  // behind are removed first. False with ErrorText when the target cannot be
  // written.
  bool Open();
  // Flushes the side file to the disk and renames it over the target. False
  // with ErrorText on any failure, also of an earlier write; the target is
  // then untouched and the side file gone.
  bool Commit();
  void Cancel();

  // "Die Datei „target“ kann nicht geschrieben werden: reason".
  const QString& ErrorText() const { return error_; }
  // The errno of the first failure, 0 when none.
  int ErrorCode() const { return errorCode_; }
  const QString& Target() const { return target_; }
  const QString& SideFileName() const { return side_; }

  // The side-file names of Target begin with this.
  static QString SideFilePrefix(const QString& Target);

  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* Data, qint64 MaxSize) override;
  qint64 writeData(const char* Data, qint64 Size) override;

 private:
  bool Fail(int Code, const QString& Detail = QString());
  bool Flush();
  bool KeepBackup();
  void RemoveSideFile();
  void Discard();

  QString target_;
  QString backup_;
  QString side_;
  TWriteSink* sink_;
  int fd_ = -1;
  QByteArray buffer_;
  bool failed_ = false;
  QString error_;
  int errorCode_ = 0;
};

// The file a save of Target replaces: Target itself, or for a symbolic link
// the file it points to (through further links, also when that file does not
// exist yet), so that the link stays and only what it names is replaced.
QString SaveTarget(const QString& Target);
// Six random letters and digits, as the side files' names end.
QString RandomSuffix();

// Removes the side files a killed save of Target (a save target as above)
// left in its folder.
void RemoveStaleSideFiles(const QString& Target);

// Removes the stale side files of Target, then creates a new, empty side file
// beside it with the old target's permissions (a new target: those the umask
// leaves of rw-rw-rw-). Returns the descriptor (opened with Flags besides
// O_CREAT | O_EXCL | O_CLOEXEC) and the file's name in Side, or -1 with errno.
int CreateSideFile(const QString& Target, int Flags, QString& Side);

// The whole file in one go. False with Error (naming Target and the reason)
// when it could not be written; the old file is then unchanged.
bool WriteFileSafely(const QString& Target, QByteArrayView Data, QString& Error,
                     TWriteSink* Sink = nullptr);

}  // namespace kadrin
