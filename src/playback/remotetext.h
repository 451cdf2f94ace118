#pragma once
// The texts of the remote control: reading numbers the way the peer writes
// them, the sample-rate arithmetic and the locator text for the peer, and the
// one-line transactions on the local socket.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kadrin {

// Sample rate until the peer tells another; also what a non-number gives.
constexpr int kRemoteDefaultRate = 44100;
// Below this the rate divided by 100 is 0 and the conversions divide by it.
constexpr int kRemoteMinRate = 100;
// Longest transaction line, the newline included; longer ones end the
// connection.
constexpr int kRemoteMaxLine = 4096;

// A decimal integer with optional blanks around and an optional sign;
// nothing else (no fraction, no trailing text) and nothing beyond 64 bits.
std::optional<int64_t> RemoteNumber(const QString& Text);

// "Freq": the rate, 44100 for a non-number; nullopt for a rate that must be
// rejected (below 100 Hz or beyond an int).
std::optional<int> RemoteRate(const QString& Text);
// "SetLoc": samples × 10 div (rate div 100), in ms; 0 for a non-number.
int64_t RemoteLocatorMs(const QString& Text, int Rate);
// "SetLocPlay": (A − (Now − B)) × 100 div (rate div 100), A the number before
// the character in front of the first colon, B the timer value after it.
int64_t RemoteRunningStart(const QString& Text, int Rate, int64_t NowMs);
// "SetTime": hh:mm:ss:mmm, the hours not limited to 24.
QString RemoteTimeText(int64_t Ms);

// One transaction line as read from the socket (without its newline).
struct TRemoteLine {
  enum TKind { Invalid, Poke, Request } Kind = Invalid;
  QString Topic;
  QString Item;
  QString Text;  // the poked text; empty for a request
};
TRemoteLine ParseRemoteLine(const QByteArray& Line);
QByteArray PokeLine(const QString& Topic, const QString& Item, const QString& Text);
QByteArray RequestLine(const QString& Topic, const QString& Item);

// Where the socket of a service lives: the user's runtime folder.
QString RemoteSocketPath(const QString& Service);

}  // namespace kadrin
