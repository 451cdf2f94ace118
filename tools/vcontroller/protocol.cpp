/*
 * Turns the serial byte stream into timed commands and checks each against the controller's
 * command layouts. TLineFramer::Feed splits bytes at CR, counts zero bytes as fill, and stamps
 * each command with the line-clock time at which its last byte arrived. A partial line is kept
 * between calls. ParseCommand then reads one line by its first letter into a TCommand, setting
 * Error instead of failing. The helpers that turn masks into letters, speed characters into
 * dissolve indexes and pulse codes into milliseconds are shared with the controller model.
 */
#include "protocol.h"

namespace kadrin {

void TLineFramer::Feed(const char* data, int size, double wallMs,
                       std::vector<TReceivedCommand>& out) {
  for (int i = 0; i < size; ++i) {
    const char c = data[i];
    // Every byte, zero bytes included, advances the line clock in order, so a command's time
    // accounts for everything sent before it.
    const double arrival = clock_.Next(wallMs);
    ++byteCount_;
    if (c == '\0') {
      ++zeros_;
      continue;
    }
    // When kMaxLine is reached, the collected text is emitted as a command even without a CR, and
    // the byte that did not fit starts the next line. A lone CR emits an empty text, which
    // ParseCommand reports as an error.
    if (c != '\r' && text_.size() < kMaxLine) {
      text_.append(c);
      continue;
    }
    TReceivedCommand cmd;
    cmd.Text = text_;
    cmd.ArrivalMs = arrival;
    cmd.Bytes = int(text_.size()) + 1;
    cmd.Zeros = zeros_;
    out.push_back(cmd);
    text_.clear();
    zeros_ = 0;
    if (c != '\r') text_.append(c);
  }
}

namespace {

// Value of len hex digits at pos; -1 when one is missing or not of the
// expected case (commands use upper case, the CD command lower case).
int Hex(const QByteArray& t, int pos, int len, bool lower = false) {
  // For example, Hex("J00035A", 1, 4) reads "0003" and returns 3. Running past the end of the text
  // gives -1.
  if (pos + len > t.size()) return -1;
  int v = 0;
  for (int i = pos; i < pos + len; ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (!lower && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (lower && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return -1;
    }
    v = v * 16 + d;
  }
  return v;
}

// For example, "G015" read at position 2 gives 15.
int Dec2(const QByteArray& t, int pos) {
  if (pos + 2 > t.size()) return -1;
  const char a = t[pos];
  const char b = t[pos + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

bool IsSpeed(char c) {
  return c >= '0' && c <= '7';
}

TCommand Bad(TCommand cmd, const char* error) {
  cmd.Error = QString::fromUtf8(error);
  return cmd;
}

}  // namespace

TCommand ParseCommand(const QByteArray& text) {
  TCommand cmd;
  cmd.Text = text;
  // Fields are filled before the length check, so a rejected command still carries what could be
  // read for the log.
  if (text.isEmpty()) return Bad(cmd, "leere Zeile");
  const int n = int(text.size());
  const char letter = text[0];
  auto wantLength = [&](int len) { return n == len; };
  switch (letter) {
    case 'G':
    case '[':
      cmd.Kind = letter == 'G' ? ECommand::Connect : ECommand::Tolerance;
      // A 'G' or '[' line needs a literal '0' and then two decimal digits, as in "G015", which
      // gives 15.
      cmd.Value = Dec2(text, 2);
      if (!wantLength(4) || text[1] != '0' || cmd.Value < 0)
        return Bad(cmd, "Format: 0 + 2 Ziffern");
      return cmd;
    case 'Q':
      cmd.Kind = ECommand::Quit;
      if (!wantLength(1)) return Bad(cmd, "Q ohne Parameter erwartet");
      return cmd;
    case 'S':
    case 'R':
    case 'L':
    case 'M':
      cmd.Kind = letter == 'S'   ? ECommand::Snap
                 : letter == 'R' ? ECommand::LampsOn
                 : letter == 'L' ? ECommand::PulseEnd
                                 : ECommand::Relays;
      // The upper-case mask has bit 0 for projector A.
      cmd.Mask = Hex(text, 1, 4);
      if (!wantLength(5) || cmd.Mask < 0) return Bad(cmd, "Format: 4 Hex-Ziffern (groß)");
      if (letter == 'M' && (cmd.Mask & ~kValidRelayBits) != 0)
        return Bad(cmd, "Relaismaske mit Bits 3, 7, 11 oder 15");
      return cmd;
    case 'P':
    case 'O':
      cmd.Kind = letter == 'P' ? ECommand::Position : ECommand::BulkPosition;
      // A single hex digit, 0..F, so the index always falls inside the 16 projectors.
      cmd.Projector = Hex(text, 1, 1);
      cmd.Value = Hex(text, 2, 2);
      if (!wantLength(4) || cmd.Projector < 0 || cmd.Value < 0)
        return Bad(cmd, "Format: Projektor + 2 Hex-Ziffern (groß)");
      // Positions are hex, so "P051" is 81 and is rejected.
      if (cmd.Value > 80) return Bad(cmd, "Magazinposition über 80");
      return cmd;
    case 'J':
      cmd.Kind = ECommand::Level;
      cmd.Mask = Hex(text, 1, 4);
      // Text positions past the end are read only when they exist, so a short line cannot index
      // out of range.
      cmd.Speed = n > 5 ? text[5] : 0;
      cmd.Value = Hex(text, 6, 1);
      if (!wantLength(7) || cmd.Mask < 0 || cmd.Value < 0)
        return Bad(cmd, "Format: Maske + Tempo + Stufe");
      if (!IsSpeed(cmd.Speed)) return Bad(cmd, "unbekanntes Tempozeichen");
      // The step 'A' is 10, which is full brightness.
      if (cmd.Value < 1 || cmd.Value > 10) return Bad(cmd, "Lampenstufe außerhalb 1..A");
      return cmd;
    case 'H':
      cmd.Kind = ECommand::Dissolve;
      cmd.Mask = Hex(text, 1, 4);
      cmd.Speed = n > 5 ? text[5] : 0;
      if (!wantLength(6) || cmd.Mask < 0) return Bad(cmd, "Format: Maske + Tempo");
      if (!IsSpeed(cmd.Speed)) return Bad(cmd, "unbekanntes Tempozeichen");
      return cmd;
    case 'K':
      cmd.Kind = ECommand::PulseStart;
      cmd.Mask = Hex(text, 1, 4);
      cmd.PulseOn = Hex(text, 5, 1);
      cmd.PulseOff = Hex(text, 6, 1);
      if (!wantLength(7) || cmd.Mask < 0 || cmd.PulseOn < 0 || cmd.PulseOff < 0)
        return Bad(cmd, "Format: Maske + 2 Pulscodes");
      // Codes 9 and B..F map to 0 ms and are rejected here.
      if (PulseCodeMs(cmd.PulseOn) == 0 || PulseCodeMs(cmd.PulseOff) == 0)
        return Bad(cmd, "Pulscode außerhalb 0..8, A");
      return cmd;
    case 'N':
      cmd.Kind = ECommand::DissolveTime;
      cmd.Value = Hex(text, 1, 2);
      if (!wantLength(3) || cmd.Value < 0) return Bad(cmd, "Format: 2 Hex-Ziffern (groß)");
      // The limit 33 is 0x21, so "N21" is the highest accepted value.
      if (cmd.Value > 33) return Bad(cmd, "Überblendindex über 33");
      return cmd;
    case 'Y':
      cmd.Kind = ECommand::CdPlayer;
      cmd.CdProtocol = Hex(text, 1, 1, true);
      cmd.CdDevice = Hex(text, 2, 2, true);
      cmd.CdCommand = Hex(text, 4, 2, true);
      if (!wantLength(6) || cmd.CdProtocol < 0 || cmd.CdDevice < 0 || cmd.CdCommand < 0)
        return Bad(cmd, "Format: 5 Hex-Ziffern (klein)");
      if (cmd.CdProtocol != 2 && cmd.CdProtocol != 3)
        return Bad(cmd, "CD-Protokoll nicht 2 oder 3");
      if (cmd.CdDevice != 0x14 && cmd.CdDevice != 0xCD)
        return Bad(cmd, "unbekannter CD-Gerätecode");
      return cmd;
    case 'X':
      cmd.Kind = ECommand::MemoryRequest;
      cmd.Value = Hex(text, 1, 4);
      if (!wantLength(5) || cmd.Value < 0) return Bad(cmd, "Format: 4 Hex-Ziffern (groß)");
      return cmd;
    case ':':
      // The text after ':' is not checked here; it is handed on whole.
      cmd.Kind = ECommand::Record;
      return cmd;
    default:
      cmd.Kind = ECommand::Unknown;
      return Bad(cmd, "unbekannter Befehl");
  }
}

// For example, 0x0005 gives "AC".
QString ProjectorLetters(int mask) {
  QString s;
  for (int i = 0; i < 16; ++i) {
    if (mask & (1 << i)) s += QChar('A' + i);
  }
  return s;
}

QString RelayLetters(int mask) {
  QString s;
  for (int bit = 0; bit < 16; ++bit) {
    // Bits outside kValidRelayBits are skipped. Letters follow bit numbers, so 0x0019 gives "AE":
    // bit 3 is dropped, and bit 4 gives 'E', not 'D'.
    if ((mask & kValidRelayBits & (1 << bit)) != 0) s += QChar('A' + bit);
  }
  return s;
}

// '0' and unknown characters give -1, and FullMs replaces that with the "N" index. For example,
// '6' gives index 16, which is 8000 ms.
int SpeedIndex(char speed) {
  // Dissolve indexes whose speed character is not '0'; '5' stands for both 8
  // and 9 and is taken as the faster one.
  switch (speed) {
    case '1':
      return 0;
    case '2':
      return 2;
    case '3':
      return 4;
    case '4':
      return 6;
    case '5':
      return 8;
    case '6':
      return 16;
    case '7':
      return 32;
    default:
      return -1;
  }
}

int PulseCodeMs(int code) {
  // Codes 0..8 give 100..900 ms in 100 ms steps. Code 10 ('A') gives 50 ms.
  if (code == 10) return 50;
  if (code >= 0 && code <= 8) return (code + 1) * 100;
  return 0;
}

}  // namespace kadrin
