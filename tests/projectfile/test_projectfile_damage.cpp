// Project files as outside input: damaged, truncated and hand-made files with
// impossible lengths load what is sound, count the rest and never crash;
// records of older versions are still understood.

#include <QDir>
#include <algorithm>
#include <cctype>

#include "projectfile/linesource.h"
#include "projectfile/records.h"
#include "projectfile/test_projectfile.h"

namespace kadrin::projecttest {
namespace {

using projectfile::TRecordWriter;
namespace pf = projectfile;

// Builds a slide event record: track byte, then four big-endian times in the order start, fade-in
// end, fade-out start and fade-out end, then fixed trailing fields. SlideEvent(0, 5000, 4000,
// 6000, 7000) therefore starts after its fade-in ends, which the reader counts as damage.
QByteArray SlideEvent(int Track, int32_t Start, int32_t FadeInEnd, int32_t FadeOutStart,
                      int32_t FadeOutEnd) {
  TRecordWriter r(pf::kTagSlideEvent);
  r.B(Track).BE32(Start).BE32(FadeInEnd).BE32(FadeOutStart).BE32(FadeOutEnd);
  return r.BE16(0).BE16(1000).B(0).B(0).B(0).Zeros(10).Data();
}

// Builds an audio event from a start and a length. AudioEvent(0, 0, 1000) writes the times 0, 0,
// 1000, 0 and 1000. AudioEvent(2, 3000, 1000) writes 3000, 3000, 4000, 0 and 1000, and the
// older-records test reads that back as StartTime 3000.
QByteArray AudioEvent(int Track, int32_t Start, int32_t Out) {
  TRecordWriter r(pf::kTagAudioEvent);
  return r.B(Track)
      .BE32(Start)
      .BE32(Start)
      .BE32(Start + Out)
      .BE32(0)
      .BE32(Out)
      .BE16(0)
      .B(1)
      .Zeros(10)
      .Data();
}

// A wave line carries its path as Latin-1 bytes behind "WAVE=", so the paths used here must stay
// within Latin-1.
QByteArray Wave(const QString& Path) {
  return "WAVE=" + Path.toLatin1();
}

// A cut record holding only its count. Cuts(0) is a complete empty cut list; larger counts need
// entries that are not written here.
QByteArray Cuts(int32_t Count) {
  return TRecordWriter(pf::kTagCuts).BE32(Count).Data();
}

// Objects of a show, to tell how much of it a damaged file kept.
int Objects(const TShow& Show) {
  // Curves and projector settings are not counted. A damaged file can therefore still name a curve
  // while Objects stays 0.
  int n = Show.Dias().Count() + Show.Markers().Count();
  for (int t = 0; t < kSlideTracks; ++t) n += Show.DiaTrack(t).Count();
  for (int t = 0; t < kAudioTracks; ++t) n += Show.AudioTrack(t).GetCount();
  for (int t = 0; t < kAuxTracks; ++t) n += Show.AuxTrack(t).Count();
  return n;
}

using ProjectFileDamage = ProjectFileTest;

// Each case is written between a header whose event counts match its records and a sound
// curve-name line. After the damage the reader must go on and apply that line, which the check on
// curve 4 proves.
TEST_F(ProjectFileDamage, DamagedRecordsAreSkippedAndCounted) {
  const QString wave = Path("a.wav");
  const QByteArray giant(5 << 19, 'X');  // 2.5 MB, past the line bound in hex
  // Damaged is the expected DamagedRecords. MissingWaves defaults to 0 because only one case
  // refers to a wave that does not exist.
  struct TCase {
    const char* Name;
    QList<QByteArray> Lines;
    int Damaged;
    int MissingWaves = 0;
  };
  // Each case adds one kind of damage: lengths or counts larger than the line, such as a cut count
  // of 0x7FFFFFFF with only two values behind it; an envelope with no event before it; a line
  // larger than the reader's bound; out-of-range tray, position, track or curve numbers. The last
  // case expects 6 damaged records from its 8 lines.
  const TCase cases[] = {
      {"marker too short", {TRecordWriter(pf::kTagMarker).Zeros(16).Data()}, 1},
      {"slide title longer than the line",
       {TRecordWriter(pf::kTagTraySlide)
            .B(0)
            .BE16(0)
            .BE32(1)
            .B(0)
            .B(0)
            .BE16(60000)
            .BE16(0)
            .Bytes("abcde")
            .Data()},
       1},
      {"aux record shorter than its head", {TRecordWriter(pf::kTagAux).B(0).Zeros(20).Data()}, 1},
      {"slide event too short", {TRecordWriter(pf::kTagSlideEvent).Zeros(26).Data()}, 1},
      {"slide event times out of order", {SlideEvent(0, 5000, 4000, 6000, 7000)}, 1},
      {"cut count beyond the line",
       {Wave(wave), TRecordWriter(pf::kTagCuts).BE32(0x7FFFFFFF).BE32(0).BE32(10).Data(),
        AudioEvent(0, 0, 1000), TRecordWriter(pf::kTagEnvelope).BE32(0).Data()},
       1},
      {"negative envelope count",
       {Wave(wave), Cuts(0), AudioEvent(0, 0, 1000),
        TRecordWriter(pf::kTagEnvelope).BE32(-1).BE32(0).BE32(0).Data()},
       1},
      {"envelope without its event record",
       {Wave(wave), Cuts(0), TRecordWriter(pf::kTagEnvelope).BE32(0).Data()},
       1},
      {"wave nowhere to be found",
       {Wave(Path("fehlt.wav")), Cuts(0), AudioEvent(0, 0, 1000),
        TRecordWriter(pf::kTagEnvelope).BE32(0).Data()},
       0,
       1},
      {"giant line", {giant}, 1},
      {"giant line with a partial last block", {giant + "12345"}, 1},
      {"numbers out of range of the records this version writes are damage",
       {TRecordWriter(pf::kTagTraySlide).B(16).BE16(0).BE32(1).Zeros(6).Data(),
        TRecordWriter(pf::kTagPoolSlide).B(0).BE16(4000).BE32(1).Zeros(6).Data(),
        TRecordWriter(pf::kTagOldTraySlide).B(0).BE16(251).BE32(1).Zeros(1).Data(),
        SlideEvent(16, 0, 0, 100, 200), TRecordWriter(pf::kTagCurvePoints).B(15).Zeros(33).Data(),
        TRecordWriter(pf::kTagAudioTrack).B(8).Zeros(13).Data(),
        TRecordWriter(pf::kTagAux).B(4).Zeros(24).Data(),
        TRecordWriter(pf::kTagOldTrayPath).B(0).BE16(0).Zeros(2).Bytes("C:\\x.bmp").Data()},
       6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The header counts the event records there are; each damage is followed
    // by a sound line that must still be read.
    QList<QByteArray> header = HeaderLines();
    // Audio events, slide events and aux records are counted, in that order, for the three count
    // lines of the header.
    int64_t counts[3] = {};
    for (const QByteArray& line : c.Lines) {
      const uint32_t tag = pf::LineTag(line);
      counts[0] += tag == pf::kTagAudioEvent;
      counts[1] += tag == pf::kTagSlideEvent;
      counts[2] += tag == pf::kTagAux;
    }
    header[2] = "AUDIOEVENTS=" + QByteArray::number(counts[0]);
    header[3] = "SLIDEEVENTS=" + QByteArray::number(counts[1]);
    header[4] = "MEDIAEVENTS=" + QByteArray::number(counts[2]);
    // The ENVT line is given an explicit length of 12 because it holds a raw control byte after
    // the tag.
    ASSERT_TRUE(WriteCipherFile(
        Path("damaged.kd5"),
        header + c.Lines + QList<QByteArray>{QByteArray("ENVT\x03=danach", 12)} + EndLines()));
    TShow show;
    // The fourth argument is a time offset; 0 keeps every time as written.
    const TLoadResult result = LoadShow(show, Path("damaged.kd5"), true, 0, options_);
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.DamagedRecords, c.Damaged);
    EXPECT_EQ(result.MissingWaves, c.MissingWaves);
    // Failures is the sum of damaged records and missing waves. Modified is set exactly when that
    // sum is above zero, so a clean load leaves the show unmodified.
    EXPECT_EQ(result.Failures, c.Damaged + c.MissingWaves);
    EXPECT_EQ(show.Modified(), c.Damaged + c.MissingWaves > 0);
    // No case leaves a usable object behind; the missing wave in particular keeps its audio event
    // out of the show.
    EXPECT_EQ(Objects(show), 0);
    EXPECT_EQ(show.Curves().Curve(4)->Name, QStringLiteral("danach"));
  }
}

TEST_F(ProjectFileDamage, TruncatedOrFlippedFilesLoadWhatIsSound) {
  TShow show;
  FromJson(show, kRichShow);
  Save(show, "rich.kd5");
  QFile file(Path("rich.kd5"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The object count of the full show is the upper bound for every cut file and the baseline for
  // every flipped one.
  const int all = Objects(show);

  // Returns 0 objects if the damaged copy cannot be written. Result then keeps its previous value,
  // so later checks fail instead of passing silently.
  const auto load = [this](const QByteArray& Content, TLoadResult& Result) {
    QFile out(Path("damaged.kd5"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(Content) < 0) return 0;
    out.close();
    TShow loaded;
    Result = LoadShow(loaded, Path("damaged.kd5"), true, 0, options_);
    return Objects(loaded);
  };
  // Read with other keys every line is garbage: the file is refused and the
  // show left as it was.
  TProjectFileOptions otherKeys = options_;
  otherKeys.Keys.Seed ^= 1;
  TShow garbage;
  garbage.Markers().Add(TMarker{});
  const TLoadResult refused = LoadShow(garbage, Path("rich.kd5"), true, 0, otherKeys);
  EXPECT_FALSE(refused.Ok);
  EXPECT_TRUE(refused.Error.contains(QStringLiteral("keine Projekt")))
      << refused.Error.toStdString();
  // The refused load must not touch the target show: its one marker remains and it is still
  // unmodified.
  EXPECT_EQ(Objects(garbage), 1);
  EXPECT_FALSE(garbage.Modified());

  // A cut file is still a project while its first three lines are whole.
  qsizetype headerEnd = 0;
  // headerEnd ends up just past the third CRLF, covering the chain start line and the first two
  // header lines.
  for (int n = 0; n < 3; ++n) headerEnd = bytes.indexOf("\r\n", headerEnd) + 2;
  for (const double at : {0.0, 0.05, 0.3, 0.5, 0.77, 0.95, 0.999}) {
    SCOPED_TRACE(at);
    // The cut is a fraction of the file size; at 0.5 of a 10000-byte file it keeps the first 5000
    // bytes.
    const auto cut = static_cast<qsizetype>(at * static_cast<double>(bytes.size()));
    TLoadResult result;
    EXPECT_LE(load(bytes.left(cut), result), all);
    // The cut must keep the third line's text; its CRLF may be missing. If the third CRLF ends at
    // byte 100, cuts of 98 or more load and shorter ones are refused.
    EXPECT_EQ(result.Ok, cut >= headerEnd - 2);
    // A flipped digit garbles its line and the start of the next; the chain
    // catches up after that, so little is lost.
    qsizetype pos = std::clamp<qsizetype>(cut, 20, bytes.size() - 1);
    while (!std::isxdigit(static_cast<unsigned char>(bytes[pos]))) --pos;
    QByteArray flipped = bytes;
    // '0' becomes '7' and any other digit becomes '0', so the byte always changes.
    flipped[pos] = flipped[pos] == '0' ? '7' : '0';
    // At most three objects may be lost to a single flipped digit.
    EXPECT_GE(load(flipped, result), all - 3);
    EXPECT_TRUE(result.Ok);
  }
}

// The plain lines (from line 2) of a file the writer wrote.
QList<QByteArray> PlainLines(const QString& Name, const TCipherKeys& Keys) {
  QFile file(Name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  pf::TLineSource source(file, Keys);
  bool malformed = false;
  EXPECT_TRUE(source.Start(malformed));
  QList<QByteArray> lines;
  QByteArray line;
  bool overlong = false;
  while (source.Next(line, overlong)) lines.append(line);
  return lines;
}

// A cut-off or flipped file still opens with what could be read, but the
// caller learns what was lost and where; an intact file raises nothing.
TEST_F(ProjectFileDamage, DamageIsToldWithItsLine) {
  TShow show;
  FromJson(show, kRichShow);
  // Every slide event is selected, so the selection flags are also written and must read back
  // without damage.
  for (int t = 0; t < kSlideTracks; ++t) show.DiaTrack(t).SelectAll(true, -1);
  Save(show, "rich.kd5");
  Save(show, "rich.kb5", false);
  TShow empty;
  Save(empty, "leer.kd5");
  // A control character in a title is written as "?", not as a byte the
  // reader would take for damage.
  TShow odd;
  odd.DiaTrack(2).SetTitle(QStringLiteral("Zeile\u0001eins\u0081"));
  Save(odd, "steuer.kd5");
  for (const char* name : {"rich.kd5", "rich.kb5", "leer.kd5", "steuer.kd5"}) {
    SCOPED_TRACE(name);
    TShow loaded;
    // Only the .kd5 files are loaded as projects; rich.kb5 is loaded with false.
    const TLoadResult r = LoadShow(loaded, Path(name), QString(name).endsWith("kd5"), 0, options_);
    EXPECT_TRUE(r.Ok && r.Damage.isEmpty() && r.DamagedRecords == 0)
        << r.Damage.join('\n').toStdString();
  }

  // The same lines behind a fixed chain start, so that every flip below
  // garbles the same bytes on every run.
  const QList<QByteArray> lines = PlainLines(Path("rich.kd5"), options_.Keys);
  ASSERT_EQ(lines.last(), "EAUD");
  ASSERT_TRUE(WriteCipherFile(Path("fest.kd5"), lines));
  QFile file(Path("fest.kd5"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const auto load = [this](const QByteArray& Content, TShow& Loaded) {
    QFile out(Path("damaged.kd5"));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(Content);
    out.close();
    return LoadShow(Loaded, Path("damaged.kd5"), true, 0, options_);
  };
  const auto lineOf = [&lines](const char* Tag) {
    return static_cast<int>(lines.indexOf(QByteArray(Tag))) + 2;  // 1-based, after line 1
  };
  // The index of the first tray slide record, turned into a file line number in the same way as
  // lineOf.
  int firstSlide = 0;
  while (pf::LineTag(lines[firstSlide]) != pf::kTagTraySlide) ++firstSlide;
  firstSlide += 2;

  // Cut after a whole line ("head -n"), or inside the last one.
  struct TCut {
    const char* Name;
    int Lines;
    // With Chop 5, the CRLF and three more bytes are removed, so the cut falls inside the line's
    // ciphertext.
    int Chop;          // bytes taken off the end after that
    const char* Lost;  // the first section named as lost
  } cuts[] = {
      {"header only", 7, 0, "Überblendkurven"},
      {"inside the fillers", 15, 0, "Überblendkurven"},
      {"inside the curves", 40, 0, "Überblendkurven"},
      {"before the slides", firstSlide - 1, 0, "Marken"},
      {"before the aux end", lineOf("EAUX") - 1, 0, "Aux-Events"},
      {"before the slide events' end", lineOf("EDIA") - 1, 0, "Dia-Events"},
      {"inside the last audio event", lineOf("EAUD") - 2, 0, "Audio-Events"},
      {"before the audio end", lineOf("EAUD") - 1, 0, "Audio-Events"},
      {"inside the audio end", lineOf("EAUD"), 5, "Audio-Events"},
  };
  for (const TCut& c : cuts) {
    SCOPED_TRACE(c.Name);
    qsizetype end = 0;
    // end is the byte just past the c.Lines-th CRLF, so the kept prefix holds exactly c.Lines
    // whole lines before any chop.
    for (int n = 0; n < c.Lines; ++n) end = bytes.indexOf("\r\n", end) + 2;
    TShow loaded;
    const TLoadResult r = load(bytes.left(end - c.Chop), loaded);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    ASSERT_FALSE(r.Damage.isEmpty());
    // The last damage message names the last whole line read and, through c.Lost, the first
    // section that did not arrive.
    EXPECT_TRUE(r.Damage.last().contains(QStringLiteral("nach Zeile %1 vorzeitig").arg(c.Lines)))
        << r.Damage.last().toStdString();
    EXPECT_TRUE(r.Damage.last().contains(QString::fromUtf8(c.Lost)))
        << r.Damage.last().toStdString();
    // A load that lost part of the file marks the show modified.
    EXPECT_TRUE(loaded.Modified());
  }

  // One flipped bit in the first digit of every line, and in every line end:
  // tags, counts, section ends and the hex text itself give it away.
  for (qsizetype start = 0, n = 1; start < bytes.size(); ++n) {
    const qsizetype end = bytes.indexOf("\r\n", start);
    for (const qsizetype at : {start, end, end + 1}) {
      SCOPED_TRACE(testing::Message() << "line " << n << ", byte " << at - start);
      QByteArray flipped = bytes;
      flipped[at] = static_cast<char>(flipped[at] ^ 1);
      TShow loaded;
      const TLoadResult r = load(flipped, loaded);
      // Every single flip must be noticed: the file is either refused or reported as damaged.
      EXPECT_TRUE(!r.Ok || !r.Damage.isEmpty());
    }
    // This relies on every line, the last included, ending with CRLF; the writer's output does.
    start = end + 2;
  }
  // Where it can, the reason names the line.
  qsizetype eaux = 0;
  // Skipping lineOf("EAUX") - 1 line ends leaves eaux at the first byte of the EAUX line. If
  // lineOf gives 102, 101 line ends are passed.
  for (int n = 1; n < lineOf("EAUX"); ++n) eaux = bytes.indexOf("\r\n", eaux) + 2;
  QByteArray flipped = bytes;
  flipped[eaux] = static_cast<char>(flipped[eaux] ^ 1);
  TShow loaded;
  const TLoadResult r = load(flipped, loaded);
  // The flipped first byte garbles the section end, and the message gives its line as "Zeile
  // 102:".
  EXPECT_TRUE(r.Damage.join('\n').contains(QStringLiteral("Zeile %1:").arg(lineOf("EAUX"))))
      << r.Damage.join('\n').toStdString();
}

TEST_F(ProjectFileDamage, FilesWithoutAProjectsHeaderAreRefused) {
  QByteArray random(4096, '\0');
  uint32_t x = 12345;
  for (char& c : random) {
    // A linear congruential step; only its top byte is kept for each of the 4096 bytes, so the
    // content is the same on every run.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  QList<QByteArray> oneLineWrong = HeaderLines();
  // One letter differs from the expected first header line.
  oneLineWrong[0] = "KADRIN Dada-File";
  struct TCase {
    const char* Name;
    QByteArray Bytes;         // written as they are
    QList<QByteArray> Lines;  // else enciphered
    bool Ok;
  };
  // "only two header lines" means the chain start line plus one header line. A garbled first
  // header line alone is still accepted when the file is otherwise sound.
  const TCase cases[] = {
      {"random bytes", random, {}, false},
      {"text", "{\"slides\": []}\r\nhallo\r\n", {}, false},
      {"empty", "", {}, false},
      {"only two header lines", {}, HeaderLines().mid(0, 1), false},
      {"one header line garbled", {}, oneLineWrong + QList<QByteArray>{"EAUD"}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // An empty line list means the case's bytes are written raw, without a cipher.
    if (c.Lines.isEmpty()) {
      QFile f(Path("x.kd5"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.Bytes);
    } else {
      ASSERT_TRUE(WriteCipherFile(Path("x.kd5"), c.Lines));
    }
    TShow show;
    show.Markers().Add(TMarker{});
    // The marker is added and the modified flag cleared, so a refusal can be seen to leave the
    // show exactly as it was.
    show.SetModified(false);
    const TLoadResult result = LoadShow(show, Path("x.kd5"), true, 0, options_);
    EXPECT_EQ(result.Ok, c.Ok) << result.Error.toStdString();
    if (!c.Ok) {
      // A refusal's error names the file it refused.
      EXPECT_TRUE(result.Error.contains(Path("x.kd5"))) << result.Error.toStdString();
      EXPECT_EQ(Objects(show), 1);
      EXPECT_FALSE(show.Modified());
    }
  }
}

TEST_F(ProjectFileDamage, AuxRecordsAreReadAsLaidOut) {
  // A record for aux track 2 with relay mask 5 and level 300, followed by a length field and the
  // title bytes. Only the time, the length field and the title vary between cases.
  const auto aux = [](int32_t Time, int Length, const QByteArray& Title) {
    return TRecordWriter(pf::kTagAux)
        .B(2)
        .BE32(Time)
        .BE32(5)
        .BE32(0)
        .BE16(300)
        .BE32(0)
        .B(1)
        .BE16(0)
        .BE16(Length)
        .B(0)
        .Bytes(Title)
        .Data();
  };
  const QByteArray long100(100, 'L');
  struct TCase {
    const char* Name;
    QByteArray Record;
    int32_t Offset;
    int32_t Time;
    QString Title;
    int Damaged = 0;
  };
  // A title over 80 characters is cut to 80 without counting as damage. Times below zero become 0:
  // -500 does, and so does 1000 with an offset of -3000.
  const TCase cases[] = {
      // A wrong length field is damage; the title is read all the same.
      {"length field beyond the line", aux(1000, 60000, "Licht"), 0, 1000, "Licht", 1},
      {"length field zero", aux(1000, 0, "Licht"), 0, 1000, "Licht", 1},
      {"title longer than 80", aux(1000, 100, long100), 0, 1000, QString(80, 'L')},
      {"negative time", aux(-500, 5, "Davor"), 0, 0, "Davor"},
      {"offset takes it below zero", aux(1000, 5, "Block"), -3000, 0, "Block"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(
        WriteCipherFile(Path("aux.kb5"), HeaderLines() + QList<QByteArray>{c.Record} + EndLines()));
    TShow show;
    // Loaded as a non-project file, with the case's time offset added to every time.
    const TLoadResult result = LoadShow(show, Path("aux.kb5"), false, c.Offset, options_);
    EXPECT_EQ(result.Failures, c.Damaged);
    ASSERT_EQ(show.AuxTrack(2).Count(), 1);
    const TAuxCue& cue = *show.AuxTrack(2).Element(0);
    EXPECT_EQ(cue.Time(), c.Time);
    EXPECT_EQ(cue.Title, c.Title);
    EXPECT_EQ(cue.RelayMask, 5);
    EXPECT_EQ(cue.Level, 300);
    EXPECT_TRUE(cue.IsOn());
  }
}

TEST_F(ProjectFileDamage, OlderRecordsAndWindowsPathsAreRead) {
  const QList<QByteArray> lines{
      TRecordWriter(pf::kTagOldTraySlide).B(2).BE16(7).BE32(0x77).B(0).Bytes("Alter Titel").Data(),
      TRecordWriter(pf::kTagOldTraySlideFlags)
          .B(3)
          .BE16(0)
          .BE32(0x78)
          .B(1)
          .B(1)
          .B(0)
          .Bytes("Mit Fixed")
          .Data(),
      TRecordWriter(pf::kTagOldTrayPath).B(2).BE16(7).Zeros(2).Bytes("C:\\Bilder\\alt.bmp").Data(),
      TRecordWriter(pf::kTagOldPoolSlide)
          .B(4)
          .BE16(12)
          .BE32(0x79)
          .B(1)
          .B(0)
          .B(0)
          .Bytes("Pool \xE4")
          .Data(),
      TRecordWriter(pf::kTagOldPoolPath).B(0).BE16(12).Zeros(2).Bytes("D:\\x.bmp").Data(), "EAUX",
      "EDIA",
      // The wave lies next to the project, not where the old path says.
      "WAVE=C:\\Klang\\b.wav", Cuts(0), AudioEvent(2, 3000, 1000),
      TRecordWriter(pf::kTagOldEnvelope).BE32(2).BE32(0).BE32(16384).BE32(500).BE32(8000).Data(),
      "EAUD"};
  // The header's slide and aux counts stay 0, which matches the absence of slide events and aux
  // records in the lines.
  QList<QByteArray> header = HeaderLines();
  header[2] = "AUDIOEVENTS=1";
  // The .kd4 name does not matter: the records themselves are the older layouts.
  ASSERT_TRUE(WriteCipherFile(Path("alt.kd4"), header + lines));
  TShow show;
  const TLoadResult result = LoadShow(show, Path("alt.kd4"), true, 0, options_);
  EXPECT_EQ(result.Failures, 0);

  const TDias& dias = show.Dias();
  // Three slides in all: two in trays from the older tray records, one in the pool at position 12.
  ASSERT_EQ(dias.Count(), 3);
  EXPECT_EQ(dias.GetID(2, 7), 0x77u);
  EXPECT_EQ(dias.GetDia(2, 7)->Title, QStringLiteral("Alter Titel"));
  EXPECT_EQ(dias.GetDia(2, 7)->SourcePath, QStringLiteral("C:\\Bilder\\alt.bmp"));
  // The flags record's two bytes set after the ID make this slide fixed and selected.
  EXPECT_EQ(dias.GetID(3, 0), 0x78u);
  EXPECT_TRUE(dias.GetFixed(3, 0) && dias.GetSelected(3, 0));
  // The older pool records give the screen in the byte where tray records carry the tray: 4 here.
  const TDia* pool = dias.GetDia(-1, 12);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->Title, QStringLiteral("Pool ä"));
  EXPECT_EQ(pool->Screen, 4);
  EXPECT_TRUE(pool->Fixed);
  EXPECT_EQ(pool->SourcePath, QStringLiteral("D:\\x.bmp"));

  ASSERT_EQ(show.AudioTrack(2).GetCount(), 1);
  // The old envelope holds 2 points in ms: (0, 16384) and (500, 8000). At 22050 frames/s, 500 ms ×
  // 22050 / 1000 = 11025 frames.
  const TSample& s = *show.AudioTrack(2).Sample(0);
  EXPECT_EQ(QFileInfo(s.FileName()), QFileInfo(Path("b.wav")));
  EXPECT_EQ(s.StartTime(), 3000);
  EXPECT_TRUE(s.Title.isEmpty());
  // Envelope positions of the old record are ms, here at 22050 frames/s.
  EXPECT_EQ(s.Envelope(), (std::vector<TEnvelopePoint>{{0, 16384, false}, {11025, 8000, false}}));
}

}  // namespace
}  // namespace kadrin::projecttest
