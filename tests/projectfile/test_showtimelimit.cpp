// Times beyond the largest show time: the JSON reader refuses them with the
// place and the reason, the project reader skips what lands beyond it and
// says how much.

#include <gtest/gtest.h>

#include "projectfile/test_projectfile.h"
#include "show/showtime.h"

namespace kadrin::projecttest {
namespace {

// Replaces every occurrence of the placeholder with the decimal text of a 64-bit value, so times
// beyond the 32-bit range can be written into the JSON.
QByteArray Replace(const char* Json, const char* Placeholder, int64_t Value) {
  return QByteArray(Json).replace(Placeholder, QByteArray::number(Value));
}

// kMaxShowTime itself passes and one more is refused in each kind of entry; 3000000000, which is
// beyond the 32-bit range, is refused at the same place, and a negative marker time is accepted.
TEST(ShowTimeLimit, JsonTimesBeyondTheLimitAreRefusedWithThePlace) {
  const char* event =
      R"({"tracks": [{"events": [{"tray": 0, "position": 0, "start": 1000, "fadeInEnd": 2000,
          "fadeOutStart": 3000, "fadeOutEnd": @T@}]}]})";
  const char* aux = R"({"auxTracks": [{"events": [{"time": @T@}]}]})";
  const char* marker = R"({"markers": [{"id": 1, "time": @T@}]})";
  const struct {
    const char* json;
    int64_t time;
    const char* place;  // nullptr: accepted
  } cases[] = {
      {event, kMaxShowTime, nullptr},
      {event, int64_t{kMaxShowTime} + 1, "tracks[0].events[0].fadeOutEnd"},
      {event, 3000000000, "tracks[0].events[0].fadeOutEnd"},
      {aux, kMaxShowTime, nullptr},
      {aux, int64_t{kMaxShowTime} + 1, "auxTracks[0].events[0].time"},
      {marker, -5, nullptr},
      {marker, int64_t{kMaxShowTime} + 1, "markers[0].time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Replace(c.json, "@T@", c.time).toStdString());
    TShow show;
    QString error;
    const bool ok = ShowFromJson(Replace(c.json, "@T@", c.time), show, error);
    // A case with a place must fail, and its error must also carry the reason text checked below.
    EXPECT_EQ(ok, c.place == nullptr) << error.toStdString();
    if (c.place) {
      EXPECT_TRUE(error.contains(QLatin1String(c.place))) << error.toStdString();
      EXPECT_TRUE(error.contains(QStringLiteral("größten Showzeit von 24 Stunden")))
          << error.toStdString();
    }
  }
}

class ShowTimeLimitFile : public ProjectFileTest {};

TEST_F(ShowTimeLimitFile, ABlockMovedBeyondTheLimitSkipsWhatLandsThereAndCountsIt) {
  TShow show;
  // The first slide event runs from 1000 to 4000, while the second slide event and the aux event
  // sit entirely at late, 3000 before the limit.
  const int32_t late = kMaxShowTime - 3000;
  FromJson(show, Replace(R"({
    "tracks": [{"events": [
      {"tray": 0, "position": 0, "start": 1000, "fadeInEnd": 2000, "fadeOutStart": 3000,
       "fadeOutEnd": 4000},
      {"tray": 0, "position": 1, "start": @L@, "fadeInEnd": @L@, "fadeOutStart": @L@,
       "fadeOutEnd": @L@}]}],
    "auxTracks": [{"events": [{"time": @L@}]}]})",
                         "@L@", late)
                     .constData());
  for (int t = 0; t < kSlideTracks; ++t) show.DiaTrack(t).SelectAll(true, -1);
  show.AuxTrack(0).SelectAll(true, -1);
  Save(show, "block.kb5", false);

  // An offset of 3000 moves the late entries exactly onto the limit, so they are kept; 3001 pushes
  // the late slide event and the aux event over, so both are skipped and counted as late and as
  // failures, while the early event still loads at 1000 + offset.
  const struct {
    int32_t offset;
    int late;
    int slideEvents, auxEvents;
  } cases[] = {{0, 0, 2, 1}, {3000, 0, 2, 1}, {3001, 2, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    TShow target;
    const TLoadResult r = LoadShow(target, Path("block.kb5"), false, c.offset, options_);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.LateRecords, c.late);
    EXPECT_EQ(r.DamagedRecords, 0);
    EXPECT_EQ(r.Failures, c.late);
    EXPECT_EQ(target.DiaTrack(0).Count(), c.slideEvents);
    EXPECT_EQ(target.AuxTrack(0).Count(), c.auxEvents);
    ASSERT_GE(target.DiaTrack(0).Count(), 1);
    EXPECT_EQ(target.DiaTrack(0).Cue(0)->Start, 1000 + c.offset);
  }
}

// Marker 7 lies one past the limit and marker 8 sits on it; only 8 loads, and dropping 7 leaves
// the loaded show marked as modified.
TEST_F(ShowTimeLimitFile, AProjectWithAMarkerBeyondTheLimitLoadsWithoutIt) {
  TShow show;
  TMarker m;
  m.ID = 7;
  m.Time = kMaxShowTime + 1;
  show.Markers().Add(m);
  m.ID = 8;
  m.Time = kMaxShowTime;
  show.Markers().Add(m);
  Save(show, "show.kd5");
  TShow loaded;
  const TLoadResult r = LoadShow(loaded, Path("show.kd5"), true, 0, options_);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.LateRecords, 1);
  ASSERT_EQ(loaded.Markers().Count(), 1);
  EXPECT_EQ(loaded.Markers().Get(0).ID, 8);
  EXPECT_TRUE(loaded.Modified());
}

}  // namespace
}  // namespace kadrin::projecttest
