// The text library kd4str: the program's German user-interface texts, looked up by number.
// It is a plain shared library without Qt so that it can be swapped for another language
// without rebuilding the program; the program only relies on _LLStr.

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

struct TTextEntry {
  int Number;
  const char* Text;
};

constexpr TTextEntry kTexts[] = {
#include "strings/texts_de.inc"
};

constexpr int kMaxTextBytes = 1024;

constexpr bool StrictlyAscending() {
  for (std::size_t i = 1; i < std::size(kTexts); ++i) {
    if (kTexts[i - 1].Number >= kTexts[i].Number) return false;
  }
  return true;
}
static_assert(StrictlyAscending(), "text numbers must be unique and in ascending order");

const char* FindText(int number) {
  std::size_t lo = 0;
  std::size_t hi = std::size(kTexts);
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (kTexts[mid].Number < number) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < std::size(kTexts) && kTexts[lo].Number == number ? kTexts[lo].Text : nullptr;
}

// A cut must not leave half a UTF-8 sequence behind: step back over continuation bytes to
// the start of the character that does not fit.
std::size_t Utf8Cut(const char* text, std::size_t length, std::size_t room) {
  if (length <= room) return length;
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

// Writes text Number into Buffer as a zero-terminated UTF-8 string of at most 1024 bytes
// (and at most Size - 1). Returns the number of bytes written before the zero; unknown numbers
// give the empty string. With no buffer or no room nothing is written.
extern "C" __attribute__((visibility("default"))) int _LLStr(int number, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const char* text = FindText(number);
  if (text == nullptr) text = "";
  const std::size_t room =
      static_cast<std::size_t>(size - 1 < kMaxTextBytes ? size - 1 : kMaxTextBytes);
  const std::size_t length = Utf8Cut(text, std::strlen(text), room);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}
