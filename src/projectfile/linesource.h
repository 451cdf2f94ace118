#pragma once
// Reading the lines of a project or block file with a bound on their length.
// A damaged file may hold a line of any size: such a line is read past, not
// kept, and the cipher chain is carried over it exactly, so the lines after
// it still decipher.

#include <QByteArray>
#include <QIODevice>

#include "projectfile/linecipher.h"

namespace kadrin::projectfile {

class TLineSource {
 public:
  TLineSource(QIODevice& File, const TCipherKeys& Keys);

  // Line 1, the start of the chain. False when the file has no line; a
  // malformed line starts the chain all the same and sets Malformed.
  bool Start(bool& Malformed);
  // The next line deciphered. False at the end of the file. Overlong is set
  // (and Plain empty) for a line longer than the bound.
  bool Next(QByteArray& Plain, bool& Overlong);
  // Whether the last line read is as the writer writes them: an even number
  // of upper-case hex digits. Anything else is damage.
  bool LastLineClean() const { return clean_; }

 private:
  // The raw line without its end in raw_, or for an overlong line its length
  // in longSize_ and its last characters in tail_.
  bool ReadRaw(bool& Overlong);
  bool Fill();
  void Append(const char* Data, qsizetype Length, bool& Overlong);

  QIODevice& file_;
  TDES des_;
  // The file is read in large chunks: reading it line by line through the
  // device costs a system call or two per line.
  QByteArray buffer_;
  qsizetype bufferPos_ = 0, bufferEnd_ = 0;
  QByteArray raw_;
  qint64 longSize_ = 0;
  QByteArray tail_;
  bool clean_ = true;
};

}  // namespace kadrin::projectfile
