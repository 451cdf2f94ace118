/*
 * Implements the two value stores and the text conversions that TBinder reads through. The
 * standard store maps a section and name to a key below its group in the platform settings. The
 * ini store reads a layout file and writes only when it was built from a non-const file. When
 * writing, each binder method stores Value as text. When reading, it takes Default unless the
 * stored text parses.
 */
#include "settings/valuestore.h"

#include "settings/appnames.h"
#include "settings/inifile.h"

namespace kadrin {

TStandardStore::TStandardStore(const QString& Group)
    : settings_(QString::fromLatin1(kOrganisationName), QString::fromLatin1(kApplicationName)),
      group_(Group) {}

QString TStandardStore::Key(const QString& Section, const QString& Name) const {
  // For group "5.0/Options", section "Audio" and name "SampleFreq", the key is
  // "5.0/Options/Audio/SampleFreq".
  return group_ + QLatin1Char('/') + Section + QLatin1Char('/') + Name;
}

std::optional<QString> TStandardStore::Get(const QString& Section, const QString& Name) const {
  const QVariant value = settings_.value(Key(Section, Name));
  // An absent key gives an invalid variant, which reads as no value; any stored value is returned
  // as its text.
  if (!value.isValid()) return std::nullopt;
  return value.toString();
}

void TStandardStore::Set(const QString& Section, const QString& Name, const QString& Text) {
  settings_.setValue(Key(Section, Name), Text);
}

std::optional<QString> TIniStore::Get(const QString& Section, const QString& Name) const {
  return read_.Value(Section, Name);
}

void TIniStore::Set(const QString& Section, const QString& Name, const QString& Text) {
  // A store built from a const file has no write target, so writing through it does nothing.
  if (write_) write_->SetValue(Section, Name, Text);
}

std::optional<int> ParseInt(const QString& Text, bool Hex) {
  const QString text = Text.trimmed();
  bool ok = false;
  // The "0x" prefix switches to base 16 only with Hex; without Hex, "0x10" fails the decimal parse
  // and yields nothing.
  if (Hex && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    const QStringView digits = QStringView(text).mid(2);
    // toUInt would take a sign or a second prefix as well.
    for (const QChar c : digits) {
      if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c)) return std::nullopt;
    }
    const uint value = digits.toUInt(&ok, 16);
    // A bare "0x" has no digits, so the conversion fails here.
    if (!ok) return std::nullopt;
    // The unsigned value is cast to int, so "0xFFFFFFFF" gives -1 while "0x7FFFFFFF" stays
    // positive.
    return static_cast<int>(value);
  }
  const int value = text.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<uint64_t> ParseHex64(const QString& Text) {
  const QString text = Text.trimmed();
  // Length is checked first, so "FF" or a "0x"-prefixed value is refused even when its digits are
  // valid.
  if (text.size() != 16) return std::nullopt;
  for (const QChar c : text) {
    if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c)) return std::nullopt;
  }
  bool ok = false;
  const uint64_t value = text.toULongLong(&ok, 16);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<QString> TBinder::Get(const QString& Section, const char* Name) const {
  return store_.Get(Section, QString::fromLatin1(Name));
}

void TBinder::Bool(const QString& Section, const char* Name, bool& Value, bool Default) {
  if (!reading_) {
    store_.Set(Section, QString::fromLatin1(Name),
               Value ? QStringLiteral("1") : QStringLiteral("0"));
    return;
  }
  Value = Default;
  const std::optional<QString> text = Get(Section, Name);
  if (!text) return;
  // The number is tried first, so "2" reads as true; any other text keeps Default, which was set
  // above.
  if (const std::optional<int> number = ParseInt(*text, store_.HexIntegers())) {
    Value = *number != 0;
  } else if (text->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    Value = true;  // as QSettings writes a boolean itself
  } else if (text->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    Value = false;
  }
}

void TBinder::Int(const QString& Section, const char* Name, int& Value, int Default) {
  if (!reading_) {
    store_.Set(Section, QString::fromLatin1(Name), QString::number(Value));
    return;
  }
  const std::optional<QString> text = Get(Section, Name);
  const std::optional<int> number = text ? ParseInt(*text, store_.HexIntegers()) : std::nullopt;
  Value = number.value_or(Default);
}

void TBinder::Text(const QString& Section, const char* Name, QString& Value,
                   const QString& Default) {
  if (!reading_) {
    store_.Set(Section, QString::fromLatin1(Name), Value);
    return;
  }
  Value = Get(Section, Name).value_or(Default);
}

void TBinder::Hex64(const QString& Section, const char* Name, uint64_t& Value, uint64_t Default) {
  if (!reading_) {
    // The value is written zero-padded to 16 upper-case digits, the exact form that ParseHex64
    // accepts back.
    store_.Set(Section, QString::fromLatin1(Name),
               QStringLiteral("%1")
                   .arg(static_cast<qulonglong>(Value), 16, 16, QLatin1Char('0'))
                   .toUpper());
    return;
  }
  const std::optional<QString> text = Get(Section, Name);
  Value = (text ? ParseHex64(*text) : std::nullopt).value_or(Default);
}

}  // namespace kadrin
