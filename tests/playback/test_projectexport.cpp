// Project export: which files go, once each, and how failures are told
// without stopping the export.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <string>

#include "playback/mixdownshow.h"
#include "playback/projectexport.h"
#include "show/dia.h"
#include "support/trashhome.h"

namespace kadrin {
namespace {

using test::TMixdownShow;

QByteArray Contents(const QString& File) {
  QFile f(File);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& File, const QByteArray& Data) {
  QFile f(File);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << File.toStdString();
  f.write(Data);
}

// The file-name parts, in order, as one readable line.
std::string Names(const QStringList& Files) {
  QStringList names;
  for (const QString& f : Files) names.append(QFileInfo(f).fileName());
  return names.join(' ').toStdString();
}

class ProjectExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(s.Dir()).mkpath("pics"));
    ASSERT_TRUE(QDir(s.Dir()).mkpath("out"));
    TDia::SetPictureDir(s.Path("pics"));
    TDia::SetAltPictureDir({});
    // A slide in tray A, one at the last pool index, one without a picture.
    for (const auto& [tray, position, id] :
         {std::tuple{0, 250, 0xA1u}, std::tuple{-1, kPoolSlots - 1, 0xB2u},
          std::tuple{3, 0, 0xC3u}}) {
      auto* dia = new TDia(id);
      s.Show.Dias().SetDia(tray, position, dia);
      if (id != 0xC3u)
        Write(dia->NewPictureFileName(), QByteArray("picture ") + QByteArray::number(id));
    }
    // Two samples share a file, a third names the same file in capitals.
    shared = s.AddSample(0, 0, 200).FileName();
    s.AddSample(1, 1000, 200, false, false, shared);
    const QString upper = QFileInfo(shared).path() + "/" + QFileInfo(shared).fileName().toUpper();
    ASSERT_TRUE(QFile::copy(shared, upper));
    s.AddSample(2, 2000, 200, false, false, upper);
    other = s.AddSample(3, 0, 100).FileName();
  }

  void TearDown() override { TDia::SetPictureDir({}); }

  TMixdownShow s;
  QString shared, other;
};

TEST_F(ProjectExport, EachKindCopiesItsFilesOnce) {
  struct TCase {
    TExportKind Kind;
    QStringList Done;
    QStringList Skipped;
  };
  const QStringList pictures{"000000a1.kdc", "000000b2.kdc"};
  const QStringList waves{QFileInfo(shared).fileName(), QFileInfo(other).fileName()};
  for (const TCase& c :
       {TCase{TExportKind::Pictures, pictures, {}}, TCase{TExportKind::Waves, waves, {}},
        TCase{TExportKind::All, QStringList{"show.kd5"} + pictures + waves, {"show.cfg"}}}) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    const QString folder = s.Path(QString("out/%1").arg(static_cast<int>(c.Kind)));
    Write(s.Path("show.kd5"), "project");
    TProjectExport exporter(s.Show);
    exporter.ProjectFile = s.Path("show.kd5");
    QStringList told;
    exporter.OnFile = [&](int Index, int Count, const QString& File) {
      EXPECT_EQ(Index, told.size());
      EXPECT_EQ(Count, c.Done.size() + c.Skipped.size());
      told.append(File);
    };
    const TExportResult r = exporter.Export(c.Kind, folder);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(Names(r.Done), Names(c.Done));
    EXPECT_EQ(Names(r.Skipped), Names(c.Skipped));
    QStringList all = r.Done + r.Skipped;
    all.sort();
    told.sort();
    EXPECT_EQ(Names(told), Names(all));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), c.Done.size());
    for (const QString& f : r.Done)
      EXPECT_EQ(Contents(folder + "/" + QFileInfo(f).fileName()), Contents(f)) << f.toStdString();
  }
}

// A file that cannot be copied is told with its reason; the rest still go.
TEST_F(ProjectExport, CopyFailureIsToldAndTheExportGoesOn) {
  const QString folder = s.Path("out");
  ASSERT_TRUE(QDir(folder).mkdir("000000a1.kdc"));  // a folder in the way
  Write(folder + "/000000b2.kdc", "old");           // replaced
  TProjectExport exporter(s.Show);
  const TExportResult r = exporter.Export(TExportKind::Pictures, folder);
  ASSERT_EQ(r.Failed.size(), 1u);
  EXPECT_EQ(QFileInfo(r.Failed[0].File).fileName(), "000000a1.kdc");
  EXPECT_TRUE(r.Failed[0].Error.contains("000000a1.kdc")) << r.Failed[0].Error.toStdString();
  EXPECT_TRUE(r.Failed[0].Error.contains("Ordner")) << r.Failed[0].Error.toStdString();
  EXPECT_EQ(Names(r.Done), "000000b2.kdc");
  EXPECT_EQ(Contents(folder + "/000000b2.kdc"), "picture 178");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"000000b2.kdc"});
}

TEST_F(ProjectExport, DeletePicturesPutsEveryPictureFileIntoTheTrash) {
  test::TTrashHome home;
  TProjectExport exporter(s.Show);
  exporter.ProjectFile = s.Path("show.kd5");
  const QStringList pictures = TProjectExport::PictureFiles(s.Show);
  const TExportResult r = exporter.DeletePictures();
  EXPECT_TRUE(r.Ok()) << r.Refusal.toStdString();
  EXPECT_EQ(Names(r.Done), "000000a1.kdc 000000b2.kdc");
  EXPECT_TRUE(QDir(s.Path("pics")).isEmpty());
  EXPECT_TRUE(TProjectExport::PictureFiles(s.Show).isEmpty());
  // From the trash they come back as they were.
  EXPECT_EQ(home.Originals(), pictures);
  for (const QString& f : pictures) ASSERT_TRUE(home.PutBack(f)) << f.toStdString();
  EXPECT_EQ(Contents(s.Path("pics/000000a1.kdc")), "picture 161");
}

// Pictures that another project may use are never taken: a project that was
// never saved, a copy saved elsewhere that still points at the original's
// pictures, and a copy saved beside the original.
TEST_F(ProjectExport, DeletePicturesKeepsWhatOtherProjectsMayUse) {
  test::TTrashHome home;
  ASSERT_TRUE(QDir(s.Dir()).mkpath("kopie"));
  struct TCase {
    const char* what;
    QString project;
    QString other;  // another project file written first
    const char* says;
  } cases[] = {
      {"unnamed", QString(), QString(), "noch nicht gesichert"},
      {"copy elsewhere", s.Path("kopie/show.kd5"), QString(), "außerhalb"},
      {"copy beside", s.Path("show.kd5"), s.Path("show-alt.kd5"), "show-alt.kd5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.other.isEmpty()) Write(c.other, "project");
    TProjectExport exporter(s.Show);
    exporter.ProjectFile = c.project;
    const TPictureDeletion plan = exporter.PlanPictureDeletion();
    EXPECT_TRUE(plan.Files.isEmpty());
    EXPECT_EQ(plan.Kept.size(), 2);
    const TExportResult r = exporter.DeletePictures();
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Refusal.contains(c.says)) << r.Refusal.toStdString();
    EXPECT_TRUE(r.Done.isEmpty());
    EXPECT_EQ(TProjectExport::PictureFiles(s.Show).size(), 2);
    EXPECT_TRUE(home.Originals().isEmpty());
    if (!c.other.isEmpty()) QFile::remove(c.other);
  }
}

}  // namespace
}  // namespace kadrin
