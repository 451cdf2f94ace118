#pragma once
// The reader of project and block files, shared by the file's operations
// (projectreader.cpp): the dispatch and the checks of the file's structure
// live in showreader.cpp, the records in showrecords.cpp.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "projectfile/linesource.h"
#include "projectfile/projectfile.h"
#include "projectfile/records.h"
#include "show/show.h"
#include "show/showtime.h"

namespace kadrin::projectfile {

enum class TMode { Project, Block, Audio };

// Value + Offset when it is a show time the program accepts.
inline std::optional<int32_t> ShowTime(int32_t Value, int32_t Offset) {
  const int64_t t = int64_t{Value} + Offset;
  if (!ValidShowTime(t)) return std::nullopt;
  return static_cast<int32_t>(t);
}

// Whether Value + Offset lies beyond the largest show time.
inline bool TooLate(int32_t Value, int32_t Offset) {
  return int64_t{Value} + Offset > kMaxShowTime;
}

// Whether text from a record is as the writer leaves it: no control
// characters but tab and line ends, and (except in paths, which may be
// UTF-8) no byte the code page leaves undefined.
inline bool PlainText(QByteArrayView Bytes, bool Path = false) {
  for (const char c : Bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20 && b != '\t' && b != '\r' && b != '\n') return false;
    if (!Path && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) return false;
  }
  return true;
}

// Whether the bytes from Pos to Pos + Width - 1 are all zero.
inline bool Zeros(const TRecordView& R, qsizetype Pos, qsizetype Width) {
  for (qsizetype i = 0; i < Width; ++i)
    if (R.B(Pos + i) != 0) return false;
  return true;
}

// The parts of a file in their order; what a cut-off file lost is the rest.
enum TSection { kCurves, kTrackSettings, kMarkers, kSlides, kAuxEvents, kSlideEvents, kAudio };
inline constexpr const char* kSectionNames[] = {
    "Überblendkurven", "Spureinstellungen", "Marken",      "Dias",
    "Aux-Events",      "Dia-Events",        "Audio-Events"};

// At most this many lines of damage are listed; the rest are counted.
constexpr int kDamageListed = 40;

inline int16_t Level(uint16_t Stored) {
  return static_cast<int16_t>(std::clamp<int>(static_cast<int16_t>(Stored), 0, 1000));
}

// Whether header lines 2..7 are a project's. A damaged digit garbles at
// most two lines in a row; random bytes, another format or other keys make
// none of them right. Wrong receives the numbers of header lines that are not
// as written, Counts the event counts of lines 4 to 6 (-1 where unreadable).
bool PlausibleHeader(TLineSource& Source, qint64& Skip, QList<int>* Wrong = nullptr,
                     int64_t* Counts = nullptr);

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
  QByteArrayList missingNames_;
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

}  // namespace kadrin::projectfile
