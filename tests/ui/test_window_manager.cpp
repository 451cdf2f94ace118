// The program's windows on a real X display, bare and under a window manager
// (openbox): the main window's menu, tools, transport, time display and
// meters are not covered by another window of ours after the start.
// kadrin-wm-check looks at the screen itself; this test gives it a display.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace kadrin {
namespace {

// A process that is stopped with the test, whatever happens.
struct TChild {
  QProcess p;
  ~TChild() {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
      p.kill();
      p.waitForFinished(3000);
    }
  }
};

TEST(WindowManager, NothingCoversTheMainWindowsControlsBareOrUnderOpenbox) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
  if (xvfb.isEmpty() || openbox.isEmpty() || xprop.isEmpty())
    GTEST_SKIP() << "Xvfb, openbox or xprop (x11-utils) is not installed; scripts/setup-deps "
                    "installs them";
  const QString check = QStringLiteral(KADRIN_BIN_DIR "/kadrin-wm-check");
  ASSERT_TRUE(QFileInfo::exists(check));

  for (const bool withWm : {false, true}) {
    SCOPED_TRACE(withWm ? "under openbox" : "bare");
    // Xvfb names the free display it took on its standard output. It must
    // not reset when a short-lived client (xprop) leaves while openbox
    // connects.
    TChild server;
    server.p.start(xvfb,
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-noreset"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.p.canReadLine(); }, 15000))
        << server.p.readAllStandardError().toStdString();
    const QString display = QLatin1Char(':') + QString::fromLatin1(server.p.readLine().trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);

    TChild wm;
    if (withWm) {
      wm.p.setProcessEnvironment(env);
      wm.p.start(openbox, {});
      // Ready once it has announced itself on the root window.
      QByteArray said;
      const bool ready = QTest::qWaitFor(
          [&] {
            QProcess q;
            q.setProcessEnvironment(env);
            q.setProcessChannelMode(QProcess::MergedChannels);
            q.start(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            q.waitForFinished(5000);
            said = q.readAll();
            return said.contains("window id");
          },
          60000);
      ASSERT_TRUE(ready) << "openbox "
                         << (wm.p.state() == QProcess::Running
                                 ? std::string("runs")
                                 : "ended with " + std::to_string(wm.p.exitCode()))
                         << ": " << wm.p.readAllStandardError().toStdString()
                         << "; xprop: " << said.toStdString();
    }

    QTemporaryDir home;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    TChild program;
    program.p.setProcessEnvironment(env);
    program.p.setProcessChannelMode(QProcess::MergedChannels);
    program.p.start(check, {home.filePath(QStringLiteral("screen.png"))});
    ASSERT_TRUE(program.p.waitForFinished(120000));
    const QString report = QString::fromLocal8Bit(program.p.readAll());
    EXPECT_EQ(program.p.exitStatus(), QProcess::NormalExit) << report.toStdString();
    EXPECT_EQ(program.p.exitCode(), 0) << report.toStdString();
  }
}

}  // namespace
}  // namespace kadrin
