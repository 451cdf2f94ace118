// The user's files go to the desktop's trash: a deleted file can be put back,
// and without a trash nothing is deleted.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/userfiles.h"
#include "support/trashhome.h"

namespace kadrin {
namespace {

// Whether File holds Data; with Make, it is written first.
bool Holds(const QString& File, const QByteArray& Data, bool Make = false) {
  QFile f(File);
  if (Make) return f.open(QIODevice::WriteOnly) && f.write(Data) == Data.size();
  return f.open(QIODevice::ReadOnly) && f.readAll() == Data;
}

TEST(Trash, ATrashedFileLandsInTheUsersTrashAndCanBePutBack) {
  test::TTrashHome home;
  EXPECT_EQ(UserTrashFolder(), home.Trash());
  QTemporaryDir dir;
  // A name the trash info must escape.
  const QString file = dir.filePath("Bild 100% fertig.kdc");
  ASSERT_TRUE(Holds(file, "picture", true));
  QString error;
  ASSERT_TRUE(MoveToTrash(file, error)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(home.Originals(), QStringList{file});
  EXPECT_EQ(QDir(home.Trash() + "/files").entryList(QDir::Files).size(), 1);

  ASSERT_TRUE(home.PutBack(file));
  EXPECT_TRUE(Holds(file, "picture"));
  EXPECT_TRUE(home.Originals().isEmpty());

  // A file that is gone is told, not trashed.
  EXPECT_FALSE(MoveToTrash(dir.filePath("weg.kdc"), error));
  EXPECT_TRUE(error.contains("weg.kdc")) << error.toStdString();
}

TEST(Trash, WithoutATrashTheFileStays) {
  test::TTrashHome home;
  QTemporaryDir dir;
  // The user's data folder is a file: no trash can be made in it.
  ASSERT_TRUE(Holds(dir.filePath("keine-daten"), "", true));
  qputenv("XDG_DATA_HOME", dir.filePath("keine-daten").toLocal8Bit());
  const QString file = dir.filePath("bild.kdc");
  ASSERT_TRUE(Holds(file, "picture", true));
  QString error;
  EXPECT_FALSE(MoveToTrash(file, error));
  EXPECT_TRUE(error.contains("Papierkorb")) << error.toStdString();
  EXPECT_TRUE(error.contains("bild.kdc")) << error.toStdString();
  EXPECT_TRUE(Holds(file, "picture"));
}

}  // namespace
}  // namespace kadrin
