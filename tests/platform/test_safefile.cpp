// Saving through a side file: a failing disk never costs the old file, the
// reasons are told in German, and a killed save's leftovers go at the next.

#include "platform/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/syserror.h"
#include "platform/test_failingsink.h"

namespace kadrin {
namespace {

using platformtest::TFailingSink;

// Returns the marker text "(fehlt)" when the file cannot be opened, so a vanished target fails the
// comparison instead of reading as an empty array.
QByteArray ReadAll(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
}

// The ASSERT here returns only from this helper, so a failed open still lets the calling test run
// on.
void WriteRaw(const QString& Name, const QByteArray& Data) {
  QFile f(Name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(Data);
}

// Hidden files are listed too, so dot-prefixed side files count as leftovers, and the list is
// sorted by name so it can be compared with a literal list.
QStringList Entries(const QTemporaryDir& Dir) {
  return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Repeats a to z, so any lost, doubled or shifted piece changes the bytes; for example, index 27
// holds 'b'.
QByteArray Content(qsizetype Size) {
  QByteArray data(Size, '\0');
  for (qsizetype i = 0; i < Size; ++i) data[i] = static_cast<char>('a' + i % 26);
  return data;
}

TEST(SafeFile, ShortAndInterruptedWritesStillWriteEverything) {
  QTemporaryDir dir;
  const QString target = dir.filePath("show.json");
  const QByteArray data = Content(200000);
  // 1 << 30, the value passed as After in the next test, lies far beyond the 200000 bytes written,
  // so this save must succeed and leave only the target behind.
  TFailingSink sink(1 << 30, ENOSPC);
  QString error;
  ASSERT_TRUE(WriteFileSafely(target, data, error, &sink)) << error.toStdString();
  EXPECT_EQ(ReadAll(target), data);
  EXPECT_EQ(Entries(dir), QStringList{"show.json"});
}

TEST(SafeFile, AFailingDiskLeavesTheOldFileAndNoSideFile) {
  // Code is the errno the sink raises, Reason is the German text the error must contain, and After
  // is passed as the sink's first argument.
  struct TCase {
    int Code;
    const char* Reason;
    int64_t After;
  };
  // The failures come at the first byte, partway through the write, and at 65536, and every After
  // value is below the 100000 bytes written, so each case fails.
  const TCase cases[] = {
      {ENOSPC, "Kein Speicherplatz auf dem Gerät", 0},
      {ENOSPC, "Kein Speicherplatz auf dem Gerät", 70000},
      {EDQUOT, "Speicherkontingent", 1000},
      {EFBIG, "zu groß", 5},
      {EIO, "Ein-/Ausgabefehler", 65536},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Reason);
    QTemporaryDir dir;
    const QString target = dir.filePath("alt.kd5");
    WriteRaw(target, "die alte Datei");
    TFailingSink sink(c.After, c.Code);
    QString error;
    EXPECT_FALSE(WriteFileSafely(target, Content(100000), error, &sink));
    // The target must be named inside German quotation marks „…“.
    EXPECT_TRUE(error.contains(QStringLiteral("„") + target + QStringLiteral("“")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.Reason))) << error.toStdString();
    EXPECT_EQ(ReadAll(target), "die alte Datei");
    // After the failure the folder holds only the untouched old file and no side file.
    EXPECT_EQ(Entries(dir), QStringList{"alt.kd5"});
  }
}

TEST(SafeFile, StreamedWritesStopAtTheFirstFailure) {
  QTemporaryDir dir;
  const QString target = dir.filePath("block.kb5");
  WriteRaw(target, "alt");
  // Each write is 18 bytes. The loop stops at the first negative return, and its 20000 rounds cap
  // it if no write is ever refused, so that case fails the check instead of spinning.
  TFailingSink sink(100, ENOSPC);
  TSafeFile file(target, &sink);
  ASSERT_TRUE(file.Open());
  bool refused = false;
  for (int i = 0; i < 20000 && !refused; ++i) refused = file.write("0123456789ABCDEF\r\n") < 0;
  EXPECT_TRUE(refused);
  // Commit after a refused write must fail and still report the errno from the first failure.
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.ErrorCode(), ENOSPC);
  EXPECT_EQ(ReadAll(target), "alt");
  EXPECT_EQ(Entries(dir), QStringList{"block.kb5"});
}

TEST(SafeFile, AKilledSavesSideFileGoesAtTheNextSave) {
  QTemporaryDir dir;
  const QString target = dir.filePath("show.kd5");
  WriteRaw(target, "alt");
  // What a save killed before its rename leaves behind, and files that only
  // look similar.
  const QString stale = TSafeFile::SideFilePrefix(target) + "x7k2qa";
  WriteRaw(stale, "halb");
  WriteRaw(TSafeFile::SideFilePrefix(dir.filePath("other.kd5")) + "abcdef", "fremd");
  WriteRaw(TSafeFile::SideFilePrefix(target) + "toolong1", "fremd");
  {
    // Dropped without Commit: nothing changes.
    TSafeFile file(target);
    ASSERT_TRUE(file.Open());
    file.write("neu");
  }
  EXPECT_EQ(ReadAll(target), "alt");
  // The leftover is already gone after Open and the drop, before any save has been committed.
  EXPECT_FALSE(QFile::exists(stale));
  QString error;
  ASSERT_TRUE(WriteFileSafely(target, "neu", error)) << error.toStdString();
  EXPECT_EQ(ReadAll(target), "neu");
  EXPECT_EQ(Entries(dir), (QStringList{".other.kd5.kadrin-save-abcdef",
                                       ".show.kd5.kadrin-save-toolong1", "show.kd5"}));
}

TEST(SafeFile, BackupPermissionsAndLinks) {
  QTemporaryDir dir;
  const QString target = dir.filePath("show.kd5");
  const QString backup = dir.filePath("show.bak");
  WriteRaw(target, "erste");
  WriteRaw(backup, "uralt");
  // The mode is set to 0640 so the check after Commit shows the new file takes the target's
  // permissions.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
  TSafeFile file(target);
  file.SetBackupName(backup);
  ASSERT_TRUE(file.Open());
  file.write("zweite");
  ASSERT_TRUE(file.Commit()) << file.ErrorText().toStdString();
  EXPECT_EQ(ReadAll(target), "zweite");
  // The backup now holds the previous content, and the older backup is overwritten.
  EXPECT_EQ(ReadAll(backup), "erste");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // Saving through a link writes the file it names and keeps the link.
  const QString link = dir.filePath("link.kd5");
  ASSERT_TRUE(QFile::link(target, link));
  QString error;
  ASSERT_TRUE(WriteFileSafely(link, "dritte", error)) << error.toStdString();
  // The link is still a link after the save, and the new bytes went to the file it names.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadAll(target), "dritte");
}

TEST(SafeFile, TargetsThatCannotBeWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("ordner.kd5"));
  struct TCase {
    QString Target;
    const char* Reason;
  };
  // An empty Reason always matches, so for /proc/version only the path must appear in the error.
  const TCase cases[] = {
      {dir.filePath("ordner.kd5"), "Ordner"},
      {dir.filePath("fehlt/show.kd5"), "nicht gefunden"},
      {dir.filePath(QString(300, 'x') + ".kd5"), "zu lang"},
      {"/proc/version", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Target.toStdString());
    QString error;
    EXPECT_FALSE(WriteFileSafely(c.Target, "neu", error));
    EXPECT_TRUE(error.contains(c.Target)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.Reason))) << error.toStdString();
  }
  // No side files and no partial targets are left. The folder ordner.kd5 is not listed because
  // Entries lists files only.
  EXPECT_EQ(Entries(dir), QStringList{});
}

TEST(SafeFile, ReasonsAreGermanAndNeverUnknown) {
  // Besides real errors, the list holds 0 and 99999. Each text must be non-empty, must not say
  // "Unknown", and must differ from all the others.
  const int codes[] = {ENOSPC, EACCES,  EPERM,  EROFS,        EDQUOT, EFBIG, EIO,
                       ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG, 0,      EXDEV, 99999};
  QStringList seen;
  for (int code : codes) {
    const QString text = SystemErrorText(code);
    EXPECT_FALSE(text.isEmpty()) << code;
    EXPECT_FALSE(text.contains(QStringLiteral("Unknown"), Qt::CaseInsensitive))
        << text.toStdString();
    EXPECT_FALSE(seen.contains(text)) << text.toStdString();
    seen.append(text);
  }
  EXPECT_EQ(SystemErrorText(ENOSPC), QStringLiteral("Kein Speicherplatz auf dem Gerät"));
}

}  // namespace
}  // namespace kadrin
