#pragma once
// What the test suites on the serial link share: a QCoreApplication for the link's
// queued events, and the settings (the serial devices) in a private folder.

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace kadrin::test {

class TSuiteEnvironment {
 public:
  static void SetUp() {
    static int argc = 1;
    static char name[] = "kadrin_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    ConfigDir() = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigDir()->path());
  }
  static void TearDown() { ConfigDir().reset(); }

  // Port n of the serial link opens this device (in the private settings).
  static void SetDevice(int Port, const std::string& Name) {
    QSettings settings(QStringLiteral("Marwenke"), QStringLiteral("Kadrin"));
    settings.setValue(QStringLiteral("5.0/Options/ComDevice%1").arg(Port),
                      QString::fromStdString(Name));
  }

 private:
  static std::unique_ptr<QTemporaryDir>& ConfigDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
  }
};

}  // namespace kadrin::test
