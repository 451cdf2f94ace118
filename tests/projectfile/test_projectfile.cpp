// Project and block files: a show survives saving and loading field by field,
// the records sit where other programs expect them, blocks merge at an
// offset, backups are kept and wave files are found where they moved.

#include "projectfile/test_projectfile.h"

#include <QDir>

#include "projectfile/records.h"

namespace kadrin::projecttest {
namespace {

using ProjectFile = ProjectFileTest;

TEST_F(ProjectFile, EveryKindOfRecordSurvivesSaveAndLoad) {
  TShow show;
  FromJson(show, kRichShow);
  show.SetModified(true);
  Save(show, "rich.kd5");
  EXPECT_FALSE(show.Modified());

  TShow loaded;
  loaded.SetModified(true);
  const TLoadResult result = LoadShow(loaded, Path("rich.kd5"), true, 0, options_);
  EXPECT_TRUE(result.Ok);
  EXPECT_EQ(result.Failures, 0);
  EXPECT_FALSE(loaded.Modified());
  EXPECT_EQ(ShowToJson(loaded).toStdString(), ShowToJson(show).toStdString());
  // The projector lists were built from the loaded events.
  EXPECT_EQ(loaded.CueList(15).Count(), 1);

  // A wave whose display data is out of date loses its waveform flag.
  options_.WaveformDataCurrent = [](const QString&) { return false; };
  TShow again;
  LoadShow(again, Path("rich.kd5"), true, 0, options_);
  EXPECT_FALSE(again.AudioTrack(0).Sample(0)->ShowWaveform);
}

TEST_F(ProjectFile, LinesAndRecordsSitWhereTheFormatPutsThem) {
  TShow empty;
  Save(empty, "empty.kd5");
  const QList<QByteArray> lines = DecipherFile(Path("empty.kd5"));
  // 19 header and filler lines, 30 curve lines, 8 + 16 track records, 3 end lines.
  ASSERT_EQ(lines.size(), 76);
  EXPECT_EQ(lines[0].size(), 16);
  EXPECT_EQ(lines[0], lines[0].toUpper());
  const QList<QByteArray> head{"KADRIN Data-File", "VersionID=51000", "AUDIOEVENTS=0",
                               "SLIDEEVENTS=0",    "MEDIAEVENTS=0",   "AUXLINES=12"};
  EXPECT_EQ(lines.mid(1, 6), head);
  EXPECT_TRUE(lines[7].startsWith("MIMA="));
  EXPECT_EQ(lines[7].size(), 25);
  EXPECT_EQ(lines[18], "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_TRUE(lines[19].startsWith("ENVP"));
  EXPECT_EQ(lines[20], QByteArray("ENVT\0=ENV1", 10));
  EXPECT_TRUE(lines[49].startsWith("ATRA"));
  EXPECT_TRUE(lines[57].startsWith("DTRA"));
  EXPECT_EQ(lines.mid(73), (QList<QByteArray>{"EAUX", "EDIA", "EAUD"}));
  QFile raw(Path("empty.kd5"));
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_EQ(raw.readAll().count("\r\n"), 76);

  TShow show;
  FromJson(show, R"({
    "slides": [{"tray": -1, "position": 300, "id": 305419896, "title": "Ä"},
               {"tray": -1, "position": 3999, "id": 7}],
    "tracks": [{}, {}, {"events": [{"tray": -1, "position": 300, "start": 70000,
      "fadeInEnd": 71000, "fadeOutStart": 72000, "fadeOutEnd": 73000, "level": 1000,
      "curveIn": 5, "connect": false, "pulse": true, "waitOut": true}]}],
    "markers": [{"id": 5, "time": 1, "name": "Über €Ł"}]})");
  TCue bare;  // an event without a slide names no slot
  bare.Start = 80000;
  bare.FadeInEnd = bare.FadeOutStart = bare.FadeOutEnd = 81000;
  ASSERT_EQ(show.DiaTrack(3).InsertCopy(bare), 0);
  Save(show, "slot300.KD5");  // an upper-case extension is kept
  const QList<QByteArray> plain = DecipherFile(Path("slot300.KD5"));
  const auto line = [&plain](const QByteArray& Start) {
    for (const QByteArray& l : plain)
      if (l.startsWith(Start)) return l;
    return QByteArray();
  };
  // Windows-1252 in the file; a character it lacks becomes "?".
  EXPECT_EQ(line("3333="), QByteArray("3333=\xDC"
                                      "ber \x80?"));
  const QByteArray event = line("\xDA\xDA\xDA\xDA");
  ASSERT_EQ(event.size(), 38);
  const auto byte = [&event](int Pos) { return static_cast<uint8_t>(event[Pos - 1]); };
  EXPECT_EQ(byte(5), 2);                                         // track
  EXPECT_EQ(event.mid(5, 4), QByteArray::fromHex("00011170"));   // start 70000
  EXPECT_EQ(event.mid(17, 4), QByteArray::fromHex("00011D28"));  // fade-out end 73000
  EXPECT_EQ(event.mid(23, 2), QByteArray::fromHex("03E8"));      // level
  EXPECT_EQ(byte(26), 44);                                       // 300 mod 256
  EXPECT_EQ(byte(27), 255);                                      // the pool
  EXPECT_EQ(byte(28), 1);                                        // 300 div 256
  EXPECT_EQ(byte(32), 0x01 | 0x02 | 0x80);                       // pulse, active, wait out
  EXPECT_EQ(byte(33), 5);                                        // curve in
  const QByteArray bareLine = line(QByteArray("\xDA\xDA\xDA\xDA\x03", 5));
  EXPECT_EQ(bareLine.mid(25, 3), QByteArray("\xFF\xFF\xFF"));
  TShow loaded;
  EXPECT_EQ(LoadShow(loaded, Path("slot300.KD5"), true, 0, options_).Failures, 0);
  EXPECT_EQ(loaded.Dias().Count(), 2);
  ASSERT_EQ(loaded.DiaTrack(3).Count(), 1);
  EXPECT_EQ(loaded.DiaTrack(3).Cue(0)->Dia, nullptr);
  const QByteArray pool = line(QByteArray("RULT\x00\x0F\x9F", 7));
  ASSERT_EQ(pool.size(), 17);  // slot 3999, no title, no path
  EXPECT_EQ(pool.mid(7, 4), QByteArray::fromHex("00000007"));
  const QByteArray slide = line(QByteArray("RULT\x00\x01\x2C", 7));
  EXPECT_EQ(slide.mid(7, 4), QByteArray::fromHex("12345678"));
  EXPECT_EQ(slide.mid(13, 5), QByteArray::fromHex("00010000C4"));  // title length 1, "Ä"
  // Nothing is selected; all events lie between the range start and 81 s.
  const projectfile::TRecordView mima(plain[7]);
  EXPECT_EQ(mima.BE32(6), projectfile::MsToMimaFrames(options_.RangeMax));
  EXPECT_EQ(mima.BE32(10), -1);
  EXPECT_EQ(mima.BE32(14), 0);
  EXPECT_EQ(mima.BE32(18), 81000 * 441 / 10);
}

// A block of the selected events, loaded at a locator into another show.
TEST_F(ProjectFile, BlockMergesAtTheLocatorIntoOccupiedSlots) {
  TShow source;
  FromJson(source, R"({
    "slides": [{"tray": 0, "position": 5, "id": 161, "title": "aus dem Block"},
               {"tray": 1, "position": 0, "id": 177}],
    "tracks": [{"title": "Blockspur", "events": [
      {"tray": 0, "position": 5, "start": 10000, "fadeInEnd": 11000, "fadeOutStart": 13000,
       "fadeOutEnd": 14000, "selected": true, "active": false},
      {"tray": 1, "position": 0, "start": 30000, "fadeInEnd": 31000, "fadeOutStart": 32000,
       "fadeOutEnd": 33000}]}],
    "audioTracks": [{"samples": [{"file": "a.wav", "start": 11000, "fadeInEnd": 11500,
                                  "fadeOutStart": 12000, "selected": true}]}],
    "auxTracks": [{}, {"events": [{"time": 12000, "relays": "A", "selected": true},
                                  {"time": 50000, "relays": "B"}]}],
    "curves": [{}, {}, {"name": "Blockkurve"}],
    "markers": [{"time": 10000, "name": "im Block"}]})");
  source.SetModified(true);
  Save(source, "teil.kb5", false);
  EXPECT_TRUE(source.Modified()) << "a block is no save of the project";
  EXPECT_EQ(BlockStart(Path("teil.kb5"), options_), 10000);
  EXPECT_EQ(BlockStart(Path("teil.kd5"), options_), 10000);  // the extension is set
  const QList<QByteArray> lines = DecipherFile(Path("teil.kb5"));
  for (const QByteArray& l : lines) {
    EXPECT_FALSE(l.startsWith("ATRA") || l.startsWith("DTRA")) << l.toStdString();
    EXPECT_FALSE(l.startsWith("FTIT\x01")) << "slide of an unselected event";
  }

  TShow target;
  FromJson(target, R"({
    "slides": [{"tray": 0, "position": 5, "id": 193, "title": "schon da"}],
    "tracks": [{"title": "Ziel"}],
    "markers": [{"time": 5, "name": "Ziel"}]})");
  const int32_t locator = 60000;
  const TLoadResult result = LoadShow(target, Path("teil.kb5"), false,
                                      locator - BlockStart(Path("teil.kb5"), options_), options_);
  EXPECT_EQ(result.Failures, 0);
  EXPECT_TRUE(target.Modified());

  // The block's slide waits in the pool; its event names the tray slot and so
  // shows the slide that was there.
  ASSERT_NE(target.Dias().GetDia(-1, 0), nullptr);
  EXPECT_EQ(target.Dias().GetID(-1, 0), 161u);
  EXPECT_EQ(target.Dias().GetDia(-1, 0)->Title, QStringLiteral("aus dem Block"));
  EXPECT_EQ(target.Dias().Count(), 2);
  ASSERT_EQ(target.DiaTrack(0).Count(), 1);
  const TCue& cue = *target.DiaTrack(0).Cue(0);
  EXPECT_EQ(cue.Dia, target.Dias().GetDia(0, 5));
  EXPECT_EQ(cue.Start, 60000);
  EXPECT_EQ(cue.FadeOutEnd, 64000);
  EXPECT_TRUE(cue.Selected);
  EXPECT_FALSE(cue.Active);

  ASSERT_EQ(target.AudioTrack(0).GetCount(), 1);
  const TSample& sample = *target.AudioTrack(0).Sample(0);
  EXPECT_EQ(sample.StartTime(), 61000);
  EXPECT_EQ(sample.FadeInEnd(), 61500);
  EXPECT_EQ(sample.FadeOutStart(), 62000);
  EXPECT_TRUE(sample.Selected);
  ASSERT_EQ(target.AuxTrack(1).Count(), 1);
  EXPECT_EQ(target.AuxTrack(1).Element(0)->Time(), 62000);
  EXPECT_TRUE(target.AuxTrack(1).Element(0)->Selected);

  // Markers and track settings of a block are not taken; its curves are.
  ASSERT_EQ(target.Markers().Count(), 1);
  EXPECT_EQ(target.Markers()[0].Name, QStringLiteral("Ziel"));
  EXPECT_EQ(target.DiaTrack(0).Title(), QStringLiteral("Ziel"));
  EXPECT_EQ(target.Curves().Curve(3)->Name, QStringLiteral("Blockkurve"));

  // Loaded again at the same place nothing fits: slide events move to a free
  // track, the sample to the next audio track, aux events pile up as added.
  LoadShow(target, Path("teil.kb5"), false, 50000, options_);
  EXPECT_EQ(target.DiaTrack(1).Count(), 1);
  EXPECT_EQ(target.AudioTrack(1).GetCount(), 1);
  EXPECT_EQ(target.Dias().GetID(-1, 1), 161u);
}

TEST_F(ProjectFile, SavingKeepsTheOldFileAsBackupAndLeavesNoTemporary) {
  const auto bytes = [this](const QString& Name) {
    QFile f(Path(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  TShow show;
  FromJson(show, R"({"markers": [{"time": 1, "name": "erste Fassung"}]})");
  Save(show, "show.kd5");
  const QByteArray first = bytes("show.kd5");
  TMarker m;
  m.Name = QStringLiteral("zweite");
  show.Markers().Add(m);
  Save(show, "show.kd5");
  EXPECT_EQ(bytes("show.bak"), first);
  const QByteArray second = bytes("show.kd5");
  Save(show, "show.kd5");  // the old backup gives way
  EXPECT_EQ(bytes("show.bak"), second);
  EXPECT_EQ(QDir(dir_.path()).entryList({"show.*"}, QDir::Files | QDir::Hidden),
            (QStringList{"show.bak", "show.kd5"}));

  TShow old;
  EXPECT_EQ(LoadShow(old, Path("show.bak"), true, 0, options_).Failures, 0);
  EXPECT_EQ(old.Markers().Count(), 2);
  Save(old, "other.txt");  // the extension follows the kind of file
  EXPECT_TRUE(QFileInfo::exists(Path("other.kd5")));
}

TEST_F(ProjectFile, FailedSaveLeavesTheOldFileAndTheModifiedFlag) {
  TShow show;
  FromJson(show, R"({"markers": [{"time": 1, "name": "alt"}]})");
  Save(show, "keep.kd5");
  QFile keep(Path("keep.kd5"));
  ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
  const QByteArray before = keep.readAll();
  keep.close();
  ASSERT_TRUE(QDir(dir_.path()).mkpath("keep.bak/inside"));  // the backup cannot be replaced
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.kd5"));        // a folder in the way

  struct TCase {
    const char* Name;
    QString File;
  };
  for (const TCase& c :
       {TCase{"backup blocked", Path("keep.kd5")}, TCase{"folder in the way", Path("folder.kd5")},
        TCase{"no such folder", Path("missing/show.kd5")}}) {
    SCOPED_TRACE(c.Name);
    show.SetModified(true);
    QString error;
    EXPECT_FALSE(SaveShow(show, c.File, true, options_, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(show.Modified());
    EXPECT_TRUE(QDir(dir_.path()).entryList({"*.new"}, QDir::AllEntries).isEmpty());
  }
  ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
  EXPECT_EQ(keep.readAll(), before);
  EXPECT_TRUE(QFileInfo(Path("folder.kd5")).isDir());
}

TEST_F(ProjectFile, WavesAreFoundWhereTheyMoved) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("orig"));
  ASSERT_TRUE(QDir(dir_.path()).mkpath("proj"));
  ASSERT_TRUE(QDir(dir_.path()).mkpath("waves"));
  ASSERT_TRUE(QDir(dir_.path()).mkpath("alt"));
  options_.WaveDir = Path("waves");
  options_.AltWaveDir = Path("alt/");

  struct TCase {
    const char* Folder;  // where the wave is at loading time; null: gone
    int Failures;
  };
  for (const TCase& c : {TCase{"orig", 0}, TCase{"waves", 0}, TCase{"alt", 0}, TCase{"proj", 0},
                         TCase{nullptr, 1}}) {
    SCOPED_TRACE(c.Folder ? c.Folder : "gone");
    const QString orig = Path("orig/Ton-ł.wav");
    ASSERT_TRUE(MakeWave(orig));
    TShow show;
    FromJson(show, R"({"audioTracks": [{}, {"samples": [{"file": "orig/Ton-ł.wav",
                                                          "start": 2000}]}]})");
    Save(show, "proj/p.kd5");
    const QString moved = c.Folder ? Path(QString(c.Folder) + "/Ton-ł.wav") : QString();
    if (moved != orig) {
      if (moved.isEmpty())
        ASSERT_TRUE(QFile::remove(orig));
      else
        ASSERT_TRUE(QFile::rename(orig, moved));
    }

    TShow loaded;
    const TLoadResult result = LoadShow(loaded, Path("proj/p.kd5"), true, 0, options_);
    EXPECT_EQ(result.Failures, c.Failures);
    EXPECT_EQ(loaded.Modified(), c.Failures > 0);
    ASSERT_EQ(loaded.AudioTrack(1).GetCount(), c.Failures > 0 ? 0 : 1);
    if (c.Failures == 0) {
      EXPECT_EQ(QFileInfo(loaded.AudioTrack(1).Sample(0)->FileName()), QFileInfo(moved));
      EXPECT_EQ(loaded.AudioTrack(1).Sample(0)->StartTime(), 2000);
      ASSERT_TRUE(QFile::remove(moved));
    }
  }
}

TEST_F(ProjectFile, ReloadAudioAddsSamplesWhoseWaveWasMissing) {
  TShow show;
  // The untitled sample comes first: the marker's name must not stick to it.
  FromJson(show, R"({"audioTracks": [{"samples": [
    {"file": "b.wav", "start": 0, "title": ""},
    {"file": "a.wav", "start": 5000, "title": "zwei"}]}],
    "markers": [{"time": 7, "name": "Marke vor den Samples"}]})");
  Save(show, "p.kd5");
  ASSERT_TRUE(QFile::rename(Path("b.wav"), Path("b.away")));

  TShow loaded;
  const TLoadResult first = LoadShow(loaded, Path("p.kd5"), true, 0, options_);
  EXPECT_EQ(first.Failures, 1);
  ASSERT_EQ(first.MissingWaveNames.size(), 1);
  EXPECT_TRUE(first.MissingWaveNames[0].endsWith("/b.wav"));
  EXPECT_TRUE(loaded.Modified());
  ASSERT_EQ(loaded.AudioTrack(0).GetCount(), 1);
  TProjectFileOptions reload = options_;
  reload.ReloadWaves = first.MissingWaveNames;

  ASSERT_TRUE(QFile::rename(Path("b.away"), Path("b.wav")));
  for (int round = 0; round < 2; ++round) {
    const TLoadResult result = ReloadAudio(loaded, Path("p.kd5"), reload);
    EXPECT_EQ(result.Failures, 0);
    EXPECT_TRUE(loaded.Modified());  // a reload does not hide earlier edits
    EXPECT_EQ(loaded.Markers().Count(), 1);
    EXPECT_EQ(ShowToJson(loaded).toStdString(), ShowToJson(show).toStdString());
  }
  // A sample the user deleted since the load was on its track then: it does
  // not come back.
  loaded.AudioTrack(0).Delete(1);
  ReloadAudio(loaded, Path("p.kd5"), reload);
  ASSERT_EQ(loaded.AudioTrack(0).GetCount(), 1);
  EXPECT_EQ(loaded.AudioTrack(0).Sample(0)->StartTime(), 0);
}

TEST_F(ProjectFile, MissingFileChangesNothing) {
  TShow show;
  FromJson(show, R"({"markers": [{"time": 1}]})");
  show.SetModified(true);
  const TLoadResult result = LoadShow(show, Path("nichts.kd5"), true, 0, options_);
  EXPECT_FALSE(result.Ok);
  EXPECT_TRUE(result.Error.contains(QStringLiteral("nichts.kd5")));
  EXPECT_TRUE(show.Modified());
  EXPECT_EQ(show.Markers().Count(), 1);
  EXPECT_EQ(BlockStart(Path("nichts.kb5"), options_), 0);
}

}  // namespace
}  // namespace kadrin::projecttest
