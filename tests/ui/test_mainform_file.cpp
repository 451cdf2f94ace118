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

// A damaged project opens with what could be read; the user is told what
// was lost and where, and the project is modified, so saving over the file
// is the user's decision. An intact one opens without a word.
TEST(MainFormFile, ADamagedProjectIsToldAndLeftModified) {
  QTemporaryDir dir;
  const QString path = dir.filePath("show.kd5");
  {
    TScriptedForm form;
    AddEvent(form.Show(), 1000);
    ASSERT_TRUE(form.SaveProject(path));
  }
  TScriptedForm intact;
  ASSERT_TRUE(intact.LoadProject(path));
  EXPECT_TRUE(intact.errors.isEmpty()) << intact.errors.join('\n').toStdString();
  EXPECT_FALSE(intact.Document().Modified());

  // Cut off in the middle of the slide events.
  const QByteArray whole = Bytes(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(whole.left(whole.indexOf("\r\n", whole.size() / 2 + 40) + 2));
  f.close();
  TScriptedForm form;
  ASSERT_TRUE(form.LoadProject(path));
  ASSERT_EQ(form.errors.size(), 1);
  EXPECT_TRUE(form.errors[0].contains("beschädigt") && form.errors[0].contains("Zeile") &&
              form.errors[0].contains("vorzeitig"))
      << form.errors[0].toStdString();
  EXPECT_TRUE(form.Document().Modified());
  EXPECT_EQ(form.Document().FileName(), QFileInfo(path).absoluteFilePath());
}

// Text the project file's code page cannot hold stays in the show; the user
// learns which fields after each save, once.
TEST(MainFormFile, TextTheFileCannotHoldIsToldAfterEachSave) {
  QTemporaryDir dir;
  TScriptedForm form;
  AddEvent(form.Show(), 1000);
  form.Show().DiaTrack(1).SetTitle(QStringLiteral("Ünterwegs €"));
  ASSERT_TRUE(form.SaveProject(dir.filePath("show.kd5")));
  EXPECT_TRUE(form.infos.isEmpty()) << form.infos.join('\n').toStdString();

  form.Show().DiaTrack(1).SetTitle(QStringLiteral("東京"));
  for (int save = 1; save <= 2; ++save) {
    ASSERT_TRUE(form.SaveProject(dir.filePath("show.kd5")));
    ASSERT_EQ(form.infos.size(), save);
    EXPECT_TRUE(form.infos.last().contains("Titel der Diaspur B"))
        << form.infos.last().toStdString();
    EXPECT_EQ(form.Show().DiaTrack(1).Title(), QStringLiteral("東京"));
  }
  EXPECT_TRUE(form.errors.isEmpty());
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
    // The standard layout (preset V, made on the first start) shows it.
    EXPECT_TRUE(form.StatusWindow().isVisible());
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

// What a recording killed by a crash leaves: its hidden side file (a wave
// header whose lengths are behind, then the samples) and its note.
void LeaveTake(const QString& Notes, const QString& Side, const QString& Target, int Frames) {
  QByteArray wave(
      "RIFF\x24\0\0\0WAVEfmt "
      "\x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data\0\0\0\0",
      44);
  wave += QByteArray(Frames * 4, '\x11');
  QFile side(Side);
  ASSERT_TRUE(side.open(QIODevice::WriteOnly));
  side.write(wave);
  side.close();
  ASSERT_TRUE(QDir().mkpath(Notes));
  QFile note(Notes + QStringLiteral("/abc123.take"));
  ASSERT_TRUE(note.open(QIODevice::WriteOnly));
  note.write(Side.toUtf8() + '\n' + Target.toUtf8() + '\n');
}

TEST(MainFormTakes, ARecordingLeftByACrashIsOfferedAtStartUp) {
  QTemporaryDir dir;
  const QString notes = dir.filePath(QStringLiteral("takes"));
  const QString target = dir.filePath(QStringLiteral("aufnahme.wav"));
  const QString side = dir.filePath(QStringLiteral(".aufnahme.wav.kadrin-take-x1y2z3"));
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("alt");
  old.close();
  LeaveTake(notes, side, target, 3 * 44100);

  TScriptedForm form;
  form.SetTakeFolder(notes);
  form.choices = {1};  // "Später": it stays and is asked for again
  form.OfferLeftTakes();
  ASSERT_EQ(form.questions.size(), 1);
  EXPECT_EQ(form.choiceButtons.at(0),
            (QStringList{QStringLiteral("Behalten"), QStringLiteral("Später")}));
  const QString& q = form.questions[0];
  EXPECT_TRUE(q.contains(target) && q.contains(side) && q.contains(QStringLiteral("0:03")))
      << q.toStdString();
  const QString kept = dir.filePath(QStringLiteral("aufnahme-2.wav"));
  EXPECT_TRUE(q.contains(kept)) << q.toStdString();  // the name it would get
  EXPECT_TRUE(QFileInfo::exists(side));

  form.choices = {0};  // "Behalten"
  form.OfferLeftTakes();
  ASSERT_EQ(form.questions.size(), 2);
  EXPECT_FALSE(QFileInfo::exists(side));
  EXPECT_EQ(QFileInfo(kept).size(), 44 + 3 * 44100 * 4);
  EXPECT_EQ(Bytes(target), QByteArray("alt"));
  EXPECT_TRUE(form.errors.isEmpty());
  form.OfferLeftTakes();  // nothing left to offer
  EXPECT_EQ(form.questions.size(), 2);
}

}  // namespace
}  // namespace kadrin
