// kadrin-cli: the show engine without a display. Prints projector states and
// derived slide event times of a show, and numbered texts.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>

#include "projectfile/showjson.h"
#include "show/dia.h"
#include "show/show.h"
#include "strings/gettext.h"

namespace {

using namespace kadrin;

constexpr int kUsageError = 2;

const char* const kUsage =
    "Aufruf:\n"
    "  kadrin-cli state SHOW.json --at MS   Projektoren, Relais und Dimmer bei MS,\n"
    "                                       Zeiten der Dia-Events und die Audio-Samples\n"
    "  kadrin-cli text N                    Text Nummer N der Textbibliothek\n";

int Fail(const QString& message) {
  std::fprintf(stderr, "kadrin-cli: %s\n", qPrintable(message.simplified()));
  return kUsageError;
}

void Print(const QByteArray& text) {
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
}

bool ParseInt(const QString& text, int32_t& out) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (ok) out = v;
  return ok;
}

int StateCommand(const QStringList& args) {
  QString file;
  int32_t at = 0;
  bool haveTime = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--at")) {
      if (i + 1 >= args.size() || !ParseInt(args[i + 1], at))
        return Fail(QStringLiteral("--at braucht eine Zeit in ms"));
      haveTime = true;
      ++i;
    } else if (file.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
      file = args[i];
    } else {
      return Fail(QStringLiteral("unerwartetes Argument „%1“").arg(args[i]));
    }
  }
  if (file.isEmpty() || !haveTime) return Fail(QStringLiteral("Aufruf: state SHOW.json --at MS"));

  TShow show;
  QString error;
  if (!LoadShowJson(file, show, error)) return Fail(error);

  QJsonArray projectors;
  const auto states = show.StateAt(at);
  for (int p = 0; p < kTrayCount; ++p) {
    const TProjectorState& s = states[static_cast<size_t>(p)];
    projectors.append(QJsonObject{{"projector", QString(TrayLetter(p))},
                                  {"position", s.Position},
                                  {"snap", s.Snap},
                                  {"brightness", s.Brightness}});
  }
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
  for (int c = 0; c < kDimmerCount; ++c) dimmers.append(aux.DimmerLevelAt(at, c));
  QJsonArray samples;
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
  Print(GetText(n).toUtf8() + '\n');
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  const QString command = args.takeFirst();
  if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == QLatin1String("state")) return StateCommand(args);
  if (command == QLatin1String("text")) return TextCommand(args);
  return Fail(QStringLiteral("unbekannter Befehl „%1“ (siehe --help)").arg(command));
}
