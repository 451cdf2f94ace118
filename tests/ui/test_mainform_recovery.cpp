// The recovery copy: kept while the show is modified, offered and restored
// after a crash, deleted on "Verwerfen", gone after a clean exit.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "playback/projectdocument.h"
#include "settings/settings.h"
#include "show/cue.h"
#include "show/diatrack.h"
#include "show/show.h"
#include "show/showedit.h"
#include "ui/scripted_form.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

void AddSlide(TShow& Show, int32_t Start) {
  TCue c;
  c.Start = Start;
  c.FadeInEnd = Start + 1000;
  c.FadeOutStart = Start + 3000;
  c.FadeOutEnd = Start + 4000;
  ASSERT_GE(Show.DiaTrack(0).InsertCopy(c), 0);
  Show.SetModified(true);
}

QByteArray ReadAll(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ticks of the slow timer until the copy appears; the number of ticks.
int TicksUntil(TScriptedForm& Form, const QString& File) {
  for (int i = 1; i <= 10; ++i) {
    Form.SlowTimerTick();
    if (QFileInfo::exists(File)) return i;
  }
  return -1;
}

QString UnnamedCopy() {
  return TProjectDocument::RecoveryFileName(QString(), TSettings::ProgramFolder());
}

// A named project: the copy comes after 30 s of edits, beside the project and
// never over it; after a crash the next start offers it, and restoring gives
// the edit back as a modified show under the project's own name, which the
// next save writes.
TEST(MainFormRecovery, ACrashedEditIsOfferedAndRestored) {
  QTemporaryDir dir;
  const QString path = dir.filePath("show.kd5");
  const QString copy = path + ".recover";
  {
    TScriptedForm form;
    form.StartUp();
    form.Settings().General.AutoSaveMode = false;
    AddSlide(form.Show(), 1000);
    ASSERT_TRUE(form.SaveProject(path));
    const QByteArray saved = ReadAll(path);
    form.SlowTimerTick();
    EXPECT_FALSE(QFileInfo::exists(copy)) << "not modified: no copy";
    AddSlide(form.Show(), 8000);
    EXPECT_EQ(TicksUntil(form, copy), 6);
    EXPECT_EQ(ReadAll(path), saved);
    EXPECT_TRUE(form.Document().Modified());
    EXPECT_EQ(form.Document().FileName(), QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(copy + ".json"));
    // Not modified again since: the copy is not written again.
    QFile::remove(copy);
    for (int i = 0; i < 8; ++i) form.SlowTimerTick();
    EXPECT_FALSE(QFileInfo::exists(copy));
    {
      TShowEdit edit(form.Show(), "Dia");
      edit.Track(kFirstSlideTrackIndex);
      AddSlide(form.Show(), 16000);
      ASSERT_TRUE(edit.Commit());
    }
    EXPECT_EQ(TicksUntil(form, copy), 6);
    // The crash: the window goes without closing.
  }
  {
    TScriptedForm form;
    form.SetProjectToOpen(path);
    form.choices = {0};
    form.StartUp();
    ASSERT_EQ(form.questions.size(), 1);
    EXPECT_TRUE(form.questions[0].contains(QFileInfo(path).absoluteFilePath()));
    EXPECT_TRUE(form.questions[0].contains(QDate::currentDate().toString("dd.MM.yyyy")))
        << form.questions[0].toStdString();
    EXPECT_EQ(form.choiceButtons[0], QStringList({"Wiederherstellen", "Verwerfen"}));
    EXPECT_EQ(form.Show().DiaTrack(0).Count(), 3);
    EXPECT_TRUE(form.Document().Modified());
    EXPECT_EQ(form.Document().FileName(), QFileInfo(path).absoluteFilePath());
    ASSERT_TRUE(form.SaveProject(form.Document().FileName()));
    EXPECT_FALSE(QFileInfo::exists(copy)) << "the save removes the copy";
    EXPECT_FALSE(QFileInfo::exists(copy + ".json"));
  }
  TScriptedForm form;
  form.SetProjectToOpen(path);
  form.StartUp();  // nothing to offer: a question would fail here
  EXPECT_EQ(form.Show().DiaTrack(0).Count(), 3);
  EXPECT_FALSE(form.Document().Modified());
}

// A copy older than its project (the project saved later by other means) is
// not offered: the project is the newer state.
TEST(MainFormRecovery, AnOlderCopyIsNotOffered) {
  QTemporaryDir dir;
  const QString path = dir.filePath("alt.kd5");
  {
    TScriptedForm form;
    form.StartUp();
    AddSlide(form.Show(), 1000);
    ASSERT_TRUE(form.SaveProject(path));
    AddSlide(form.Show(), 8000);
    EXPECT_GT(TicksUntil(form, path + ".recover"), 0);
  }
  QFile project(path);
  ASSERT_TRUE(project.open(QIODevice::ReadWrite));
  ASSERT_TRUE(project.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                  QFileDevice::FileModificationTime));
  project.close();
  TScriptedForm form;
  form.SetProjectToOpen(path);
  form.StartUp();
  EXPECT_TRUE(form.questions.isEmpty());
  EXPECT_EQ(form.Show().DiaTrack(0).Count(), 1);
}

// An unnamed project keeps its copy in the program folder; "Verwerfen"
// deletes it and starts empty, and a clean exit leaves none behind.
TEST(MainFormRecovery, DiscardedAndCleanExit) {
  {
    TScriptedForm form;
    form.StartUp();
    ASSERT_TRUE(form.Document().FileName().isEmpty());
    AddSlide(form.Show(), 1000);
    EXPECT_GT(TicksUntil(form, UnnamedCopy()), 0);
  }
  {
    TScriptedForm form;
    form.choices = {1};
    form.StartUp();
    ASSERT_EQ(form.questions.size(), 1);
    EXPECT_TRUE(form.questions[0].contains("neuen Projekt"));
    EXPECT_EQ(form.Show().DiaTrack(0).Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(UnnamedCopy()));
    EXPECT_FALSE(QFileInfo::exists(UnnamedCopy() + ".json"));

    // A clean exit, the edit not saved.
    AddSlide(form.Show(), 1000);
    EXPECT_GT(TicksUntil(form, UnnamedCopy()), 0);
    form.answers = {QMessageBox::No};
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(QFileInfo::exists(UnnamedCopy()));
  }
  // "Neu" leaves the project too.
  TScriptedForm form;
  form.StartUp();
  EXPECT_TRUE(form.questions.isEmpty());
  AddSlide(form.Show(), 1000);
  EXPECT_GT(TicksUntil(form, UnnamedCopy()), 0);
  form.answers = {QMessageBox::No};
  form.MenuAction("NeuesProjekt1")->trigger();
  EXPECT_FALSE(QFileInfo::exists(UnnamedCopy()));
}

}  // namespace
}  // namespace kadrin
