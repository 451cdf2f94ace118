/*
 * Runs the kadrin-cli program as a child process through RunCli and checks what each subcommand
 * gives back: JSON on standard output, exit status 0 on success, and status 2 with one line on
 * standard error on a fault. It also checks which files exist afterwards. State, dump and compile
 * are checked against a two-projector show from the test data, and the conversions write into
 * temporary folders. The fault tests check that refused input leaves no new or changed file.
 * StateAt and Dump wrap the two subcommands that most tests read through.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/test_wavesignal.h"
#include "strings/gettext.h"
#include "support/cli.h"

namespace {

using kadrin::test::RunCli;
using kadrin::test::TRun;

// This file is only read; anything a test writes goes to a QTemporaryDir.
const QString kShow = QStringLiteral(KADRIN_TEST_DATA "/two-projectors.json");

QJsonObject StateAt(int ms) {
  const TRun r = RunCli({"state", kShow, "--at", QString::number(ms)});
  EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  // On output that is not a JSON object this returns an empty object, so the later checks fail
  // rather than crash.
  return QJsonDocument::fromJson(r.Out).object();
}

TEST(Cli, StateFollowsTheDissolve) {
  // Projector A snaps in at 20000 (lamp ramp 18500..19000), dissolves to B
  // from 25000 to 27000, and B back to A's next slide from 32000.
  struct Case {
    int ms;
    int aPosition, aBrightness, bBrightness;
    bool aSnap;
  };
  // Brightness runs from 0 to 1000. At 18750, halfway through the 18500..19000 ramp, A is at 500;
  // at 26000, halfway through the 25000..27000 dissolve, A and B are at 500 each.
  const Case cases[] = {
      {18000, 0, 0, 0, true},      {18750, 0, 500, 0, true},    {19500, 0, 1000, 0, true},
      {22000, 0, 1000, 0, false},  {26000, 0, 500, 500, false}, {30000, 1, 0, 1000, false},
      {33000, 1, 500, 500, false}, {36000, 1, 1000, 0, false},  {48000, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Each time in the table is a separate run of the program.
    const QJsonObject state = StateAt(c.ms);
    const QJsonArray projectors = state["projectors"].toArray();
    // The state lists sixteen projectors even though the show uses two.
    ASSERT_EQ(projectors.size(), 16) << c.ms;
    const QJsonObject a = projectors[0].toObject();
    const QJsonObject b = projectors[1].toObject();
    EXPECT_EQ(a["projector"].toString(), "A");
    EXPECT_EQ(a["position"].toInt(), c.aPosition) << c.ms;
    EXPECT_EQ(a["brightness"].toInt(), c.aBrightness) << c.ms;
    EXPECT_EQ(a["snap"].toBool(), c.aSnap) << c.ms;
    EXPECT_EQ(b["brightness"].toInt(), c.bBrightness) << c.ms;
  }
}

TEST(Cli, StateListsDerivedEventTimes) {
  const QJsonArray events = StateAt(0)["events"].toArray();
  ASSERT_EQ(events.size(), 3);
  const QJsonObject first = events[0].toObject();
  EXPECT_EQ(first["projector"].toString(), "A");
  EXPECT_EQ(first["transportStart"].toInt(), 18000);
  // A's first slide has a transport of zero length: it starts and ends at 18000.
  EXPECT_EQ(first["transportEnd"].toInt(), 18000);
  EXPECT_EQ(first["rampStart"].toInt(), 18500);
  EXPECT_EQ(first["rampLength"].toInt(), 500);
  // A's second slide: previous end 27000, next start 32000, one step of
  // 1500 ms; slack 3500, optimal: 27000 + 1500 + 1000.
  const QJsonObject third = events[2].toObject();
  EXPECT_EQ(third["start"].toInt(), 32000);
  // Worked from the comment above: 32000 - 27000 - 1500 leaves 3500 of slack, 27000 + 1500 + 1000
  // = 29500, and one 1500 ms step ends the transport at 31000.
  EXPECT_EQ(third["transportStart"].toInt(), 29500);
  EXPECT_EQ(third["transportEnd"].toInt(), 31000);
  // The ramp start is -1 here, unlike the snapped first event, whose ramp starts at 18500.
  EXPECT_EQ(third["rampStart"].toInt(), -1);
}

TEST(Cli, StateReportsRelaysDimmersAndSamples) {
  QTemporaryDir dir;
  kadrin::wavetest::TSignalFile tone;
  tone.Channels = 1;
  // One second of mono tone at 44100 frames a second.
  tone.Frames = 44100;
  tone.Signal = [](int64_t f, int) { return kadrin::wavetest::Sine(440, 44100, 0.5, f); };
  ASSERT_TRUE(kadrin::wavetest::WriteSignal(dir.filePath("tone.wav"), tone));
  QFile show(dir.filePath("show.json"));
  ASSERT_TRUE(show.open(QIODevice::WriteOnly));
  // The sample names a file beside the show, and the state reports a path that ends in /tone.wav.
  show.write(R"({
    "audioTracks": [{"samples": [{"file": "tone.wav", "start": 1000, "fadeInEnd": 1200,
                                  "cuts": [[22050, 4410]]}]}],
    "auxTracks": [{"events": [
      {"time": 1000, "relays": "AB", "dimmers": "A", "level": 500},
      {"time": 3000, "on": false, "relays": "A", "dimmers": "A", "level": 1000, "rate": 10}]}]
  })");
  show.close();
  // Dimmer A jumps to 500 at 1000 and ramps from 3000 to 1000 at 10 ms a unit.
  struct Case {
    int ms;
    QString relays;
    int dimmerA;
  };
  // Relays A and B go on at 1000, and A goes off at 3000, which leaves B. Dimmer A climbs 500
  // units at 10 ms each from 3000 to 8000: at 5500 it has climbed 250 units to 750, and at 9000 it
  // has reached 1000.
  const Case cases[] = {{500, "", 0}, {2000, "AB", 500}, {5500, "B", 750}, {9000, "B", 1000}};
  for (const Case& c : cases) {
    const TRun r = RunCli({"state", show.fileName(), "--at", QString::number(c.ms)});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QJsonObject state = QJsonDocument::fromJson(r.Out).object();
    EXPECT_EQ(state["relays"].toString(), c.relays) << c.ms;
    ASSERT_EQ(state["dimmers"].toArray().size(), 16);
    EXPECT_EQ(state["dimmers"].toArray()[0].toInt(), c.dimmerA) << c.ms;
    EXPECT_EQ(state["dimmers"].toArray()[1].toInt(), 0) << c.ms;
    const QJsonArray samples = state["samples"].toArray();
    ASSERT_EQ(samples.size(), 1);
    const QJsonObject s = samples[0].toObject();
    EXPECT_TRUE(s["file"].toString().endsWith("/tone.wav"));
    EXPECT_EQ(s["start"].toInt(), 1000);
    EXPECT_EQ(s["fadeInEnd"].toInt(), 1200);
    EXPECT_EQ(s["end"].toInt(), 1900);  // one second less the 100 ms cut
    // 900 = 1900 - 1000, the end less the start.
    EXPECT_EQ(s["outPoint"].toInt(), 900);
    // The cut length stays in frames: 4410 frames are 100 ms at 44100 Hz.
    EXPECT_EQ(s["cuts"].toArray()[0].toArray()[1].toInt(), 4410);
    EXPECT_EQ(s["envelope"].toArray().size(), 2);
  }
}

QJsonObject Dump(const QString& file) {
  const TRun r = RunCli({"dump", file});
  // Names the file in the failure message, because one test dumps several files.
  EXPECT_EQ(r.ExitCode, 0) << file.toStdString() << ": " << r.Err.toStdString();
  return QJsonDocument::fromJson(r.Out).object();
}

TEST(Cli, ConvertRoundTripsThroughProjectAndBlockFiles) {
  QTemporaryDir dir;
  const QString project = dir.filePath("show.kd5");
  const QString back = dir.filePath("back.json");
  ASSERT_EQ(RunCli({"convert", kShow, project}).ExitCode, 0);
  // Round trip: JSON to project, then the project back to JSON.
  ASSERT_EQ(RunCli({"convert", project, back}).ExitCode, 0);
  const QJsonObject original = Dump(kShow);
  // Projector settings live in the layout file, not in the project: compare the show itself.
  for (const char* key : {"slides", "tracks", "audioTracks", "auxTracks", "curves"})
    EXPECT_EQ(Dump(back)[key], original[key]) << key;
  // The project itself still carries the show's single marker, Start.
  EXPECT_EQ(Dump(project)["markers"].toArray().size(), 1);
  EXPECT_EQ(Dump(project)["markers"].toArray()[0].toObject()["name"].toString(), "Start");
  // A block holds only selected events: none here.
  const QString block = dir.filePath("show.kb5");
  ASSERT_EQ(RunCli({"convert", kShow, block}).ExitCode, 0);
  // The block is written from the same show, but with no event selected its first track has no
  // events.
  EXPECT_TRUE(Dump(block)["tracks"].toArray()[0].toObject()["events"].toArray().isEmpty());
}

TEST(Cli, ImportKdxBuildsAnEditableShow) {
  QTemporaryDir dir;
  // Header, seven empty records, two lamp toggles of projector A at 1 s and 3 s
  // with fade value 4 (2 s).
  QByteArray kdx("KADRIN Data!\r\r\n\x1a", 16);
  kdx.append(QByteArray(16 + 7 * 32, '\0'));
  for (int time : {20, 60}) {
    QByteArray r(32, '\0');
    r[0] = 1;
    r[1] = static_cast<char>(time);
    r[5] = 1;
    r[7] = 4;
    for (int i = 10; i < 30; ++i) r[i] = ' ';
    kdx.append(r);
  }
  const QString in = dir.filePath("alt.kdx");
  QFile f(in);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(kdx);
  f.close();
  const QString out = dir.filePath("alt.json");
  const TRun r = RunCli({"import-kdx", in, out});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QJsonArray events = Dump(out)["tracks"].toArray()[0].toObject()["events"].toArray();
  ASSERT_EQ(events.size(), 1);
  const QJsonObject e = events[0].toObject();
  // The first toggle opens the slide at 1000 with a 2 s fade to 3000, and the second, at 3000,
  // fades it out by 5000, so the two toggles make one event.
  EXPECT_EQ(e["start"].toInt(), 1000);
  EXPECT_EQ(e["fadeInEnd"].toInt(), 3000);
  EXPECT_EQ(e["fadeOutEnd"].toInt(), 5000);
}

TEST(Cli, FileFaultsLeaveNoOutput) {
  QTemporaryDir dir;
  const QString notKdx = dir.filePath("x.kdx");
  QFile f(notKdx);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("keine Datei von uns");
  f.close();
  struct Case {
    QStringList args;
    QString absent;
    QString message;
  };
  // An empty message always matches, so those cases check only the exit status, the line count and
  // the missing output.
  const QList<Case> cases = {
      {{"convert", kShow, dir.filePath("show.txt")}, dir.filePath("show.txt"), "Zieldateiart"},
      {{"convert", kShow, dir.filePath("fehlt/show.kd5")}, dir.filePath("fehlt/show.kd5"), ""},
      {{"dump", dir.filePath("fehlt.kd5")}, "", "nicht gefunden"},
      {{"import-kdx", notKdx, dir.filePath("x.json")}, dir.filePath("x.json"), "No KADRIN file."},
      {{"convert", kShow}, "", ""},
  };
  for (const Case& c : cases) {
    const TRun r = RunCli(c.args);
    EXPECT_EQ(r.ExitCode, 2) << c.args.join(' ').toStdString();
    // Exactly one line of standard error for every fault.
    EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(c.message.toUtf8())) << r.Err.toStdString();
    if (!c.absent.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(c.absent)) << c.absent.toStdString();
    }
  }
  // Nothing else is left in the folder, so no partial or temporary file outlived a refused run.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"x.kdx"});
}

TEST(Cli, InputsThatAreNoShowAreRefusedAndNothingIsWritten) {
  QTemporaryDir dir;
  const QString good = dir.filePath("gut.kd5");
  ASSERT_EQ(RunCli({"convert", kShow, good}).ExitCode, 0);
  QFile goodFile(good);
  ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
  const QByteArray goodBytes = goodFile.readAll();
  goodFile.close();

  QByteArray random(8192, '\0');
  // A linear congruential generator seeded with 7 gives the same 8192 bytes on every run, so a
  // failure can be repeated.
  uint32_t x = 7;
  for (char& c : random) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  const QString randomKd5 = dir.filePath("zufall.kd5");
  QFile f(randomKd5);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(random);
  f.close();
  // One folder with a project's suffix and one without.
  ASSERT_TRUE(QDir(dir.path()).mkdir("ordner.kd5"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("ordner"));
  const QString fifo = dir.filePath("pipe.json");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString device = dir.filePath("zufall.json");
  // A symbolic link to a device, named like a show file.
  ASSERT_TRUE(QFile::link("/dev/urandom", device));
  // A show whose sample is a pipe: reading it would wait for a writer.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("klang.wav")).constData(), 0600), 0);
  const QString pipeSample = dir.filePath("pipe-sample.json");
  QFile j(pipeSample);
  ASSERT_TRUE(j.open(QIODevice::WriteOnly));
  j.write(R"({"audioTracks": [{"samples": [{"file": "klang.wav", "start": 0}]}]})");
  j.close();
  struct Case {
    QString In;
    QString Message;
  };
  const QList<Case> cases = {
      {randomKd5, "ist keine Projekt- oder Blockdatei"},
      {pipeSample, "klang.wav“ ist eine benannte Pipe (FIFO)"},
      {dir.filePath("ordner.kd5"), "ist ein Ordner, keine Show-Datei"},
      {dir.filePath("ordner"), "ist ein Ordner, keine Show-Datei"},
      {fifo, "FIFO"},
      {device, "Gerät"},
  };
  for (const Case& c : cases) {
    // Every case targets the good project, which must keep its exact bytes when the input is
    // refused.
    const TRun r = RunCli({"convert", c.In, good});
    EXPECT_EQ(r.ExitCode, 2) << c.In.toStdString();
    EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.Err).contains(c.Message)) << r.Err.toStdString();
    // The message also names the input path.
    EXPECT_TRUE(QString::fromUtf8(r.Err).contains(c.In)) << r.Err.toStdString();
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(goodFile.readAll(), goodBytes) << c.In.toStdString();
    goodFile.close();
  }
}

// A damaged project is refused with what was lost and where, unless
// --salvage asks for what can be read; an intact one reads without a word.
TEST(Cli, DamagedFilesAreRefusedUnlessSalvaged) {
  QTemporaryDir dir;
  const QString project = dir.filePath("show.kd5");
  ASSERT_EQ(RunCli({"convert", kShow, project}).ExitCode, 0);
  const TRun intact = RunCli({"convert", project, dir.filePath("intact.json")});
  EXPECT_EQ(intact.ExitCode, 0);
  EXPECT_TRUE(intact.Err.isEmpty()) << intact.Err.toStdString();
  // Cut off before the audio events' end.
  QFile f(project);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Searching from size - 3 skips a final CR LF, so for a file ending in X CR LF Y CR LF only the
  // part through X CR LF is kept.
  f.write(whole.left(whole.lastIndexOf("\r\n", whole.size() - 3) + 2));
  f.close();

  const TRun refused = RunCli({"convert", project, dir.filePath("back.json")});
  EXPECT_EQ(refused.ExitCode, 2);
  const QString err = QString::fromUtf8(refused.Err);
  // The refusal says that the file ended early, in which section, and how to salvage it.
  EXPECT_TRUE(err.contains("vorzeitig") && err.contains("Audio-Events")) << err.toStdString();
  EXPECT_TRUE(err.contains("--salvage")) << err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("back.json")));

  const TRun salvaged = RunCli({"convert", project, dir.filePath("back.json"), "--salvage"});
  EXPECT_EQ(salvaged.ExitCode, 0) << salvaged.Err.toStdString();
  EXPECT_TRUE(QString::fromUtf8(salvaged.Err).contains("Warnung:")) << salvaged.Err.toStdString();
  // Salvage warns, but without library text 268.
  EXPECT_FALSE(QString::fromUtf8(salvaged.Err).contains(kadrin::GetText(268)));
  // The slides survive the cut unchanged.
  EXPECT_EQ(Dump(dir.filePath("back.json"))["slides"], Dump(kShow)["slides"]);
}

// Text the project file's code page cannot hold is written as "?" with a
// warning naming each field; a JSON file keeps it.
TEST(Cli, CharactersOutsideTheCodePageAreAWarning) {
  QTemporaryDir dir;
  QJsonObject show = Dump(kShow);
  QJsonArray slides = show["slides"].toArray();
  QJsonObject slide = slides[0].toObject();
  // Four characters outside the code page, which are written back as four question marks.
  slide["title"] = QStringLiteral("桜の写真");
  slides[0] = slide;
  show["slides"] = slides;
  QJsonArray markers = show["markers"].toArray();
  QJsonObject marker = markers[0].toObject();
  marker["name"] = QStringLiteral("Anfang – Ä € ✓");
  markers[0] = marker;
  show["markers"] = markers;
  const QString json = dir.filePath("jp.json");
  QFile f(json);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QJsonDocument(show).toJson());
  f.close();

  const TRun r = RunCli({"convert", json, dir.filePath("jp.kd5")});
  EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QStringList lines = QString::fromUtf8(r.Err).split('\n', Qt::SkipEmptyParts);
  // One warning line for each of the two fields, and nothing else.
  ASSERT_EQ(lines.size(), 2) << r.Err.toStdString();
  // Markers are written before the slides.
  EXPECT_TRUE(lines[0].contains("Name der Marke")) << lines[0].toStdString();
  const int tray = slide["tray"].toInt();
  EXPECT_TRUE(lines[1].contains(
      QStringLiteral("Titel von Dia %1/%2").arg(QChar('A' + tray)).arg(slide["position"].toInt())))
      << lines[1].toStdString();
  EXPECT_EQ(Dump(dir.filePath("jp.kd5"))["slides"].toArray()[0].toObject()["title"].toString(),
            "????");

  const TRun toJson = RunCli({"convert", json, dir.filePath("kopie.json")});
  EXPECT_EQ(toJson.ExitCode, 0);
  // A JSON target holds any text, so the same input converts without a warning.
  EXPECT_TRUE(toJson.Err.isEmpty()) << toJson.Err.toStdString();
  EXPECT_EQ(Dump(dir.filePath("kopie.json"))["slides"].toArray()[0].toObject()["title"].toString(),
            QStringLiteral("桜の写真"));
}

TEST(Cli, ANameThatIsNoUtf8IsExplained) {
  QTemporaryDir dir;
  // The name's bytes go through the shell: a QString cannot carry them.
  QProcess p;
  p.setWorkingDirectory(dir.path());
  // printf turns the octal escape into the byte 0xFF inside the file name; the program path comes
  // in as $0.
  p.start("/bin/sh", {"-c", "exec \"$0\" dump \"$(printf 'a\\377b.kd5')\"",
                      QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli")});
  // Bounded at 60 s, so a hung program fails the test instead of blocking it.
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 2);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(err.contains("kein gültiges UTF-8")) << err.toStdString();
}

TEST(Cli, CompileAndExportTheControllerList) {
  const TRun r = RunCli({"compile", kShow});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QJsonObject list = QJsonDocument::fromJson(r.Out).object();
  const QJsonArray entries = list["entries"].toArray();
  // The count field must agree with the list it describes.
  ASSERT_EQ(entries.size(), list["count"].toInt());
  ASSERT_FALSE(entries.isEmpty());
  // Projector A snaps in at 20000: its lamp ramp starts 18500, its snap 18000.
  EXPECT_EQ(entries[0].toObject()["time"].toInt(), 18000);
  int last = 0;
  for (const QJsonValue& v : entries) {
    const QJsonObject e = v.toObject();
    // Entry times never go down.
    EXPECT_GE(e["time"].toInt(), last);
    last = e["time"].toInt();
    EXPECT_FALSE(e["command"].toString().isEmpty());
  }

  QTemporaryDir dir;
  const QString kdx = dir.filePath("show.kdx");
  ASSERT_EQ(RunCli({"export-kdx", kShow, kdx}).ExitCode, 0);
  // 256 bytes ahead of the records, then 32 bytes for each entry.
  EXPECT_EQ(QFileInfo(kdx).size(), 256 + 32 * entries.size());
  const QString back = dir.filePath("back.json");
  ASSERT_EQ(RunCli({"import-kdx", kdx, back}).ExitCode, 0);
  EXPECT_FALSE(Dump(back)["tracks"].toArray()[0].toObject()["events"].toArray().isEmpty());
}

TEST(Cli, TextPrintsTheLibraryText) {
  const TRun r = RunCli({"text", "36"});
  EXPECT_EQ(r.ExitCode, 0);
  // Checking that the text is not empty keeps two empty outputs from passing the comparison below.
  EXPECT_FALSE(kadrin::GetText(36).isEmpty());
  EXPECT_EQ(QString::fromUtf8(r.Out), kadrin::GetText(36) + '\n');
}

TEST(Cli, FaultsGiveOneLineAndStatusTwo) {
  QTemporaryDir dir;
  const QString bad = dir.filePath("bad.json");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"tracks": [{"events": [{"tray": 0, "position": 0, "start": -5,
            "fadeInEnd": 0, "fadeOutStart": 0, "fadeOutEnd": 0}]}]})");
  f.close();
  // An unknown command, no arguments, a missing file, a negative start, no --at, a non-numeric
  // --at and a non-numeric text number.
  const QList<QStringList> calls = {
      {"frobnicate"},
      {},
      {"state", dir.filePath("missing.json"), "--at", "0"},
      {"state", bad, "--at", "0"},
      {"state", kShow},
      {"state", kShow, "--at", "soon"},
      {"text", "elf"},
  };
  for (const QStringList& args : calls) {
    const TRun r = RunCli(args);
    EXPECT_EQ(r.ExitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.Out.isEmpty()) << args.join(' ').toStdString();
    // The call without arguments is not held to a single line.
    if (!args.isEmpty()) {
      EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
    }
  }
  // The fault names the offending field by its JSON path.
  EXPECT_TRUE(RunCli({"state", bad, "--at", "0"}).Err.contains("tracks[0].events[0].start"));
}

}  // namespace
