// kadrin-cli's show commands and the reading and writing of shows that all
// commands share.

#include "app/cli_show.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <map>

#include "app/cli_output.h"
#include "controller/kdx3list.h"
#include "controller/legacyexport.h"
#include "pictures/picturefiles.h"
#include "projectfile/legacy.h"
#include "projectfile/showjson.h"
#include "settings/settings.h"
#include "show/dia.h"
#include "show/show.h"
#include "show/showsettings.h"
#include "strings/gettext.h"

namespace kadrin {

// Converts with QString::toInt, so "12ms" or "1.5" fail. On failure Out keeps its earlier value,
// so a caller can preset a default and only take the result when true comes back.
bool ParseInt(const QString& text, int32_t& out) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (ok) out = v;
  return ok;
}

// Only the part after the last dot counts. "Show.Backup.KD5" gives "kd5". A name without a dot
// gives an empty string, which ReadShow and WriteShow reject as an unknown kind.
QString Suffix(const QString& file) {
  return QFileInfo(file).suffix().toLower();
}

const TSettings& ProjectSettings(const QString& File) {
  // The commands keep references: the map's nodes stay where they are.
  static std::map<QString, TSettings> read;
  // Keyed by the absolute path, so "a.kd5" and "./a.kd5" share one entry and its folder warnings
  // appear once per run.
  const QString key = QFileInfo(File).absoluteFilePath();
  auto known = read.find(key);
  // The settings are built only on the first request for a path. Later calls return the stored
  // object without reading the layout file again, so a change to it during the run is not seen.
  if (known == read.end()) {
    bool fromFile = false;
    QStringList missing;
    known = read.emplace(key, TSettings::ForProject(File, &fromFile, &missing)).first;
    // A project's layout file may name folders of another computer; the
    // defaults take their place, which the user is told. (The standard's
    // folders are the program's business: no word on every command.)
    if (fromFile)
      for (const QString& folder : missing)
        Note(QStringLiteral("Warnung: den Ordner „%1“ aus der Layout-Datei „%2“ gibt es nicht; "
                            "es gilt der Standardordner")
                 .arg(folder, TSettings::LayoutFileName(File)));
  }
  return known->second;
}

// Each call builds a fresh value. The key pair is the settings' initial key with its seed, and
// both the normal and the alternate wave folder go along.
TProjectFileOptions FileOptions(const TSettings& Settings) {
  TProjectFileOptions options;
  options.Keys = {Settings.ProjectFile.InitialKey, Settings.ProjectFile.Seed};
  options.WaveDir = Settings.Path.WavPath;
  options.AltWaveDir = Settings.Path.AltWavPath;
  return options;
}

// Reads a show by its file's extension; false with a one-line message.
// Skipped records and missing waves are told on stderr; the show is used.
namespace {
// Process-wide and false until SetSalvage(true). Run sets it from --salvage before any command
// starts, and ReadShow looks at it only when a loader reports damage.
bool salvage = false;
}  // namespace

void SetSalvage(bool On) {
  salvage = On;
}

bool ReadShow(const QString& file, TShow& show, QString& error) {
  // Tested before the extension, so a folder named "x.kd5" gets its own message rather than a load
  // failure.
  if (QFileInfo(file).isDir()) {
    error = QStringLiteral("„%1“ ist ein Ordner, keine Show-Datei").arg(file);
    return false;
  }
  const QString ext = Suffix(file);
  // Fetched for every kind, .json included. Layout warnings are given and the picture folders are
  // set before the file is loaded.
  const TSettings& settings = ProjectSettings(file);
  SetPicturePaths(settings.Path.PicPath, settings.Path.AltPicPath);
  // A .json show returns here, before ApplyShowSettings, which is why its own projector values
  // stay in force.
  if (ext == QLatin1String("json")) return LoadShowJson(file, show, error);
  if (ext != QLatin1String("kd5") && ext != QLatin1String("kb5") && ext != QLatin1String("kd4")) {
    error =
        QStringLiteral("%1: unbekannte Dateiart (erwartet .kd5, .kb5, .kd4 oder .json)").arg(file);
    return false;
  }
  // The flag is false only for a .kb5; .kd5 and .kd4 both pass true.
  const TLoadResult result =
      LoadShow(show, file, ext != QLatin1String("kb5"), 0, FileOptions(settings));
  if (!result.Ok) {
    error = result.Error;
    return false;
  }
  // Applied before the damage check, so a salvaged show also gets the layout's projector values.
  ApplyShowSettings(show, settings);
  // Every reason is printed in both modes; only the prefix differs, e.g. "kadrin-cli: Warnung:
  // a.kd5: reason" when salvaging and "kadrin-cli: a.kd5: reason" otherwise.
  if (!result.Damage.isEmpty()) {
    const char* lead = salvage ? "Warnung: " : "";
    for (const QString& reason : result.Damage)
      std::fprintf(stderr, "kadrin-cli: %s%s: %s\n", lead, qPrintable(file), qPrintable(reason));
    // Refused here, so the counts of late records and missing waves below are printed only for a
    // show that is used.
    if (!salvage) {
      error = QStringLiteral(
                  "%1 ist beschädigt und wurde nicht verwendet; mit --salvage wird gelesen, "
                  "was lesbar ist")
                  .arg(file);
      return false;
    }
  }
  if (result.LateRecords > 0)
    std::fprintf(stderr,
                 "kadrin-cli: %s: Einträge hinter der größten Showzeit von 24 Stunden "
                 "übersprungen: %d\n",
                 qPrintable(file), result.LateRecords);
  // The wording comes from the numbered text library rather than a literal.
  if (result.MissingWaves > 0)
    std::fprintf(stderr, "kadrin-cli: %s: %d %s\n", qPrintable(file), result.MissingWaves,
                 qPrintable(GetText(268)));
  return true;
}

// Writes a show by the target's extension; nothing half-written on failure.
bool WriteShow(TShow& show, const QString& file, QString& error) {
  // A .kd4 can be read but not written: it falls through to the unknown-target error below.
  const QString ext = Suffix(file);
  if (ext == QLatin1String("json")) return SaveShowJson(show, file, error);
  if (ext == QLatin1String("kd5") || ext == QLatin1String("kb5")) {
    // The target's settings supply the keys, not the source's: converting a.kd5 to b.kd5 ciphers
    // with the keys in force for b.kd5.
    QStringList unwritable;
    // With the keys a later reading of the file takes: those of its settings.
    if (!SaveShow(show, file, ext == QLatin1String("kd5"), FileOptions(ProjectSettings(file)),
                  error, &unwritable))
      return false;
    // Warnings follow only a successful save, one per field that lost characters, each naming the
    // file.
    for (const QString& field : unwritable)
      Note(QStringLiteral("Warnung: %1: %2 enthält Zeichen, die die Datei (Windows-1252) nicht "
                          "aufnehmen kann; dort steht „?“ dafür (eine .json-Datei behält sie)")
               .arg(file, field));
    return true;
  }
  error = QStringLiteral("%1: unbekannte Zieldateiart (erwartet .kd5, .kb5 oder .json)").arg(file);
  return false;
}

int DumpCommand(const QStringList& args) {
  // Exactly one argument. The show's JSON goes to standard output and any error goes through Fail.
  if (args.size() != 1) return Fail(QStringLiteral("Aufruf: dump DATEI"));
  TShow show;
  QString error;
  if (!ReadShow(args[0], show, error)) return Fail(error);
  Print(ShowToJson(show));
  return 0;
}

int ConvertCommand(const QStringList& args) {
  if (args.size() != 2) return Fail(QStringLiteral("Aufruf: convert EIN AUS"));
  TShow show;
  QString error;
  // Short-circuit order: the target is written only after a successful read, and error carries the
  // message of whichever step failed.
  if (!ReadShow(args[0], show, error) || !WriteShow(show, args[1], error)) return Fail(error);
  return 0;
}

int ImportKdxCommand(const QStringList& args) {
  if (args.size() != 2) return Fail(QStringLiteral("Aufruf: import-kdx EIN.kdx AUS"));
  TShow show;
  // The old file is read directly, not through ReadShow, so neither project settings nor --salvage
  // apply. Its warning is reduced to one line by simplified().
  const TLegacyResult result = ImportLegacy(show, args[0]);
  if (!result.Ok) return Fail(args[0] + QStringLiteral(": ") + result.Error);
  if (!result.Warning.isEmpty())
    std::fprintf(stderr, "kadrin-cli: %s\n", qPrintable(result.Warning.simplified()));
  QString error;
  if (!WriteShow(show, args[1], error)) return Fail(error);
  return 0;
}

int CompileCommand(const QStringList& args) {
  if (args.size() != 1) return Fail(QStringLiteral("Aufruf: compile DATEI"));
  TShow show;
  QString error;
  if (!ReadShow(args[0], show, error)) return Fail(error);
  TKdx3List list(show);
  list.Seek(0);
  QJsonArray entries;
  for (int i = 0; i < list.Count(); ++i) {
    const TKdx3Entry e = list.Entry(i);
    const QByteArray preset = list.PresetFor(i);
    const QByteArray command = list.CommandFor(i);
    // Each entry's time is multiplied by 50 for the output, so an entry time of 4 prints as 200.
    // Preset and command bytes become text through Latin-1, which maps each byte to exactly one
    // character.
    entries.append(QJsonObject{{"time", e.Time * 50},
                               {"type", e.Type},
                               {"mask", e.Mask},
                               {"value", e.Value},
                               {"param", e.Param},
                               {"stop", e.Stop},
                               {"preset", QString::fromLatin1(preset)},
                               {"command", QString::fromLatin1(command)}});
  }
  // "count" repeats the number of entries, so a reader can check the array's length.
  Print(QJsonDocument(QJsonObject{{"count", list.Count()}, {"entries", entries}})
            .toJson(QJsonDocument::Indented));
  return 0;
}

int ExportKdxCommand(const QStringList& args) {
  if (args.size() != 2) return Fail(QStringLiteral("Aufruf: export-kdx DATEI AUS.kdx"));
  TShow show;
  QString error;
  if (!ReadShow(args[0], show, error) || !ExportLegacy(show, args[1], error)) return Fail(error);
  return 0;
}

int StateCommand(const QStringList& args) {
  QString file;
  int32_t at = 0;
  bool haveTime = false;
  // Arguments may come in any order: "state --at 500 a.kd5" and "state a.kd5 --at 500" both give
  // file a.kd5 and time 500. A repeated --at overrides the earlier one, while a second file or any
  // other option fails.
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--at")) {
      // Fails when --at is the last argument or its value is not an integer, e.g. "--at 1,5".
      if (i + 1 >= args.size() || !ParseInt(args[i + 1], at))
        return Fail(QStringLiteral("--at braucht eine Zeit in ms"));
      haveTime = true;
      // Skips the value just consumed.
      ++i;
    } else if (file.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
      file = args[i];
    } else {
      return Fail(QStringLiteral("unerwartetes Argument „%1“").arg(args[i]));
    }
  }
  if (file.isEmpty() || !haveTime) return Fail(QStringLiteral("Aufruf: state SHOW --at MS"));

  TShow show;
  QString error;
  if (!ReadShow(file, show, error)) return Fail(error);

  QJsonArray projectors;
  // One state per projector at the given time, indexed by tray number from 0 to kTrayCount-1 and
  // printed under its tray letter.
  const auto states = show.StateAt(at);
  for (int p = 0; p < kTrayCount; ++p) {
    const TProjectorState& s = states[static_cast<size_t>(p)];
    projectors.append(QJsonObject{{"projector", QString(TrayLetter(p))},
                                  {"position", s.Position},
                                  {"snap", s.Snap},
                                  {"brightness", s.Brightness}});
  }
  // Every cue of every slide track is listed regardless of the time, so the output carries the
  // derived times of the whole show. A cue without a slide gets a null projector and an empty
  // label.
  QJsonArray events;
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = show.DiaTrack(t);
    for (int i = 0; i < track.Count(); ++i) {
      const TCue& cue = *track.Cue(i);
      const int tray = cue.Dia ? cue.Dia->Tray() : -1;
      events.append(QJsonObject{
          {"track", t},
          {"index", i},
          {"projector", tray >= 0 ? QJsonValue(QString(TrayLetter(tray))) : QJsonValue()},
          {"slide", cue.Dia ? cue.Dia->ShortLabel() : QString()},
          {"start", cue.Start},
          {"fadeOutEnd", cue.FadeOutEnd},
          {"transportStart", cue.TransportStart},
          {"transportEnd", cue.TransportEnd},
          {"rampStart", cue.RampStart},
          {"rampLength", cue.RampLength}});
    }
  }
  const TAuxList& aux = show.AuxList();
  QJsonArray dimmers;
  // One level per dimmer channel at the given time, in channel order.
  for (int c = 0; c < kDimmerCount; ++c) dimmers.append(aux.DimmerLevelAt(at, c));
  QJsonArray samples;
  // All samples are listed, not just those sounding at the time. Cut regions print as [start,
  // length] and envelope points as [position, volume], with the positions converted to double for
  // JSON.
  for (int t = 0; t < kAudioTracks; ++t) {
    const TAudioTrack& track = show.AudioTrack(t);
    for (int i = 0; i < track.GetCount(); ++i) {
      const TSample& s = *track.Sample(i);
      QJsonArray cuts, envelope;
      for (const TCutRegion& c : s.Cuts())
        cuts.append(QJsonArray{static_cast<double>(c.Start), static_cast<double>(c.Length)});
      for (const TEnvelopePoint& p : s.Envelope())
        envelope.append(QJsonArray{static_cast<double>(p.Position), p.Volume});
      samples.append(QJsonObject{{"track", t},
                                 {"index", i},
                                 {"file", s.FileName()},
                                 {"title", s.Title},
                                 {"start", s.StartTime()},
                                 {"fadeInEnd", s.FadeInEnd()},
                                 {"fadeOutStart", s.FadeOutStart()},
                                 {"end", s.EndTime()},
                                 {"inPoint", s.InPoint()},
                                 {"outPoint", s.OutPoint()},
                                 {"cuts", cuts},
                                 {"envelope", envelope}});
    }
  }
  const QJsonObject root{{"time", at},
                         {"projectors", projectors},
                         {"relays", RelayLetters(aux.RelayStateAt(at))},
                         {"dimmers", dimmers},
                         {"events", events},
                         {"samples", samples}};
  Print(QJsonDocument(root).toJson(QJsonDocument::Indented));
  return 0;
}

int TextCommand(const QStringList& args) {
  int32_t n = 0;
  if (args.size() != 1 || !ParseInt(args[0], n)) return Fail(QStringLiteral("Aufruf: text N"));
  // The text is printed as UTF-8 with a newline appended.
  Print(GetText(n).toUtf8() + '\n');
  return 0;
}

}  // namespace kadrin
