// Export of the controller event list as a version 2/3 event-list file, and
// the way back through the legacy import.

#include "controller/legacyexport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "controller/kdx3list.h"
#include "projectfile/legacy.h"
#include "projectfile/showjson.h"
#include "show/show.h"

namespace kadrin {
namespace {

QByteArray ReadAll(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void LoadShow(TShow& Show, const char* Json) {
  QString error;
  ASSERT_TRUE(ShowFromJson(QByteArray(Json), Show, error)) << error.toStdString();
}

QByteArray Record(std::initializer_list<int> Head) {
  QByteArray r(32, '\0');
  int i = 0;
  for (int b : Head) r[i++] = static_cast<char>(b);
  for (int k = 10; k < 30; ++k) r[k] = ' ';
  return r;
}

class LegacyExportTest : public ::testing::Test {
 protected:
  QString Path(const char* Name) const { return dir.filePath(QString::fromLatin1(Name)); }
  QTemporaryDir dir;
  TShow show;
};

TEST_F(LegacyExportTest, EmptyShowIsHeaderAndReservedRecords) {
  QString error;
  ASSERT_TRUE(ExportLegacy(show, Path("empty.kdx"), error)) << error.toStdString();
  QByteArray expected(256, '\0');
  expected.replace(0, 16, QByteArray("KADRIN Data!\r\r\n\x1a", 16));
  EXPECT_EQ(ReadAll(Path("empty.kdx")), expected);
}

TEST_F(LegacyExportTest, RecordLayout) {
  // Projector J lights up over 300 s (index 600, above a byte) and waits for
  // the user at the start; then it goes dark at index 4.
  LoadShow(show, R"({"format": "kadrin-show", "version": 1, "tracks": [{"events": [
      {"tray": 9, "position": 0, "start": 20000, "fadeInEnd": 320000,
       "fadeOutStart": 330000, "fadeOutEnd": 332000, "waitIn": true}]}]})");
  TKdx3List list(show);
  ASSERT_EQ(list.Count(), 2);
  ASSERT_EQ(list.Entry(0).Value, 600);
  QString error;
  ASSERT_TRUE(ExportLegacy(list, Path("j.kdx"), error)) << error.toStdString();
  const QByteArray data = ReadAll(Path("j.kdx"));
  ASSERT_EQ(data.size(), 256 + 2 * 32);
  // type, time 400 and 6600 (LE), mask 0x0200 (LE), value's low byte 0x58,
  // param (level 10, then 0), stop mark 2.
  EXPECT_EQ(data.mid(256, 32), Record({1, 0x90, 0x01, 0, 0, 0x00, 0x02, 0x58, 10, 2}));
  EXPECT_EQ(data.mid(288, 32), Record({1, 0xC8, 0x19, 0, 0, 0x00, 0x02, 0x04, 0, 0}));
}

TEST_F(LegacyExportTest, ReplacesOnlyWhenWritten) {
  QString error;
  EXPECT_FALSE(ExportLegacy(show, Path("missing/dir/x.kdx"), error));
  EXPECT_TRUE(error.contains(QStringLiteral("x.kdx"))) << error.toStdString();
  EXPECT_FALSE(QFile::exists(Path("missing/dir/x.kdx")));

  QFile old(Path("old.kdx"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write(QByteArray(1000, 'x'));
  old.close();
  ASSERT_TRUE(ExportLegacy(show, Path("old.kdx"), error));
  EXPECT_EQ(ReadAll(Path("old.kdx")).size(), 256);
}

TEST_F(LegacyExportTest, RoundTripThroughTheImport) {
  // What the old format can say: full fades at whole half-second indexes,
  // relay switching on the first two aux tracks, CD-player markers.
  LoadShow(show, R"({"format": "kadrin-show", "version": 1,
    "tracks": [
      {"events": [{"tray": 0, "position": 0, "start": 10000, "fadeInEnd": 12000,
                   "fadeOutStart": 20000, "fadeOutEnd": 22000}]},
      {"events": [{"tray": 1, "position": 3, "start": 30000, "fadeInEnd": 31000,
                   "fadeOutStart": 40000, "fadeOutEnd": 41500}]}],
    "auxTracks": [
      {"events": [{"time": 1000, "relays": "AE"}]},
      {"events": [{"time": 5000, "on": false, "relays": "A"}]}],
    "markers": [
      {"time": 7000, "flags": 16, "cdControl": 16777228, "color": 16777215},
      {"time": 8000, "flags": 16, "cdControl": 33816583, "color": 16777215}]})");
  const TKdx3List first(show);
  ASSERT_EQ(first.Count(), 9);
  QString error;
  ASSERT_TRUE(ExportLegacy(first, Path("show.kdx"), error)) << error.toStdString();

  TShow imported;
  const TLegacyResult result = ImportLegacy(imported, Path("show.kdx"));
  ASSERT_TRUE(result.Ok) << result.Error.toStdString();
  EXPECT_EQ(result.Unimported, 0);
  ASSERT_EQ(imported.DiaTrack(1).Count(), 1);
  const TCue& b = *imported.DiaTrack(1).Cue(0);
  EXPECT_EQ(b.Dia->Tray(), 1);
  EXPECT_EQ(b.Dia->Position(), 3);
  EXPECT_EQ(b.Start, 30000);
  EXPECT_EQ(b.FadeInEnd, 31000);
  EXPECT_EQ(b.FadeOutStart, 40000);
  EXPECT_EQ(b.FadeOutEnd, 41500);
  EXPECT_EQ(imported.Markers().Count(), 2);

  const TKdx3List second(imported);
  EXPECT_EQ(LegacyFileData(second), LegacyFileData(first));
}

}  // namespace
}  // namespace kadrin
