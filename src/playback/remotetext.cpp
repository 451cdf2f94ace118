/*
 * Turns the peer's texts into numbers and times, and builds and parses the one-line transactions.
 * The number readers share RemoteNumber, and the two sample conversions pass their factors through
 * Bounded before multiplying, so a huge number is clamped instead of overflowing. The parser and
 * the two line builders are the two sides of one "VERB topic item text" format.
 */
#include "playback/remotetext.h"

#include <algorithm>
#include <limits>

#include "platform/userfiles.h"

namespace kadrin {

std::optional<int64_t> RemoteNumber(const QString& Text) {
  bool ok = false;
  // Base 10 after trimming: "  -12 " gives -12, while "12ms" or "0x10" give nullopt.
  const qlonglong n = Text.trimmed().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return int64_t{n};
}

std::optional<int> RemoteRate(const QString& Text) {
  const std::optional<int64_t> n = RemoteNumber(Text);
  if (!n) return kRemoteDefaultRate;
  if (*n < kRemoteMinRate || *n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*n);
}

namespace {

// Products of peer numbers stay in range: the factors are bounded first.
int64_t Bounded(int64_t n) {
  constexpr int64_t kLimit = int64_t{1} << 52;
  return std::clamp(n, -kLimit, kLimit);
}

}  // namespace

int64_t RemoteLocatorMs(const QString& Text, int Rate) {
  const int64_t samples = Bounded(RemoteNumber(Text).value_or(0));
  // Rate must be at least 100, so the divisor is 1 or more; RemoteRate rejects lower peer rates.
  // Example: "44100" at 44100 Hz gives 441000 / 441 = 1000 ms.
  return samples * 10 / (Rate / 100);
}

int64_t RemoteRunningStart(const QString& Text, int Rate, int64_t NowMs) {
  const qsizetype colon = Text.indexOf(QLatin1Char(':'));  // 0-based, -1 for none
  // With no colon, colon is -1 and B is read from the start of the text. At most 20 characters
  // after the colon are read.
  const int64_t b = Bounded(RemoteNumber(Text.mid(colon + 1, 20)).value_or(0));
  const int64_t d = Bounded(NowMs) - b;
  // The character in front of the colon is not part of the position.
  const int64_t a =
      colon >= 2 ? Bounded(RemoteNumber(Text.left(colon - 1)).value_or(0)) : int64_t{0};
  // Example: "8820x:1000" at 44100 Hz with NowMs 1200 gives colon 4, B 1000 and d 200. A comes
  // from "8820", so the result is (8820 - 200) * 100 / 441 = 1954.
  return Bounded(a - d) * 100 / (Rate / 100);
}

QString RemoteTimeText(int64_t Ms) {
  Ms = std::max<int64_t>(Ms, 0);
  // Example: 3723004 ms gives "01:02:03:004". A negative time prints as "00:00:00:000", and hours
  // past 99 take more digits.
  return QString::asprintf("%2.2lld:%2.2lld:%2.2lld:%3.3lld", static_cast<long long>(Ms / 3600000),
                           static_cast<long long>(Ms % 3600000 / 60000),
                           static_cast<long long>(Ms % 60000 / 1000),
                           static_cast<long long>(Ms % 1000));
}

TRemoteLine ParseRemoteLine(const QByteArray& Line) {
  QByteArray l = Line;
  if (l.endsWith('\r')) l.chop(1);
  TRemoteLine r;
  const QString s = QString::fromUtf8(l);
  const qsizetype a = s.indexOf(QLatin1Char(' '));
  // A line without a blank stays Invalid.
  if (a < 0) return r;
  const qsizetype b = s.indexOf(QLatin1Char(' '), a + 1);
  const QString verb = s.left(a);
  // Example: "POKE EEI SetLoc 44100" gives topic "EEI", item "SetLoc" and text "44100"; the text
  // keeps any further blanks.
  r.Topic = s.mid(a + 1, b < 0 ? -1 : b - a - 1);
  if (verb == QLatin1String("POKE")) {
    if (b < 0) return r;
    const qsizetype c = s.indexOf(QLatin1Char(' '), b + 1);
    r.Item = s.mid(b + 1, c < 0 ? -1 : c - b - 1);
    // A poke without a third blank keeps an empty text and stays valid.
    r.Text = c < 0 ? QString() : s.mid(c + 1);
    r.Kind = TRemoteLine::Poke;
  } else if (verb == QLatin1String("REQUEST")) {
    if (b < 0) return r;
    // A request's item is everything after the topic, blanks included.
    r.Item = s.mid(b + 1);
    r.Kind = TRemoteLine::Request;
  }
  // An unknown verb leaves Kind at Invalid. An empty topic or item, as in "POKE  x", turns a poke
  // or request back to Invalid.
  if (r.Topic.isEmpty() || r.Item.isEmpty()) r.Kind = TRemoteLine::Invalid;
  return r;
}

QByteArray PokeLine(const QString& Topic, const QString& Item, const QString& Text) {
  QString t = Text;
  // Line breaks become blanks, so a text can neither end the transaction early nor start a second
  // one.
  t.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  return QStringLiteral("POKE %1 %2 %3\n").arg(Topic, Item, t).toUtf8();
}

QByteArray RequestLine(const QString& Topic, const QString& Item) {
  return QStringLiteral("REQUEST %1 %2\n").arg(Topic, Item).toUtf8();
}

QString RemoteSocketPath(const QString& Service) {
  return PrivateRuntimeFolder() + QLatin1Char('/') + Service;
}

}  // namespace kadrin
