/*
 * Turns an errno value into a German reason. A switch gives fixed texts for the file and device
 * errors it names. Any other code falls back to the C library's message with the number appended.
 */
#include "platform/syserror.h"

#include <cerrno>
#include <cstring>

namespace kadrin {

QString SystemErrorText(int Code) {
  switch (Code) {
    case ENOSPC:
      return QStringLiteral("Kein Speicherplatz auf dem Gerät");
    case EDQUOT:
      return QStringLiteral("Das Speicherkontingent (Quota) ist erschöpft");
    case EACCES:
      return QStringLiteral("Keine Berechtigung");
    case EPERM:
      return QStringLiteral("Die Operation ist nicht erlaubt");
    case EROFS:
      return QStringLiteral("Das Dateisystem ist nur lesbar");
    case EFBIG:
      return QStringLiteral("Die Datei ist zu groß");
    case EIO:
      return QStringLiteral("Ein-/Ausgabefehler des Geräts");
    case ENOENT:
      return QStringLiteral("Datei oder Ordner nicht gefunden");
    case ENOTDIR:
      return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case EISDIR:
      return QStringLiteral("Das ist ein Ordner");
    case ENAMETOOLONG:
      return QStringLiteral("Der Dateiname ist zu lang");
    case ENOTTY:
      return QStringLiteral("Das Gerät ist keine serielle Schnittstelle");
    case EBUSY:
      return QStringLiteral("Das Gerät ist belegt");
    case ENXIO:
    case ENODEV:
      return QStringLiteral("Das Gerät ist nicht vorhanden");
    // Zero means no error was reported, so the library's own text for it would name no failure.
    case 0:
      return QStringLiteral("Unbekannte Ursache (das System hat keinen Fehler gemeldet)");
    default:
      break;
  }
  // strerror_r of glibc (GNU variant) may return a static text instead of
  // filling the buffer.
  char buffer[256] = {};
  const char* text = strerror_r(Code, buffer, sizeof buffer);
  // The message is in the locale's encoding.
  const QString system = text ? QString::fromLocal8Bit(text) : QString();
  // A missing text and glibc's "Unknown error N" both give only the number; code 9999 gives
  // "Systemfehler Nr. 9999".
  if (system.isEmpty() || system.startsWith(QLatin1String("Unknown error")))
    return QStringLiteral("Systemfehler Nr. %1").arg(Code);
  return QStringLiteral("%1 (Systemfehler Nr. %2)").arg(system).arg(Code);
}

}  // namespace kadrin
