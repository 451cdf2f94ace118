// Files from outside that are no regular files (pipes, devices, folders) are
// refused at once instead of blocking or reading without end, and show files
// have a size limit.

#include "platform/inputfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/wavefile.h"

namespace kadrin {
namespace {

TEST(InputFile, OnlyRegularFilesWithinTheLimitAreRead) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.kd5");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString random = dir.filePath("zufall.json");
  // A link to /dev/urandom resolves to a character device, which would otherwise deliver bytes
  // without end.
  ASSERT_TRUE(QFile::link("/dev/urandom", random));
  const QString regular = dir.filePath("show.json");
  {
    QFile f(regular);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
  }
  struct TCase {
    QString Name;
    qint64 MaxSize, ReadAtMost;
    const char* Error;  // empty: read
    QByteArray Data;
  };
  // MaxSize 9 against the 10-byte file shows that one byte over the limit is refused. A ReadAtMost
  // of 4 reads only the first four bytes while the size check still uses MaxSize, and -1 reads the
  // whole file.
  const TCase cases[] = {
      {fifo, 100, -1, "benannte Pipe (FIFO), keine Show-Datei", {}},
      {random, 100, -1, "Gerät, keine Show-Datei", {}},
      {dir.path(), 100, -1, "ist ein Ordner, keine Show-Datei", {}},
      {dir.filePath("fehlt.kd5"), 100, -1, "wurde nicht gefunden", {}},
      {regular, 9, -1, "mehr als 1 MiB", {}},
      {regular, 10, -1, "", "0123456789"},
      {regular, 10, 4, "", "0123"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    // The buffer starts non-empty, so each case proves that a refusal leaves it empty and a read
    // replaces its content rather than appending to it.
    QByteArray data("alt");
    QString error;
    EXPECT_EQ(
        ReadInputFile(c.Name, QStringLiteral("Show-Datei"), c.MaxSize, data, error, c.ReadAtMost),
        *c.Error == '\0');
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << error.toStdString();
    if (*c.Error) {
      // Every refusal names the path it refused.
      EXPECT_TRUE(error.contains(c.Name)) << error.toStdString();
    }
    EXPECT_EQ(data, c.Data);
  }
}

TEST(InputFile, TheShowLimitIsNamedInTheMessage) {
  QTemporaryDir dir;
  QFile f(dir.filePath("riesig.kd5"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Sparse: nothing of it is on the disk.
  ASSERT_TRUE(f.resize(kMaxShowFileSize + 1));
  f.close();
  QByteArray data;
  QString error;
  EXPECT_FALSE(
      ReadInputFile(f.fileName(), QStringLiteral("Show-Datei"), kMaxShowFileSize, data, error));
  EXPECT_TRUE(error.contains(QStringLiteral("256 MiB"))) << error.toStdString();
}

TEST(InputFile, AWaveThatIsAPipeIsRefusedAtOnce) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("klang.wav");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  TWaveFile wave;
  // SetFileName must throw EWaveError for a pipe rather than open it and wait for a writer;
  // reaching the next line fails the test, and after the throw the wave must stay empty.
  try {
    wave.SetFileName(fifo);
    ADD_FAILURE() << "a pipe was taken as a wave file";
  } catch (const EWaveError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("FIFO"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(fifo));
  }
  EXPECT_TRUE(wave.Empty());
}

}  // namespace
}  // namespace kadrin
