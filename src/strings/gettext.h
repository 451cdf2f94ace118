#pragma once
// Numbered user-interface texts from the text library "kd4str".

#include <QString>

namespace kadrin {

// Text number N; empty when the library is not available or has no such text.
QString GetText(int N);

// Whether the text library was found and offers _LLStr.
bool TextLibraryAvailable();

}  // namespace kadrin
