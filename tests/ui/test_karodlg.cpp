// The card export dialog through the main window: the same files as
// kadrin-cli card-export, a stop during the mixdown, a fault that leaves the
// dialog open, and which ways of closing keep the fields.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "scripted_form.h"
#include "show/show.h"
#include "support/cli.h"
#include "support/signalshow.h"
#include "ui/playback/karodlg.h"
#include "ui/shell/mainform.h"

namespace kadrin {
namespace {

// A missing file reads as empty, which is why the list is first required to be non-empty before
// two files are compared.
QByteArray KaroReadAll(const QString& File) {
  QFile f(File);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ctrl+A and Delete clear any earlier text, then each character is typed as a key press, so the
// edit's handlers see the same events as for a user.
void TypeInto(QLineEdit* Edit, const QString& Text) {
  Edit->setFocus();
  QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(Edit, Qt::Key_Delete);
  QTest::keyClicks(Edit, Text);
}

// A noise sample from 0 to 1234 ms and projector B's slide events; with
// Long a last slide event far out makes the mixdown long. The card is a
// folder, the conversion program a stand-in that writes its arguments.
class KaroDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir().mkpath(Path("karte")));
    QFile tool(Path("werkzeug"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // The script writes one argument per line to a temporary file and then renames it to
    // werkzeug.args, so a test polling for that file never reads a half-written list.
    tool.write(
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
        "mv \"$0.tmp\" \"$0.args\"\n");
    tool.close();
    // Owner-only permissions, including execute, so the dialog can start it as a program.
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString Path(const char* Name) const { return dir_.filePath(QString::fromUtf8(Name)); }

  void MakeProject(test::TScriptedForm& Form, bool Long = false) {
    test::AddNoiseSample(Form.Show(), Path("noise.wav"));
    test::AddSignalEvents(Form.Show());
    if (Long) {
      // One more cue from 600000 to 603000 ms with 1000 ms fades, placed in the first slide track;
      // its late end stretches the mixdown far enough for a stop to land in the middle.
      TCue c;
      c.Start = 600000;
      c.FadeInEnd = 601000;
      c.FadeOutStart = 602000;
      c.FadeOutEnd = 603000;
      c.Dia = Form.Show().Dias().GetDia(1, 3);
      ASSERT_GE(Form.Show().DiaTrack(0).InsertCopy(c), 0);
    }
    // Saving and reloading makes the form work on the project as read from disk, the same file the
    // command line is given.
    ASSERT_TRUE(Form.SaveProject(Path("show.kd5")));
    ASSERT_TRUE(Form.LoadProject(Path("show.kd5")));
    Form.Settings().General.CueSignalMode = 1;  // the digital control signal
    Form.Settings().AVHardware.TcBit16 = false;
    Form.ApplySettings();
  }
  // The fields typed in as a user does.
  void Fill(TKaroDlg& D, const QString& Wave, const QString& Program, const QString& Card) {
    TypeInto(D.WaveEdit(), Wave);
    TypeInto(D.ProgramEdit(), Program);
    // The card is typed into the drive box's line edit, as in an editable combo box.
    TypeInto(D.DriveBox()->lineEdit(), Card);
  }

  QTemporaryDir dir_;
};

TEST_F(KaroDlgTest, WritesWhatTheCommandLineWritesThenStartsTheTool) {
  test::TScriptedForm form;
  MakeProject(form);
  form.karoDlg = [&](TKaroDlg& D) {
    Fill(D, Path("temp.wav"), Path("werkzeug"), Path("karte"));
    QTest::mouseClick(D.StartButton(), Qt::LeftButton);
  };
  form.MenuAction("KaroVano1")->trigger();
  ASSERT_EQ(form.karoDlgShown, 1);
  EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('|').toStdString();
  ASSERT_EQ(form.infos.size(), 1);
  EXPECT_TRUE(form.infos[0].contains(QStringLiteral("Umwandlung"))) << form.infos[0].toStdString();
  // The fields went into the settings.
  EXPECT_EQ(form.Settings().MP3Tool.TempWavName, Path("temp.wav"));
  EXPECT_EQ(form.Settings().MP3Tool.MP3ToolFileName, Path("werkzeug"));
  EXPECT_EQ(form.Settings().MP3Tool.MP3OutPath, Path("karte"));

  ASSERT_TRUE(QDir().mkpath(Path("ref/karte")));
  // With an empty --program the command line writes its list and wave into ref/ without starting a
  // tool, so both outputs can be compared byte for byte.
  const test::TRun cli =
      test::RunCli({"card-export", Path("show.kd5"), "--out", Path("ref/karte"), "--program", "",
                    "--wave", Path("ref/temp.wav"), "--signal", "digital"});
  ASSERT_EQ(cli.ExitCode, 0) << cli.Err.toStdString();
  const QByteArray list = KaroReadAll(Path("karte/temp.kdx"));
  EXPECT_FALSE(list.isEmpty());
  EXPECT_EQ(list, KaroReadAll(Path("ref/karte/temp.kdx")));
  const QByteArray wave = KaroReadAll(Path("temp.wav"));
  // More than the 44-byte header of a canonical WAV file, so actual sound was written.
  EXPECT_GT(wave.size(), 44);
  EXPECT_EQ(wave, KaroReadAll(Path("ref/temp.wav")));

  QElapsedTimer t;
  t.start();
  while (!QFile::exists(Path("werkzeug.args")) && t.elapsed() < 10000) QThread::msleep(20);
  EXPECT_EQ(KaroReadAll(Path("werkzeug.args")),
            (Path("temp.wav") + "\n" + Path("karte") + "\nX\n").toUtf8());
  form.Show().SetModified(false);
}

TEST_F(KaroDlgTest, StoppedDuringTheMixdownTheListStaysAndNoToolRuns) {
  test::TScriptedForm form;
  MakeProject(form, true);
  form.karoDlg = [&](TKaroDlg& D) {
    Fill(D, Path("temp.wav"), Path("werkzeug"), Path("karte"));
    QObject::connect(D.Progress(), &QProgressBar::valueChanged, &D, [&D](int V) {
      // The guard clicks "Abbrechen" only once, at the first progress step above zero, while it is
      // still enabled.
      if (V > 0 && D.CancelButton()->isEnabled())
        QTest::mouseClick(D.CancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(D.StartButton(), Qt::LeftButton);
    EXPECT_TRUE(D.Result().Cancelled);
  };
  form.MenuAction("KaroVano1")->trigger();
  ASSERT_EQ(form.karoDlgShown, 1);
  EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('|').toStdString();
  ASSERT_EQ(form.infos.size(), 1);
  EXPECT_TRUE(form.infos[0].contains(QStringLiteral("Abgebrochen"))) << form.infos[0].toStdString();
  // The slide list is written before the mixdown and is left on the card after the stop.
  EXPECT_TRUE(QFile::exists(Path("karte/temp.kdx")));
  // Long enough for a started tool to have written its argument file, so its absence shows no tool
  // ran.
  QThread::msleep(300);
  EXPECT_FALSE(QFile::exists(Path("werkzeug.args")));
  form.Show().SetModified(false);
}

// A card that is not there: the message, and the dialog stays for another
// try. "Schließen" keeps the fields, "Abbrechen" does not; "..." fills them.
TEST_F(KaroDlgTest, AFaultKeepsTheDialogOpenAndOnlyCloseAndStartKeepTheFields) {
  test::TScriptedForm form;
  MakeProject(form);
  const TMP3ToolValues before = form.Settings().MP3Tool;
  form.karoDlg = [&](TKaroDlg& D) {
    Fill(D, Path("temp.wav"), QString(), Path("fehlt"));
    QTest::mouseClick(D.StartButton(), Qt::LeftButton);
    EXPECT_TRUE(D.isVisible());
    EXPECT_TRUE(D.StartButton()->isEnabled());
    // The answer for the next file dialog; the wave button adds ".wav", giving "anders.wav".
    form.fileNames = {Path("anders")};
    QTest::mouseClick(D.WaveButton(), Qt::LeftButton);
    EXPECT_EQ(D.WaveEdit()->text(), Path("anders.wav"));
    // "Schließen" stores the fields, including the card folder that failed.
    QTest::mouseClick(D.CloseButton(), Qt::LeftButton);
  };
  form.MenuAction("KaroVano1")->trigger();
  ASSERT_EQ(form.errors.size(), 1);
  EXPECT_TRUE(form.errors[0].contains(Path("fehlt"))) << form.errors[0].toStdString();
  // The fault is reported before any wave is written.
  EXPECT_FALSE(QFile::exists(Path("temp.wav")));
  EXPECT_EQ(form.Settings().MP3Tool.TempWavName, Path("anders.wav"));
  EXPECT_EQ(form.Settings().MP3Tool.MP3OutPath, Path("fehlt"));

  const TMP3ToolValues kept = form.Settings().MP3Tool;
  form.karoDlg = [&](TKaroDlg& D) {
    EXPECT_EQ(D.WaveEdit()->text(), kept.TempWavName);
    EXPECT_EQ(D.DriveBox()->currentText(), kept.MP3OutPath);
    Fill(D, Path("weg.wav"), Path("werkzeug"), Path("karte"));
    QTest::mouseClick(D.CancelButton(), Qt::LeftButton);
  };
  form.MenuAction("KaroVano1")->trigger();
  EXPECT_EQ(form.Settings().MP3Tool.TempWavName, kept.TempWavName);
  EXPECT_EQ(form.Settings().MP3Tool.MP3OutPath, kept.MP3OutPath);
  // Guards against a trivial pass: the first round must have changed the stored wave name, so
  // "Abbrechen" is seen to keep the new value rather than an old one.
  EXPECT_NE(kept.TempWavName, before.TempWavName);
  form.Show().SetModified(false);
}

}  // namespace
}  // namespace kadrin
