#pragma once
// Names and values from outside (a field name of a show file, an item a
// remote client asked for) quoted in a message: a hostile one may be
// megabytes long or span lines, the message stays one short line.

#include <QString>

namespace kadrin {

constexpr int kShortTextChars = 40;

// Text with control characters shown as blanks and cut after MaxChars
// characters with "…"; a character is never split.
QString ShortText(const QString& Text, int MaxChars = kShortTextChars);

}  // namespace kadrin
