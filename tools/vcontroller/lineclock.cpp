/*
 * Implements the framing text and its parser, the line clock that paces bytes, and the
 * process-wide millisecond clock on which all times are measured.
 */
#include "lineclock.h"

#include <algorithm>
#include <chrono>

namespace kadrin {

QString TFraming::Text() const {
  return QStringLiteral("%1%2%3").arg(DataBits).arg(QChar::fromLatin1(Parity)).arg(StopBits);
}

bool TFraming::Parse(const QString& text, TFraming& out) {
  const QString t = text.trimmed().toUpper();
  if (t.size() != 3) return false;
  const int data = t[0].digitValue();
  const char parity = t[1].toLatin1();
  const int stop = t[2].digitValue();
  if (data < 5 || data > 8 || (stop != 1 && stop != 2)) return false;
  // Parity must be one of N, E, O, M or S; with the digit checks above, "7E2" passes while "9N1"
  // and "8X1" fail.
  if (QByteArray("NEOMS").indexOf(parity) < 0) return false;
  out.DataBits = data;
  out.Parity = parity;
  out.StopBits = stop;
  return true;
}

TLineClock::TLineClock(int baud, const TFraming& framing)
    : baud_(baud), byteMs_(1000.0 * framing.BitsPerByte() / baud) {}

double TLineClock::Next(double wallMs) {
  // At 9600 baud 8N1, byteMs_ is 1000·10/9600 ≈ 1.042, so two bytes handed over at 0 ms get 1.042
  // and 2.083.
  last_ = std::max(wallMs, last_) + byteMs_;
  return last_;
}

double NowMs() {
  using namespace std::chrono;
  // The start point is fixed on the first call.
  static const steady_clock::time_point start = steady_clock::now();
  return duration<double, std::milli>(steady_clock::now() - start).count();
}

}  // namespace kadrin
