/*
 * Tests the card export, which writes the show's event list into a card folder, mixes the show's
 * sound with the digital signal into a wave file and then starts a conversion program with the
 * wave path, the card path and "X". The fixture builds one noise sample and one slide. Each run is
 * compared with ExportLegacy and TMixdown output made from the same show, or checked to fail
 * before any file is written. A shell script stands in for the program and records the arguments
 * it got, one per line.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "controller/legacyexport.h"
#include "mixdownshow.h"
#include "playback/cardexport.h"
#include "playback/mixdown.h"

namespace kadrin {
namespace {

using test::TMixdownShow;

// An unreadable or missing file gives an empty array, so two missing files compare equal here.
QByteArray ReadAll(const QString& File) {
  QFile f(File);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits for a file a detached process writes.
QByteArray WaitForFile(const QString& File) {
  // The tool is started detached, so this polls every 20 ms for up to 10 s and gives up with an
  // empty array.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    if (QFileInfo(File).size() > 0) {
      QThread::msleep(50);  // let it finish the line
      return ReadAll(File);
    }
    QThread::msleep(20);
  }
  return {};
}

// A stand-in for the conversion program: writes its arguments, one a line,
// beside itself.
QString WriteTool(const QString& Dir, bool Executable = true) {
  const QString tool = Dir + QStringLiteral("/werkzeug");
  QFile f(tool);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  // $0 is the script's own path, so the arguments land beside it; writing to ".args.tmp" and then
  // renaming means ".args" only appears once complete.
  f.write(
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
      "mv \"$0.args.tmp\" \"$0.args\"\n");
  f.close();
  // Owner read and write always; ExeOwner only when asked, so the not-executable case uses the
  // same script.
  QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
  if (Executable) p |= QFile::ExeOwner;
  f.setPermissions(p);
  return tool;
}

TEST(CardExportRules, EventListBesideTheCardAndTheToolsArguments) {
  const struct {
    const char* Wave;
    const char* Card;
    const char* List;
  } cases[] = {{"/tmp/temp.wav", "/media/karte", "/media/karte/temp.kdx"},
               {"c:\\temp.wav", "/media/E/", "/media/E/temp.kdx"},
               {"/a/show.teil.wav", "/k", "/k/show.teil.kdx"},
               {"/a/ohne", "/k", "/k/ohne.kdx"}};
  // The list takes the wave's name up to its last dot (a name without a dot stays whole) plus
  // ".kdx", inside the card folder without a doubled slash; "/a/show.teil.wav" with "/k" gives
  // "/k/show.teil.kdx", and a backslash path still yields "temp".
  for (const auto& c : cases)
    EXPECT_EQ(TCardExport::EventListFile(QString::fromUtf8(c.Wave), QString::fromUtf8(c.Card)),
              QString::fromUtf8(c.List))
        << c.Wave;
  // The arguments are the wave path and card path as given, then "X".
  EXPECT_EQ(
      TCardExport::ProgramArguments(QStringLiteral("c:\\temp.wav"), QStringLiteral("/m/E")),
      (QStringList{QStringLiteral("c:\\temp.wav"), QStringLiteral("/m/E"), QStringLiteral("X")}));
}

class CardExport : public ::testing::Test {
 protected:
  // Sample at 300 ms for 1700 ms on track 0 and a slide from 500 to 1500 ms; the card folder is
  // created inside the temporary folder.
  void SetUp() override {
    s_.AddSample(0, 300, 1700);
    s_.AddSlide(500, 1200, 1500);
    s_.Show.BuildAuxList();
    card_ = s_.Path(QStringLiteral("karte"));
    ASSERT_TRUE(QDir().mkpath(card_));
  }
  void Prepare(TCardExport& e) {
    // Folder and file names carry spaces; the list follows the wave's base name, which is why
    // List() ends in "temp datei.kdx".
    e.TempWaveFile = s_.Path(QStringLiteral("tmp ordner/temp datei.wav"));
    e.CardDrive = card_;
    e.Signal = TMixdownSignal::Digital;
  }
  QString List() const { return card_ + QStringLiteral("/temp datei.kdx"); }

  TMixdownShow s_;
  QString card_;
};

TEST_F(CardExport, WritesListAndSignalMixThenStartsTheToolWithoutAShell) {
  TCardExport e(s_.Show);
  Prepare(e);
  e.Program = WriteTool(s_.Dir());
  const TCardExportResult r = e.Run();
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  EXPECT_TRUE(r.ProgramStarted);
  EXPECT_GT(r.ProgramPid, 0);

  QString error;
  const QString reference = s_.Path(QStringLiteral("ref.kdx"));
  // The card's list must match byte for byte what ExportLegacy writes for the same show.
  ASSERT_TRUE(ExportLegacy(s_.Show, reference, error)) << error.toStdString();
  EXPECT_EQ(r.EventListFile, List());
  EXPECT_EQ(ReadAll(List()), ReadAll(reference));

  TMixdown mixdown(s_.Show);
  mixdown.Signal = TMixdownSignal::Digital;
  ASSERT_TRUE(mixdown.MixAll(s_.Path(QStringLiteral("ref.wav"))).Ok);
  EXPECT_EQ(r.WaveFile, e.TempWaveFile);
  // Frames are the show end in ms times 44.1; an end of 6600 ms gives 6600 * 441 / 10 = 291060.
  EXPECT_EQ(r.WaveFrames, int64_t{TMixdown::ShowEnd(s_.Show)} * 441 / 10);
  EXPECT_EQ(ReadAll(e.TempWaveFile), ReadAll(s_.Path(QStringLiteral("ref.wav"))));

  // Spaces stay inside their argument.
  EXPECT_EQ(QString::fromUtf8(WaitForFile(e.Program + QStringLiteral(".args"))),
            e.TempWaveFile + QLatin1Char('\n') + card_ + QStringLiteral("\nX\n"));
}

// With no program the export still counts as Ok: both files are written and the message says the
// conversion was skipped.
TEST_F(CardExport, WithoutAProgramTheConversionIsSkippedAndSaid) {
  TCardExport e(s_.Show);
  Prepare(e);
  e.Program.clear();
  const TCardExportResult r = e.Run();
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  EXPECT_FALSE(r.ProgramStarted);
  EXPECT_TRUE(r.Message.contains(QStringLiteral("Kein Umwandlungsprogramm")));
  EXPECT_TRUE(QFileInfo::exists(List()));
  EXPECT_TRUE(QFileInfo::exists(e.TempWaveFile));
}

// Each case breaks one precondition: a card folder that does not exist, a program that does not
// exist, a program without the execute bit. The message must hold both the offending path and the
// reason.
TEST_F(CardExport, FaultsNameTheFileAndTheReason) {
  const QString noTool = s_.Path(QStringLiteral("fehlt"));
  const QString notExecutable = WriteTool(s_.Dir(), false);
  const struct {
    QString Card;
    QString Program;
    QString Named;
    const char* Reason;
  } cases[] = {
      {s_.Path(QStringLiteral("keine-karte")), noTool, s_.Path(QStringLiteral("keine-karte")),
       "kein vorhandener Ordner"},
      {card_, noTool, noTool, "nicht gefunden"},
      {card_, notExecutable, notExecutable, "nicht ausführbar"},
  };
  // Nothing is written before these are found, the program included.
  for (const auto& c : cases) {
    TCardExport e(s_.Show);
    Prepare(e);
    e.CardDrive = c.Card;
    e.Program = c.Program;
    const TCardExportResult r = e.Run();
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Message.contains(c.Named)) << r.Message.toStdString();
    EXPECT_TRUE(r.Message.contains(QString::fromUtf8(c.Reason))) << r.Message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(List())) << r.Message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(e.TempWaveFile));
  }
  // The list cannot be written: a folder stands in its place.
  ASSERT_TRUE(QDir().mkpath(List()));
  TCardExport e(s_.Show);
  Prepare(e);
  e.Program.clear();
  const TCardExportResult r = e.Run();
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Message.contains(List())) << r.Message.toStdString();
  // No wave afterwards shows the list is written before the mix starts.
  EXPECT_FALSE(QFileInfo::exists(e.TempWaveFile));
}

TEST_F(CardExport, CancelDuringTheMixdownLeavesTheListAndNoSound) {
  TCardExport e(s_.Show);
  Prepare(e);
  e.Program = WriteTool(s_.Dir());
  // OnProgress gets the mixed position in ms; Cancel is called from inside it once 1000 ms are
  // reached.
  e.OnProgress = [&](int32_t Ms) {
    if (Ms >= 1000) e.Cancel();
  };
  const TCardExportResult r = e.Run();
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Cancelled);
  EXPECT_TRUE(QFileInfo::exists(List()));
  EXPECT_FALSE(QFileInfo::exists(e.TempWaveFile));
  EXPECT_FALSE(r.ProgramStarted);
  // Gives a tool started by mistake time to write its ".args" file before checking it is absent.
  QThread::msleep(200);
  EXPECT_FALSE(QFileInfo::exists(e.Program + QStringLiteral(".args")));
}

}  // namespace
}  // namespace kadrin
