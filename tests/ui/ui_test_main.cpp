// Widget tests need one QApplication for the whole run.

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/processend.h"

int main(int argc, char** argv) {
  // ctest sets the platform for the runs, but test discovery starts us without it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int result = 0;
  {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  kadrin::EndProcess(result);
}
