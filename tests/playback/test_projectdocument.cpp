// The open project's file work: opening keeps the show on a bad file, saving
// keeps the old file and the flag on failure, autosave's timing and place.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../platform/test_failingsink.h"
#include "platform/markerlist.h"
#include "playback/projectdocument.h"
#include "show/cue.h"
#include "show/diatrack.h"
#include "show/show.h"

namespace kadrin {
namespace {

QByteArray Bytes(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A show with one slide event and one marker, so a loss shows.
void Fill(TShow& Show, int32_t Start) {
  TCue c;
  c.Start = Start;
  c.FadeInEnd = Start + 1000;
  c.FadeOutStart = Start + 3000;
  c.FadeOutEnd = Start + 4000;
  ASSERT_GE(Show.DiaTrack(0).InsertCopy(c), 0);
  TMarker m;
  m.Time = Start;
  m.Name = QStringLiteral("Anfang");
  Show.Markers().Add(m);
  Show.BuildAllCueLists();
}

struct TDocFixture {
  QTemporaryDir dir;
  TShow show;
  TProjectDocument doc{show};
  QString Path(const char* Name) const { return dir.filePath(QLatin1String(Name)); }
};

TEST(ProjectDocument, SaveOpenAndNew) {
  TDocFixture f;
  Fill(f.show, 2000);
  f.show.SetModified(true);
  QString error;
  EXPECT_FALSE(f.doc.Save(QString(), error));  // no name yet
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(f.doc.Modified());
  ASSERT_TRUE(f.doc.Save(f.Path("erste"), error)) << error.toStdString();
  EXPECT_EQ(f.doc.FileName(), QFileInfo(f.Path("erste.kd5")).absoluteFilePath());
  EXPECT_FALSE(f.doc.Modified());

  TShow other;
  TProjectDocument second(other);
  const TLoadResult r = second.Open(f.Path("erste.kd5"));
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(other.DiaTrack(0).Count(), 1);
  EXPECT_EQ(other.Markers().Count(), 1);
  EXPECT_EQ(second.FileName(), f.doc.FileName());
  EXPECT_FALSE(second.Modified());

  second.New();
  EXPECT_EQ(other.DiaTrack(0).Count(), 0);
  EXPECT_TRUE(second.FileName().isEmpty());
  EXPECT_FALSE(second.Modified());
}

// A damaged or foreign file names itself and its fault; the show the user
// had stays, with its name.
TEST(ProjectDocument, ABadFileLeavesTheShowAsItWas) {
  TDocFixture f;
  Fill(f.show, 2000);
  QString error;
  ASSERT_TRUE(f.doc.Save(f.Path("gut"), error));
  struct {
    const char* name;
    QByteArray bytes;
  } const cases[] = {
      {"leer.kd5", QByteArray()},
      {"fremd.kd5", QByteArray("RIFF....WAVEfmt \x10\0\0\0", 20)},
      {"text.kd5", QByteArray("Das ist\nkein\nProjekt\nsondern\nein\nBrief\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile out(f.Path(c.name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.bytes);
    out.close();
    const TLoadResult r = f.doc.Open(f.Path(c.name));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains(f.Path(c.name))) << r.Error.toStdString();
    EXPECT_EQ(f.show.DiaTrack(0).Count(), 1);
    EXPECT_EQ(f.show.Markers().Count(), 1);
    EXPECT_EQ(f.doc.FileName(), QFileInfo(f.Path("gut.kd5")).absoluteFilePath());
  }
  const TLoadResult missing = f.doc.Open(f.Path("fehlt.kd5"));
  EXPECT_FALSE(missing.Ok);
  EXPECT_EQ(f.show.DiaTrack(0).Count(), 1);
}

// Saving onto a full disk: a message, the old file and the modified flag
// stay.
TEST(ProjectDocument, AFailedSaveKeepsTheOldFileAndTheFlag) {
  TDocFixture f;
  Fill(f.show, 2000);
  QString error;
  ASSERT_TRUE(f.doc.Save(f.Path("show"), error));
  const QByteArray before = Bytes(f.Path("show.kd5"));
  ASSERT_FALSE(before.isEmpty());
  Fill(f.show, 9000);
  f.show.SetModified(true);
  platformtest::TFailingSink full(100, ENOSPC);
  f.doc.Options.Sink = &full;
  error.clear();
  EXPECT_FALSE(f.doc.Save(QString(), error));
  f.doc.Options.Sink = nullptr;
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Bytes(f.Path("show.kd5")), before);
  EXPECT_TRUE(f.doc.Modified());
  EXPECT_EQ(f.doc.FileName(), QFileInfo(f.Path("show.kd5")).absoluteFilePath());
}

// Every five seconds the count grows; at the interval a copy is written
// beside the project (or into the program folder), the name and the
// modified flag stay.
TEST(ProjectDocument, AutosaveTimingAndPlace) {
  TDocFixture f;
  QTemporaryDir program;
  Fill(f.show, 2000);
  f.show.SetModified(true);
  QString error;
  using A = TProjectDocument::TAutosave;
  // Unnamed: into the program folder, after 15 s with an interval of 12 s.
  EXPECT_EQ(f.doc.AutosaveTick(true, 12, program.path(), error), A::Nothing);
  EXPECT_EQ(f.doc.AutosaveTick(true, 12, program.path(), error), A::Nothing);
  EXPECT_EQ(f.doc.AutosaveTick(true, 12, program.path(), error), A::Saved);
  EXPECT_TRUE(QFileInfo::exists(QDir(program.path()).filePath("autosave.kd5")));
  EXPECT_TRUE(f.doc.FileName().isEmpty());
  EXPECT_TRUE(f.doc.Modified());
  // Switched off: nothing counts.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(f.doc.AutosaveTick(false, 5, program.path(), error), A::Nothing);
  // Named: beside the project.
  ASSERT_TRUE(f.doc.Save(f.Path("show"), error));
  f.show.SetModified(true);
  EXPECT_EQ(f.doc.AutosaveTick(true, 5, program.path(), error), A::Saved);
  EXPECT_TRUE(QFileInfo::exists(f.Path("autosave.kd5")));
  EXPECT_EQ(f.doc.FileName(), QFileInfo(f.Path("show.kd5")).absoluteFilePath());
  EXPECT_TRUE(f.doc.Modified());
  // The autosave file itself, opened as the project, is never written over.
  ASSERT_TRUE(f.doc.Open(f.Path("autosave.kd5")).Ok);
  const QByteArray before = Bytes(f.Path("autosave.kd5"));
  Fill(f.show, 9000);
  EXPECT_EQ(f.doc.AutosaveTick(true, 5, program.path(), error), A::Nothing);
  EXPECT_EQ(Bytes(f.Path("autosave.kd5")), before);
}

}  // namespace
}  // namespace kadrin
