/*
 * Converts a TShow to indented JSON and reads it back, with wrappers that save to and load from a
 * file. Writing builds one object per projector, occupied slide slot, slide track, curve and
 * marker, and takes the audio and aux sections from AudioTracksToJson and AuxTracksToJson. Reading
 * checks each field through TFields, which reports problems with their JSON path into the shared
 * error string. Fill applies the sections in a fixed order (projectors, curves, slides, tracks,
 * audio, aux, markers) and then rebuilds the cue and aux lists. ShowFromJson first fills a scratch
 * show, and clears and fills the target only when that pass succeeds.
 */
#include "projectfile/showjson.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <set>

#include "platform/inputfile.h"
#include "platform/safefile.h"
#include "projectfile/jsonfields.h"
#include "projectfile/jsonmedia.h"
#include "show/show.h"

namespace kadrin {

namespace {

using namespace json;

// Reading rejects any other format string, and any version other than kVersion.
constexpr const char* kFormat = "kadrin-show";
constexpr int kVersion = 1;
constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();
constexpr int kMaxTitle = 120;

// ---------------------------------------------------------------- writing

QJsonObject ProjectorToJson(const TProjectorSettings& s) {
  return {{"carousel", s.Carousel},     {"trayMode", s.TrayMode},
          {"cyclusTime", s.CyclusTime}, {"randomAccess", s.RandomAccess},
          {"stepDelay", s.StepDelay},   {"diaMax", s.DiaMax},
          {"proScreen", s.ProScreen}};
}

QJsonObject SlideToJson(const TDia& d) {
  // The ID is written as a double because ReadSlides accepts values up to 0xFFFFFFFF.
  return {{"id", static_cast<double>(d.ID)},
          {"tray", d.Tray()},
          {"position", d.Position()},
          {"fixed", d.Fixed},
          {"selected", d.Selected},
          {"screen", d.Screen},
          {"title", d.Title},
          {"sourcePath", d.SourcePath}};
}

QJsonObject CueToJson(const TCue& c) {
  // A cue without a slide is written as tray -1, position 0. ReadEvent reads that back as pool
  // slot 0 and creates a placeholder slide there if the slot is empty.
  return {{"tray", c.Dia ? c.Dia->Tray() : -1},
          {"position", c.Dia ? c.Dia->Position() : 0},
          {"start", c.Start},
          {"fadeInEnd", c.FadeInEnd},
          {"fadeOutStart", c.FadeOutStart},
          {"fadeOutEnd", c.FadeOutEnd},
          {"level", c.Level},
          {"startLevel", c.StartLevel},
          {"endLevel", c.EndLevel},
          {"curveIn", c.CurveIn},
          {"curveOut", c.CurveOut},
          {"pulse", c.Pulse},
          {"pulseOn", c.PulseOn},
          {"pulseOff", c.PulseOff},
          {"active", c.Active},
          {"selected", c.Selected},
          {"freezed", c.Freezed},
          {"group", c.Group},
          {"connect", c.Connect},
          {"snapIn", c.SnapIn},
          {"snapOut", c.SnapOut},
          {"waitIn", c.WaitIn},
          {"waitOut", c.WaitOut}};
}

QJsonObject CurveToJson(const TDissolveCurve& curve) {
  QJsonArray values, flags;
  // All kCurvePoints entries are written, which matches ReadCurves' rule that a non-empty list has
  // exactly that many.
  for (int k = 0; k < kCurvePoints; ++k) {
    values.append(curve.Values[static_cast<size_t>(k)]);
    flags.append(curve.Flags[static_cast<size_t>(k)]);
  }
  return {{"name", curve.Name}, {"values", values}, {"flags", flags}};
}

QJsonObject MarkerToJson(const TMarker& m) {
  // Color goes out as a double because ReadMarkers accepts values up to 0xFFFFFFFF.
  return {{"id", m.ID},
          {"linkId", m.LinkID},
          {"time", m.Time},
          {"name", m.Name},
          {"comment", m.Comment},
          {"frozen", m.Frozen},
          {"color", static_cast<double>(m.Color)},
          {"cdControl", m.CDControl},
          {"flags", m.Flags}};
}

// ---------------------------------------------------------------- reading

bool ReadProjectors(TFields& top, const QJsonArray& list, TShow& show, QString& error) {
  // Starts from the current settings, so projectors and fields missing from the JSON keep their
  // values. Fill caps the list at kTrayCount entries, so settings[p] stays in range.
  std::array<TProjectorSettings, kTrayCount> settings = show.ProjectorSettings();
  uint8_t homeMode = kHomeOff;
  // homeMode sits in the top-level object but is read here so that ApplySettings can receive it
  // together with the settings. It starts from kHomeOff.
  top.Int("homeMode", 0, 2, homeMode);
  for (qsizetype p = 0; p < list.size() && top.Ok(); ++p) {
    QJsonObject o;
    if (!ElementObject(list[p], Index("projectors", p), error, o)) return false;
    TFields f(o, Index("projectors", p), error);
    TProjectorSettings& s = settings[static_cast<size_t>(p)];
    f.Known(
        {"carousel", "trayMode", "cyclusTime", "randomAccess", "stepDelay", "diaMax", "proScreen"});
    f.Bool("carousel", s.Carousel);
    f.Int("trayMode", 0, 2, s.TrayMode);
    f.Int("cyclusTime", 500, 2500, s.CyclusTime);
    f.Bool("randomAccess", s.RandomAccess);
    f.Int("stepDelay", 0, 1500, s.StepDelay);
    f.Int("diaMax", 1, kTraySlots - 1, s.DiaMax);
    f.Int("proScreen", 0, 7, s.ProScreen);
  }
  if (!top.Ok()) return false;
  // The settings are applied in one call, only after the whole list has been read.
  show.ApplySettings(settings, homeMode);
  return true;
}

bool ReadSlides(const QJsonArray& list, TShow& show, QString& error) {
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QString path = Index("slides", i);
    QJsonObject o;
    if (!ElementObject(list[i], path, error, o)) return false;
    TFields f(o, path, error);
    f.Known({"id", "tray", "position", "fixed", "selected", "screen", "title", "sourcePath"});
    uint32_t id = 0;
    int tray = -1, position = 0;
    int32_t screen = 0;
    // The lower bound 1 excludes ID 0, which ReadEvent uses for its placeholder slides.
    f.Int("id", 1, 0xFFFFFFFFLL, id);
    f.Int("tray", -1, kTrayCount - 1, tray, true);
    // The upper bound depends on the tray just read: -1 means the pool, which allows up to
    // kPoolSlots - 1; a tray allows up to kTraySlots - 1.
    f.Int("position", 0, tray < 0 ? kPoolSlots - 1 : kTraySlots - 1, position, true);
    f.Int("screen", 0, 7, screen);
    auto dia = std::make_unique<TDia>(id);
    f.Bool("fixed", dia->Fixed);
    f.Bool("selected", dia->Selected);
    f.String("title", kMaxTitle, dia->Title);
    f.String("sourcePath", 4096, dia->SourcePath);
    if (!f.Ok()) return false;
    // Two slides in one slot are rejected. Because tracks are read after slides, a placeholder
    // from ReadEvent can never trigger this check.
    if (!show.Dias().IsEmpty(tray, position))
      return f.FailHere(QStringLiteral("der Platz ist schon belegt"));
    // Tray slides take their projector's screen area; pool slides keep theirs.
    if (tray < 0) dia->Screen = screen;
    // release() hands ownership of the slide to the show's TDias.
    show.Dias().SetDia(tray, position, dia.release());
  }
  return true;
}

bool ReadEvent(const QJsonObject& o, const QString& path, TShow& show, TDiaTrack& track,
               int32_t& lastStart, QString& error) {
  TFields f(o, path, error);
  f.Known({"tray",    "position",   "start",    "fadeInEnd", "fadeOutStart", "fadeOutEnd",
           "level",   "startLevel", "endLevel", "curveIn",   "curveOut",     "pulse",
           "pulseOn", "pulseOff",   "active",   "selected",  "freezed",      "group",
           "connect", "snapIn",     "snapOut",  "waitIn",    "waitOut"});
  TCue cue;
  int tray = -1, position = 0;
  bool snapIn = false, snapOut = false;
  f.Int("tray", -1, kTrayCount - 1, tray, true);
  f.Int("position", 0, tray < 0 ? kPoolSlots - 1 : kTraySlots - 1, position, true);
  // The four times are read with the flag that the other reads here leave off.
  f.Time("start", cue.Start, true);
  f.Time("fadeInEnd", cue.FadeInEnd, true);
  f.Time("fadeOutStart", cue.FadeOutStart, true);
  f.Time("fadeOutEnd", cue.FadeOutEnd, true);
  f.Int("level", 0, 1000, cue.Level);
  f.Int("startLevel", 0, 1000, cue.StartLevel);
  f.Int("endLevel", 0, 1000, cue.EndLevel);
  f.Int("curveIn", 0, kCurveCount, cue.CurveIn);
  f.Int("curveOut", 0, kCurveCount, cue.CurveOut);
  f.Bool("pulse", cue.Pulse);
  f.Int("pulseOn", 0, 9, cue.PulseOn);
  f.Int("pulseOff", 0, 9, cue.PulseOff);
  f.Bool("active", cue.Active);
  f.Bool("selected", cue.Selected);
  f.Bool("freezed", cue.Freezed);
  f.Int("group", 0, 65535, cue.Group);
  f.Bool("connect", cue.Connect);
  f.Bool("snapIn", snapIn);
  f.Bool("snapOut", snapOut);
  f.Bool("waitIn", cue.WaitIn);
  f.Bool("waitOut", cue.WaitOut);
  if (!f.Ok()) return false;
  // The snap flags are read into locals and applied through SetSnapIn and SetSnapOut, not stored
  // directly.
  cue.SetSnapIn(snapIn);
  cue.SetSnapOut(snapOut);
  // Equal neighbours are allowed: 0, 500, 3000, 3500 passes, and so does 0, 0, 0, 0.
  if (!(cue.Start <= cue.FadeInEnd && cue.FadeInEnd <= cue.FadeOutStart &&
        cue.FadeOutStart <= cue.FadeOutEnd))
    return f.FailHere(
        QStringLiteral("die Zeiten müssen start ≤ fadeInEnd ≤ fadeOutStart ≤ fadeOutEnd erfüllen"));
  // lastStart begins at 0 for each track, so the first event with a negative start fails here.
  if (cue.Start < lastStart)
    return f.FailHere(QStringLiteral("die Events einer Spur müssen nach Startzeit geordnet sein"));
  // This keeps the start as written, before the Connect adjustment: with start 1000 and fadeInEnd
  // 1500, lastStart becomes 1000 while the cue starts at 1500.
  lastStart = cue.Start;
  // A coupled event is placed behind its predecessor, then dissolves into it.
  if (cue.Connect) cue.Start = cue.FadeInEnd;
  TDias& dias = show.Dias();
  // An empty slot gets a placeholder slide with ID 0, so every read cue points to a slide.
  if (dias.IsEmpty(tray, position)) dias.SetDia(tray, position, new TDia(0));
  cue.Dia = dias.GetDia(tray, position);
  // A result of 0 from CanInsert rejects the cue. InsertCopy stores a copy, so the local cue may
  // go out of scope.
  if (track.CanInsert(cue) == 0)
    return f.FailHere(
        QStringLiteral("das Event überschneidet sich mit einem anderen Event der Spur"));
  track.InsertCopy(cue);
  return true;
}

bool ReadTracks(const QJsonArray& list, TShow& show, QString& error) {
  for (qsizetype t = 0; t < list.size(); ++t) {
    const QString path = Index("tracks", t);
    QJsonObject o;
    if (!ElementObject(list[t], path, error, o)) return false;
    TFields f(o, path, error);
    f.Known({"title", "inActive", "events"});
    // JSON track t fills show track t. Fill caps the list at kSlideTracks entries.
    TDiaTrack& track = show.DiaTrack(static_cast<int>(t));
    // The title defaults to the track's current one when the key is absent.
    QString title = track.Title();
    bool inActive = false;
    f.String("title", kMaxTitle, title);
    f.Bool("inActive", inActive);
    const QJsonArray events = f.Array("events", 1000000);
    if (!f.Ok()) return false;
    int32_t lastStart = 0;
    for (qsizetype i = 0; i < events.size(); ++i) {
      const QString eventPath = Index(path + ".events", i);
      QJsonObject e;
      if (!ElementObject(events[i], eventPath, error, e)) return false;
      if (!ReadEvent(e, eventPath, show, track, lastStart, error)) return false;
    }
    // The title and the inactive flag are set only after every event of the track has been read.
    track.SetTitle(title);
    track.SetInActive(inActive);
  }
  return true;
}

bool ReadCurves(const QJsonArray& list, TShow& show, QString& error) {
  for (qsizetype c = 0; c < list.size(); ++c) {
    const QString path = Index("curves", c);
    QJsonObject o;
    if (!ElementObject(list[c], path, error, o)) return false;
    TFields f(o, path, error);
    f.Known({"name", "values", "flags"});
    // JSON curve c fills curve c + 1, because curves are numbered from 1 to kCurveCount, as
    // ShowToJson writes them.
    TDissolveCurve& curve = *show.Curves().Curve(static_cast<int>(c) + 1);
    f.String("name", 80, curve.Name);
    const QJsonArray values = f.Array("values", kCurvePoints);
    const QJsonArray flags = f.Array("flags", kCurvePoints);
    if (!f.Ok()) return false;
    // An empty or absent array leaves the curve's current values. Any other length must be exactly
    // kCurvePoints.
    if (!values.isEmpty() && values.size() != kCurvePoints)
      return f.Fail("values", QStringLiteral("genau %1 Werte erwartet").arg(kCurvePoints));
    if (!flags.isEmpty() && flags.size() != kCurvePoints)
      return f.Fail("flags", QStringLiteral("genau %1 Werte erwartet").arg(kCurvePoints));
    for (qsizetype k = 0; k < values.size(); ++k) {
      const double d = values[k].toDouble(-1);
      // The isDouble check rejects non-numbers, and the floor check rejects fractions: 2.5 fails
      // and 2.0 passes. Values must lie from 0 to kCurveMax.
      if (!values[k].isDouble() || std::floor(d) != d || d < 0 || d > kCurveMax)
        return f.Fail(Index("values", k),
                      QStringLiteral("ganze Zahl 0..%1 erwartet").arg(kCurveMax));
      curve.Values[static_cast<size_t>(k)] = static_cast<uint16_t>(d);
    }
    for (qsizetype k = 0; k < flags.size(); ++k) {
      if (!flags[k].isBool())
        return f.Fail(Index("flags", k), QStringLiteral("true oder false erwartet"));
      curve.Flags[static_cast<size_t>(k)] = flags[k].toBool();
    }
    // The end points are always set points.
    curve.Flags.front() = curve.Flags.back() = true;
  }
  return true;
}

bool ReadMarkers(const QJsonArray& list, TShow& show, QString& error) {
  // IDs seen so far, used to reject a repeated marker ID.
  std::set<int32_t> ids;
  TMarkerList& markers = show.Markers();
  // BeginUpdate must be matched by EndUpdate on every path. That is why failures set ok and break
  // out of the loop instead of returning.
  markers.BeginUpdate();
  bool ok = true;
  for (qsizetype i = 0; i < list.size() && ok; ++i) {
    const QString path = Index("markers", i);
    QJsonObject o;
    if (!ElementObject(list[i], path, error, o)) {
      ok = false;
      break;
    }
    TFields f(o, path, error);
    f.Known({"id", "linkId", "time", "name", "comment", "frozen", "color", "cdControl", "flags"});
    TMarker m;
    f.Int("id", 1, kMaxInt32, m.ID);
    f.Int("linkId", std::numeric_limits<int32_t>::min(), kMaxInt32, m.LinkID);
    f.Time("time", m.Time, true, std::numeric_limits<int32_t>::min());
    f.String("name", kMarkerNameMax, m.Name);
    f.String("comment", kMarkerCommentMax, m.Comment);
    f.Bool("frozen", m.Frozen);
    f.Int("color", 0, 0xFFFFFFFFLL, m.Color);
    f.Int("cdControl", std::numeric_limits<int32_t>::min(), kMaxInt32, m.CDControl);
    f.Int("flags", std::numeric_limits<int32_t>::min(), kMaxInt32, m.Flags);
    // The duplicate check runs only on fields that are otherwise valid. A marker whose ID is not
    // above 0 skips it.
    if (f.Ok() && m.ID > 0 && !ids.insert(m.ID).second)
      f.Fail("id", QStringLiteral("die ID %1 kommt doppelt vor").arg(m.ID));
    ok = f.Ok();
    if (ok) markers.Add(m);
  }
  markers.EndUpdate();
  return ok;
}

bool Fill(const QJsonObject& root, TShow& show, const QString& baseDir, QString& error) {
  TFields top(root, QString(), error);
  top.Known({"format", "version", "homeMode", "projectors", "slides", "tracks", "audioTracks",
             "auxTracks", "curves", "markers"});
  // Format and version start at the expected values, so a file without them passes these checks.
  QString format = QLatin1String(kFormat);
  int version = kVersion;
  top.String("format", 40, format);
  top.Int("version", 0, 1000, version);
  // These checks run only when reading succeeded, so a wrong type is reported instead.
  if (top.Ok() && format != QLatin1String(kFormat))
    return top.Fail("format", QStringLiteral("keine KADRIN-Show (erwartet \"%1\")").arg(kFormat));
  if (top.Ok() && version != kVersion)
    return top.Fail("version", QStringLiteral("Version %1 wird nicht unterstützt").arg(version));
  // Each section's length limit bounds the indexes the readers use into the show's fixed-size
  // tables.
  const QJsonArray projectors = top.Array("projectors", kTrayCount);
  const QJsonArray slides = top.Array("slides", kTrayCount * kTraySlots + kPoolSlots);
  const QJsonArray tracks = top.Array("tracks", kSlideTracks);
  const QJsonArray audioTracks = top.Array("audioTracks", kAudioTracks);
  const QJsonArray auxTracks = top.Array("auxTracks", kAuxTracks);
  const QJsonArray curves = top.Array("curves", kCurveCount);
  const QJsonArray markers = top.Array("markers", 1000000);
  if (!top.Ok()) return false;
  if (!ReadProjectors(top, projectors, show, error)) return false;
  if (!ReadCurves(curves, show, error)) return false;
  // Slides must come before tracks: ReadEvent fills empty slots with placeholders, which
  // ReadSlides would then reject as occupied.
  if (!ReadSlides(slides, show, error)) return false;
  if (!ReadTracks(tracks, show, error)) return false;
  if (!ReadAudioTracks(audioTracks, show, baseDir, error)) return false;
  if (!ReadAuxTracks(auxTracks, show, error)) return false;
  if (!ReadMarkers(markers, show, error)) return false;
  // Cue and aux lists are built once all tracks are in. The loaded show then counts as unmodified.
  show.BuildAllCueLists();
  show.BuildAuxList();
  show.SetModified(false);
  return true;
}

}  // namespace

QByteArray ShowToJson(const TShow& Show) {
  QJsonArray projectors, slides, tracks, curves, markers;
  for (const TProjectorSettings& s : Show.ProjectorSettings())
    projectors.append(ProjectorToJson(s));
  // t = -1 is the pool, written first, followed by the trays in order. Only occupied slots produce
  // an entry.
  for (int t = -1; t < kTrayCount; ++t) {
    const int slotCount = t < 0 ? kPoolSlots : kTraySlots;
    for (int p = 0; p < slotCount; ++p) {
      if (const TDia* dia = Show.Dias().GetDia(t, p)) slides.append(SlideToJson(*dia));
    }
  }
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = Show.DiaTrack(t);
    QJsonArray events;
    for (int i = 0; i < track.Count(); ++i) events.append(CueToJson(*track.Cue(i)));
    tracks.append(
        QJsonObject{{"title", track.Title()}, {"inActive", track.InActive()}, {"events", events}});
  }
  for (int c = 1; c <= kCurveCount; ++c) curves.append(CurveToJson(*Show.Curves().Curve(c)));
  for (int i = 0; i < Show.Markers().Count(); ++i) markers.append(MarkerToJson(Show.Markers()[i]));
  // homeMode is written at the top level, where ReadProjectors reads it.
  QJsonObject root{{"format", kFormat},        {"version", kVersion}, {"homeMode", Show.HomeMode()},
                   {"projectors", projectors}, {"slides", slides},    {"tracks", tracks},
                   {"curves", curves},         {"markers", markers}};
  root.insert("audioTracks", AudioTracksToJson(Show));
  root.insert("auxTracks", AuxTracksToJson(Show));
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ShowFromJson(const QByteArray& Json, TShow& Show, QString& Error, const QString& BaseDir) {
  Error.clear();
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(Json, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    const QByteArray head = Json.left(parseError.offset);
    const qsizetype line = head.count('\n') + 1;
    const qsizetype column = parseError.offset - (head.lastIndexOf('\n') + 1) + 1;
    Error = QStringLiteral("Zeile %1, Spalte %2: ungültiges JSON (%3)")
                .arg(line)
                .arg(column)
                .arg(parseError.errorString());
    return false;
  }
  if (!doc.isObject()) {
    Error = QStringLiteral("Show: ein JSON-Objekt wird erwartet");
    return false;
  }
  // Everything is read into a scratch show first, so bad input never leaves
  // a half-loaded show behind.
  {
    // The scratch show is destroyed at the end of this block. Only its success matters.
    TShow scratch;
    if (!Fill(doc.object(), scratch, BaseDir, Error)) return false;
  }
  // Show is cleared only after the scratch pass has succeeded, and is then filled with the same
  // validation.
  Show.Clear();
  return Fill(doc.object(), Show, BaseDir, Error);
}

bool SaveShowJson(const TShow& Show, const QString& FileName, QString& Error, TWriteSink* Sink) {
  return WriteFileSafely(FileName, ShowToJson(Show), Error, Sink);
}

bool LoadShowJson(const QString& FileName, TShow& Show, QString& Error) {
  QByteArray json;
  // Reading is limited to kMaxShowFileSize bytes.
  if (!ReadInputFile(FileName, QStringLiteral("Show-Datei"), kMaxShowFileSize, json, Error))
    return false;
  // The file's absolute directory is passed as the base for the audio tracks' paths. Errors are
  // prefixed with the file name.
  if (!ShowFromJson(json, Show, Error, QFileInfo(FileName).absolutePath())) {
    Error = FileName + QStringLiteral(": ") + Error;
    return false;
  }
  return true;
}

}  // namespace kadrin
