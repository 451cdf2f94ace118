// Widget tests need one QApplication for the whole run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/processend.h"

int main(int argc, char** argv) {
  // ctest sets the platform for the runs, but test discovery starts us without it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int result = 0;
  {
    // The program's sockets (remote control, single instance) live in the
    // runtime folder, its settings store (the standard, the last project) in
    // the configuration folder: each test program gets folders of its own, so
    // test programs running side by side do not meet there. The sound server
    // stays the one of the shared folder.
    QTemporaryDir runtime, config, data;
    if (config.isValid() && data.isValid()) {
      qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
      qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    }
    if (runtime.isValid()) {
      const QString shared = qEnvironmentVariable("XDG_RUNTIME_DIR");
      const QString pulse = shared + QStringLiteral("/pulse/native");
      if (qEnvironmentVariableIsEmpty("PULSE_SERVER") && !shared.isEmpty() &&
          QFileInfo::exists(pulse))
        qputenv("PULSE_SERVER", ("unix:" + pulse).toLocal8Bit());
      qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  kadrin::EndProcess(result);
}
