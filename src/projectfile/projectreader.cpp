// Reading project and block files. The file is outside input: every length
// and count is checked against the bytes of its line, damaged records are
// skipped and counted, and nothing in a record can make the reader allocate
// or loop beyond the size of the file.

#include <QBuffer>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/inputfile.h"
#include "projectfile/linesource.h"
#include "projectfile/projectfile.h"
#include "projectfile/records.h"
#include "show/show.h"
#include "show/showtime.h"

namespace kadrin {

using namespace projectfile;

namespace {

enum class TMode { Project, Block, Audio };

// Value + Offset when it is a show time the program accepts.
std::optional<int32_t> ShowTime(int32_t Value, int32_t Offset) {
  const int64_t t = int64_t{Value} + Offset;
  if (!ValidShowTime(t)) return std::nullopt;
  return static_cast<int32_t>(t);
}

// Whether Value + Offset lies beyond the largest show time.
bool TooLate(int32_t Value, int32_t Offset) {
  return int64_t{Value} + Offset > kMaxShowTime;
}

// Whether text from a record is as the writer leaves it: no control
// characters but tab and line ends, and (except in paths, which may be
// UTF-8) no byte the code page leaves undefined.
bool PlainText(QByteArrayView Bytes, bool Path = false) {
  for (const char c : Bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20 && b != '\t' && b != '\r' && b != '\n') return false;
    if (!Path && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) return false;
  }
  return true;
}

// Whether the bytes from Pos to Pos + Width - 1 are all zero.
bool Zeros(const TRecordView& R, qsizetype Pos, qsizetype Width) {
  for (qsizetype i = 0; i < Width; ++i)
    if (R.B(Pos + i) != 0) return false;
  return true;
}

// The parts of a file in their order; what a cut-off file lost is the rest.
enum TSection { kCurves, kTrackSettings, kMarkers, kSlides, kAuxEvents, kSlideEvents, kAudio };
const char* const kSectionNames[] = {"Überblendkurven", "Spureinstellungen", "Marken",      "Dias",
                                     "Aux-Events",      "Dia-Events",        "Audio-Events"};

// At most this many lines of damage are listed; the rest are counted.
constexpr int kDamageListed = 40;

int16_t Level(uint16_t Stored) {
  return static_cast<int16_t>(std::clamp<int>(static_cast<int16_t>(Stored), 0, 1000));
}

class TShowReader {
 public:
  TShowReader(TShow& Show, QIODevice& Device, const QString& FileName, TMode Mode, int32_t Offset,
              const TProjectFileOptions& Options)
      : show_(Show),
        device_(Device),
        fileName_(FileName),
        mode_(Mode),
        offset_(Offset),
        options_(Options),
        selected_(Mode == TMode::Block) {}

  TLoadResult Read();

 private:
  // Notes damage of the current line, Reason saying what was lost.
  bool Damaged(const QString& Reason) {
    if (++damaged_ <= kDamageListed)
      damage_ << QStringLiteral("Zeile %1: %2").arg(lineNo_).arg(Reason);
    return false;
  }
  bool Damaged(const char* Reason) { return Damaged(QString::fromUtf8(Reason)); }
  // Damaged unless Ok; the record is read all the same.
  void Check(bool Ok, const char* Reason) {
    if (!Ok) Damaged(Reason);
  }
  // Notes the section a record belongs to.
  void InSection(TSection Section);
  void CheckHeader(const QList<int>& WrongLines, qint64 Skip);
  void CheckEnd();
  bool Late() {
    ++late_;
    return false;
  }
  void Dispatch(const QByteArray& Line);
  void ReadMarker(const TRecordView& R);
  void ReadTrackSettings(const TRecordView& R, bool Audio);
  void ReadCurvePoints(const TRecordView& R);
  void ReadCurveName(const QByteArray& Line);
  void ReadSlide(const TRecordView& R, bool Pool);
  void ReadOldSlide(const TRecordView& R, uint32_t Tag);
  void ReadOldPath(const TRecordView& R, bool Pool);
  TDia* PlaceSlide(int Tray, int Position, uint32_t ID);
  void ReadAuxEvent(const TRecordView& R);
  void ReadSlideEvent(const TRecordView& R);
  // The wave a WAVE line names, looked for in the four places; null when
  // it is nowhere or cannot be opened.
  const TWaveFile* OpenWave(QByteArrayView Stored);
  void ReadWave(const QByteArray& Line);
  void ReadCuts(const TRecordView& R);
  void ReadAudioEvent(const TRecordView& R);
  void ReadEnvelope(const TRecordView& R, bool InMs);
  void CompleteSample();
  // Whether the line is the one the audio event being read needs next
  // (Stage: WAVE 1, CUTT 2, audio event record 3, VOLQ 0); the stage moves on
  // either way.
  bool AudioStep(int Stage);
  void CloseWave();
  // The audio event being read is given up because its record is damaged.
  void DropSample(const char* Reason = "Audio-Event beschädigt, übersprungen") {
    CloseWave();
    Damaged(Reason);
  }
  // The n pairs of BE32 values from position 9 of a CUTT, VOLQ or VOLP
  // record; false when the line does not hold them.
  static bool Pairs(const TRecordView& R, std::vector<std::pair<int32_t, int32_t>>& Out);

  TShow& show_;
  QIODevice& device_;
  QString fileName_;
  TMode mode_;
  int32_t offset_;
  const TProjectFileOptions& options_;
  bool selected_;
  int damaged_ = 0, missingWaves_ = 0, late_ = 0;
  QStringList damage_;
  qint64 lineNo_ = 1;
  // Section ends read (EAUX, EDIA, EAUD in order), the section of the last
  // record, the lines of the audio event being read (WAVE 1, CUTT 2, audio
  // event record 3; VOLQ ends it) and where it began.
  int ends_ = 0;
  TSection section_ = kCurves;
  int audioStage_ = 0;
  qint64 audioLine_ = 0;
  // The event counts of the header lines, and the records of each kind read.
  int64_t headerAudio_ = -1, headerSlides_ = -1, headerAux_ = -1;
  int64_t readAudio_ = 0, readSlides_ = 0, readAux_ = 0;
  QString pendingName_, pendingComment_;
  int poolHint_ = 0;  // pool slots below it are taken
  // The audio event being read: its wave, the track of its record.
  std::unique_ptr<TSample> sample_;
  // Waves by their stored path: events share a few files, whose headers
  // need opening only once per read.
  std::map<QByteArray, std::unique_ptr<TWaveFile>> waves_;
  int sampleTrack_ = -1;
};

// Whether header lines 2..7 are a project's. A damaged digit garbles at
// most two lines in a row; random bytes, another format or other keys make
// none of them right.
// Wrong receives the numbers of header lines that are not as written, Counts
// the event counts of lines 4 to 6 (-1 where unreadable).
bool PlausibleHeader(TLineSource& Source, qint64& Skip, QList<int>* Wrong = nullptr,
                     int64_t* Counts = nullptr) {
  static const char* const kKeys[] = {"VersionID", "AUDIOEVENTS", "SLIDEEVENTS", "MEDIAEVENTS",
                                      "AUXLINES"};
  QByteArray line;
  bool overlong = false;
  int right = 0;
  int n = 2;
  for (; n <= kHeaderLines && Source.Next(line, overlong); ++n) {
    bool number = false;
    const qlonglong value = n == 2 ? 0 : KeywordValue(line).toLongLong(&number);
    const bool ok =
        n == 2 ? line == kDataFileLine : KeywordKey(line) == QByteArrayView(kKeys[n - 3]);
    if (ok) ++right;
    if (Wrong && (!ok || (n > 2 && (!number || value < 0)) || !Source.LastLineClean()))
      Wrong->append(n);
    if (Counts && n >= 4 && n <= 6) Counts[n - 4] = ok && number && value >= 0 ? value : -1;
    if (n == kHeaderLines && KeywordKey(line) == QByteArrayView("AUXLINES"))
      Skip = KeywordValue(line).toLongLong();
  }
  for (; Wrong && n <= kHeaderLines; ++n) Wrong->append(n);
  return right >= 2;
}

TLoadResult TShowReader::Read() {
  TLoadResult result;
  TLineSource source(device_, options_.Keys);
  bool malformed = false;
  if (!source.Start(malformed)) {
    result.Ok = false;
    result.Error = QStringLiteral("Die Datei „%1“ ist leer").arg(fileName_);
    return result;
  }
  qint64 skip = 0;
  QList<int> wrongHeader;
  int64_t counts[3] = {-1, -1, -1};
  if (!PlausibleHeader(source, skip, &wrongHeader, counts)) {
    result.Ok = false;
    result.Error = QStringLiteral(
                       "Die Datei „%1“ ist keine Projekt- oder Blockdatei: ihre Kopfzeilen sind "
                       "beschädigt oder mit anderen Schlüsseln geschrieben")
                       .arg(fileName_);
    return result;
  }
  if (malformed) Damaged("Startwert der Verschlüsselung beschädigt");
  headerAudio_ = counts[0];
  headerSlides_ = counts[1];
  headerAux_ = counts[2];
  CheckHeader(wrongHeader, skip);
  QByteArray line;
  bool overlong = false;
  lineNo_ = kHeaderLines;
  for (qint64 i = 0; i < skip && source.Next(line, overlong); ++i) {
    ++lineNo_;
    const bool right =
        i == 0 ? KeywordKey(line) == QByteArrayView("MIMA") && line.size() == kMimaLength
               : line == kFiller;
    if (!right || !source.LastLineClean())
      Damaged(i == 0 ? "Zeitbereichszeile (MIMA) beschädigt" : "Füllzeile beschädigt");
  }

  if (mode_ != TMode::Audio) show_.Markers().BeginUpdate();
  while (source.Next(line, overlong)) {
    ++lineNo_;
    if (overlong) {
      Damaged("überlange Zeile übersprungen");
      continue;
    }
    const int before = damaged_;
    Dispatch(line);
    // Garbled digits show in the deciphered text only by chance.
    if (!source.LastLineClean() && damaged_ == before)
      Damaged("ungültige Zeichen in der Zeile; ihr Inhalt kann verfälscht sein");
  }
  CheckEnd();
  const int failures = damaged_ + missingWaves_ + late_;
  if (mode_ != TMode::Audio) {
    show_.Markers().EndUpdate();
    show_.BuildAllCueLists();
    show_.BuildAuxList();
  }
  switch (mode_) {
    case TMode::Project:
      show_.SetModified(failures > 0);
      break;
    case TMode::Block:
      // The merged events are in no file yet.
      show_.SetModified(true);
      break;
    case TMode::Audio:
      if (failures > 0) show_.SetModified(true);
      break;
  }
  result.DamagedRecords = damaged_;
  result.Damage = damage_;
  if (damaged_ > kDamageListed)
    result.Damage
        << QStringLiteral("… und %1 weitere beschädigte Zeilen").arg(damaged_ - kDamageListed);
  result.LateRecords = late_;
  result.MissingWaves = missingWaves_;
  result.Failures = failures;
  return result;
}

void TShowReader::CheckHeader(const QList<int>& WrongLines, qint64 Skip) {
  for (const int n : WrongLines) {
    lineNo_ = n;
    Damaged("Kopfzeile beschädigt");
  }
  lineNo_ = kHeaderLines;
  if (Skip != kAuxLines && !WrongLines.contains(kHeaderLines)) Damaged("Kopfzeile beschädigt");
}

void TShowReader::InSection(TSection Section) {
  // Records stand in their sections, but files of older versions mixed them;
  // only what a cut-off file lost is told by the section reached.
  section_ = std::max(section_, Section);
}

void TShowReader::CheckEnd() {
  if (audioStage_ != 0) {
    lineNo_ = audioLine_;
    DropSample("Audio-Event unvollständig, übersprungen");
    audioStage_ = 0;
  }
  if (ends_ < 3) {
    QStringList lost;
    for (int s = section_; s <= kAudio; ++s) lost << QString::fromUtf8(kSectionNames[s]);
    damage_
        << QStringLiteral(
               "Die Datei endet nach Zeile %1 vorzeitig (abgeschnitten); es fehlen womöglich: %2")
               .arg(lineNo_)
               .arg(lost.join(QStringLiteral(", ")));
    ++damaged_;
  } else if (mode_ == TMode::Project) {
    // A block's header counts the whole show's events.
    const struct {
      int64_t Header, Read;
      const char* What;
    } counts[] = {{headerAudio_, readAudio_, "Audio-Events"},
                  {headerSlides_, readSlides_, "Dia-Events"},
                  {headerAux_, readAux_, "Aux-Events"}};
    lineNo_ = 4;
    for (const auto& c : counts) {
      if (c.Header >= 0 && c.Header != c.Read)
        Damaged(QStringLiteral("die Kopfzeilen nennen %1 %2, in der Datei stehen %3")
                    .arg(c.Header)
                    .arg(QString::fromUtf8(c.What))
                    .arg(c.Read));
      ++lineNo_;
    }
  }
}

void TShowReader::Dispatch(const QByteArray& Line) {
  const TRecordView r(Line);
  const uint32_t tag = LineTag(Line);
  if (ends_ == 3) Damaged("Zeile hinter dem Ende der Audio-Events");
  // The audio part is read in every mode.
  switch (tag) {
    case kTagName:
    case kTagComment: {
      const QByteArrayView value = KeywordValue(Line);
      Check(Line.size() >= 5 && Line[4] == '=' && PlainText(value),
            tag == kTagName ? "Name oder Titel beschädigt" : "Kommentar einer Marke beschädigt");
      (tag == kTagName ? pendingName_ : pendingComment_) = FromCp1252(value);
      return;
    }
    case kTagMarker:
      InSection(kMarkers);
      ReadMarker(r);
      return;
    case kTagWave:
      InSection(kAudio);
      ReadWave(Line);
      return;
    case kTagCuts:
      InSection(kAudio);
      ReadCuts(r);
      return;
    case kTagAudioEvent:
      InSection(kAudio);
      ++readAudio_;
      ReadAudioEvent(r);
      return;
    case kTagEnvelope:
    case kTagOldEnvelope:
      InSection(kAudio);
      ReadEnvelope(r, tag == kTagOldEnvelope);
      return;
    case kTagAuxEnd:
    case kTagSlideEnd:
    case kTagAudioEnd: {
      const int end = tag == kTagAuxEnd ? 1 : tag == kTagSlideEnd ? 2 : 3;
      Check(Line.size() == 4, "Abschnittsende beschädigt");
      if (end != ends_ + 1) Damaged("Abschnittsende fehlt oder steht außer der Reihe");
      if (end == 3 && audioStage_ != 0) {
        const qint64 here = std::exchange(lineNo_, audioLine_);
        DropSample("Audio-Event unvollständig, übersprungen");
        audioStage_ = 0;
        lineNo_ = here;
      }
      ends_ = std::max(ends_, end);
      section_ = std::max(section_, end == 1 ? kSlideEvents : kAudio);
      return;
    }
    default:
      break;
  }
  switch (tag) {
    case kTagAudioTrack:
    case kTagSlideTrack:
      InSection(kTrackSettings);
      if (mode_ == TMode::Project) ReadTrackSettings(r, tag == kTagAudioTrack);
      break;
    case kTagCurvePoints:
    case kTagCurveName:
      InSection(kCurves);
      if (mode_ == TMode::Audio) break;
      if (tag == kTagCurvePoints)
        ReadCurvePoints(r);
      else
        ReadCurveName(Line);
      break;
    case kTagTraySlide:
    case kTagPoolSlide:
      InSection(kSlides);
      if (mode_ != TMode::Audio) ReadSlide(r, tag == kTagPoolSlide);
      break;
    case kTagOldTraySlide:
    case kTagOldTraySlideFlags:
    case kTagOldPoolSlide:
      if (mode_ != TMode::Audio) ReadOldSlide(r, tag);
      break;
    case kTagOldTrayPath:
    case kTagOldPoolPath:
      if (mode_ != TMode::Audio) ReadOldPath(r, tag == kTagOldPoolPath);
      break;
    case kTagSlideEvent:
      InSection(kSlideEvents);
      ++readSlides_;
      if (mode_ != TMode::Audio) ReadSlideEvent(r);
      break;
    case kTagAux:
      InSection(kAuxEvents);
      ++readAux_;
      if (mode_ != TMode::Audio) ReadAuxEvent(r);
      break;
    default:
      Damaged("unlesbare Zeile übersprungen");
      break;
  }
}

void TShowReader::ReadMarker(const TRecordView& R) {
  // The pending texts belong to this marker even when it is not taken.
  const QString name = std::exchange(pendingName_, QString());
  const QString comment = std::exchange(pendingComment_, QString());
  if (!R.Has(22, 4)) return void(Damaged("Marke unvollständig, übersprungen"));
  Check(R.Size() == kRecordLength && R.B(5) <= 1 && Zeros(R, 26, 13), "Marke beschädigt");
  if (mode_ != TMode::Project) return;
  if (TooLate(R.BE32(14), offset_)) return void(Late());
  const std::optional<int32_t> time = ShowTime(R.BE32(14), offset_);
  TMarker m;
  m.Frozen = R.B(5) & 1;
  m.ID = R.BE32(6);
  m.CDControl = R.BE32(10);
  m.Time = time ? *time : R.BE32(14);
  m.Color = static_cast<uint32_t>(R.BE32(18));
  m.Flags = R.BE32(22);
  m.Name = name;
  m.Comment = comment;
  show_.Markers().Add(m);
}

void TShowReader::ReadTrackSettings(const TRecordView& R, bool Audio) {
  if (!R.Has(1, kTrackHeadLength)) return void(Damaged("Spureinstellungen unvollständig"));
  const int t = R.B(5);
  if (t >= (Audio ? kAudioTracks : kSlideTracks))
    return void(Damaged("Spureinstellungen beschädigt, übersprungen"));
  Check(R.B(6) <= 1 && PlainText(R.Rest(kTrackHeadLength + 1)) &&
            (Audio ? Zeros(R, 15, 4) && R.BE32(7) >= 0 && R.BE32(7) <= 32768 &&
                         R.BE32(11) >= -32768 && R.BE32(11) <= 32768
                   : Zeros(R, 7, 12)),
        "Spureinstellungen beschädigt");
  const QString title = FromCp1252(R.Rest(kTrackHeadLength + 1)).left(kTitleMax);
  if (Audio && t < kAudioTracks) {
    TAudioTrack& track = show_.AudioTrack(t);
    track.SetMuted(R.B(6) & 1);
    track.SetVolume(R.BE32(7));
    track.SetPanning(R.BE32(11));
    track.SetTitle(title);
  } else if (!Audio && t < kSlideTracks) {
    TDiaTrack& track = show_.DiaTrack(t);
    track.SetInActive(R.B(6) & 1);
    track.SetTitle(title);
  }
}

void TShowReader::ReadCurvePoints(const TRecordView& R) {
  if (!R.Has(1, 25)) return void(Damaged("Überblendkurve unvollständig"));
  TDissolveCurve* curve = show_.Curves().Curve(R.B(5) + 1);
  if (!curve) return void(Damaged("Überblendkurve beschädigt, übersprungen"));
  bool ok = R.Size() == kRecordLength && Zeros(R, 26, 13);
  for (int k = 0; k < 10; ++k) ok = ok && R.B(6 + 2 * k) <= 1 && R.B(7 + 2 * k) <= kCurveMax;
  Check(ok, "Überblendkurve beschädigt");
  for (int k = 0; k < 10; ++k) {
    curve->Flags[static_cast<size_t>(k + 1)] = R.B(6 + 2 * k) & 1;
    curve->Values[static_cast<size_t>(k + 1)] =
        static_cast<uint16_t>(std::min<int>(R.B(7 + 2 * k), kCurveMax));
  }
}

void TShowReader::ReadCurveName(const QByteArray& Line) {
  if (Line.size() < 6) return void(Damaged("Name einer Überblendkurve unvollständig"));
  TDissolveCurve* curve = show_.Curves().Curve(static_cast<uint8_t>(Line[4]) + 1);
  if (!curve) return void(Damaged("Name einer Überblendkurve beschädigt, übersprungen"));
  const QByteArrayView name = QByteArrayView(Line).sliced(6);
  Check(Line[5] == '=' && PlainText(name), "Name einer Überblendkurve beschädigt");
  curve->Name = FromCp1252(KeywordValue(QByteArrayView(Line).sliced(5)));
}

TDia* TShowReader::PlaceSlide(int Tray, int Position, uint32_t ID) {
  TDias& dias = show_.Dias();
  TDia* current = dias.GetDia(Tray, Position);
  if (current && current->ID == ID) return current;
  auto dia = std::make_unique<TDia>(ID);
  if (!current) {
    dias.SetDia(Tray, Position, dia.get());
    return dia.release();
  }
  // The slot belongs to another slide: this one waits in the pool.
  for (; poolHint_ < kPoolSlots; ++poolHint_) {
    if (dias.IsEmpty(-1, poolHint_)) {
      dias.SetDia(-1, poolHint_, dia.get());
      return dia.release();
    }
  }
  return nullptr;
}

void TShowReader::ReadSlide(const TRecordView& R, bool Pool) {
  if (!R.Has(1, kSlideHeadLength)) return void(Damaged("Dia unvollständig, übersprungen"));
  const int titleLength = R.BE16(14);
  const int pathLength = R.BE16(16);
  if (!R.Has(kSlideHeadLength + 1, titleLength + pathLength))
    return void(Damaged("Dia unvollständig, übersprungen"));
  const int first = R.B(5);
  const int index = R.BE16(6);
  if (Pool ? index >= kPoolSlots : (first >= kTrayCount || index >= kTraySlots))
    return void(Damaged("Dia mit beschädigtem Platz übersprungen"));
  const QByteArrayView title = R.Bytes(kSlideHeadLength + 1, titleLength);
  const QByteArrayView path = R.Bytes(kSlideHeadLength + 1 + titleLength, pathLength);
  Check(R.Size() == kSlideHeadLength + titleLength + pathLength && R.B(12) <= 1 && R.B(13) <= 1 &&
            PlainText(title) && PlainText(path, true),
        "Dia beschädigt: Titel, Quellpfad oder Merker können verfälscht sein");
  TDia* dia = PlaceSlide(Pool ? -1 : first, index, static_cast<uint32_t>(R.BE32(8)));
  if (!dia) return;
  dia->Title = FromCp1252(R.Bytes(kSlideHeadLength + 1, titleLength));
  dia->SourcePath = FromCp1252(R.Bytes(kSlideHeadLength + 1 + titleLength, pathLength));
  dia->Fixed = R.B(12) & 1;
  dia->Selected = R.B(13) & 1;
  if (Pool) dia->Screen = first;
}

void TShowReader::ReadOldSlide(const TRecordView& R, uint32_t Tag) {
  const bool flags = Tag != kTagOldTraySlide;
  const bool pool = Tag == kTagOldPoolSlide;
  if (!R.Has(1, flags ? 13 : 11)) return void(Damaged("Dia unvollständig, übersprungen"));
  const int first = R.B(5);
  const int index = R.BE16(6);
  if (pool ? index >= kPoolSlots : (first >= kTrayCount || index >= kTraySlots)) return;
  TDia* dia = PlaceSlide(pool ? -1 : first, index, static_cast<uint32_t>(R.BE32(8)));
  if (!dia) return;
  dia->Title = FromCp1252(R.Rest(flags ? 15 : 13)).left(kOldTitleMax);
  if (flags) {
    dia->Fixed = R.B(12) & 1;
    dia->Selected = R.B(13) & 1;
  }
  if (pool) dia->Screen = first;
}

void TShowReader::ReadOldPath(const TRecordView& R, bool Pool) {
  if (!R.Has(1, 7)) return void(Damaged("Quellpfad eines Dias unvollständig, übersprungen"));
  const int tray = Pool ? -1 : R.B(5);
  if (!Pool && tray >= kTrayCount) return;
  if (TDia* dia = show_.Dias().GetDia(tray, R.BE16(6)))
    dia->SourcePath = FromCp1252(R.Rest(10)).left(kOldTitleMax);
}

void TShowReader::ReadAuxEvent(const TRecordView& R) {
  // The title is the rest of the record from position 30; the length field
  // at 27 is not needed to find it.
  if (!R.Has(1, kAuxHeadLength)) return void(Damaged("Aux-Event unvollständig, übersprungen"));
  const int t = R.B(5);
  if (t >= kAuxTracks) return void(Damaged("Aux-Event mit beschädigter Spur übersprungen"));
  Check(R.BE16(27) == R.Size() - kAuxHeadLength && R.B(29) == 0 && (R.B(24) & ~7) == 0 &&
            R.BE16(18) <= 1000 && PlainText(R.Rest(kAuxHeadLength + 1)),
        "Aux-Event beschädigt: Titel oder Werte können verfälscht sein");
  TAuxCue cue;
  if (TooLate(R.BE32(6), offset_)) return void(Late());
  // A negative time is refused by the setter, as in editing.
  cue.SetTime(static_cast<int32_t>(int64_t{R.BE32(6)} + offset_));
  cue.RelayMask = R.BE32(10);
  cue.DimmerMask = R.BE32(14);
  cue.Level = static_cast<uint16_t>(std::min<int>(R.BE16(18), 1000));
  cue.Rate = std::clamp(R.BE32(20), 0, 60);
  const int flags = R.B(24);
  cue.Command = flags & 1;
  cue.Freezed = flags & 2;
  cue.Active = flags & 4;
  cue.Group = static_cast<int16_t>(R.BE16(25));
  cue.Title = FromCp1252(R.Rest(kAuxHeadLength + 1)).left(kTitleMax);
  cue.Selected = selected_;
  show_.AuxTrack(t).Add(cue);
}

void TShowReader::ReadSlideEvent(const TRecordView& R) {
  if (!R.Has(1, kRecordLength)) return void(Damaged("Dia-Event unvollständig, übersprungen"));
  const int t = R.B(5);
  const auto start = ShowTime(R.BE32(6), offset_);
  const auto fadeInEnd = ShowTime(R.BE32(10), offset_);
  const auto fadeOutStart = ShowTime(R.BE32(14), offset_);
  const auto fadeOutEnd = ShowTime(R.BE32(18), offset_);
  const int curveIn = R.B(33);
  const int curveOut = R.B(34);
  const int tray = R.B(27);
  const int position = R.B(26) | R.B(28) << 8;
  if (t >= kSlideTracks || curveIn > kCurveCount || curveOut > kCurveCount ||
      (tray >= kTrayCount && tray != kPoolTray) || (tray < kTrayCount && position >= kTraySlots) ||
      (tray == kPoolTray && position >= kPoolSlots && position != kNoSlidePosition))
    return void(Damaged("Dia-Event beschädigt, übersprungen"));
  Check(R.Size() == kRecordLength && R.B(29) == 0 && R.BE16(24) <= 1000 && R.BE16(35) <= 1000 &&
            R.BE16(37) <= 1000,
        "Dia-Event beschädigt: Werte können verfälscht sein");
  if (TooLate(R.BE32(18), offset_)) return void(Late());
  if (!start || !fadeInEnd || !fadeOutStart || !fadeOutEnd) return;
  if (!(*start <= *fadeInEnd && *fadeInEnd <= *fadeOutStart && *fadeOutStart <= *fadeOutEnd))
    return void(Damaged("Dia-Event mit unmöglichen Zeiten übersprungen"));

  TCue cue;
  cue.Start = *start;
  cue.FadeInEnd = *fadeInEnd;
  cue.FadeOutStart = *fadeOutStart;
  cue.FadeOutEnd = *fadeOutEnd;
  cue.Group = R.BE16(22);
  cue.Level = Level(R.BE16(24));
  cue.PulseOff = R.B(30);
  cue.PulseOn = R.B(31);
  const int flags = R.B(32);
  cue.Pulse = flags & 1;
  cue.Active = flags & 2;
  cue.Freezed = flags & 4;
  cue.Connect = flags & 8;
  cue.SetSnapIn(flags & 16);
  cue.SetSnapOut(flags & 32);
  cue.WaitIn = flags & 64;
  cue.WaitOut = flags & 128;
  cue.CurveIn = static_cast<int16_t>(curveIn);
  cue.CurveOut = static_cast<int16_t>(curveOut);
  cue.StartLevel = Level(R.BE16(35));
  cue.EndLevel = Level(R.BE16(37));
  cue.Selected = selected_;
  if (cue.Connect) cue.Start = cue.FadeInEnd;

  if (tray != kPoolTray || position != kNoSlidePosition) {
    const int slotTray = tray < kTrayCount && position < kTraySlots ? tray : -1;
    if (slotTray < 0 && position >= kPoolSlots) return;
    TDias& dias = show_.Dias();
    if (dias.IsEmpty(slotTray, position)) dias.SetDia(slotTray, position, new TDia(0));
    cue.Dia = dias.GetDia(slotTray, position);
  }

  // An event that does not fit its own track takes the first that has room.
  TDiaTrack* target = &show_.DiaTrack(t);
  for (int i = 0; target && target->CanInsert(cue) == 0; ++i)
    target = i < kSlideTracks ? &show_.DiaTrack(i) : nullptr;
  if (target) target->InsertCopy(cue);
}

void TShowReader::CloseWave() {
  sample_.reset();
  sampleTrack_ = -1;
}

const TWaveFile* TShowReader::OpenWave(QByteArrayView Stored) {
  const QByteArray key = Stored.toByteArray();
  if (const auto known = waves_.find(key); known != waves_.end()) return known->second.get();
  const QStringList stored = PathCandidates(Stored);
  QStringList places = stored;
  const QString projectDir = QFileInfo(fileName_).absolutePath();
  for (const QString& dir : {options_.WaveDir, options_.AltWaveDir, projectDir}) {
    if (dir.isEmpty()) continue;
    for (const QString& path : stored) places.append(dir + QLatin1Char('/') + FileNamePart(path));
  }
  const auto found = std::find_if(places.begin(), places.end(), [](const QString& p) {
    return !FileNamePart(p).isEmpty() && QFileInfo(p).isFile();
  });
  auto wave = std::make_unique<TWaveFile>();
  try {
    if (found == places.end()) throw EWaveError(QString());
    wave->SetFileName(*found);
  } catch (const EWaveError&) {
    wave.reset();
  }
  return waves_.emplace(key, std::move(wave)).first->second.get();
}

bool TShowReader::AudioStep(int Stage) {
  const bool inOrder =
      Stage == 1 ? audioStage_ == 0 : audioStage_ == Stage - 1 || (Stage == 0 && audioStage_ == 3);
  if (Stage == 1 && audioStage_ != 0) {
    const qint64 here = std::exchange(lineNo_, audioLine_);
    DropSample("Audio-Event unvollständig, übersprungen");
    lineNo_ = here;
  } else if (!inOrder) {
    Damaged("Teil eines Audio-Events ohne den Rest, übersprungen");
  }
  if (Stage == 1) audioLine_ = lineNo_;
  audioStage_ = Stage;
  return Stage == 1 || inOrder;
}

void TShowReader::ReadWave(const QByteArray& Line) {
  AudioStep(1);
  CloseWave();
  Check(Line.size() >= 5 && Line[4] == '=' && PlainText(KeywordValue(Line), true),
        "Pfad einer Wave-Datei beschädigt");
  const TWaveFile* wave = OpenWave(KeywordValue(Line));
  if (!wave) return void(++missingWaves_);
  sample_ = std::make_unique<TSample>();
  sample_->Assign(*wave);
  sample_->SetStartTime(0);
  sample_->SetFadeInEnd(0);
  sample_->SetFadeOutStart(sample_->EndTime());
  sample_->Selected = selected_;
}

bool TShowReader::Pairs(const TRecordView& R, std::vector<std::pair<int32_t, int32_t>>& Out) {
  if (!R.Has(1, 8)) return false;
  const int64_t n = R.BE32(5);
  if (n < 0 || R.Size() != 8 + 8 * n) return false;
  Out.resize(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k)
    Out[static_cast<size_t>(k)] = {R.BE32(9 + 8 * k), R.BE32(13 + 8 * k)};
  return true;
}

void TShowReader::ReadCuts(const TRecordView& R) {
  if (!AudioStep(2)) return CloseWave();
  if (!sample_) return;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  if (!Pairs(R, pairs)) return DropSample();
  std::vector<TCutRegion> cuts;
  cuts.reserve(pairs.size());
  for (const auto& [start, length] : pairs) cuts.push_back({start, length});
  sample_->SetCuts(cuts);
}

void TShowReader::ReadAudioEvent(const TRecordView& R) {
  const QString title = std::exchange(pendingName_, QString());
  if (!AudioStep(3)) return CloseWave();
  if (!R.Has(1, 28) || R.B(5) >= kAudioTracks) return DropSample();
  Check(R.Size() == kRecordLength && (R.B(28) & ~15) == 0 && Zeros(R, 29, 10),
        "Audio-Event beschädigt: Werte können verfälscht sein");
  if (!sample_) return;
  const auto start = ShowTime(R.BE32(6), offset_);
  const auto fadeInEnd = ShowTime(R.BE32(10), offset_);
  const auto fadeOutStart = ShowTime(R.BE32(14), offset_);
  if (TooLate(R.BE32(6), offset_) || TooLate(R.BE32(10), offset_) || TooLate(R.BE32(14), offset_)) {
    Late();
    return CloseWave();
  }
  if (!start || !fadeInEnd || !fadeOutStart) return CloseWave();
  TSample& s = *sample_;
  s.Title = title;
  sampleTrack_ = R.B(5);
  s.SetStartTime(*start);
  s.SetInPoint(R.BE32(18));
  s.SetOutPoint(R.BE32(22));
  s.SetFadeInEnd(*fadeInEnd);
  s.SetFadeOutStart(*fadeOutStart);
  s.Group = static_cast<int16_t>(R.BE16(26));
  const int flags = R.B(28);
  s.Reserved = flags & 1;
  s.Frozen = flags & 2;
  s.SetMuted(flags & 4);
  s.ShowWaveform = (flags & 8) != 0 &&
                   (!options_.WaveformDataCurrent || options_.WaveformDataCurrent(s.FileName()));
}

void TShowReader::ReadEnvelope(const TRecordView& R, bool InMs) {
  if (!AudioStep(0)) return CloseWave();
  if (!sample_) return;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  if (!Pairs(R, pairs) || sampleTrack_ < 0) return DropSample();
  std::vector<TEnvelopePoint> points;
  points.reserve(pairs.size());
  for (const auto& [position, volume] : pairs)
    points.push_back({InMs ? sample_->Frames(position) : position, volume, false});
  sample_->SetEnvelope(points);
  CompleteSample();
}

void TShowReader::CompleteSample() {
  const int t = sampleTrack_;
  if (t < kAudioTracks) {
    if (show_.AudioTrack(t).CanInsert(*sample_)) {
      show_.AudioTrack(t).AddSample(*sample_);
    } else if (mode_ == TMode::Block) {
      for (int i = 0; i < kAudioTracks; ++i) {
        if (show_.AudioTrack(i).AddSample(*sample_)) break;
      }
    }
  }
  // Done with it: a stray record after this one cannot add it twice.
  CloseWave();
}

// The file read whole, within the size limit; Ok false when it cannot be.
TLoadResult ReadFile(const QString& FileName, QByteArray& Data) {
  TLoadResult result;
  result.Ok =
      ReadInputFile(FileName, QStringLiteral("Show-Datei"), kMaxShowFileSize, Data, result.Error);
  return result;
}

TLoadResult ReadShow(TShow& Show, const QString& FileName, TMode Mode, int32_t Offset,
                     const TProjectFileOptions& Options) {
  QByteArray data;
  TLoadResult result = ReadFile(FileName, data);
  if (!result.Ok) return result;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return TShowReader(Show, buffer, FileName, Mode, Offset, Options).Read();
}

}  // namespace

TLoadResult LoadShow(TShow& Show, const QString& FileName, bool IsProject, int32_t Offset,
                     const TProjectFileOptions& Options) {
  return ReadShow(Show, FileName, IsProject ? TMode::Project : TMode::Block, Offset, Options);
}

TLoadResult LoadShow(TShow& Show, QIODevice& Device, const QString& FileName, bool IsProject,
                     int32_t Offset, const TProjectFileOptions& Options) {
  return TShowReader(Show, Device, FileName, IsProject ? TMode::Project : TMode::Block, Offset,
                     Options)
      .Read();
}

TLoadResult ReloadAudio(TShow& Show, const QString& FileName, const TProjectFileOptions& Options) {
  return ReadShow(Show, FileName, TMode::Audio, 0, Options);
}

TLoadResult ReloadAudio(TShow& Show, QIODevice& Device, const QString& FileName,
                        const TProjectFileOptions& Options) {
  return TShowReader(Show, Device, FileName, TMode::Audio, 0, Options).Read();
}

TLoadResult ProbeShow(const QString& FileName, const TProjectFileOptions& Options) {
  QByteArray data;
  TLoadResult result = ReadFile(FileName, data);
  if (!result.Ok) return result;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  TLineSource source(buffer, Options.Keys);
  bool malformed = false;
  qint64 skip = 0;
  if (!source.Start(malformed)) {
    result.Ok = false;
    result.Error = QStringLiteral("Die Datei „%1“ ist leer").arg(FileName);
  } else if (!PlausibleHeader(source, skip)) {
    result.Ok = false;
    result.Error = QStringLiteral(
                       "Die Datei „%1“ ist keine Projekt- oder Blockdatei: ihre Kopfzeilen sind "
                       "beschädigt oder mit anderen Schlüsseln geschrieben")
                       .arg(FileName);
  }
  return result;
}

int32_t BlockStart(const QString& FileName, const TProjectFileOptions& Options) {
  QByteArray data;
  if (!ReadFile(ChangeExtension(FileName, QStringLiteral(".kb5")), data).Ok) return 0;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return BlockStart(buffer, Options);
}

int32_t BlockStart(QIODevice& Device, const TProjectFileOptions& Options) {
  TLineSource source(Device, Options.Keys);
  bool malformed = false;
  if (!source.Start(malformed)) return 0;
  QByteArray line;
  bool overlong = false;
  for (int n = 2; n <= kHeaderLines; ++n) {
    if (!source.Next(line, overlong)) return 0;
  }
  if (!source.Next(line, overlong) || line.size() <= 20 ||
      KeywordKey(line) != QByteArrayView("MIMA"))
    return 0;
  const TRecordView r(line);
  int32_t a = r.BE32(6);
  const int32_t b = r.BE32(10);
  if (a >= b) a = 0;
  return MimaFramesToMs(a);
}

}  // namespace kadrin
