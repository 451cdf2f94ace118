/*
 * Turns the show's audio and aux tracks into JSON arrays and reads them back with checks. Each
 * sample and aux cue becomes an object of named fields; relay and dimmer masks travel as letter
 * strings. Reading walks the track arrays by index and checks each track's fields with TFields
 * before changing the track. It then reads each sample or event and adds it to the track. The
 * first fault stops the read and is reported in Error with its path, such as
 * "audioTracks[1].samples[3].start". Tracks, samples and events read before the fault stay in the
 * show.
 */
#include "projectfile/jsonmedia.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

#include "projectfile/jsonfields.h"
#include "show/show.h"

namespace kadrin::json {

namespace {

// The upper bound for frame positions read from the file: inFrame, outFrame, and the positions in
// cut and envelope pairs.
constexpr int64_t kMaxFrame = std::numeric_limits<int64_t>::max() / 4;

QJsonArray PairArray(int64_t a, int64_t b) {
  // JSON numbers are doubles, so the int64 values are converted; values up to 2^53 come back
  // exactly.
  return QJsonArray{static_cast<double>(a), static_cast<double>(b)};
}

QJsonObject SampleToJson(const TSample& s) {
  QJsonArray cuts, envelope;
  for (const TCutRegion& c : s.Cuts()) cuts.append(PairArray(c.Start, c.Length));
  for (const TEnvelopePoint& p : s.Envelope()) envelope.append(PairArray(p.Position, p.Volume));
  // The keys match ReadSample's list of known fields. The file is written with native separators,
  // and ReadSample turns backslashes back into slashes.
  return {{"file", QDir::toNativeSeparators(s.FileName())},
          {"title", s.Title},
          {"start", s.StartTime()},
          {"fadeInEnd", s.FadeInEnd()},
          {"fadeOutStart", s.FadeOutStart()},
          {"inFrame", static_cast<double>(s.StartPosition())},
          {"outFrame", static_cast<double>(s.EndPosition())},
          {"cuts", cuts},
          {"envelope", envelope},
          {"group", s.Group},
          {"frozen", s.Frozen},
          {"muted", s.Muted()},
          {"selected", s.Selected},
          {"showWaveform", s.ShowWaveform},
          {"reserved", s.Reserved}};
}

QJsonObject AuxCueToJson(const TAuxCue& c) {
  // "on" comes from IsOn, and ReadAuxCue turns it back into Command 1 or 0. The masks go out as
  // letters through the same tables the readers use.
  return {{"time", c.Time()},
          {"title", c.Title},
          {"active", c.Active},
          {"selected", c.Selected},
          {"freezed", c.Freezed},
          {"group", c.Group},
          {"on", c.IsOn()},
          {"relays", RelayLetters(c.RelayMask)},
          {"dimmers", DimmerLetters(c.DimmerMask)},
          {"level", c.Level},
          {"rate", c.Rate}};
}

// A list of [a, b] pairs of whole numbers, a in 0..MaxA, b in 0..MaxB.
bool ReadPairs(const QJsonArray& list, const QString& path, int64_t maxA, int64_t maxB,
               std::vector<std::pair<int64_t, int64_t>>& out, QString& error) {
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QJsonArray pair = list[i].toArray();
    // A non-array element gives an empty pair, so the size check fails as well.
    bool ok = list[i].isArray() && pair.size() == 2;
    int64_t v[2] = {0, 0};
    const int64_t max[2] = {maxA, maxB};
    for (int k = 0; ok && k < 2; ++k) {
      // The default of -1 also fails d >= 0. For example, [5, 1.5] fails at k = 1 because
      // floor(1.5) ≠ 1.5, and [-1, 3] fails at k = 0.
      const double d = pair[k].toDouble(-1);
      ok = pair[k].isDouble() && std::floor(d) == d && d >= 0 && d <= static_cast<double>(max[k]);
      v[k] = ok ? static_cast<int64_t>(d) : 0;
    }
    if (!ok) {
      // The message names the element and both bounds, but not which half of the pair failed.
      error =
          Index(path, i) + QStringLiteral(": Paar [a, b] ganzer Zahlen erwartet (a ≤ %1, b ≤ %2)")
                               .arg(maxA)
                               .arg(maxB);
      return false;
    }
    // Pairs are appended to out, so the caller passes empty vectors.
    out.emplace_back(v[0], v[1]);
  }
  return true;
}

bool ReadSample(const QJsonObject& o, const QString& path, TAudioTrack& track,
                const QString& baseDir, QString& error) {
  TFields f(o, path, error);
  f.Known({"file", "title", "start", "fadeInEnd", "fadeOutStart", "inFrame", "outFrame", "cuts",
           "envelope", "group", "frozen", "muted", "selected", "showWaveform", "reserved"});
  QString file, title;
  // The -1 values mean absent: fadeInEnd then takes the start time, and the sample keeps its own
  // in and out frames. fadeOutStart defaults to kFarFade.
  int32_t start = 0, fadeInEnd = -1, fadeOutStart = kFarFade;
  int64_t inFrame = -1, outFrame = -1;
  int16_t group = 0;
  // reserved is true when the field is absent; the other flags are false.
  bool frozen = false, muted = false, selected = false, showWaveform = false, reserved = true;
  f.String("file", 4096, file);
  f.String("title", 255, title);
  f.Time("start", start, true);
  f.Time("fadeInEnd", fadeInEnd);
  f.Time("fadeOutStart", fadeOutStart);
  f.Int("inFrame", 0, kMaxFrame, inFrame);
  f.Int("outFrame", 0, kMaxFrame, outFrame);
  f.Int("group", 0, 32767, group);
  f.Bool("frozen", frozen);
  f.Bool("muted", muted);
  f.Bool("selected", selected);
  f.Bool("showWaveform", showWaveform);
  f.Bool("reserved", reserved);
  const QJsonArray cutList = f.Array("cuts", 100000);
  const QJsonArray envelopeList = f.Array("envelope", 100000);
  // Field faults are reported before a missing file. String leaves file empty both for an absent
  // field and for "", so both fail here.
  if (!f.Ok()) return false;
  if (file.isEmpty()) return f.Fail("file", QStringLiteral("Pflichtfeld fehlt"));
  std::vector<std::pair<int64_t, int64_t>> cutPairs, envelopePairs;
  // Cuts are [start, length] pairs; envelope points are [position, volume] with volume in
  // 0..32768.
  if (!ReadPairs(cutList, f.Place("cuts"), kMaxFrame, kMaxFrame, cutPairs, error)) return false;
  if (!ReadPairs(envelopeList, f.Place("envelope"), kMaxFrame, 32768, envelopePairs, error))
    return false;

  // Paths from Windows installations may use backslashes.
  QString path_ =
      QDir::fromNativeSeparators(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')));
  // A relative path is taken relative to baseDir; with an empty baseDir it stays relative.
  if (QFileInfo(path_).isRelative() && !baseDir.isEmpty()) path_ = QDir(baseDir).filePath(path_);

  TSample sample;
  // A file name the sample refuses becomes the error of the "file" field, with the exception's
  // message.
  try {
    sample.SetFileName(path_);
  } catch (const EWaveError& e) {
    return f.Fail("file", e.Message());
  }
  std::vector<TCutRegion> cuts;
  for (const auto& [a, b] : cutPairs) cuts.push_back({a, b});
  sample.SetCuts(cuts);
  if (inFrame >= 0) sample.SetStartPosition(inFrame);
  if (outFrame >= 0) sample.SetEndPosition(outFrame);
  sample.SetMuted(muted);
  sample.SetStartTime(start);
  // An absent fadeInEnd gives the start: start 12000 gives fadeInEnd 12000.
  sample.SetFadeInEnd(fadeInEnd < 0 ? start : fadeInEnd);
  sample.SetFadeOutStart(fadeOutStart);
  // A "title" present as "" still sets the empty title; an absent one keeps the sample's own.
  if (!title.isEmpty() || o.contains(QLatin1String("title"))) sample.Title = title;
  sample.Group = group;
  sample.Frozen = frozen;
  sample.Selected = selected;
  sample.ShowWaveform = showWaveform;
  sample.Reserved = reserved;
  // An empty or absent envelope leaves the sample's envelope as it is.
  if (!envelopePairs.empty()) {
    std::vector<TEnvelopePoint> envelope;
    for (const auto& [pos, vol] : envelopePairs)
      envelope.push_back({pos, static_cast<int32_t>(vol), false});
    sample.SetEnvelope(envelope);
  }
  // A sample the track refuses fails at the element's own path, after every field was valid.
  if (!track.AddSample(sample))
    return f.FailHere(QStringLiteral("das Sample überschneidet sich mit einem anderen der Spur"));
  return true;
}

bool ReadAuxCue(const QJsonObject& o, const QString& path, TAuxTrack& track, QString& error) {
  TFields f(o, path, error);
  f.Known({"time", "title", "active", "selected", "freezed", "group", "on", "relays", "dimmers",
           "level", "rate"});
  TAuxCue cue;
  int32_t time = 0;
  // A cue is on unless "on" is false; this becomes Command 1 or 0.
  bool on = true;
  QString relays, dimmers;
  f.Time("time", time, true);
  f.String("title", 80, cue.Title);
  f.Bool("active", cue.Active);
  f.Bool("selected", cue.Selected);
  f.Bool("freezed", cue.Freezed);
  f.Int("group", 0, 32767, cue.Group);
  f.Bool("on", on);
  // The length limits allow at most one letter per relay or dimmer. A repeated letter sets the
  // same bit again.
  f.String("relays", kRelayCount, relays);
  f.String("dimmers", kDimmerCount, dimmers);
  f.Int("level", 0, 1000, cue.Level);
  f.Int("rate", 0, 60, cue.Rate);
  if (!f.Ok()) return false;
  if (!RelayMaskFromLetters(relays, cue.RelayMask))
    return f.Fail("relays", QStringLiteral("Relais heißen A, B, C, E, F, G, I, J, K, M, N, O"));
  if (!DimmerMaskFromLetters(dimmers, cue.DimmerMask))
    return f.Fail("dimmers", QStringLiteral("Dimmer heißen A bis P"));
  cue.Command = on ? 1 : 0;
  cue.SetTime(time);
  // The cue is checked against the track before it is added, so a refused cue is never added.
  if (!track.Fits(cue))
    return f.FailHere(QStringLiteral("das Event überschneidet sich mit einem anderen der Spur"));
  track.Add(cue);
  return true;
}

}  // namespace

bool RelayMaskFromLetters(const QString& Letters, int32_t& Mask) {
  // Letters are matched without regard to case. An empty string gives mask 0 and true. An unknown
  // letter returns false with only the bits of the letters before it set.
  Mask = 0;
  for (const QChar c : Letters) {
    int relay = -1;
    for (int r = 0; r < kRelayCount && relay < 0; ++r)
      if (RelayLetter(r) == c.toUpper()) relay = r;
    if (relay < 0) return false;
    Mask |= 1 << RelayBit(relay);
  }
  return true;
}

bool DimmerMaskFromLetters(const QString& Letters, int32_t& Mask) {
  Mask = 0;
  for (const QChar c : Letters) {
    // The channel is the letter's distance from 'A': "ac" gives channels 0 and 2, so the mask is 1
    // | 4 = 5.
    const int channel = c.toUpper().unicode() - u'A';
    if (channel < 0 || channel >= kDimmerCount) return false;
    Mask |= 1 << channel;
  }
  return true;
}

QJsonArray AudioTracksToJson(const TShow& Show) {
  // Every one of the kAudioTracks tracks is written, empty ones too, so a track's index in the
  // array is its track number.
  QJsonArray tracks;
  for (int t = 0; t < kAudioTracks; ++t) {
    const TAudioTrack& track = Show.AudioTrack(t);
    QJsonArray samples;
    for (int i = 0; i < track.GetCount(); ++i) samples.append(SampleToJson(*track.Sample(i)));
    tracks.append(QJsonObject{{"title", track.Title()},
                              {"volume", track.Volume()},
                              {"panning", track.Panning()},
                              {"muted", track.Muted()},
                              {"samples", samples}});
  }
  return tracks;
}

QJsonArray AuxTracksToJson(const TShow& Show) {
  // As with the audio tracks, all kAuxTracks tracks are written in order, so a track's index is
  // its number.
  QJsonArray tracks;
  for (int t = 0; t < kAuxTracks; ++t) {
    const TAuxTrack& track = Show.AuxTrack(t);
    QJsonArray events;
    for (int i = 0; i < track.Count(); ++i) events.append(AuxCueToJson(*track.Element(i)));
    tracks.append(
        QJsonObject{{"title", track.Title()}, {"inActive", track.InActive()}, {"events", events}});
  }
  return tracks;
}

bool ReadAudioTracks(const QJsonArray& List, TShow& Show, const QString& BaseDir, QString& Error) {
  // Element t sets the show's track t. Fields absent from an element are handled as follows: the
  // title stays the track's own, while volume, panning and muted fall back to kUnityGain, 0 and
  // false.
  for (qsizetype t = 0; t < List.size(); ++t) {
    const QString path = Index("audioTracks", t);
    QJsonObject o;
    if (!ElementObject(List[t], path, Error, o)) return false;
    TFields f(o, path, Error);
    f.Known({"title", "volume", "panning", "muted", "samples"});
    TAudioTrack& track = Show.AudioTrack(static_cast<int>(t));
    QString title = track.Title();
    int32_t volume = kUnityGain, panning = 0;
    bool muted = false;
    f.String("title", 80, title);
    f.Int("volume", 0, 32768, volume);
    f.Int("panning", -32768, 32768, panning);
    f.Bool("muted", muted);
    const QJsonArray samples = f.Array("samples", 100000);
    // Every field is checked before the track changes, so a bad field leaves that track as it was.
    if (!f.Ok()) return false;
    track.SetTitle(title);
    track.SetVolume(volume);
    track.SetPanning(panning);
    track.SetMuted(muted);
    for (qsizetype i = 0; i < samples.size(); ++i) {
      // Sample paths take the form "audioTracks[2].samples[5]", so errors point at the element.
      const QString samplePath = Index(path + ".samples", i);
      QJsonObject s;
      if (!ElementObject(samples[i], samplePath, Error, s)) return false;
      if (!ReadSample(s, samplePath, track, BaseDir, Error)) return false;
    }
  }
  return true;
}

bool ReadAuxTracks(const QJsonArray& List, TShow& Show, QString& Error) {
  // Element t sets the show's aux track t. The title is kept when absent, inActive becomes false,
  // and at most 1000000 events are accepted.
  for (qsizetype t = 0; t < List.size(); ++t) {
    const QString path = Index("auxTracks", t);
    QJsonObject o;
    if (!ElementObject(List[t], path, Error, o)) return false;
    TFields f(o, path, Error);
    f.Known({"title", "inActive", "events"});
    TAuxTrack& track = Show.AuxTrack(static_cast<int>(t));
    QString title = track.Title();
    bool inActive = false;
    f.String("title", 80, title);
    f.Bool("inActive", inActive);
    const QJsonArray events = f.Array("events", 1000000);
    // As with the audio tracks, the fields are checked before the track is touched.
    if (!f.Ok()) return false;
    track.SetTitle(title);
    track.SetInActive(inActive);
    for (qsizetype i = 0; i < events.size(); ++i) {
      const QString eventPath = Index(path + ".events", i);
      QJsonObject e;
      if (!ElementObject(events[i], eventPath, Error, e)) return false;
      if (!ReadAuxCue(e, eventPath, track, Error)) return false;
    }
  }
  return true;
}

}  // namespace kadrin::json
