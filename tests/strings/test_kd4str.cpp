// The text library's exported function, called directly as any loader would.

#include <gtest/gtest.h>

#include <QLibrary>
#include <QString>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TLLStr = int (*)(int number, char* buffer, int size);

class TextLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    library_.setFileName(QStringLiteral(KADRIN_BIN_DIR "/libkd4str.so"));
    ASSERT_TRUE(library_.load()) << library_.errorString().toStdString();
    llStr_ = reinterpret_cast<TLLStr>(library_.resolve("_LLStr"));
    ASSERT_NE(llStr_, nullptr);
  }
  void TearDown() override { library_.unload(); }

  // Calls _LLStr with a buffer of `size` bytes inside a larger one filled with a marker, so
  // that any byte written past the given size shows.
  std::string Call(int number, int size, int* result = nullptr, bool* overrun = nullptr) {
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 0) + 64, '#');
    const int written = llStr_(number, buffer.data(), size);
    if (result != nullptr) *result = written;
    if (overrun != nullptr) {
      *overrun = false;
      for (std::size_t i = static_cast<std::size_t>(size > 0 ? size : 0); i < buffer.size(); ++i)
        if (buffer[i] != '#') *overrun = true;
    }
    if (size <= 0) return std::string(buffer.data(), 1);  // "#" unless something was written
    return std::string(buffer.data());
  }

  QLibrary library_;
  TLLStr llStr_ = nullptr;
};

TEST_F(TextLibraryTest, KnownAndUnknownNumbers) {
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {36, "&Datei"},
      {44, "&Öffnen..."},
      {267, "Projektor"},
      {251, "(nichts)"},
      {422, "Daten für KARO / VANO auf Compact Flash Karte schreiben"},
      {0, ""},
      {-1, ""},
      {3, ""},
      {9999, ""},
      {INT_MIN, ""},
      {INT_MAX, ""},
  };
  for (const Case& c : cases) {
    int result = -1;
    bool overrun = true;
    EXPECT_EQ(Call(c.number, 1025, &result, &overrun), c.text) << c.number;
    EXPECT_EQ(result, static_cast<int>(std::strlen(c.text))) << c.number;
    EXPECT_FALSE(overrun) << c.number;
  }
}

TEST_F(TextLibraryTest, SmallBuffersTruncateAndTerminate) {
  struct Case {
    int number;
    int size;
    const char* text;
  };
  const Case cases[] = {
      {36, 1, ""},       {36, 2, "&"},     {36, 4, "&Da"},
      {36, 7, "&Datei"}, {36, 6, "&Date"},  // one short of the terminator
      {44, 2, "&"},      {44, 3, "&"},      // "Ö" is two bytes and is not split
      {44, 4, "&Ö"},
  };
  for (const Case& c : cases) {
    bool overrun = true;
    EXPECT_EQ(Call(c.number, c.size, nullptr, &overrun), c.text)
        << c.number << " in " << c.size << " bytes";
    EXPECT_FALSE(overrun) << c.number << " in " << c.size << " bytes";
  }
}

TEST_F(TextLibraryTest, NoBufferOrNoRoomWritesNothing) {
  for (int size : {0, -1, INT_MIN}) {
    bool overrun = true;
    EXPECT_EQ(Call(36, size, nullptr, &overrun), "#") << size;
    EXPECT_FALSE(overrun) << size;
  }
  EXPECT_EQ(llStr_(36, nullptr, 1025), 0);
}

// Whatever the number and however large the buffer, at most 1024 bytes and the zero are
// written, and every text is whole UTF-8.
TEST_F(TextLibraryTest, EveryTextFitsAndIsUtf8) {
  int found = 0;
  for (int number = -10; number <= 2000; ++number) {
    int result = -1;
    bool overrun = true;
    const std::string text = Call(number, 1025, &result, &overrun);
    ASSERT_FALSE(overrun) << number;
    ASSERT_LE(text.size(), 1024u) << number;
    ASSERT_EQ(result, static_cast<int>(text.size())) << number;
    EXPECT_EQ(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString(),
              text)
        << number;
    std::string big(4096, '#');
    llStr_(number, big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(big.find_first_not_of('#', 1025), std::string::npos) << number;
    if (!text.empty()) ++found;
  }
  EXPECT_GT(found, 0);
}

// The program formats texts 354 and 398 with one number; every other text is used as it
// stands or as an argument, so a stray conversion would show or misbehave.
TEST_F(TextLibraryTest, OnlyFormatTextsCarryConversions) {
  for (int number = 0; number <= 2000; ++number) {
    const std::string text = Call(number, 1025);
    const std::size_t percents = std::count(text.begin(), text.end(), '%');
    if (number == 354 || number == 398) {
      EXPECT_EQ(percents, 1u) << number;
      EXPECT_NE(text.find("%d"), std::string::npos) << number;
    } else {
      EXPECT_EQ(percents, 0u) << number << ": " << text;
    }
  }
}

}  // namespace
