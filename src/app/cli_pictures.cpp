/*
 * Holds kadrin-cli's picture commands: a single frame as PNG, a video render, importing a picture
 * into a tray slot, and converting legacy pictures. Each command passes its own list of allowed
 * options to ParsePictureArgs and reads the show. It then sets the picture folders from
 * --picture-dir or the project's settings before any slide picture is looked at. Frame and render
 * build a TPictureMixer from the settings' virtual screen and screen areas. PictureWarnings tries
 * to load each lit slide's picture, so that slides that will stay dark are named. Results go to
 * standard output as JSON; notes and faults go to standard error.
 */
#include "app/cli_pictures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "app/cli_output.h"
#include "app/cli_show.h"
#include "app/cli_stopflag.h"
#include "pictures/avpicture.h"
#include "pictures/picturefiles.h"
#include "pictures/picturemixer.h"
#include "platform/safefile.h"
#include "playback/videomixdown.h"
#include "settings/settings.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/dias.h"
#include "show/diatrack.h"
#include "show/show.h"

namespace kadrin {

namespace {

// The options the picture commands share, with what is left over.
struct TPictureArgs {
  // Every argument that does not start with "--", plus a lone "--", in the order given.
  QStringList Files;
  QString PictureDir;  // empty: the settings' picture folders
  // Empty when the option was not given, so 0 remains a value the user can ask for.
  std::optional<int32_t> At, From, To, Fps, Scale;
  std::optional<QSize> Size;
  TMixdownSignal Signal = TMixdownSignal::None;
  bool Timecode = false;
  TVideoCodec Codec = TVideoCodec::Auto;
  TAudioCodec AudioCodec = TAudioCodec::Auto;
};

// The codec names of --codec and --audio-codec (libavcodec's, "raw" for
// uncompressed bitmaps).
bool VideoCodecByName(const QString& Name, TVideoCodec& Codec) {
  // Names compare case-sensitively; Codec is written only on a match.
  static const std::pair<const char*, TVideoCodec> kNames[] = {{"raw", TVideoCodec::Raw},
                                                               {"mjpeg", TVideoCodec::Mjpeg},
                                                               {"mpeg4", TVideoCodec::Mpeg4},
                                                               {"h264", TVideoCodec::H264}};
  for (const auto& [name, codec] : kNames)
    if (Name == QLatin1String(name)) {
      Codec = codec;
      return true;
    }
  return false;
}

bool AudioCodecByName(const QString& Name, TAudioCodec& Codec) {
  static const std::pair<const char*, TAudioCodec> kNames[] = {
      {"pcm", TAudioCodec::Pcm}, {"mp3", TAudioCodec::Mp3}, {"aac", TAudioCodec::Aac}};
  for (const auto& [name, codec] : kNames)
    if (Name == QLatin1String(name)) {
      Codec = codec;
      return true;
    }
  return false;
}

// Out is written only when the whole text is an integer; the range is left to the caller.
bool ParseNumber(const QString& Text, int32_t& Out) {
  bool ok = false;
  const int v = Text.toInt(&ok);
  if (ok) Out = v;
  return ok;
}

// Reads the options allowed; false with the message of the first fault.
bool ParsePictureArgs(const QStringList& Args, const QStringList& Allowed, TPictureArgs& Out,
                      QString& Error) {
  for (qsizetype i = 0; i < Args.size(); ++i) {
    const QString& a = Args[i];
    // A lone "--" is taken as a file name, not as the end of the options.
    if (!a.startsWith(QLatin1String("--")) || a == QLatin1String("--")) {
      Out.Files << a;
      continue;
    }
    // Each command passes its own list, so an option valid for render, such as --fps, is refused
    // by frame.
    if (!Allowed.contains(a)) {
      Error = QStringLiteral("unerwartetes Argument „%1“").arg(a);
      return false;
    }
    // --timecode is the only option that takes no value.
    if (a == QLatin1String("--timecode")) {
      Out.Timecode = true;
      continue;
    }
    if (i + 1 >= Args.size()) {
      Error = QStringLiteral("%1 braucht einen Wert").arg(a);
      return false;
    }
    const QString& value = Args[++i];
    int32_t n = 0;
    bool ok = true;
    if (a == QLatin1String("--picture-dir")) {
      Out.PictureDir = value;
      // The folder must already exist when the option is parsed.
      ok = QFileInfo(value).isDir();
    } else if (a == QLatin1String("--size")) {
      // WxH; whether the size is allowed is told apart below.
      static const QRegularExpression pattern(QStringLiteral("^(\\d{1,6})[xX×](\\d{1,6})$"));
      const QRegularExpressionMatch m = pattern.match(value);
      ok = m.hasMatch();
      // Up to six digits per side keep toInt from overflowing; 0x0 passes here and is refused by
      // RenderSize.
      if (ok) Out.Size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    } else if (a == QLatin1String("--signal")) {
      ok = SignalByName(value, Out.Signal);
    } else if (a == QLatin1String("--codec")) {
      ok = VideoCodecByName(value, Out.Codec);
    } else if (a == QLatin1String("--audio-codec")) {
      ok = AudioCodecByName(value, Out.AudioCodec);
    } else {
      // Every remaining option is a non-negative number. It is stored before any range check, but
      // a false ok fails the whole parse.
      ok = ParseNumber(value, n) && n >= 0;
      if (a == QLatin1String("--at")) Out.At = n;
      if (a == QLatin1String("--from")) Out.From = n;
      if (a == QLatin1String("--to")) Out.To = n;
      if (a == QLatin1String("--fps")) {
        Out.Fps = n;
        ok = ok && n >= TVideoMixdown::kMinFrameRate && n <= TVideoMixdown::kMaxFrameRate;
      }
      if (a == QLatin1String("--scale")) {
        Out.Scale = n;
        // 1 uses the slides' picture files; 2 to 4 use the source bitmaps at that scale (see
        // ScreenAt).
        ok = ok && n >= 1 && n <= 4;
      }
    }
    if (!ok) {
      Error = QStringLiteral("ungültiger Wert „%1“ für %2").arg(value, a);
      return false;
    }
  }
  return true;
}

// The picture folders: the one given, else those of the settings.
void UsePictureFolders(const TPictureArgs& A, const TSettings& Settings) {
  if (!A.PictureDir.isEmpty())
    SetPicturePaths(A.PictureDir, A.PictureDir);
  else
    SetPicturePaths(Settings.Path.PicPath, Settings.Path.AltPicPath);
}

// The virtual screen of the settings at the scale asked for: 1 shows the
// slides' picture files, 2..4 their source bitmaps.
TVirtualScreenValues ScreenAt(const TSettings& Settings, std::optional<int32_t> Scale) {
  TVirtualScreenValues screen = Settings.VirtualScreen;
  if (Scale) {
    screen.PicMixBigMode = *Scale > 1;
    // Scale 1 turns big mode off and still sets PicMixScale to 2; scale 3 gives big mode at scale
    // 3. Without --scale the settings' values stay.
    screen.PicMixScale = std::max(*Scale, 2);
  }
  return screen;
}

TPictureMixer::TAreas Areas(const TSettings& Settings) {
  TPictureMixer::TAreas areas;
  // Copies the settings' screen areas into the mixer's area array, first to first.
  std::copy(Settings.Screens.begin(), Settings.Screens.end(), areas.begin());
  return areas;
}

// A tray letter A..P; -1 otherwise.
int TrayOf(const QString& Text) {
  if (Text.size() != 1) return -1;
  // Case-insensitive: "c" gives 2. Anything past the last tray, or text longer than one character,
  // gives -1.
  const int t = Text[0].toUpper().unicode() - 'A';
  return t >= 0 && t < kTrayCount ? t : -1;
}

// Where a slide's picture file was looked for, for the warning.
QString MissingPictureReason(const TDia& Dia) {
  const QString name = QFileInfo(Dia.NewPictureFileName()).fileName();
  QStringList places;
  // Both folders are named and empty ones skipped; when both folders are the same it is named
  // once. With neither set, only the file name is given.
  for (const QString& dir : {TDia::PictureDir(), TDia::AltPictureDir()}) {
    const QString place = QStringLiteral("„%1%2“").arg(dir, name);
    if (!dir.isEmpty() && !places.contains(place)) places << place;
  }
  if (places.isEmpty()) return QStringLiteral("seine Bilddatei „%1“ fehlt").arg(name);
  return QStringLiteral("seine Bilddatei fehlt, gesucht als %1")
      .arg(places.join(QStringLiteral(" und ")));
}

// Slides lit between From and To (ms, To excluded) whose picture cannot be
// read show as a dark area; each is named once, with the reason.
QStringList PictureWarnings(const TShow& Show, int64_t From, int64_t To, TPictureSource Source) {
  QStringList warnings;
  QSet<uint32_t> seen;
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = Show.DiaTrack(t);
    // Inactive tracks and inactive cues are skipped, since only what plays can stay dark.
    if (track.InActive()) continue;
    for (int i = 0; i < track.Count(); ++i) {
      const TCue& cue = *track.Cue(i);
      const TDia* dia = cue.Dia;
      // A cue counts when its span from Start to FadeOutEnd overlaps [From, To). With From 1000
      // and To 1001, a cue starting at 1000 counts and one fading out at exactly 1000 does not.
      if (!dia || !track.IsActive(i) || cue.Start >= To || cue.FadeOutEnd <= From ||
          seen.contains(dia->ID))
        continue;
      // A slide used by several cues is tested and warned about only once, by its ID.
      seen.insert(dia->ID);
      // The picture is actually loaded, so a file that exists but cannot be read is caught too.
      TAVPicture picture;
      QString reason;
      const QString source = dia->SourceFileName();
      // Either: the photo, else the picture file; when both are missing the
      // photo is what the user looks for.
      const bool fromSource =
          Source == TPictureSource::SourceBitmaps ||
          (Source == TPictureSource::Either &&
           (!source.isEmpty() || (!dia->SourcePath.isEmpty() && dia->PictureFileName().isEmpty())));
      if (fromSource) {
        if (source.isEmpty())
          reason = QStringLiteral("das Quellbild „%1“ fehlt").arg(dia->SourcePath);
        else if (!picture.LoadFromBitmapFile(source))
          reason = picture.ErrorString();
      } else {
        const QString file = dia->PictureFileName();
        if (file.isEmpty())
          reason = MissingPictureReason(*dia);
        else if (!picture.LoadFromPictureFile(file))
          reason = picture.ErrorString();
      }
      if (reason.isEmpty()) continue;
      // A slide outside the trays (Tray below 0) is named by its position in the store.
      const QString slide =
          dia->Tray() >= 0
              ? QStringLiteral("%1 %2").arg(TrayLetter(dia->Tray())).arg(dia->Position())
              : QStringLiteral("im Vorrat %1").arg(dia->Position());
      const QString title =
          dia->Title.isEmpty() ? QString() : QStringLiteral(" („%1“)").arg(dia->Title);
      warnings << QStringLiteral("Dia %1%2 bleibt dunkel: %3").arg(slide, title, reason);
    }
  }
  return warnings;
}

// Big mode renders from source bitmaps, otherwise from picture files; PictureWarnings checks the
// same kind.
TPictureSource SourceOf(const TVirtualScreenValues& Screen) {
  return Screen.PicMixBigMode ? TPictureSource::SourceBitmaps : TPictureSource::PictureFiles;
}

}  // namespace

int FrameCommand(const QStringList& Args, TShowReader Read) {
  TPictureArgs a;
  QString error;
  if (!ParsePictureArgs(Args, {"--at", "--scale", "--picture-dir"}, a, error)) return Fail(error);
  // Needs two files, the show and the PNG, plus --at; --at 0 counts as given.
  if (a.Files.size() != 2 || !a.At)
    return Fail(
        QStringLiteral("Aufruf: frame SHOW --at MS AUS.png [--scale 1..4] [--picture-dir ORDNER]"));
  TShow show;
  if (!Read(a.Files[0], show, error)) return Fail(error);
  const TSettings& settings = ProjectSettings(a.Files[0]);
  UsePictureFolders(a, settings);
  const TVirtualScreenValues screen = ScreenAt(settings, a.Scale);
  // Only slides lit at that millisecond, [At, At + 1); the int64 keeps At + 1 from overflowing at
  // the int32 limit.
  const QStringList warnings = PictureWarnings(show, *a.At, int64_t{*a.At} + 1, SourceOf(screen));
  TPictureMixer mixer(screen, Areas(settings));
  QImage frame;
  mixer.RenderAt(show, *a.At, frame);
  QByteArray png;
  // The PNG is encoded into memory first, so a failed encoding writes no file; WriteFileSafely
  // then writes the whole image.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!frame.save(&buffer, "PNG"))
    return Fail(QStringLiteral("Das Bild lässt sich nicht kodieren"));
  if (!WriteFileSafely(a.Files[1], png, error)) return Fail(error);
  PrintJson(QJsonObject{{"file", a.Files[1]},
                        {"at", *a.At},
                        {"width", frame.width()},
                        {"height", frame.height()},
                        {"visible", mixer.Visible().Count},
                        {"warnings", QJsonArray::fromStringList(warnings)}});
  // The warnings follow the JSON, each as its own line on standard error.
  for (const QString& w : warnings) Note(w);
  return 0;
}

namespace {

// The frame size of a render: the one asked for, 1920 x 1080 for MP4
// without a scale, else (empty) the screen at the scale. Sizes outside
// 16 x 16 .. 3840 x 2160 are refused; odd ones, which H.264 and MPEG-4
// cannot take, are rounded up to even with a note.
bool RenderSize(const TPictureArgs& A, const QString& File, QSize& Size, QString& Note,
                QString& Error) {
  // A file name whose container cannot be told keeps Avi, so only a name recognised as MP4 gets
  // the MP4 rules.
  TVideoContainer container = TVideoContainer::Avi;
  TVideoWriter::ContainerOf(File, container);
  const bool mp4 = container == TVideoContainer::Mp4;
  Size = QSize();
  if (A.Size && A.Scale) {
    Error = QStringLiteral("--size und --scale schließen einander aus");
    return false;
  }
  if (A.Size)
    Size = *A.Size;
  else if (mp4 && !A.Scale)
    Size = QSize(1920, 1080);
  // Without --size and without the MP4 default the size stays empty, meaning the screen at its
  // scale. A given --size of 0x0 does not take this exit and fails the bounds below.
  if (Size.isEmpty() && !A.Size) return true;
  if (Size.width() < TPictureMixer::kMinOutputSide ||
      Size.height() < TPictureMixer::kMinOutputSide ||
      Size.width() > TPictureMixer::kMaxOutputWidth ||
      Size.height() > TPictureMixer::kMaxOutputHeight) {
    Error = QStringLiteral(
                "Die Bildgröße %1 × %2 ist nicht möglich: erlaubt sind %3 × %3 bis %4 × %5 "
                "Bildpunkte")
                .arg(Size.width())
                .arg(Size.height())
                .arg(TPictureMixer::kMinOutputSide)
                .arg(TPictureMixer::kMaxOutputWidth)
                .arg(TPictureMixer::kMaxOutputHeight);
    return false;
  }
  if (mp4 && (Size.width() % 2 != 0 || Size.height() % 2 != 0)) {
    // Rounds each odd side up: 1281 × 721 becomes 1282 × 722, while an even side stays as it is.
    const QSize even((Size.width() + 1) & ~1, (Size.height() + 1) & ~1);
    Note = QStringLiteral(
               "Die Bildgröße %1 × %2 ist für MP4 auf %3 × %4 gerundet (nur gerade "
               "Größen sind möglich)")
               .arg(Size.width())
               .arg(Size.height())
               .arg(even.width())
               .arg(even.height());
    Size = even;
  }
  return true;
}

}  // namespace

int RenderCommand(const QStringList& Args, TShowReader Read) {
  TPictureArgs a;
  QString error;
  if (!ParsePictureArgs(Args,
                        {"--fps", "--from", "--to", "--scale", "--size", "--picture-dir",
                         "--signal", "--timecode", "--codec", "--audio-codec"},
                        a, error))
    return Fail(error);
  if (a.Files.size() != 2)
    return Fail(QStringLiteral(
        "Aufruf: render SHOW AUS.mp4|AUS.avi [--fps N] [--from MS] [--to MS] [--size BxH | "
        "--scale 1..4] [--picture-dir ORDNER] [--signal digital|varilink] [--timecode] "
        "[--codec raw|mjpeg|mpeg4|h264] [--audio-codec pcm|mp3|aac]"));
  // The order is checked only when both are given.
  if (a.From && a.To && *a.From >= *a.To)
    return Fail(QStringLiteral("--from %1 liegt nicht vor --to %2").arg(*a.From).arg(*a.To));
  QSize size;
  QString sizeNote;
  // The size is settled before the show is read, so a bad --size fails without loading anything.
  if (!RenderSize(a, a.Files[1], size, sizeNote, error)) return Fail(error);
  TShow show;
  if (!Read(a.Files[0], show, error)) return Fail(error);
  const TSettings& settings = ProjectSettings(a.Files[0]);
  UsePictureFolders(a, settings);
  // The video writer's thread is the only one that uses this mixer.
  const TVirtualScreenValues screen = ScreenAt(settings, a.Scale);
  TPictureMixer mixer(screen, Areas(settings));
  mixer.SetOutputSize(size);
  QImage first;
  // The first frame, rendered at the start, fixes the video's frame size; its width and height are
  // also what the JSON reports.
  mixer.RenderAt(show, a.From.value_or(0), first);
  TVideoMixdown video(
      show, [&](int64_t Ms, QImage& Frame) { mixer.RenderAt(show, Ms, Frame); }, first.size());
  // --fps wins; otherwise the settings' AVI rate is used, clamped into the range --fps allows.
  video.FrameRate = a.Fps.value_or(std::clamp(
      settings.AVHardware.AviRate, TVideoMixdown::kMinFrameRate, TVideoMixdown::kMaxFrameRate));
  video.Codec = a.Codec;
  video.AudioCodec = a.AudioCodec;
  video.Signal = a.Signal;
  video.Timecode = a.Timecode;
  // The project's rate; the signals exist only at 44100 Hz.
  if (a.Signal == TMixdownSignal::None && !a.Timecode) video.SampleRate = settings.Audio.SampleFreq;
  const int32_t from = a.From.value_or(0);
  // Without --to, progress runs to the show's end, while Mix gets -1 for that case.
  const int32_t to = a.To.value_or(TMixdown::ShowEnd(show));
  int lastStep = -1;
  // Uses the same tenth steps as the mixdown: from 10000, to 20000 and Ms 15000 print 50 %.
  video.OnProgress = [&](int32_t Ms) {
    if (StopRequested()) video.Cancel();
    const int64_t span = std::max<int64_t>(int64_t{to} - from, 1);
    const int step = static_cast<int>(std::clamp<int64_t>((Ms - from) * 10 / span, 0, 10));
    if (step == lastStep) return;
    lastStep = step;
    std::fprintf(stderr, "kadrin-cli: Video %d %% (%d ms)\n", step * 10, Ms);
  };
  video.OnWarning = [](const QString& Text) { Note(Text); };
  // The rounding note is printed before the long render starts and also becomes the first JSON
  // warning.
  if (!sizeNote.isEmpty()) Note(sizeNote);
  const TStopFlag stopFlag;
  const TVideoMixdownResult r = video.Mix(a.Files[1], from, a.To.value_or(-1));
  QStringList warnings = r.Warnings;
  if (!sizeNote.isEmpty()) warnings.prepend(sizeNote);
  // Picture warnings use the range the render actually covered. With a fixed output size, any
  // source a slide has is accepted (Either).
  if (r.Ok) {
    const QStringList pictures = PictureWarnings(
        show, r.From, r.To, size.isEmpty() ? SourceOf(screen) : TPictureSource::Either);
    for (const QString& w : pictures) Note(w);
    warnings += pictures;
  }
  if (!r.Ok) {
    // A cancel exits with 1, a fault with kCliFault.
    if (r.Cancelled) {
      Note(r.Message);
      return 1;
    }
    return Fail(r.Message);
  }
  PrintJson(QJsonObject{{"file", r.FileName},
                        {"from", r.From},
                        {"to", r.To},
                        {"fps", video.FrameRate},
                        {"width", first.width()},
                        {"height", first.height()},
                        {"videoFrames", static_cast<double>(r.VideoFrames)},
                        {"audioFrames", static_cast<double>(r.AudioFrames)},
                        {"videoCodec", r.VideoCodec},
                        {"audioCodec", r.AudioCodec},
                        {"warnings", QJsonArray::fromStringList(warnings)}});
  return 0;
}

int ImportPictureCommand(const QStringList& Args, TShowReader Read, TShowWriter Write) {
  TPictureArgs a;
  QString error;
  if (!ParsePictureArgs(Args, {"--picture-dir"}, a, error)) return Fail(error);
  const QString usage = QStringLiteral(
      "Aufruf: import-picture SHOW MAGAZIN(A..P) PLATZ(0..250) BILD [--picture-dir ORDNER]");
  // Takes the show, tray letter, slot and picture file, in that order.
  if (a.Files.size() != 4) return Fail(usage);
  const int tray = TrayOf(a.Files[1]);
  int32_t position = -1;
  // The slot must lie in 0 .. kTraySlots - 1.
  if (tray < 0 || !ParseNumber(a.Files[2], position) || position < 0 || position >= kTraySlots)
    return Fail(usage);
  const QString image = a.Files[3];
  // Checked before the show is read; a folder of that name is refused as well.
  if (!QFileInfo(image).isFile())
    return Fail(QStringLiteral("Das Bild „%1“ gibt es nicht").arg(image));
  TShow show;
  if (!Read(a.Files[0], show, error)) return Fail(error);
  const TSettings& settings = ProjectSettings(a.Files[0]);
  UsePictureFolders(a, settings);
  // The program's own picture folder is made when the first picture goes in;
  // a folder the user named must exist.
  if (!TSettings::MakeDefaultFolder(TDia::PictureDir()))
    return Fail(QStringLiteral("Der Bildordner „%1“ existiert nicht").arg(TDia::PictureDir()));
  InstallPictureConverter();

  TDias& dias = show.Dias();
  TDia* dia = dias.GetDia(tray, position);
  // An empty slot gets a new slide with ID 0; in an occupied slot, the slide already there takes
  // the picture.
  const bool created = dia == nullptr;
  if (created) {
    dia = new TDia(0);
    dias.SetDia(tray, position, dia);
  }
  // The picture takes its place only once the show is saved.
  const auto save = [&](QString& saveError) { return Write(show, a.Files[0], saveError); };
  if (!ImportSlidePictureAndSave(dias, *dia, image, save, &error)) {
    // The import can fail without a message; the picture is then reported as unreadable.
    if (error.isEmpty())
      error = QStringLiteral("„%1“ ist kein Bild, das sich einlesen lässt").arg(image);
    return Fail(error);
  }
  PrintJson(QJsonObject{{"tray", QString(TrayLetter(tray))},
                        {"position", position},
                        {"id", static_cast<double>(dia->ID)},
                        {"created", created},
                        {"picture", dia->PictureFileName()}});
  return 0;
}

int ConvertKdbCommand(const QStringList& Args, TShowReader Read) {
  TPictureArgs a;
  QString error;
  if (!ParsePictureArgs(Args, {"--picture-dir"}, a, error)) return Fail(error);
  if (a.Files.size() != 1)
    return Fail(QStringLiteral("Aufruf: convert-kdb SHOW [--picture-dir ORDNER]"));
  TShow show;
  if (!Read(a.Files[0], show, error)) return Fail(error);
  const TSettings& settings = ProjectSettings(a.Files[0]);
  UsePictureFolders(a, settings);
  // The new pictures go into the picture folder; the program's own is made.
  TSettings::MakeDefaultFolder(TDia::PictureDir());
  // Blank lines from the converter are dropped; the others are noted with their whitespace
  // collapsed.
  const TLegacyConvertResult r = ConvertLegacyPictures(show.Dias(), [](const QString& Line) {
    if (!Line.trimmed().isEmpty()) Note(Line.simplified());
  });
  PrintJson(QJsonObject{{"converted", r.Converted},
                        {"damaged", QJsonArray::fromStringList(r.Damaged)},
                        {"failed", QJsonArray::fromStringList(r.Failed)}});
  // Damaged pictures are only listed; only a failed one makes the status kCliFault.
  return r.Failed.isEmpty() ? 0 : kCliFault;
}

}  // namespace kadrin
