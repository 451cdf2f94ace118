#pragma once

#include <QString>

namespace kadrin {

// Character framing of the serial line: start bit, data bits, optional parity
// bit, stop bits.
struct TFraming {
  int DataBits = 8;
  char Parity = 'N';  // N, E, O, M or S
  int StopBits = 1;

  int BitsPerByte() const { return 1 + DataBits + (Parity == 'N' ? 0 : 1) + StopBits; }
  QString Text() const;
  // Reads forms like "8N1" or "7E2"; false for anything else.
  static bool Parse(const QString& text, TFraming& out);
};

// Time at which bytes finish arriving on a real line of the given rate. A byte
// cannot start before it was written nor before the previous byte ended, so
// bytes written in a burst queue up back to back as on a UART.
class TLineClock {
 public:
  TLineClock(int baud, const TFraming& framing);

  double ByteMs() const { return byteMs_; }
  int Baud() const { return baud_; }
  // Arrival time of the next byte handed to the line at wallMs.
  double Next(double wallMs);
  // Arrival time of the last byte so far (0 before the first).
  double Last() const { return last_; }

 private:
  int baud_;
  double byteMs_;
  double last_ = 0.0;
};

// Milliseconds since the controller started, from a monotonic clock.
double NowMs();

}  // namespace kadrin
