/*
 * Tests the JSON form of a show. A show filled with every kind of data must read back to the same
 * JSON text. A hand-written event must get its slide and derived transport and ramp times. Each
 * invalid input must be refused with a message naming the place of the fault, leaving the target
 * show untouched. An unknown field name of any length must give one short line.
 */
#include <gtest/gtest.h>

#include "projectfile/showjson.h"
#include "show/show.h"

namespace kadrin {
namespace {

// Builds a slide event from its four times and its slide; every other field keeps the TCue
// default.
TCue Event(int32_t start, int32_t fadeInEnd, int32_t fadeOutStart, int32_t fadeOutEnd, TDia* dia) {
  TCue c;
  c.Start = start;
  c.FadeInEnd = fadeInEnd;
  c.FadeOutStart = fadeOutStart;
  c.FadeOutEnd = fadeOutEnd;
  c.Dia = dia;
  return c;
}

// A show that uses every kind of data the format carries.
void FillSample(TShow& show) {
  // A copy of the projector settings is changed and then applied as a whole, together with the
  // home mode that the round-trip test checks.
  auto settings = show.ProjectorSettings();
  settings[1].Carousel = false;
  settings[1].CyclusTime = 2000;
  settings[2].RandomAccess = true;
  settings[2].ProScreen = 3;
  settings[3].TrayMode = 2;
  settings[3].StepDelay = 300;
  show.ApplySettings(settings, kHomeEach);

  TDias& dias = show.Dias();
  auto* a = new TDia(0x00abcdef);
  a->Title = QStringLiteral("Strand");
  a->SourcePath = QStringLiteral("C:\\Bilder\\strand.bmp");
  a->Fixed = true;
  dias.SetDia(0, 5, a);
  auto* b = new TDia(0xfedcba98);
  b->Title = QStringLiteral("Düne – Abend");
  dias.SetDia(2, 250, b);
  auto* pool = new TDia(77);
  pool->Screen = 6;
  pool->Selected = true;
  // 3999 is the highest pool position; 4000 is refused in the bad-input test.
  dias.SetDia(-1, 3999, pool);

  TDiaTrack& t0 = show.DiaTrack(0);
  TCue first = Event(1000, 2000, 4000, 5000, a);
  first.Level = 800;
  first.CurveIn = 3;
  first.Pulse = true;
  first.PulseOn = 4;
  first.PulseOff = 1;
  first.Group = 12;
  t0.InsertCopy(first);
  TCue second = Event(5200, 6000, 9000, 10000, b);
  second.StartLevel = 100;
  second.EndLevel = 50;
  second.WaitIn = true;
  second.Freezed = true;
  t0.InsertCopy(second);
  // Connecting the second event joins it to the first. After the round trip the second starts at
  // 4000, the first's fade-out start, and the first fades out until 6000, the second's fade-in
  // end.
  t0.SetConnect(1, true);
  TCue third = Event(12000, 12000, 15000, 15000, pool);
  third.SetSnapIn(true);
  third.SetSnapOut(true);
  third.Active = false;
  third.Selected = true;
  t0.InsertCopy(third);
  show.DiaTrack(5).InsertCopy(Event(0, 500, 800, 900, a));
  show.DiaTrack(5).SetTitle(QStringLiteral("Überblendungen"));
  show.DiaTrack(5).SetInActive(true);

  TDissolveCurve* curve = show.Curves().Curve(3);
  curve->Values[5] = 200;
  curve->Flags[5] = true;
  curve->Name = QStringLiteral("weich");

  TMarker m;
  m.Time = 4000;
  m.Name = QStringLiteral("Einsatz");
  m.Comment = QStringLiteral("Musik beginnt");
  m.Color = 0xFFFFFF;
  // Three values packed into one 32-bit field: one in the top byte, one in the third byte and one
  // in the low bytes.
  m.CDControl = (2 << 24) | (1 << 16) | 7;
  m.Flags = 16;
  const int first_marker = show.Markers().Add(m);
  m.Time = 9000;
  m.Name = QStringLiteral("Ende");
  // ID is reset before the second Add, so that marker gets its own ID instead of repeating the
  // first one's.
  m.ID = 0;
  // Links the second marker to the first; Partner(1) == 0 checks that the link survives the round
  // trip.
  m.LinkID = show.Markers()[first_marker].ID;
  show.Markers().Add(m);
  // The cue lists are rebuilt after all the edits, before the show is turned into JSON.
  show.BuildAllCueLists();
}

TEST(ShowJson, RoundTripKeepsEverything) {
  TShow original;
  FillSample(original);
  const QByteArray json = ShowToJson(original);

  TShow copy;
  QString error;
  ASSERT_TRUE(ShowFromJson(json, copy, error)) << error.toStdString();
  // Writing the copy must give back the same text byte for byte, field order included.
  EXPECT_EQ(ShowToJson(copy), json);

  // Spot checks on what the text comparison could hide behind symmetry.
  EXPECT_EQ(copy.Dias().GetID(-1, 3999), 77u);
  EXPECT_EQ(copy.Dias().GetDia(-1, 3999)->Screen, 6);
  EXPECT_EQ(copy.Dias().GetDia(2, 250)->Screen, 3);  // from projector C's screen area
  EXPECT_EQ(copy.Dias().GetDia(2, 250)->Title, QStringLiteral("Düne – Abend"));
  const TDiaTrack& t0 = copy.DiaTrack(0);
  ASSERT_EQ(t0.Count(), 3);
  EXPECT_TRUE(t0.IsConnected(1));
  EXPECT_EQ(t0.Cue(1)->Start, 4000);  // dissolves into the first event's fade-out
  EXPECT_EQ(t0.Cue(0)->FadeOutEnd, 6000);
  EXPECT_EQ(t0.Cue(0)->Dia, copy.Dias().GetDia(0, 5));
  EXPECT_TRUE(copy.DiaTrack(5).InActive());
  EXPECT_EQ(copy.Markers().Partner(1), 0);
  EXPECT_EQ(copy.HomeMode(), kHomeEach);
  EXPECT_EQ(copy.Curves(), original.Curves());
  EXPECT_EQ(copy.ProjectorSettings(), original.ProjectorSettings());
  // A show freshly read from JSON starts unmodified.
  EXPECT_FALSE(copy.Modified());
}

// Only the four times and the slide place are given. The slide is created with a nonzero ID, and
// the transport and ramp times are derived.
TEST(ShowJson, HandWrittenShowCreatesSlidesAndDerivedTimes) {
  const QByteArray json = R"({
    "tracks": [ { "events": [
      { "tray": 0, "position": 0, "start": 20000, "fadeInEnd": 20000,
        "fadeOutStart": 25000, "fadeOutEnd": 26000, "snapIn": true } ] } ]
  })";
  TShow show;
  QString error;
  ASSERT_TRUE(ShowFromJson(json, show, error)) << error.toStdString();
  ASSERT_NE(show.Dias().GetDia(0, 0), nullptr);
  EXPECT_NE(show.Dias().GetID(0, 0), 0u);
  const TCue* cue = show.DiaTrack(0).Cue(0);
  // The ramp runs from 18500 for 500 ms and ends at 19000, where the slide already shows full
  // brightness 1000, before the event's start at 20000.
  EXPECT_EQ(cue->TransportStart, 18000);
  EXPECT_EQ(cue->RampStart, 18500);
  EXPECT_EQ(cue->RampLength, 500);
  EXPECT_EQ(show.StateAt(19000)[0].Brightness, 1000);
}

TEST(ShowJson, BadInputNamesThePlaceAndLeavesTheShowAlone) {
  struct Case {
    const char* json;
    const char* place;
  };
  // Covers syntax errors with line and column, wrong top-level types, unknown fields, out-of-range
  // numbers and duplicate slides or marker IDs. Also covers fade times out of order, overlapping
  // or unsorted events, 17 tracks, a two-value curve and a curve value of 251.
  const Case cases[] = {
      {"{ \"tracks\": [ }", "Zeile 1, Spalte"},
      {"[1, 2]", "Show"},
      {R"({"format": "etwas anderes"})", "format"},
      {R"({"version": 2})", "version"},
      {R"({"colour": 1})", "colour"},
      {R"({"homeMode": 3})", "homeMode"},
      {R"({"projectors": [{}, {"cyclusTime": 100}]})", "projectors[1].cyclusTime"},
      {R"({"slides": [{"tray": 16, "position": 0}]})", "slides[0].tray"},
      {R"({"slides": [{"tray": 3, "position": 251}]})", "slides[0].position"},
      {R"({"slides": [{"tray": -1, "position": 4000}]})", "slides[0].position"},
      {R"({"slides": [{"tray": 1, "position": 2}, {"tray": 1, "position": 2}]})", "slides[1]"},
      {R"({"slides": [{"tray": 1, "position": 2, "id": 0}]})", "slides[0].id"},
      {R"({"slides": [{"tray": 1, "position": 2, "title": 5}]})", "slides[0].title"},
      {R"({"tracks": [{"events": [{"tray": 0, "position": 1, "start": 0, "fadeInEnd": 10,
          "fadeOutStart": 5, "fadeOutEnd": 20}]}]})",
       "tracks[0].events[0]"},
      {R"({"tracks": [{"events": [{"tray": 0, "position": 1, "start": 0, "fadeInEnd": 10,
          "fadeOutStart": 15, "fadeOutEnd": 20, "level": 1001}]}]})",
       "tracks[0].events[0].level"},
      {R"({"tracks": [{}, {"events": [{"tray": 0, "position": 1, "start": 0.5, "fadeInEnd": 10,
          "fadeOutStart": 15, "fadeOutEnd": 20}]}]})",
       "tracks[1].events[0].start"},
      {R"({"tracks": [{"events": [{"tray": 0, "position": 1, "fadeInEnd": 10,
          "fadeOutStart": 15, "fadeOutEnd": 20}]}]})",
       "tracks[0].events[0].start"},
      {R"({"tracks": [{"events": [
          {"tray": 0, "position": 1, "start": 0, "fadeInEnd": 10, "fadeOutStart": 15, "fadeOutEnd": 20},
          {"tray": 0, "position": 2, "start": 19, "fadeInEnd": 25, "fadeOutStart": 30, "fadeOutEnd": 40}]}]})",
       "tracks[0].events[1]"},
      {R"({"tracks": [{"events": [
          {"tray": 0, "position": 1, "start": 100, "fadeInEnd": 110, "fadeOutStart": 115, "fadeOutEnd": 120},
          {"tray": 0, "position": 2, "start": 0, "fadeInEnd": 25, "fadeOutStart": 30, "fadeOutEnd": 40}]}]})",
       "tracks[0].events[1]"},
      {R"({"tracks": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})",
       "tracks"},
      {R"({"curves": [{"values": [0, 250]}]})", "curves[0].values"},
      {R"({"curves": [{"values": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 251]}]})",
       "curves[0].values[11]"},
      {R"({"markers": [{"time": 5, "id": 4}, {"time": 6, "id": 4}]})", "markers[1].id"},
      {R"({"markers": [{"name": "ohne Zeit"}]})", "markers[0].time"},
  };
  // Each case starts from a modified show with one slide and one event; a refused input must leave
  // both in place and the show still modified.
  for (const Case& c : cases) {
    TShow show;
    auto* dia = new TDia(5);
    show.Dias().SetDia(0, 0, dia);
    show.DiaTrack(0).InsertCopy(Event(0, 100, 200, 300, dia));
    show.SetModified(true);
    QString error;
    EXPECT_FALSE(ShowFromJson(c.json, show, error)) << c.json;
    // Every message must contain the JSON path of the fault, such as "tracks[0].events[1]".
    EXPECT_TRUE(error.contains(QLatin1String(c.place))) << c.json << " -> " << error.toStdString();
    // Nothing was replaced.
    EXPECT_EQ(show.Dias().GetDia(0, 0), dia);
    EXPECT_EQ(show.DiaTrack(0).Count(), 1);
    EXPECT_TRUE(show.Modified());
  }
}

// A hostile field name of megabytes, or one with line breaks, is quoted by its
// beginning only: the message stays one short line that still names the place.
TEST(ShowJson, LongUnknownFieldNameGivesAShortMessage) {
  // The name is "gross" followed by 4 << 20 = 4194304 'x' characters.
  const QByteArray longName = "gross" + QByteArray(4 << 20, 'x');
  struct Case {
    QByteArray json;
    const char* start;
  };
  const Case cases[] = {
      {"{\"" + longName + "\": 1}", "gross"},
      {"{\"markers\": [{\"time\": 5, \"" + longName + "\": true}]}", "markers[0].gross"},
      {"{\"ab\\ncd\\u0007" + QByteArray(100, 'y') + "\": 1}", "ab cd "},
  };
  for (const Case& c : cases) {
    TShow show;
    QString error;
    EXPECT_FALSE(ShowFromJson(c.json, show, error));
    SCOPED_TRACE(error.left(200).toStdString());
    EXPECT_TRUE(error.startsWith(QLatin1String(c.start)));
    EXPECT_TRUE(error.contains(QStringLiteral("…: unbekanntes Feld")));
    // Whatever the length of the name, the message stays under 120 characters and on one line,
    // ending in "…: unbekanntes Feld".
    EXPECT_LT(error.size(), 120);
    EXPECT_FALSE(error.contains(QLatin1Char('\n')));
  }
  // A short unknown name is quoted whole.
  QString error;
  TShow show;
  EXPECT_FALSE(ShowFromJson(R"({"colour": 1})", show, error));
  // A short name is quoted whole, without the ellipsis.
  EXPECT_EQ(error, QStringLiteral("colour: unbekanntes Feld"));
}

}  // namespace
}  // namespace kadrin
