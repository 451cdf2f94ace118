#pragma once
// What the test suites on the serial link share: a QCoreApplication for the
// link's queued events, and one way to point a port at a device.

#include <QCoreApplication>
#include <QString>
#include <string>

namespace kadrin::test {

class TSuiteEnvironment {
 public:
  static void SetUp() {
    static int argc = 1;
    static char name[] = "kadrin_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  static void TearDown() {}

  // Port n of Link (a TSerialAV, or a THardware that hands it on) opens this
  // device.
  template <class TLink>
  static void SetDevice(TLink& Link, int Port, const std::string& Name) {
    Link.SetDevice(Port, QString::fromStdString(Name));
  }
};

}  // namespace kadrin::test
