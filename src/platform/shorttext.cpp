/*
 * Walks the UTF-16 units once, copying and counting each code point until MaxChars is reached.
 */
#include "platform/shorttext.h"

namespace kadrin {

QString ShortText(const QString& Text, int MaxChars) {
  QString out;
  int chars = 0;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    // The ellipsis is added only when text remains: with MaxChars 2, "abc" gives "ab…" but "ab"
    // stays "ab".
    if (chars == MaxChars) return out + QStringLiteral("…");
    const QChar c = Text[i];
    // A surrogate pair is one character.
    if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
      out += c;
      out += Text[++i];
    } else {
      out += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    }
    ++chars;
  }
  return out;
}

}  // namespace kadrin
