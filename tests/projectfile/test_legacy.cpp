/*
 * Builds legacy KADRIN .kdx files byte by byte, writes each into a temporary folder, imports it
 * into a TShow with ImportLegacy and reads the show back. A file is a 32-byte header holding a
 * 16-byte signature, seven reserved 32-byte records, then one 32-byte record per event. Lamp
 * records must become slide events with fades, levels and tray positions; relay records become aux
 * events and CD commands become markers. Other tests cover the 2000-record limit, warnings for
 * unimported records, refused files that leave the show unchanged, torn files, and damaged files
 * that must still give consistent tracks.
 */
#include "projectfile/legacy.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "show/show.h"
#include "strings/gettext.h"

namespace kadrin {
namespace {

// One event record as the older programs wrote it; Time in 50 ms steps.
struct TRec {
  // Byte 0: as the tests use it, 1 toggles the lamp, 3 sets a level, 6 snaps, 7 sets a tray
  // position and 8 toggles relays.
  uint8_t Type = 0;
  // Time 20 is 1000 ms.
  int32_t Time = 0;
  // Bit t selects slide track t for lamp records, or relay t for relay records.
  uint16_t Mask = 0;
  uint8_t Value = 0;
  uint8_t Param = 0;
};

QByteArray Header() {
  // The 16-byte signature ends in the \x1a end mark; the rejection test changes byte 11 and byte
  // 15.
  QByteArray h("KADRIN Data!\r\r\n\x1a", 16);
  // 16 zero bytes bring the header up to one full 32-byte record.
  h.append(16, '\0');
  return h;
}

QByteArray Record(const TRec& r) {
  // A 32-byte record: type at byte 0, little-endian time at bytes 1..4 and mask at 5..6, value at
  // 7, param at 8, spaces in 10..29, and zeros elsewhere.
  QByteArray b(32, '\0');
  b[0] = static_cast<char>(r.Type);
  qToLittleEndian<qint32>(r.Time, b.data() + 1);
  qToLittleEndian<quint16>(r.Mask, b.data() + 5);
  b[7] = static_cast<char>(r.Value);
  b[8] = static_cast<char>(r.Param);
  for (int i = 10; i < 30; ++i) b[i] = ' ';
  return b;
}

QByteArray Kdx(const std::vector<TRec>& records) {
  // The header and seven reserved records come before the events, so the first event starts at
  // byte 256.
  QByteArray file = Header() + QByteArray(7 * 32, '\0');
  for (const TRec& r : records) file += Record(r);
  return file;
}

// What the import decides about one slide event; Position is the tray slot of
// its slide.
struct TEv {
  int32_t Start, FadeInEnd, FadeOutStart, FadeOutEnd;
  int StartLevel, Level, EndLevel;
  bool SnapIn = false, SnapOut = false;
  int Position = 0;
  bool operator==(const TEv&) const = default;
};

// Lets gtest print a TEv when an event comparison fails.
void PrintTo(const TEv& e, std::ostream* os) {
  *os << "{" << e.Start << ", " << e.FadeInEnd << ", " << e.FadeOutStart << ", " << e.FadeOutEnd
      << ", levels " << e.StartLevel << "/" << e.Level << "/" << e.EndLevel << ", snap " << e.SnapIn
      << e.SnapOut << ", pos " << e.Position << "}";
}

// The events of slide track t; every slide must sit in tray t with its
// standard title.
std::vector<TEv> EventsOf(const TShow& show, int t) {
  std::vector<TEv> out;
  const TDiaTrack& track = show.DiaTrack(t);
  for (int i = 0; i < track.Count(); ++i) {
    const TCue* c = track.Cue(i);
    EXPECT_NE(c->Dia, nullptr);
    // A cue without a slide is reported and skipped, so the rest of the track is still compared.
    if (!c->Dia) continue;
    EXPECT_EQ(c->Dia->Tray(), t);
    // Titles are the tray letter and the position right-aligned in two places: tray 0, position 0
    // gives "A- 0".
    EXPECT_EQ(c->Dia->Title, QStringLiteral("%1-%2").arg(TrayLetter(t)).arg(c->Dia->Position(), 2));
    out.push_back({c->Start, c->FadeInEnd, c->FadeOutStart, c->FadeOutEnd, c->StartLevel, c->Level,
                   c->EndLevel, c->SnapIn, c->SnapOut, c->Dia->Position()});
  }
  return out;
}

class LegacyImportTest : public ::testing::Test {
 protected:
  QString Write(const QByteArray& bytes) {
    // Every write uses the same path and truncates, so a shorter file fully replaces a longer one
    // from an earlier call.
    const QString path = dir.filePath(QStringLiteral("show.kdx"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  TLegacyResult Import(const std::vector<TRec>& records) {
    return ImportLegacy(show, Write(Kdx(records)));
  }

  QTemporaryDir dir;
  TShow show;
};

TEST_F(LegacyImportTest, FadeInAndOutOfOneLampBecomeOneEventWithItsSlide) {
  const TLegacyResult r = Import({{1, 20, 0x0001, 4}, {1, 60, 0x0001, 4}});
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.Unimported, 0);
  EXPECT_TRUE(r.Warning.isEmpty());

  // Records at 20 and 60 are 1000 and 3000 ms, and value 4 is a 2000 ms fade, so the fade in ends
  // at 3000 and the fade out at 5000, at full level 1000.
  EXPECT_EQ(EventsOf(show, 0), (std::vector<TEv>{{1000, 3000, 3000, 5000, 0, 1000, 0}}));
  const TDia* slide = show.Dias().GetDia(0, 0);
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->Title, QStringLiteral("A- 0"));
  EXPECT_NE(slide->ID, 0u);
  EXPECT_EQ(show.Dias().Count(), 1);
  for (int t = 1; t < kSlideTracks; ++t) EXPECT_EQ(show.DiaTrack(t).Count(), 0) << t;
  EXPECT_EQ(show.CueList(0).Count(), 1);  // the projector lists were rebuilt
  EXPECT_TRUE(show.Modified());
}

TEST_F(LegacyImportTest, MaskBitsChooseTrackAndTray) {
  // Mask 0x8002 has bits 1 and 15, so tracks 1 and 15 each get the event and a slide of their own.
  ASSERT_TRUE(Import({{1, 20, 0x8002, 4}, {1, 60, 0x8002, 4}}).Ok);
  for (int t : {1, 15}) {
    EXPECT_EQ(EventsOf(show, t), (std::vector<TEv>{{1000, 3000, 3000, 5000, 0, 1000, 0}})) << t;
    EXPECT_NE(show.Dias().GetDia(t, 0), nullptr);
  }
  EXPECT_EQ(show.DiaTrack(0).Count(), 0);
  EXPECT_EQ(show.Dias().Count(), 2);
}

struct TLampCase {
  const char* Name;
  std::vector<TRec> Records;  // all for projector A
  std::vector<TEv> Events;
};

class LampReplay : public LegacyImportTest, public ::testing::WithParamInterface<TLampCase> {};

// In ToggleDuringFade the second toggle at 2000 ms finds the lamp at 500, halfway through a 2000
// ms fade, so it fades back down in 1000 ms and ends at 3000.
TEST_P(LampReplay, GivesTheseEventsOnTrackA) {
  // In PauseHoldsLevel the pause at 2000 ms holds 500 until 4000; the second pause resumes from
  // 500 and reaches 1000 at 5000, the rest of the fade, and the lamp stays up 100 s past that last
  // record, to 104000.
  ASSERT_TRUE(Import(GetParam().Records).Ok);
  EXPECT_EQ(EventsOf(show, 0), GetParam().Events);
}

// Values: 4 = 2000 ms, 1 = 500 ms, 200 = 200 ms, 0 = no fade. The lamp is
// held up to 100 s after the last record (E), then goes dark.
INSTANTIATE_TEST_SUITE_P(
    Legacy, LampReplay,
    ::testing::Values(
        TLampCase{"ToggleDuringFadeTurnsBackFromLevelReached",
                  {{1, 20, 1, 4}, {1, 40, 1, 4}},
                  {{1000, 2000, 2000, 3000, 0, 500, 0}}},
        TLampCase{
            "PauseHoldsLevelAndSecondPauseResumes",
            {{1, 20, 1, 4}, {3, 40, 1, 0, 0}, {3, 80, 1, 0, 0}},
            {{1000, 2000, 4000, 4000, 0, 500, 500}, {4000, 5000, 104000, 104000, 500, 1000, 1000}}},
        TLampCase{"LevelRecordFadesProportionally",
                  {{3, 20, 1, 1, 5}, {3, 40, 1, 1, 5}, {1, 60, 1, 1}},
                  {{1000, 1250, 3000, 3250, 0, 500, 0}}},
        TLampCase{"FadeTimeZeroJumps",
                  {{1, 20, 1, 0}, {1, 60, 1, 0}},
                  {{1000, 1000, 3000, 3000, 1000, 1000, 1000}}},
        TLampCase{"Value200Is200ms",
                  {{1, 20, 1, 200}, {1, 60, 1, 200}},
                  {{1000, 1200, 3000, 3200, 0, 1000, 0}}},
        TLampCase{"RecordsPastThreeHoursAreSkipped",
                  {{1, 20, 1, 4}, {1, 216001, 1, 4}, {1, 60, 1, 4}},
                  {{1000, 3000, 3000, 5000, 0, 1000, 0}}},
        TLampCase{"SnapInAndSnapOut",
                  {{6, 0, 1}, {1, 20, 1, 200}, {6, 100, 1}, {6, 160, 1}},
                  {{5000, 5000, 8000, 8000, 1000, 1000, 1000, true, true}}},
        TLampCase{"SnapInThenFadeOut",
                  {{6, 0, 1}, {1, 20, 1, 200}, {6, 100, 1}, {1, 160, 1, 4}},
                  {{5000, 5000, 8000, 10000, 1000, 1000, 0, true, false}}},
        TLampCase{"FadeInThenSnapOut",
                  {{1, 20, 1, 4}, {6, 120, 1}},
                  {{1000, 3000, 6000, 6000, 0, 1000, 1000, false, true}}},
        TLampCase{"DarkWithAdvanceMovesOnAtNextLampOn",
                  {{2, 20, 1, 200}, {2, 60, 1, 200}, {2, 100, 1, 200}, {2, 140, 1, 200}},
                  {{1000, 1200, 3000, 3200, 0, 1000, 0, false, false, 0},
                   {5000, 5200, 7000, 7200, 0, 1000, 0, false, false, 1}}},
        TLampCase{
            "TrayPositionCancelsPendingAdvance",
            {{2, 20, 1, 200}, {2, 60, 1, 200}, {7, 80, 1, 9}, {2, 100, 1, 200}, {2, 140, 1, 200}},
            {{1000, 1200, 3000, 3200, 0, 1000, 0, false, false, 0},
             {5000, 5200, 7000, 7200, 0, 1000, 0, false, false, 9}}},
        TLampCase{"BackwardsWrapsWithinMagazine",
                  {{11, 10, 1, 20}, {1, 20, 1, 200}, {1, 60, 1, 200}},
                  {{1000, 1200, 3000, 3200, 0, 1000, 0, false, false, 61}}},
        TLampCase{"BackwardsByMoreThanAMagazine",
                  {{11, 10, 1, 100}, {1, 20, 1, 200}, {1, 60, 1, 200}},
                  {{1000, 1200, 3000, 3200, 0, 1000, 0, false, false, 62}}},
        TLampCase{"ForwardsWrapsWithinMagazine",
                  {{7, 10, 1, 75}, {12, 15, 1, 10}, {1, 20, 1, 200}, {1, 60, 1, 200}},
                  {{1000, 1200, 3000, 3200, 0, 1000, 0, false, false, 4}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LegacyImportTest, RelayTogglesGoToFirstTwoAuxTracks) {
  // Relay A on at 10 s; B and C on at 15 s; all three off at 20 s (bit 3 is no relay).
  ASSERT_TRUE(Import({{8, 200, 0x0001}, {8, 300, 0x0006}, {8, 400, 0x000F}}).Ok);
  // An aux event as read back: time in ms, on or off, and its relay bits.
  struct TAux {
    int32_t Time;
    bool On;
    int32_t Mask;
    bool operator==(const TAux&) const = default;
  };
  auto eventsOf = [&](int t) {
    std::vector<TAux> out;
    for (int i = 0; i < show.AuxTrack(t).Count(); ++i) {
      const TAuxCue* c = show.AuxTrack(t).Element(i);
      out.push_back({c->Time(), c->IsOn(), c->RelayMask});
    }
    return out;
  };
  // On events go to aux track 0 and off events to track 1; the off record's mask 0xF loses bit 3,
  // leaving 0x7.
  EXPECT_EQ(eventsOf(0), (std::vector<TAux>{{10000, true, 0x1}, {15000, true, 0x6}}));
  EXPECT_EQ(eventsOf(1), (std::vector<TAux>{{20000, false, 0x7}}));
  EXPECT_EQ(show.AuxTrack(2).Count() + show.AuxTrack(3).Count(), 0);
  // Between 15 and 20 s all three relays are on; just after 20 s all are off.
  EXPECT_EQ(show.AuxList().RelayStateAt(17000), 0x7);  // the aux list was rebuilt
  EXPECT_EQ(show.AuxList().RelayStateAt(20001), 0);
}

TEST_F(LegacyImportTest, CdPlayerCommandsBecomeMarkers) {
  struct TCase {
    TRec Record;
    int32_t Control;  // -1: no marker
  };
  // A marker's time is the record time × 50 ms; Control is the packed marker value, or -1 where no
  // marker may be made.
  const std::vector<TCase> cases = {
      {{10, 1, 2, 205, 10}, (2 << 24) | (3 << 16) | 1},
      {{10, 2, 2, 205, 11}, (2 << 24) | (2 << 16) | 1},
      {{10, 3, 3, 205, 12}, (1 << 24) | (1 << 16) | 1},
      {{10, 4, 3, 205, 0x23}, (1 << 24) | 23},  // track number in BCD
      {{10, 5, 2, 20, 7}, (2 << 24) | (4 << 16) | 7},
      {{10, 6, 3, 99, 1}, -1},    // unknown device code
      {{10, 7, 1, 205, 10}, -1},  // not a CD protocol
  };
  std::vector<TRec> records;
  for (const TCase& c : cases) records.push_back(c.Record);
  ASSERT_TRUE(Import(records).Ok);

  // Markers must come out in record order and only for the cases that make one.
  std::vector<std::pair<int32_t, int32_t>> want, got;
  for (const TCase& c : cases)
    if (c.Control >= 0) want.emplace_back(c.Record.Time * 50, c.Control);
  for (int i = 0; i < show.Markers().Count(); ++i) {
    const TMarker& m = show.Markers()[i];
    got.emplace_back(m.Time, m.CDControl);
    // Every imported marker gets colour 0xFFFFFF and flags 16.
    EXPECT_EQ(m.Color, 0xFFFFFFu);
    EXPECT_EQ(m.Flags, 16);
  }
  EXPECT_EQ(got, want);
}

TEST_F(LegacyImportTest, OnlyTheFirst2000RecordsAreRead) {
  // The 1999 type-4 records plus the relay record make exactly 2000; if the 500 relay records
  // after them were read, they would add events to both aux tracks.
  std::vector<TRec> records(1999, TRec{4, 0, 1, 0, 5});
  records.push_back({8, 200, 1});
  for (int i = 0; i < 500; ++i) records.push_back({8, 400 + i, 2});
  const TLegacyResult r = Import(records);
  ASSERT_TRUE(r.Ok);
  // Each type-4 record is counted as unimported.
  EXPECT_EQ(r.Unimported, 1999);
  EXPECT_EQ(show.AuxTrack(0).Count(), 1);
  EXPECT_EQ(show.AuxTrack(1).Count(), 0);
}

TEST_F(LegacyImportTest, PulsesAndDimmerLevelsAreCountedAndReported) {
  // The warning is built from texts 271 and 272, so they must exist for the comparison to mean
  // anything.
  ASSERT_FALSE(GetText(271).isEmpty());
  const TLegacyResult r =
      Import({{4, 10, 1, 3}, {1, 20, 1, 4}, {5, 30, 1, 3}, {13, 40, 0xFFFF, 9}, {1, 60, 1, 4}});
  ASSERT_TRUE(r.Ok);
  // Types 4, 5 and 13 are the three unimported records; the warning joins the count, text 271, a
  // carriage return and text 272.
  EXPECT_EQ(r.Unimported, 3);
  EXPECT_EQ(r.Warning, QStringLiteral("3 ") + GetText(271) + QLatin1Char('\r') + GetText(272));
  // They leave the lamp alone.
  EXPECT_EQ(EventsOf(show, 0), (std::vector<TEv>{{1000, 3000, 3000, 5000, 0, 1000, 0}}));
}

TEST_F(LegacyImportTest, NotALegacyFileLeavesTheShowUntouched) {
  // A show with one slide and one marker, marked unmodified, so any change made by a failed import
  // would show.
  auto* slide = new TDia(42);
  show.Dias().SetDia(-1, 0, slide);
  show.Markers().Add(TMarker{});
  show.SetModified(false);

  QByteArray wrongHeader = Kdx({{8, 200, 1}});
  // Byte 11 is inside the signature text, and byte 15 is its end mark.
  wrongHeader[11] = '?';
  QByteArray noEof = Kdx({{8, 200, 1}});
  noEof[15] = '\0';
  struct TCase {
    const char* Name;
    QByteArray Bytes;
  };
  // An empty file, a header one byte short, a wrong signature and a lost end mark must each give
  // the same error.
  for (const TCase& c : {TCase{"empty", QByteArray()}, TCase{"short", Header().left(31)},
                         TCase{"wrong text", wrongHeader}, TCase{"no end mark", noEof}}) {
    const TLegacyResult r = ImportLegacy(show, Write(c.Bytes));
    EXPECT_FALSE(r.Ok) << c.Name;
    EXPECT_EQ(r.Error, QStringLiteral("No KADRIN file.")) << c.Name;
  }
  // A path with no file behind it gives an error that names the path.
  const QString missing = dir.filePath(QStringLiteral("missing.kdx"));
  const TLegacyResult r = ImportLegacy(show, missing);
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Error.contains(missing)) << r.Error.toStdString();

  // After all five failures the show still has its slide and marker, has no aux events and is not
  // modified.
  EXPECT_EQ(show.Dias().Count(), 1);
  EXPECT_EQ(show.Markers().Count(), 1);
  EXPECT_EQ(show.AuxTrack(0).Count(), 0);
  EXPECT_FALSE(show.Modified());
}

TEST_F(LegacyImportTest, ShortFilesImportWhatIsComplete) {
  // The header with only part of the reserved records is a legacy file without events.
  TLegacyResult r = ImportLegacy(show, Write(Header() + QByteArray(3 * 32, '\0')));
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(show.AuxTrack(0).Count(), 0);

  // A torn last record is left out.
  r = ImportLegacy(show, Write(Kdx({{8, 200, 1}}) + Record({8, 400, 1}).left(20)));
  ASSERT_TRUE(r.Ok);
  // The 20 bytes of the second record are too few for a record, so only the relay turned on at 10
  // s is imported and no off event reaches track 1.
  EXPECT_EQ(show.AuxTrack(0).Count(), 1);
  EXPECT_EQ(show.AuxTrack(1).Count(), 0);
}

// Damaged files: times out of order or negative, fade time 0, positions past
// the tray, any type and mask. The import must finish and leave every track in
// a state the editors accept.
TEST_F(LegacyImportTest, DamagedRecordsLeaveConsistentTracks) {
  // Hand-made damaged files: times running backwards, zero fades, a level record with param 255,
  // positions past the tray, and times at the int32 limits.
  std::vector<std::vector<TRec>> files = {
      {{1, 100, 1, 4}, {1, 20, 1, 4}, {1, 60, 1, 0}, {1, 10, 1, 0}, {3, 5, 1, 0, 0}},
      {{1, 20, 1, 0}, {3, 20, 1, 0, 0}, {3, 10, 1, 0, 0}, {1, 0, 1, 0}, {3, 30, 1, 4, 255}},
      {{7, 10, 1, 255}, {1, 20, 1, 4}, {12, 30, 1, 255}, {11, 40, 1, 255}, {1, -5, 1, 4}},
      {{1, INT32_MIN, 1, 4}, {8, INT32_MIN, 1}, {10, INT32_MIN, 2, 20, 1}, {1, INT32_MAX, 1, 4}},
  };
  // A fixed seed makes the 40 random files the same on every run.
  std::mt19937 gen(20240607);
  const uint8_t types[] = {1, 2, 3, 6, 7, 8, 10, 11, 12, 4, 99};
  for (int f = 0; f < 40; ++f) {
    std::vector<TRec> recs;
    int32_t time = 0;
    for (int i = 0; i < 300; ++i) {
      // Each step is -30 to 89 ticks, so time mostly grows; about one record in 50 has its time
      // negated, and one value in 8 is 200.
      time += static_cast<int32_t>(gen() % 120) - 30;  // mostly forwards, sometimes back
      recs.push_back({types[gen() % std::size(types)], gen() % 50 == 0 ? -time : time,
                      static_cast<uint16_t>(gen()),
                      static_cast<uint8_t>(gen() % 8 ? gen() % 6 : 200),
                      static_cast<uint8_t>(gen() % 12)});
    }
    files.push_back(recs);
  }

  for (size_t f = 0; f < files.size(); ++f) {
    // Each file is imported into a fresh show.
    TShow imported;
    ASSERT_TRUE(ImportLegacy(imported, Write(Kdx(files[f]))).Ok);
    for (int t = 0; t < kSlideTracks; ++t) {
      const TDiaTrack& track = imported.DiaTrack(t);
      for (int i = 0; i < track.Count(); ++i) {
        const TCue* c = track.Cue(i);
        SCOPED_TRACE(testing::Message() << "file " << f << " track " << t << " event " << i);
        ASSERT_NE(c->Dia, nullptr);
        EXPECT_EQ(c->Dia->Tray(), t);
        // Each event must start at or after zero, keep its four times in order with a non-empty
        // span, keep its levels in 0..1000, and not overlap the event before it on the track.
        EXPECT_GE(c->Start, 0);
        EXPECT_LE(c->Start, c->FadeInEnd);
        EXPECT_LE(c->FadeInEnd, c->FadeOutStart);
        EXPECT_LE(c->FadeOutStart, c->FadeOutEnd);
        EXPECT_LT(c->Start, c->FadeOutEnd);
        for (int level : {c->StartLevel, c->Level, c->EndLevel}) {
          EXPECT_GE(level, 0);
          EXPECT_LE(level, 1000);
        }
        if (i > 0) {
          EXPECT_LE(track.Cue(i - 1)->FadeOutEnd, c->Start);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kadrin
