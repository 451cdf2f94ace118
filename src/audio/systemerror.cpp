/*
 * Gives fixed German texts for the errno values that file writing commonly meets, independent of
 * the system locale. Any other value gets a generic text with its number and the system's own
 * message.
 */
#include "audio/systemerror.h"

#include <cerrno>
#include <cstring>

namespace kadrin {

QString SystemErrorText(int Errno) {
  const char* text = nullptr;
  switch (Errno) {
    case ENOSPC:
      text = "Kein Speicherplatz auf dem Gerät";
      break;
    case EDQUOT:
      text = "Der zugeteilte Speicherplatz ist erschöpft";
      break;
    case EFBIG:
      text = "Die Datei ist zu groß";
      break;
    case EACCES:
    case EPERM:
      text = "Keine Berechtigung";
      break;
    case EROFS:
      text = "Das Dateisystem ist nur lesbar";
      break;
    case ENOENT:
      text = "Datei oder Verzeichnis nicht gefunden";
      break;
    case ENOTDIR:
      text = "Ein Teil des Pfades ist kein Verzeichnis";
      break;
    case EISDIR:
      text = "Das Ziel ist ein Verzeichnis";
      break;
    case ENAMETOOLONG:
      text = "Der Dateiname ist zu lang";
      break;
    case EMFILE:
    case ENFILE:
      text = "Zu viele offene Dateien";
      break;
    case EIO:
      text = "Ein-/Ausgabefehler";
      break;
    case EXDEV:
      text = "Das Ziel liegt auf einem anderen Dateisystem";
      break;
    case EBUSY:
      text = "Das Gerät oder die Datei ist belegt";
      break;
    default:
      break;
  }
  if (text) return QString::fromUtf8(text);
  // Only this fallback depends on the locale, since strerror's message is decoded from the local
  // 8-bit encoding.
  return QString::fromUtf8("Systemfehler %1 (%2)")
      .arg(Errno)
      .arg(QString::fromLocal8Bit(std::strerror(Errno)));
}

}  // namespace kadrin
