#include "projectfile/linesource.h"

#include <algorithm>
#include <cstring>

#include "projectfile/records.h"

namespace kadrin::projectfile {

namespace {

// Enough of an overlong line's end for the last full block and a partial one
// (15 bytes, 30 digits) and an odd digit.
constexpr qsizetype kTailKeep = 64;

constexpr qsizetype kChunk = qsizetype{1} << 16;

}  // namespace

TLineSource::TLineSource(QIODevice& File, const TCipherKeys& Keys) : file_(File) {
  des_.DeriveFileKey(Keys);
  des_.Decrypt = true;
}

bool TLineSource::Fill() {
  // A small file gets a small buffer: most project files are a few kilobytes.
  const qsizetype want = std::clamp<qsizetype>(file_.bytesAvailable(), 4096, kChunk);
  if (buffer_.size() < want) buffer_.resize(want);
  const qint64 n = file_.read(buffer_.data(), buffer_.size());
  bufferPos_ = 0;
  bufferEnd_ = n > 0 ? static_cast<qsizetype>(n) : 0;
  return n > 0;
}

void TLineSource::Append(const char* Data, qsizetype Length, bool& Overlong) {
  // One character beyond the bound may still be the CR of the line end.
  if (!Overlong && raw_.size() + Length <= kMaxLineHex + 1) {
    raw_.append(Data, Length);
    return;
  }
  if (!Overlong) {
    Overlong = true;
    longSize_ = raw_.size();
    tail_ = raw_.right(kTailKeep);
    raw_.truncate(0);
  }
  longSize_ += Length;
  tail_.append(Data + std::max<qsizetype>(Length - kTailKeep, 0), std::min(Length, kTailKeep));
  if (tail_.size() > kTailKeep) tail_.remove(0, tail_.size() - kTailKeep);
}

bool TLineSource::ReadRaw(bool& Overlong) {
  Overlong = false;
  raw_.truncate(0);
  bool any = false;
  for (;;) {
    if (bufferPos_ == bufferEnd_ && !Fill()) break;
    any = true;
    const char* start = buffer_.constData() + bufferPos_;
    const auto* newline =
        static_cast<const char*>(std::memchr(start, '\n', bufferEnd_ - bufferPos_));
    const qsizetype length = newline ? newline - start : bufferEnd_ - bufferPos_;
    Append(start, length, Overlong);
    bufferPos_ += length + (newline ? 1 : 0);
    if (newline) break;
  }
  if (!any) return false;
  if (Overlong) {
    if (tail_.endsWith('\r')) {
      tail_.chop(1);
      --longSize_;
    }
  } else {
    if (raw_.endsWith('\r')) raw_.chop(1);
    if (raw_.size() > kMaxLineHex) {
      Overlong = true;
      longSize_ = raw_.size();
      tail_ = raw_.right(kTailKeep);
      raw_.truncate(0);
    }
  }
  return true;
}

bool TLineSource::Start(bool& Malformed) {
  bool overlong = false;
  if (!ReadRaw(overlong)) return false;
  Malformed = overlong || !des_.StartChainFromLine(QByteArrayView(raw_)) || raw_.size() != 16;
  des_.Decrypt = true;
  return true;
}

bool TLineSource::Next(QByteArray& Plain, bool& Overlong) {
  if (!ReadRaw(Overlong)) return false;
  des_.Decrypt = true;
  if (!Overlong) {
    clean_ = raw_.size() % 2 == 0 && std::all_of(raw_.cbegin(), raw_.cend(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
             });
    Plain = HexDecode(QByteArrayView(raw_));
    des_.CipherString(reinterpret_cast<const uint8_t*>(Plain.constData()),
                      reinterpret_cast<uint8_t*>(Plain.data()), static_cast<size_t>(Plain.size()));
    return true;
  }
  // After a line of 8 bytes or more the register holds what its last full
  // block and the partial one after it make of it, whatever came before: so
  // deciphering just those bytes carries the chain on.
  Plain.clear();
  clean_ = false;
  const qint64 bytes = longSize_ / 2;
  const qint64 keep = 8 + bytes % 8;
  const qsizetype end = tail_.size() - static_cast<qsizetype>(longSize_ % 2);
  QByteArray last = HexDecode(QByteArrayView(tail_).sliced(end - 2 * keep, 2 * keep));
  des_.CipherString(reinterpret_cast<const uint8_t*>(last.constData()),
                    reinterpret_cast<uint8_t*>(last.data()), static_cast<size_t>(last.size()));
  return true;
}

}  // namespace kadrin::projectfile
