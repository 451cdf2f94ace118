/*
 * Keeps an INI layout file in memory as sections in file order, each with its name/value pairs in
 * order, and turns it into bytes and back. FromBytes splits the input at '\n', decodes each line
 * on its own, and files "name=value" lines under the most recent readable header. ToBytes writes
 * CRLF lines with a blank line between sections. Section and value names are matched ignoring case
 * throughout. Read caps the input at kMaxFileSize, and Write passes the bytes to WriteFileSafely.
 */
#include "settings/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

#include "platform/safefile.h"

namespace kadrin {

namespace {

// A layout file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

// The stateless decoder carries nothing from one line to the next. One invalid sequence makes the
// whole line Latin-1, so a lone byte 0xE9 becomes "é".
QString DecodeLine(QByteArrayView Line) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(Line);
  return utf8.hasError() ? QString::fromLatin1(Line) : text;
}

bool FitsLatin1(const QString& Text) {
  for (const QChar c : Text) {
    if (c.unicode() > 0xFF) return false;
  }
  return true;
}

// Chosen per name or value, not per file. "é" is written as the single byte 0xE9; any character
// above 0xFF makes the whole text UTF-8.
QByteArray Encode(const QString& Text) {
  return FitsLatin1(Text) ? Text.toLatin1() : Text.toUtf8();
}

// Line breaks inside a value would split it into lines of their own.
QString OneLine(const QString& Text) {
  QString line = Text;
  line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return line;
}

}  // namespace

const TIniFile::TSection* TIniFile::Find(const QString& Section) const {
  for (const TSection& section : sections_) {
    if (section.Name.compare(Section, Qt::CaseInsensitive) == 0) return &section;
  }
  return nullptr;
}

// A new section keeps the caller's spelling. The returned reference points into sections_ and
// holds only until the next section is appended.
TIniFile::TSection& TIniFile::FindOrAdd(const QString& Section) {
  for (TSection& section : sections_) {
    if (section.Name.compare(Section, Qt::CaseInsensitive) == 0) return section;
  }
  sections_.push_back({Section, {}});
  return sections_.back();
}

std::optional<QString> TIniFile::Value(const QString& Section, const QString& Name) const {
  const TSection* section = Find(Section);
  if (!section) return std::nullopt;
  for (const auto& [name, value] : section->Values) {
    if (name.compare(Name, Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

void TIniFile::SetValue(const QString& Section, const QString& Name, const QString& Value) {
  TSection& section = FindOrAdd(Section);
  for (auto& [name, value] : section.Values) {
    if (name.compare(Name, Qt::CaseInsensitive) == 0) {
      value = OneLine(Value);
      return;
    }
  }
  section.Values.emplace_back(Name, OneLine(Value));
}

QByteArray TIniFile::ToBytes() const {
  QByteArray out;
  for (const TSection& section : sections_) {
    if (!out.isEmpty()) out += "\r\n";
    out += '[' + Encode(section.Name) + "]\r\n";
    for (const auto& [name, value] : section.Values) {
      out += Encode(name) + '=' + Encode(value) + "\r\n";
    }
  }
  return out;
}

TIniFile TIniFile::FromBytes(QByteArrayView Bytes) {
  TIniFile file;
  TSection* section = nullptr;
  qsizetype start = 0;
  while (start < Bytes.size()) {
    qsizetype end = start;
    while (end < Bytes.size() && Bytes[end] != '\n') ++end;
    // The '\r' of a CRLF ending stays in the slice and is removed by trimmed(). A last line
    // without '\n' ends at the buffer's end.
    const QString line = DecodeLine(Bytes.sliced(start, end - start)).trimmed();
    start = end + 1;
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      // The name lies between '[' and the first ']' and is trimmed, so "[ Screen0 ] x" gives
      // "Screen0". A repeated header continues the earlier section.
      const qsizetype close = line.indexOf(QLatin1Char(']'));
      if (close < 0) {
        section = nullptr;  // a damaged header: its lines belong to no section
        continue;
      }
      section = &file.FindOrAdd(line.mid(1, close - 1).trimmed());
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // Dropped here are lines before any header, lines without '=', and lines starting with '=' (an
    // empty name). Only the first '=' splits, so a value may contain '='.
    if (!section || equals <= 0) continue;
    const QString name = line.left(equals).trimmed();
    const bool known =
        std::any_of(section->Values.begin(), section->Values.end(),
                    [&](const auto& v) { return v.first.compare(name, Qt::CaseInsensitive) == 0; });
    // For a name repeated in one section, the first value stays and later ones are discarded.
    if (!known) section->Values.emplace_back(name, line.mid(equals + 1).trimmed());
  }
  return file;
}

bool TIniFile::Read(const QString& FileName, TIniFile& Out) {
  Out = TIniFile();
  const QFileInfo info(FileName);
  if (!info.isFile()) return false;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // A longer file is read only up to kMaxFileSize; the rest is ignored.
  Out = FromBytes(file.read(kMaxFileSize));
  return true;
}

bool TIniFile::Write(const QString& FileName, QString& Error) const {
  return WriteFileSafely(FileName, ToBytes(), Error);
}

}  // namespace kadrin
