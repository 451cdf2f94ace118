// The main window's file commands with the user's answers scripted: the save
// question answered each way, a bad file, a failed save, autosave and the
// project opened at the next start.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>

#include "playback/projectdocument.h"
#include "show/cue.h"
#include "show/diatrack.h"
#include "show/show.h"
#include "ui/playback/statuswindow.h"
#include "ui/scripted_form.h"
#include "ui/shell/mainform.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

void AddEvent(TShow& Show, int32_t Start) {
  TCue c;
  c.Start = Start;
  c.FadeInEnd = Start + 1000;
  c.FadeOutStart = Start + 3000;
  c.FadeOutEnd = Start + 4000;
  ASSERT_GE(Show.DiaTrack(0).InsertCopy(c), 0);
  Show.SetModified(true);
}

QByteArray Bytes(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Trigger(TMainForm& F, const char* Action) {
  QAction* a = F.MenuAction(QString::fromLatin1(Action));
  ASSERT_TRUE(a) << Action;
  a->trigger();
}

// "Neues Projekt" over a changed, saved-once project: each answer to the
// save question.
TEST(MainFormFile, TheSaveQuestionAnsweredEachWay) {
  using B = QMessageBox;
  struct TCase {
    const char* what;
    bool named;
    std::deque<B::StandardButton> answers;
    std::deque<QString> dialogs;
    bool becomesNew;
    bool fileChanges;
  };
  const TCase cases[] = {
      {"yes saves, then starts anew", true, {B::Yes}, {}, true, true},
      {"no discards", true, {B::No}, {}, true, false},
      {"cancel keeps everything", true, {B::Cancel}, {}, false, false},
      {"yes on an unnamed project asks for a name", false, {B::Yes}, {"neu"}, true, true},
      {"cancelling that name keeps everything", false, {B::Yes}, {""}, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    TScriptedForm form;
    const QString path = dir.filePath(c.named ? "show.kd5" : "neu.kd5");
    AddEvent(form.Show(), 1000);
    if (c.named) {
      ASSERT_TRUE(form.SaveProject(path));
    }
    const QByteArray before = Bytes(path);
    AddEvent(form.Show(), 8000);
    ASSERT_TRUE(form.Document().Modified());
    form.answers = c.answers;
    for (const QString& d : c.dialogs) form.fileNames.push_back(d.isEmpty() ? d : dir.filePath(d));
    Trigger(form, "NeuesProjekt1");
    EXPECT_EQ(form.questions.size(), 1);
    EXPECT_TRUE(form.answers.empty());
    EXPECT_TRUE(form.fileNames.empty());
    EXPECT_EQ(form.Show().DiaTrack(0).Count(), c.becomesNew ? 0 : 2);
    EXPECT_EQ(form.Document().Modified(), !c.becomesNew);
    EXPECT_EQ(Bytes(path) != before, c.fileChanges);
    EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();
  }
}

// Closing with unsaved changes always asks; cancel keeps the window.
TEST(MainFormFile, ClosingAsksFirst) {
  TScriptedForm form;
  form.show();
  AddEvent(form.Show(), 1000);
  form.answers = {QMessageBox::Cancel};
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  form.answers = {QMessageBox::No};
  EXPECT_TRUE(form.close());
  EXPECT_EQ(form.questions.size(), 2);
}

// A damaged file: the message names it, the show stays; a failed save keeps
// the old file and the flag.
TEST(MainFormFile, BadFilesAndFailedSaves) {
  QTemporaryDir dir;
  TScriptedForm form;
  AddEvent(form.Show(), 1000);
  ASSERT_TRUE(form.SaveProject(dir.filePath("gut.kd5")));
  QFile bad(dir.filePath("kaputt.kd5"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("kein Projekt\nsondern Text\n");
  bad.close();
  form.fileNames = {dir.filePath("kaputt.kd5")};
  Trigger(form, "Oeffnen1");
  ASSERT_EQ(form.errors.size(), 1);
  EXPECT_TRUE(form.errors[0].contains("kaputt.kd5"));
  EXPECT_EQ(form.Show().DiaTrack(0).Count(), 1);
  EXPECT_TRUE(form.windowTitle().contains("gut.kd5"));

  // "Speichern unter" into a folder that does not exist.
  AddEvent(form.Show(), 8000);
  form.fileNames = {dir.filePath("fehlt/anders.kd5")};
  Trigger(form, "SpeichernUnter1");
  EXPECT_EQ(form.errors.size(), 2);
  EXPECT_TRUE(form.Document().Modified());
  EXPECT_TRUE(form.Document().FileName().endsWith("gut.kd5"));
}

// Autosave writes a copy every "AutoSaveTime" seconds in steps of five; the
// next start opens the last project when "AutoLoad" is on.
TEST(MainFormFile, AutosaveAndTheNextStart) {
  QTemporaryDir dir;
  {
    TScriptedForm form;
    form.StartUp();
    EXPECT_TRUE(form.SlowTimer().isActive());
    EXPECT_EQ(form.SlowTimer().interval(), 5000);
    form.Settings().General.AutoSaveMode = true;
    form.Settings().General.AutoSaveTime = 12;
    form.Settings().General.AutoLoad = true;
    AddEvent(form.Show(), 1000);
    ASSERT_TRUE(form.SaveProject(dir.filePath("show.kd5")));
    AddEvent(form.Show(), 8000);
    form.SlowTimerTick();
    form.SlowTimerTick();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("autosave.kd5")));
    form.SlowTimerTick();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("autosave.kd5")));
    EXPECT_TRUE(form.Document().Modified());
    form.answers = {QMessageBox::No};
    form.show();
    EXPECT_TRUE(form.close());
  }
  {
    TScriptedForm form;
    form.StartUp();
    EXPECT_EQ(QFileInfo(form.Document().FileName()).fileName(), QStringLiteral("show.kd5"));
    EXPECT_EQ(form.Show().DiaTrack(0).Count(), 1);
    form.Settings().General.AutoLoad = false;
    form.show();
    EXPECT_TRUE(form.close());
  }
  {
    TScriptedForm form;
    form.StartUp();
    EXPECT_TRUE(form.Document().FileName().isEmpty());
    // A project named on the command line wins.
    TScriptedForm named;
    named.SetProjectToOpen(dir.filePath("show.kd5"));
    named.StartUp();
    EXPECT_EQ(named.Show().DiaTrack(0).Count(), 1);
  }
}

// The controller status window: shown from "Fenster", its tiles travel with
// the project.
TEST(MainFormFile, TheStatusWindowAndItsTilesTravelWithTheProject) {
  QTemporaryDir dir;
  {
    TScriptedForm form;
    form.StartUp();
    EXPECT_FALSE(form.StatusWindow().isVisible());
    form.show();
    Trigger(form, "ProjektorStatus1");
    EXPECT_TRUE(form.StatusWindow().isVisible());
    form.StatusWindow().SetRelayShown(0, true, QPoint(200, 4));
    ASSERT_TRUE(form.SaveProject(dir.filePath("show.kd5")));
    Trigger(form, "ProjektorStatus1");
    EXPECT_FALSE(form.StatusWindow().isVisible());
  }
  TScriptedForm form;
  form.SetProjectToOpen(dir.filePath("show.kd5"));
  form.StartUp();
  EXPECT_NE(form.StatusWindow().Relay(0), nullptr);
  EXPECT_EQ(form.StatusWindow().Relay(1), nullptr);
  // A new project takes the standard's tiles again.
  form.LoadProject(QString());
  EXPECT_EQ(form.StatusWindow().Relay(0), nullptr);
}

}  // namespace
}  // namespace kadrin
