#pragma once
// How kadrin-cli's commands speak: progress and faults as one line each on
// standard error, results on standard output.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>

namespace kadrin {

// Exit status of a fault: unknown command, bad arguments, unreadable file.
inline constexpr int kCliFault = 2;

inline void Note(const QString& Text) {
  std::fprintf(stderr, "kadrin-cli: %s\n", qPrintable(Text.simplified()));
}

// Says what went wrong in one line and gives the fault status.
inline int Fail(const QString& Message) {
  Note(Message);
  return kCliFault;
}

inline void Print(const QByteArray& Text) {
  std::fwrite(Text.constData(), 1, static_cast<size_t>(Text.size()), stdout);
}

inline void PrintJson(const QJsonObject& Object) {
  Print(QJsonDocument(Object).toJson(QJsonDocument::Indented));
}

}  // namespace kadrin
