/*
 * Turns the virtual controller's state into text. IdentificationText maps an identification reply
 * to a model name and version, and FormatStatus builds the multi-line status page from a
 * TStatusView, reading state, timecode and memory through its three pointers. Times are formatted
 * by two local helpers: one gives seconds with one decimal, the other an hh:mm:ss.mmm clock.
 */
#include "status.h"

#include <cmath>

namespace kadrin {

// Takes only an upper-case hex digit: '7' gives 7 and 'C' gives 12. A 'c', any other character or
// an empty id gives 0, which IdentificationText reports as unknown hardware.
int ModelOf(const QByteArray& id) {
  if (id.isEmpty()) return 0;
  const char c = id[0];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

QString IdentificationText(const QByteArray& id) {
  const int model = ModelOf(id);
  bool ok = true;
  // The digits after the first are read as hex. A one-character id keeps version 0 with ok still
  // true, but unreadable digits make the whole id unknown, even for models that ignore the
  // version. For example, "323" gives model 3 and version 0x23 = 35, shown as "VR-SYNC  Vers:
  // 3.5".
  const int version = id.size() > 1 ? id.mid(1).toInt(&ok, 16) : 0;
  if (!ok) return QStringLiteral("<Hardware unknown>");
  auto oneDecimal = [&](const char* name) {
    return QStringLiteral("%1  Vers:  %2.%3")
        .arg(QLatin1String(name))
        .arg(version / 10)
        .arg(version % 10);
  };
  // Splits the version at 100 and pads the remainder to two digits: 105 gives "1.05".
  auto twoDecimals = [&](const QString& prefix) {
    return prefix +
           QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QChar('0'));
  };
  switch (model) {
    case 1:
      return QStringLiteral("KLM-7070");
    case 2:
      return QStringLiteral("KLN-3030");
    case 3:
      return version ? oneDecimal("VR-SYNC") : QStringLiteral("VR-SYNC / Mini-Sync");
    case 5:
      return version ? oneDecimal("VR-DISC") : QStringLiteral("<Hardware unknown>");
    case 6:
      return version ? oneDecimal("VR-GRAND") : QStringLiteral("<Hardware unknown>");
    case 7:
      if (version == 0) return QStringLiteral("BRENTOR  Vers. unknown");
      // Versions 108 to 112 get the combined name: "706C" reads version 108 and gives
      // "BRENTOR/SOLANT  Vers.  1.08".
      return twoDecimals(version >= 108 && version <= 112
                             ? QStringLiteral("BRENTOR/SOLANT  Vers.  ")
                             : QStringLiteral("BRENTOR  Vers:  "));
    case 8:
      return twoDecimals(QStringLiteral("SOLANT  Vers.  "));
    default:
      return QStringLiteral("<Hardware unknown>");
  }
}

namespace {

// One decimal place of seconds: 12345 ms gives "12.3 s".
QString Seconds(double ms) {
  return QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
}

// Hours are not wrapped at 24: 45296789 ms gives "12:34:56.789".
QString ClockText(qint64 ms) {
  const qint64 s = ms / 1000;
  return QStringLiteral("%1:%2:%3.%4")
      .arg(s / 3600, 2, 10, QChar('0'))
      .arg(s / 60 % 60, 2, 10, QChar('0'))
      .arg(s % 60, 2, 10, QChar('0'))
      .arg(ms % 1000, 3, 10, QChar('0'));
}

}  // namespace

QString FormatStatus(const TStatusView& v) {
  // State, Timecode and Memory are dereferenced without checks, so each must be set before the
  // call.
  const TControllerState& st = *v.State;
  QString out;
  out += QStringLiteral("Virtuelles Dia-Steuergerät  %1 (%2 Baud)\n").arg(v.PtyPath).arg(v.Baud);
  out += QStringLiteral("Kennung G%1 = %2   %3   TC-Toleranz %4\n")
             .arg(QString::fromLatin1(v.Id), IdentificationText(v.Id),
                  st.Connected() ? QStringLiteral("verbunden") : QStringLiteral("getrennt"))
             .arg(st.Tolerance(), 2, 10, QChar('0'));
  out += QStringLiteral("Zeit %1   Befehle %2   Fehler %3   Bytes %4   Überblendzeit N: %5\n\n")
             .arg(Seconds(v.NowMs))
             .arg(v.Commands)
             .arg(v.Errors)
             .arg(v.Bytes)
             .arg(st.DissolveIndex() < 0
                      ? QStringLiteral("-")
                      : QStringLiteral("%1 (%2)")
                            .arg(st.DissolveIndex())
                            .arg(Seconds(st.DissolveIndex() * TControllerState::kMsPerIndex)));
  out += QStringLiteral("Proj  Pos  Lampe  Ziel  Überblendung      Snap  Puls\n");
  for (int i = 0; i < TControllerState::kProjectors; ++i) {
    const TProjector& p = st.Projector(i);
    const double level = p.OutputAt(v.NowMs);
    QString fade = QStringLiteral("-");
    if (p.Lamp.Fading(v.NowMs)) {
      fade = QStringLiteral("%1 noch %2")
                 .arg(p.Lamp.ToPm > p.Lamp.FromPm ? QStringLiteral("auf") : QStringLiteral("ab"))
                 .arg(Seconds(p.Lamp.EndMs - v.NowMs));
    }
    const QString pulse = p.Pulsing ? QStringLiteral("%1/%2 ms").arg(p.PulseOnMs).arg(p.PulseOffMs)
                                    : QStringLiteral("-");
    // The widths line up the columns under the header: position and lamp are right-aligned in 3,
    // the target in 4, and the fade text is left-aligned in 16 by the negative width. Levels are
    // divided by 10 and rounded, so 555 gives 56.
    out += QStringLiteral(" %1   %2  %3 %  %4  %5 %6  %7\n")
               .arg(QChar('A' + i))
               .arg(p.Position, 3)
               .arg(int(std::lround(level / 10.0)), 3)
               .arg(int(std::lround(p.Lamp.ToPm / 10.0)), 4)
               .arg(fade, -16)
               .arg(p.Snap ? QStringLiteral("ja  ") : QStringLiteral("-   "))
               .arg(pulse);
  }
  out += QStringLiteral("\nRelais  ");
  // The names row and the state row below walk the same bits of kValidRelayBits with two
  // characters per entry, so each * or . sits under its letter.
  for (int bit = 0; bit < 16; ++bit) {
    if ((kValidRelayBits >> bit) & 1) out += QChar('A' + bit) + QStringLiteral(" ");
  }
  out += QStringLiteral("\n        ");
  for (int bit = 0; bit < 16; ++bit) {
    if ((kValidRelayBits >> bit) & 1)
      out += ((st.Relays() >> bit) & 1) ? QStringLiteral("* ") : QStringLiteral(". ");
  }
  out += QStringLiteral("\nCD      ");
  // A CD that has had no commands yet shows "-".
  out += st.Cd().Count == 0 ? QStringLiteral("-")
                            : QStringLiteral("%1 (%2, %3 Befehle)")
                                  .arg(st.Cd().Text, QString::fromLatin1(st.Cd().Last))
                                  .arg(st.Cd().Count);
  out += QStringLiteral("\nTimecode ");
  if (!v.Timecode->Enabled())
    out += QStringLiteral("aus");
  else
    out += QStringLiteral("%1 %2").arg(
        v.Timecode->Running() ? QStringLiteral("läuft") : QStringLiteral("steht"),
        ClockText(v.Timecode->TimeMs()));
  out += QStringLiteral("\nSpeicher %1 quittierte Sätze%2\n")
             .arg(v.Memory->Acknowledged())
             .arg(v.Memory->Busy() ? QStringLiteral(", Übertragung aktiv") : QString());
  for (const TMemorySlot& s : v.Memory->Slots()) {
    // Slot addresses are four zero-padded hex digits in lower case, so 26 gives "001a".
    out += QStringLiteral("  %1: %2\n")
               .arg(s.Address, 4, 16, QChar('0'))
               .arg(s.Used ? QStringLiteral("%1 %2 Ereignisse %3")
                                 .arg(QString::fromLatin1(s.Name), QString::number(s.Entries),
                                      QString::fromLatin1(s.Date))
                           : QStringLiteral("(leer)"));
  }
  return out;
}

}  // namespace kadrin
