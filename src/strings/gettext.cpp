#include "strings/gettext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace kadrin {

namespace {

using TLLStr = int (*)(int number, char* buffer, int size);

constexpr int kBufferSize = 1025;

// The directory of the running program; in the build tree the library lies beside it, so
// this is searched before the platform's library path.
QString ProgramDir() {
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
  const QFileInfo self(QStringLiteral("/proc/self/exe"));
  const QString target = self.symLinkTarget();
  return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

// Loaded once per process on first use and released when the process ends.
class TTextLibrary {
 public:
  TTextLibrary() {
    const QString dir = ProgramDir();
    if (!dir.isEmpty()) {
      library_.setFileName(QDir(dir).filePath(QStringLiteral("kd4str")));
      library_.load();
    }
    // Installed, the library lies in the program's private folder (lib/kadrin,
    // on Debian lib/<multiarch>/kadrin) beside bin/.
    if (!library_.isLoaded() && !dir.isEmpty()) {
      library_.setFileName(
          QDir(dir).filePath(QStringLiteral("../" KADRIN_PRIVATE_LIBDIR "/kd4str")));
      library_.load();
    }
    if (!library_.isLoaded()) {
      library_.setFileName(QStringLiteral("kd4str"));
      if (!library_.load()) return;
    }
    llStr_ = reinterpret_cast<TLLStr>(library_.resolve("_LLStr"));
  }

  ~TTextLibrary() {
    llStr_ = nullptr;
    if (library_.isLoaded()) library_.unload();
  }

  TTextLibrary(const TTextLibrary&) = delete;
  TTextLibrary& operator=(const TTextLibrary&) = delete;

  bool Available() const { return llStr_ != nullptr; }

  QString Text(int number) const {
    if (llStr_ == nullptr) return QString();
    char buffer[kBufferSize] = {};
    llStr_(number, buffer, kBufferSize);
    buffer[kBufferSize - 1] = '\0';  // whatever the library did, the text ends in the buffer
    return QString::fromUtf8(buffer);
  }

 private:
  QLibrary library_;
  TLLStr llStr_ = nullptr;
};

const TTextLibrary& Library() {
  static const TTextLibrary library;
  return library;
}

}  // namespace

QString GetText(int N) {
  return Library().Text(N);
}

bool TextLibraryAvailable() {
  return Library().Available();
}

}  // namespace kadrin
