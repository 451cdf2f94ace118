#pragma once
// Each test gets its own settings store and a folder for layout files.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "settings/appnames.h"

namespace kadrin::test {

class TSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path() + "/config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir_.path() + "/system");
  }

  // The raw store, as another program (or an older version) would see it.
  static QSettings Store() {
    return QSettings(QString::fromLatin1(kOrganisationName), QString::fromLatin1(kApplicationName));
  }
  QString Path(const QString& Name) const { return dir_.filePath(Name); }

  QTemporaryDir dir_;
};

}  // namespace kadrin::test
