#pragma once
// Reading the fields of our JSON show format with range checks; the first
// fault wins and is reported with the path of the field.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "platform/shorttext.h"
#include "show/showtime.h"

namespace kadrin::json {

// Reads one JSON object's fields with range checks; the first fault wins and
// is reported with the path of the field.
class TFields {
 public:
  TFields(const QJsonObject& Object, QString Path, QString& Error)
      : object_(Object), path_(std::move(Path)), error_(Error) {}

  bool Ok() const { return error_.isEmpty(); }

  bool Known(std::initializer_list<const char*> Keys) {
    if (!Ok()) return false;
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      bool known = false;
      for (const char* k : Keys) known = known || it.key() == QLatin1String(k);
      // The name is the file's: a hostile one may be megabytes long.
      if (!known) return Fail(ShortText(it.key()), QStringLiteral("unbekanntes Feld"));
    }
    return true;
  }

  template <typename T>
  void Int(const char* Key, int64_t Lo, int64_t Hi, T& Out, bool Required = false) {
    if (!Ok()) return;
    const QJsonValue v = object_.value(QLatin1String(Key));
    if (v.isUndefined()) {
      if (Required) Fail(Key, QStringLiteral("Pflichtfeld fehlt"));
      return;
    }
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || std::floor(d) != d) {
      Fail(Key, QStringLiteral("ganze Zahl erwartet"));
      return;
    }
    if (d < static_cast<double>(Lo) || d > static_cast<double>(Hi)) {
      Fail(Key, QStringLiteral("Wert %1 liegt nicht in %2..%3").arg(d, 0, 'f', 0).arg(Lo).arg(Hi));
      return;
    }
    Out = static_cast<T>(static_cast<int64_t>(d));
  }

  // A show time: Lo..kMaxShowTime, beyond it with the reason a user understands.
  template <typename T>
  void Time(const char* Key, T& Out, bool Required = false, int64_t Lo = 0) {
    if (!Ok()) return;
    const QJsonValue v = object_.value(QLatin1String(Key));
    if (v.isDouble() && v.toDouble() > kMaxShowTime) {
      Fail(Key, ShowTimeTooLateText(static_cast<int64_t>(std::min(v.toDouble(), 1e18))));
      return;
    }
    Int(Key, Lo, kMaxShowTime, Out, Required);
  }

  void Bool(const char* Key, bool& Out) {
    if (!Ok()) return;
    const QJsonValue v = object_.value(QLatin1String(Key));
    if (v.isUndefined()) return;
    if (!v.isBool()) {
      Fail(Key, QStringLiteral("true oder false erwartet"));
      return;
    }
    Out = v.toBool();
  }

  void String(const char* Key, int MaxLength, QString& Out) {
    if (!Ok()) return;
    const QJsonValue v = object_.value(QLatin1String(Key));
    if (v.isUndefined()) return;
    if (!v.isString()) {
      Fail(Key, QStringLiteral("Text erwartet"));
      return;
    }
    if (v.toString().size() > MaxLength) {
      Fail(Key, QStringLiteral("Text länger als %1 Zeichen").arg(MaxLength));
      return;
    }
    Out = v.toString();
  }

  // An optional array; absent gives an empty one.
  QJsonArray Array(const char* Key, int MaxCount) {
    if (!Ok()) return {};
    const QJsonValue v = object_.value(QLatin1String(Key));
    if (v.isUndefined()) return {};
    if (!v.isArray()) {
      Fail(Key, QStringLiteral("Liste erwartet"));
      return {};
    }
    if (v.toArray().size() > MaxCount) {
      Fail(Key, QStringLiteral("höchstens %1 Einträge erlaubt").arg(MaxCount));
      return {};
    }
    return v.toArray();
  }

  bool Fail(const QString& Key, const QString& What) {
    if (Ok()) error_ = Place(Key) + QStringLiteral(": ") + What;
    return false;
  }
  bool FailHere(const QString& What) {
    if (Ok())
      error_ = (path_.isEmpty() ? QStringLiteral("Show") : path_) + QStringLiteral(": ") + What;
    return false;
  }
  QString Place(const QString& Key) const { return path_.isEmpty() ? Key : path_ + '.' + Key; }

 private:
  const QJsonObject& object_;
  QString path_;
  QString& error_;
};

// Each element of an array must be an object; returns false with an error
// naming the element otherwise.
inline bool ElementObject(const QJsonValue& V, const QString& Path, QString& Error,
                          QJsonObject& Out) {
  if (!V.isObject()) {
    Error = Path + QStringLiteral(": Objekt erwartet");
    return false;
  }
  Out = V.toObject();
  return true;
}

inline QString Index(const QString& Base, qsizetype I) {
  return QStringLiteral("%1[%2]").arg(Base).arg(I);
}

}  // namespace kadrin::json
