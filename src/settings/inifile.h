#pragma once
// A project's layout file: INI sections of "name=value" lines. Lookups ignore
// case as the system's profile functions do; the first of two equal keys wins.
// Other parts of the program add their own sections before it is written.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kadrin {

class TIniFile {
 public:
  std::optional<QString> Value(const QString& Section, const QString& Name) const;
  // Replaces an existing value in place, otherwise appends it to its section.
  void SetValue(const QString& Section, const QString& Name, const QString& Value);
  bool IsEmpty() const { return sections_.empty(); }

  // Text that fits Latin-1 is written as 8-bit text, anything else as UTF-8;
  // reading takes valid UTF-8 as such and everything else as Latin-1.
  QByteArray ToBytes() const;
  static TIniFile FromBytes(QByteArrayView Bytes);

  // False when the file is missing, not a regular file or unreadable; Out is
  // then empty. A damaged line is skipped.
  static bool Read(const QString& FileName, TIniFile& Out);
  // Through a side file renamed into place; false with Error otherwise.
  bool Write(const QString& FileName, QString& Error) const;

 private:
  struct TSection {
    QString Name;
    std::vector<std::pair<QString, QString>> Values;
  };
  const TSection* Find(const QString& Section) const;
  TSection& FindOrAdd(const QString& Section);

  std::vector<TSection> sections_;
};

}  // namespace kadrin
