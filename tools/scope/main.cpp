// kadrin-scope: reads the control signals hidden in bit 0 of a 44.1 kHz
// stereo wave file and prints one JSON line per timecode frame, "Tonlink
// Digital" word or "Varilink" packet, and per error found.
//
//   kadrin-scope FILE.wav [--signal digital|varilink]
//
// The right channel is read as timecode, the left as the signal given (found
// out from the file when not given). Exit 0 when all decoded cleanly, 1 when
// errors were reported, 2 when the file cannot be read or the arguments are
// wrong (one line on stderr). The file is read block by block; only regular
// files are read, so a pipe or a device never keeps it waiting.

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scope/scope.h"
#include "scope/varilinkdecode.h"

namespace {

constexpr sf_count_t kBlockFrames = 65536;
const char kUsage[] = "Aufruf: kadrin-scope DATEI.wav [--signal digital|varilink]";

int Fail(const QString& Message) {
  std::fprintf(stderr, "kadrin-scope: %s\n", Message.toLocal8Bit().constData());
  return 2;
}

// The reasons an open can fail with, in German; others by their number.
QString Reason(int Code) {
  switch (Code) {
    case ENOENT:
      return QStringLiteral("Datei oder Ordner nicht gefunden");
    case EACCES:
    case EPERM:
      return QStringLiteral("Keine Berechtigung");
    case ENOTDIR:
      return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case ENAMETOOLONG:
      return QStringLiteral("Der Dateiname ist zu lang");
    case EIO:
      return QStringLiteral("Ein-/Ausgabefehler des Geräts");
    default:
      return QStringLiteral("Systemfehler Nr. %1 (%2)")
          .arg(Code)
          .arg(QString::fromLocal8Bit(std::strerror(Code)));
  }
}

// The wave file as an open file of libsndfile. Only a regular file is
// opened: the open itself does not wait (O_NONBLOCK), so a FIFO without a
// writer is refused at once instead of blocking the scope.
SNDFILE* OpenWave(const QString& Path, int& Fd, SF_INFO& Info, QString& Error) {
  const QByteArray name = Path.toLocal8Bit();
  Fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) {
    Error = QStringLiteral("Die Wave-Datei „%1“ kann nicht geöffnet werden: %2")
                .arg(Path, Reason(errno));
    return nullptr;
  }
  struct stat st {};
  if (::fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Error = S_ISDIR(st.st_mode)
                ? QStringLiteral("„%1“ ist ein Ordner, keine Wave-Datei").arg(Path)
                : QStringLiteral(
                      "„%1“ ist keine gewöhnliche Datei (eine Pipe oder ein Gerät); "
                      "kadrin-scope liest nur Wave-Dateien auf einem Datenträger")
                      .arg(Path);
    return nullptr;
  }
  ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  SNDFILE* file = sf_open_fd(Fd, SFM_READ, &Info, SF_FALSE);
  if (!file) {
    // libsndfile says why in English; the lead says what failed.
    Error = QStringLiteral("Die Datei „%1“ ist keine lesbare Wave-Datei: %2")
                .arg(Path, QString::fromLocal8Bit(sf_strerror(nullptr)));
    return nullptr;
  }
  if (Info.channels != 2 || Info.samplerate != 44100 ||
      (Info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
    Error = QStringLiteral(
                "„%1“ ist keine 16-Bit-Stereo-Wave-Datei mit 44100 Hz "
                "(sondern Kanäle: %2, %3 Hz)")
                .arg(Path)
                .arg(Info.channels)
                .arg(Info.samplerate);
    sf_close(file);
    return nullptr;
  }
  return file;
}

QString ReadError(const QString& Path, SNDFILE* File) {
  return QStringLiteral("Die Wave-Datei „%1“ kann nicht zu Ende gelesen werden: %2")
      .arg(Path, QString::fromLocal8Bit(sf_strerror(File)));
}

}  // namespace

int main(int argc, char** argv) {
  QString path;
  QString signal;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--signal") == 0 && i + 1 < argc) {
      signal = QString::fromLocal8Bit(argv[++i]);
      if (signal != QLatin1String("digital") && signal != QLatin1String("varilink"))
        return Fail(QStringLiteral("--signal erwartet digital oder varilink"));
    } else if (path.isEmpty() && argv[i][0] != '-') {
      path = QString::fromLocal8Bit(argv[i]);
    } else {
      return Fail(QString::fromUtf8(kUsage));
    }
  }
  if (path.isEmpty()) return Fail(QString::fromUtf8(kUsage));

  int fd = -1;
  SF_INFO info{};
  QString error;
  SNDFILE* file = OpenWave(path, fd, info, error);
  if (!file) {
    if (fd >= 0) ::close(fd);
    return Fail(error);
  }
  const auto close = [&] {
    sf_close(file);
    ::close(fd);
  };
  std::vector<short> block(static_cast<size_t>(2 * kBlockFrames));
  sf_count_t got = 0;

  // Without --signal, a packet sync anywhere on the left means Varilink. The
  // file is read up to the first one, then again from its start.
  if (signal.isEmpty()) {
    scope::TVarilinkDecoder probe(nullptr);
    std::vector<uint8_t> left;
    while (!probe.SyncFound() && (got = sf_readf_short(file, block.data(), kBlockFrames)) > 0) {
      scope::LeftBits(block.data(), got, left);
      probe.Feed(left.data(), got);
    }
    if (sf_error(file) != SF_ERR_NO_ERROR) {
      error = ReadError(path, file);
      close();
      return Fail(error);
    }
    signal = probe.SyncFound() ? QStringLiteral("varilink") : QStringLiteral("digital");
    if (sf_seek(file, 0, SEEK_SET) != 0) {
      error = QStringLiteral("Die Wave-Datei „%1“ lässt sich nicht an den Anfang zurücksetzen")
                  .arg(path);
      close();
      return Fail(error);
    }
  }

  bool errors = false;
  scope::TScope scope(
      signal == QLatin1String("varilink") ? scope::TSignal::Varilink : scope::TSignal::Digital,
      [&](const scope::TRecord& r) {
        errors = errors || r.Fields.contains("error");
        const QByteArray line = QJsonDocument(r.Fields).toJson(QJsonDocument::Compact);
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fputc('\n', stdout);
      });
  while ((got = sf_readf_short(file, block.data(), kBlockFrames)) > 0)
    scope.Feed(block.data(), got);
  if (sf_error(file) != SF_ERR_NO_ERROR) {
    error = ReadError(path, file);
    close();
    return Fail(error);
  }
  scope.Finish();
  close();
  return errors ? 1 : 0;
}
