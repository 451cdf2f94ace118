#pragma once
// Building blocks of project and block files: record tags, big-endian record
// fields at 1-based byte positions, the 8-bit text of the files (Windows-1252)
// and the names the files refer to.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

namespace kadrin::projectfile {

// A tag is the first four bytes of a line read as a big-endian number.
constexpr uint32_t Tag(const char (&Text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(Text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(Text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(Text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(Text[3]));
}

constexpr uint32_t kTagName = Tag("3333");
constexpr uint32_t kTagComment = Tag("4444");
constexpr uint32_t kTagMarker = Tag("MARK");
constexpr uint32_t kTagAuxEnd = Tag("EAUX");
constexpr uint32_t kTagSlideEnd = Tag("EDIA");
constexpr uint32_t kTagAudioEnd = Tag("EAUD");
constexpr uint32_t kTagAudioTrack = Tag("ATRA");
constexpr uint32_t kTagSlideTrack = Tag("DTRA");
constexpr uint32_t kTagCurvePoints = Tag("ENVP");
constexpr uint32_t kTagCurveName = Tag("ENVT");
constexpr uint32_t kTagTraySlide = Tag("FTIT");
constexpr uint32_t kTagPoolSlide = Tag("RULT");
constexpr uint32_t kTagAux = Tag("AUXE");
constexpr uint32_t kTagSlideEvent = 0xDADADADAu;
constexpr uint32_t kTagWave = Tag("WAVE");
constexpr uint32_t kTagCuts = Tag("CUTT");
constexpr uint32_t kTagAudioEvent = 0xADADADADu;
constexpr uint32_t kTagEnvelope = Tag("VOLQ");
// Older records, read only.
constexpr uint32_t kTagOldTraySlide = Tag("DTIT");
constexpr uint32_t kTagOldTraySlideFlags = Tag("ETIT");
constexpr uint32_t kTagOldTrayPath = Tag("XTIT");
constexpr uint32_t kTagOldPoolSlide = Tag("QULT");
constexpr uint32_t kTagOldPoolPath = Tag("XULT");
constexpr uint32_t kTagOldEnvelope = Tag("VOLP");

constexpr int kHeaderLines = 7;  // lines 1..7 before the skipped lines
constexpr int kAuxLines = 12;    // MIMA line and fillers
constexpr int kFillerLines = 11;
constexpr char kFiller[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kDataFileLine[] = "KADRIN Data-File";
constexpr int kVersionID = 51000;
constexpr int kMimaLength = 25;
constexpr int kRecordLength = 38;  // ENVP, MARK, slide and audio event records
constexpr int kTrackHeadLength = 18;
constexpr int kSlideHeadLength = 17;
constexpr int kAuxHeadLength = 29;
constexpr int kTitleMax = 80;
constexpr int kOldTitleMax = 120;
constexpr uint8_t kPoolTray = 255;
// A slide event without a slide names this impossible slot.
constexpr uint16_t kNoSlidePosition = 0xFFFF;
// Frames at 44100 per second in the MIMA line.
constexpr int32_t kMimaRate = 44100;

// Longest line read whole, in hex digits (2 MB of record). Cut and envelope
// lists are written no longer than fits.
constexpr qsizetype kMaxLineHex = qsizetype{4} << 20;
constexpr int kMaxListEntries = static_cast<int>((kMaxLineHex / 2 - 9) / 8);

// A record under construction: fields are appended in position order.
class TRecordWriter {
 public:
  explicit TRecordWriter(uint32_t Tag) { BE32(static_cast<int32_t>(Tag)); }
  explicit TRecordWriter(const char* Text) { data_.append(Text); }
  TRecordWriter& B(int V) {
    data_.append(static_cast<char>(V & 0xFF));
    return *this;
  }
  TRecordWriter& BE16(int V) { return B(V >> 8).B(V); }
  TRecordWriter& BE32(int32_t V) {
    const auto u = static_cast<uint32_t>(V);
    return B(static_cast<int>(u >> 24))
        .B(static_cast<int>(u >> 16))
        .B(static_cast<int>(u >> 8))
        .B(static_cast<int>(u));
  }
  TRecordWriter& Zeros(int N) {
    data_.append(N, '\0');
    return *this;
  }
  TRecordWriter& Bytes(QByteArrayView V) {
    data_.append(V);
    return *this;
  }
  const QByteArray& Data() const { return data_; }
  qsizetype Size() const { return data_.size(); }

 private:
  QByteArray data_;
};

// Read access to a record by 1-based positions. Callers check the length
// first with Has; reads outside the line give 0.
class TRecordView {
 public:
  explicit TRecordView(QByteArrayView Line) : line_(Line) {}
  qsizetype Size() const { return line_.size(); }
  bool Has(qsizetype Pos, qsizetype Width) const {
    return Pos >= 1 && Width >= 0 && Pos - 1 + Width <= line_.size();
  }
  uint8_t B(qsizetype Pos) const {
    return Has(Pos, 1) ? static_cast<uint8_t>(line_[Pos - 1]) : uint8_t{0};
  }
  uint16_t BE16(qsizetype Pos) const { return static_cast<uint16_t>(B(Pos) << 8 | B(Pos + 1)); }
  int32_t BE32(qsizetype Pos) const {
    return static_cast<int32_t>(static_cast<uint32_t>(B(Pos)) << 24 |
                                static_cast<uint32_t>(B(Pos + 1)) << 16 |
                                static_cast<uint32_t>(B(Pos + 2)) << 8 | B(Pos + 3));
  }
  // Length bytes from Pos; empty unless all of them are there.
  QByteArrayView Bytes(qsizetype Pos, qsizetype Length) const {
    return Has(Pos, Length) ? line_.sliced(Pos - 1, Length) : QByteArrayView();
  }
  // Everything from Pos to the end of the line.
  QByteArrayView Rest(qsizetype Pos) const {
    return Pos >= 1 && Pos - 1 <= line_.size() ? line_.sliced(Pos - 1) : QByteArrayView();
  }

 private:
  QByteArrayView line_;
};

uint32_t LineTag(QByteArrayView Line);
// The value of a keyword line: everything after the first "=" (empty when
// there is none).
QByteArrayView KeywordValue(QByteArrayView Line);
QByteArrayView KeywordKey(QByteArrayView Line);

// Windows-1252 at the file boundary. Bytes the code page leaves undefined
// read as U+FFFD; characters it lacks are written as "?".
QString FromCp1252(QByteArrayView Bytes);
QByteArray ToCp1252(QStringView Text);
// Paths are written in Windows-1252 when they fit, otherwise in UTF-8 so that
// the file can still be found here; the reader tries both (PathCandidates).
QByteArray PathBytes(const QString& Path);
// The readings of a stored path: Windows-1252, and UTF-8 when that differs.
QStringList PathCandidates(QByteArrayView Bytes);

// The file-name part of a stored path, after the last "\" or "/".
QString FileNamePart(const QString& Path);
// FileName with its extension (the part from the last "." of the name part)
// replaced by Extension, which includes the dot; an extension that differs
// only in case is kept.
QString ChangeExtension(const QString& FileName, const QString& Extension);

// Milliseconds to frames at 44100 per second (truncating, held in 32 bits)
// and back.
int32_t MsToMimaFrames(int64_t Ms);
int32_t MimaFramesToMs(int64_t Frames);

}  // namespace kadrin::projectfile
