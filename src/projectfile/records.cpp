/*
 * Implements the line helpers declared in records.h: a line's tag and keyword parts, conversion
 * between Windows-1252 bytes and Qt strings, the choice of how paths are stored and read back,
 * file-name editing, and conversion between milliseconds and frames at kMimaRate. Paths go through
 * PathBytes on writing and PathCandidates on reading, and both build on the same code-page table
 * as FromCp1252 and ToCp1252.
 */
#include "projectfile/records.h"

#include <algorithm>
#include <limits>

namespace kadrin::projectfile {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five codes the page leaves out.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 or from 0xA0 to 0xFF map to the byte of the same value. Others are
// searched in the table, and the matching index i gives byte 0x80 + i. Anything not found becomes
// '?', including U+0080..U+009F themselves and U+FFFD.
char EncodeChar(char32_t C) {
  if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return static_cast<char>(C);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == C) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

uint32_t LineTag(QByteArrayView Line) {
  // Lines shorter than four bytes give tag 0. Otherwise bytes 1..4 are read big-endian, the same
  // order Tag() uses, so a line starting "MARK" equals kTagMarker.
  return Line.size() < 4 ? 0 : static_cast<uint32_t>(TRecordView(Line).BE32(1));
}

QByteArrayView KeywordValue(QByteArrayView Line) {
  const qsizetype eq = Line.indexOf('=');
  return eq < 0 ? QByteArrayView() : Line.sliced(eq + 1);
}

QByteArrayView KeywordKey(QByteArrayView Line) {
  const qsizetype eq = Line.indexOf('=');
  // Without "=" the whole line is the key.
  return eq < 0 ? Line : Line.first(eq);
}

QString FromCp1252(QByteArrayView Bytes) {
  // Every byte maps to exactly one UTF-16 unit, so the string is sized once and then filled in
  // place.
  QString text(Bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char c : Bytes) {
    const auto b = static_cast<uint8_t>(c);
    char16_t u = b;
    // Bytes whose table entry is 0 have no character in the page and read as U+FFFD.
    if (b >= 0x80 && b < 0xA0) u = kHighControls[b - 0x80] ? kHighControls[b - 0x80] : u'\uFFFD';
    *out++ = QChar(u);
  }
  return text;
}

QByteArray ToCp1252(QStringView Text) {
  QByteArray bytes;
  bytes.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text[i];
    // A surrogate pair is one character and becomes one "?".
    if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) ++i;
    // A lone surrogate, or a pair already skipped past, is passed on as U+FFFD, which EncodeChar
    // does not find and writes as '?'.
    bytes.append(EncodeChar(c.isSurrogate() ? 0xFFFD : c.unicode()));
  }
  return bytes;
}

QByteArray PathBytes(const QString& Path) {
  const QByteArray bytes = ToCp1252(Path);
  // The round trip shows whether every character fitted. A character missing from the page was
  // written as '?', so reading it back differs from Path and UTF-8 is stored instead.
  return FromCp1252(bytes) == Path ? bytes : Path.toUtf8();
}

QStringList PathCandidates(QByteArrayView Bytes) {
  QStringList list{FromCp1252(Bytes)};
  const QString utf8 = QString::fromUtf8(Bytes);
  // Plain ASCII reads alike; a string that is no valid UTF-8 gets U+FFFD.
  if (utf8 != list.front() && !utf8.contains(QChar::ReplacementCharacter)) list.append(utf8);
  return list;
}

QString FileNamePart(const QString& Path) {
  const qsizetype cut = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf('\\'));
  // With neither separator present, both searches give -1, so cut + 1 is 0 and the whole path is
  // returned.
  return Path.mid(cut + 1);
}

QString ChangeExtension(const QString& FileName, const QString& Extension) {
  // nameStart keeps a dot in a folder name from counting: for "C:/a.b/show", the dot at index 4
  // lies before nameStart 7, so ".KD5" is appended.
  const qsizetype nameStart = FileName.size() - FileNamePart(FileName).size();
  const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
  if (dot < nameStart) return FileName + Extension;
  // "SHOW.KD5" from an older installation stays that file, not a second one.
  if (FileName.mid(dot).compare(Extension, Qt::CaseInsensitive) == 0) return FileName;
  return FileName.left(dot) + Extension;
}

int32_t MsToMimaFrames(int64_t Ms) {
  // The result truncates toward zero: 1000 ms gives 44100 frames and 1 ms gives 44. Values beyond
  // the int32 range are clamped.
  const int64_t frames = Ms * kMimaRate / 1000;
  return static_cast<int32_t>(std::clamp<int64_t>(frames, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t MimaFramesToMs(int64_t Frames) {
  // The integer division truncates: 44100 frames give 1000 ms, while 44 frames give 0 ms.
  return static_cast<int32_t>(Frames * 1000 / kMimaRate);
}

}  // namespace kadrin::projectfile
