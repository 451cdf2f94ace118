/*
 * Checks TIniFile in both directions: parsing bytes into sections and names that are matched
 * without regard to case, and writing a file that reads back, with reading and writing failing on
 * a missing file, a folder or an unreachable path.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "settings/inifile.h"

namespace kadrin {
namespace {

// Ignored are a line before any section, lines without '=' or without a name, ';' comments and
// everything under the unclosed "[broken" header; of two names differing only in case the first
// wins, spaces are trimmed, only the first '=' splits, "[display]" adds to Display, and bytes that
// are not UTF-8 read as the same text as the UTF-8 ones.
TEST(TIniFileTest, ParsesAsTheProfileFunctionsDo) {
  const TIniFile file = TIniFile::FromBytes(
      "stray=1\r\n"
      "[Display]\r\n"
      "  Alpin = 0 \r\n"
      "; comment=1\r\n"
      "alpin=1\r\n"
      "no equals sign\r\n"
      "=no name\r\n"
      "[broken\r\n"
      "Hidden=1\r\n"
      "[display]\r\n"
      "Extra=a=b\r\n"
      "[Latin]\nName=Gr\xf6\xdf"
      "e\n"
      "[Utf8]\nName=Gr\xc3\xb6\xc3\x9f"
      "e\n");
  EXPECT_EQ(file.Value("DISPLAY", "ALPIN"), QStringLiteral("0"));
  EXPECT_EQ(file.Value("Display", "Extra"), QStringLiteral("a=b"));
  EXPECT_FALSE(file.Value("Display", "stray"));
  EXPECT_FALSE(file.Value("Display", "Hidden"));
  EXPECT_FALSE(file.Value("broken", "Hidden"));
  EXPECT_FALSE(file.Value("Display", "comment"));
  EXPECT_EQ(file.Value("Latin", "Name"), QStringLiteral("Größe"));
  EXPECT_EQ(file.Value("Utf8", "Name"), QStringLiteral("Größe"));
}

TEST(TIniFileTest, WritesThroughASideFileAndReadsBack) {
  QTemporaryDir dir;
  const QString name = dir.filePath("show.cfg");
  TIniFile file;
  file.SetValue("General", "ProjectTitle", "Größe\nzweite Zeile");
  file.SetValue("General", "ProjectTitle", "Größe €");  // replaces
  file.SetValue("Validate", "Magic", "2345682");
  QString error;
  ASSERT_TRUE(file.Write(name, error)) << error.toStdString();
  QFile raw(name);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  // The second SetValue replaced the first, and the output uses CRLF line ends, UTF-8 and a blank
  // line between sections.
  EXPECT_EQ(raw.readAll(), QByteArray("[General]\r\nProjectTitle=Gr\xc3\xb6\xc3\x9f"
                                      "e \xe2\x82\xac\r\n"
                                      "\r\n[Validate]\r\nMagic=2345682\r\n"));
  TIniFile read;
  ASSERT_TRUE(TIniFile::Read(name, read));
  EXPECT_EQ(read.Value("general", "projecttitle"), QStringLiteral("Größe €"));

  EXPECT_FALSE(TIniFile::Read(dir.filePath("missing.cfg"), read));
  EXPECT_TRUE(read.IsEmpty());
  EXPECT_FALSE(TIniFile::Read(dir.path(), read));  // a folder
  EXPECT_FALSE(file.Write(dir.filePath("no/such/folder/x.cfg"), error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace kadrin
