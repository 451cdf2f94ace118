/*
 * Maps an errno code to a German reason for error messages. Common file-access codes get fixed
 * texts, with EACCES and EPERM sharing one and EMFILE and ENFILE another. Any other code falls
 * back to its number plus the system's strerror text in the local encoding.
 */
#pragma once
// The system's reasons for a failed call, in German for the common ones.

#include <QString>
#include <cerrno>
#include <cstring>

namespace kadrin {

inline QString ErrnoReason(int Code) {
  switch (Code) {
    case ENOENT:
      return QStringLiteral("Datei oder Ordner nicht gefunden");
    case EACCES:
    case EPERM:
      return QStringLiteral("Keine Berechtigung");
    case EISDIR:
      return QStringLiteral("Das ist ein Ordner");
    case ENOTDIR:
      return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case ENOSPC:
      return QStringLiteral("Kein Speicherplatz auf dem Gerät");
    case EROFS:
      return QStringLiteral("Das Dateisystem ist nur lesbar");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("Zu viele offene Dateien");
    default:
      return QStringLiteral("Systemfehler Nr. %1 (%2)")
          .arg(Code)
          .arg(QString::fromLocal8Bit(std::strerror(Code)));
  }
}

}  // namespace kadrin
