#pragma once
// One way through every value for both stores and both directions: the list
// of values is written once (a Bind function) and a TBinder either reads each
// value, falling back to its default, or writes it.

#include <QSettings>
#include <QString>
#include <cstdint>
#include <optional>

namespace kadrin {

class TIniFile;

class TValueStore {
 public:
  virtual ~TValueStore() = default;
  virtual std::optional<QString> Get(const QString& Section, const QString& Name) const = 0;
  virtual void Set(const QString& Section, const QString& Name, const QString& Text) = 0;
  // Layout files may hold integers as "0x" hexadecimal.
  virtual bool HexIntegers() const = 0;
};

// The user's standard below a group ("5.0/Options", "5.0/Layout").
class TStandardStore : public TValueStore {
 public:
  explicit TStandardStore(const QString& Group);
  std::optional<QString> Get(const QString& Section, const QString& Name) const override;
  void Set(const QString& Section, const QString& Name, const QString& Text) override;
  bool HexIntegers() const override { return false; }

 private:
  QString Key(const QString& Section, const QString& Name) const;
  QSettings settings_;
  QString group_;
};

class TIniStore : public TValueStore {
 public:
  explicit TIniStore(const TIniFile& File) : read_(File) {}
  explicit TIniStore(TIniFile& File) : read_(File), write_(&File) {}
  std::optional<QString> Get(const QString& Section, const QString& Name) const override;
  void Set(const QString& Section, const QString& Name, const QString& Text) override;
  bool HexIntegers() const override { return true; }

 private:
  const TIniFile& read_;
  TIniFile* write_ = nullptr;
};

// Decimal, or "0x" hexadecimal when Hex; a 32-bit integer as the store
// keeps it (so 0xFFFFFFFF is -1). Nothing for anything else.
std::optional<int> ParseInt(const QString& Text, bool Hex);
// Exactly 16 hex digits.
std::optional<uint64_t> ParseHex64(const QString& Text);

class TBinder {
 public:
  TBinder(TValueStore& Store, bool Reading) : store_(Store), reading_(Reading) {}
  bool Reading() const { return reading_; }

  // Booleans are stored as 0 or 1; any other integer reads as true.
  void Bool(const QString& Section, const char* Name, bool& Value, bool Default);
  void Int(const QString& Section, const char* Name, int& Value, int Default);
  void Text(const QString& Section, const char* Name, QString& Value, const QString& Default);
  void Hex64(const QString& Section, const char* Name, uint64_t& Value, uint64_t Default);

 private:
  std::optional<QString> Get(const QString& Section, const char* Name) const;
  TValueStore& store_;
  bool reading_;
};

}  // namespace kadrin
