// Starts the built program as a user or a CI script would.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

namespace {

struct TRun {
  QProcess::ExitStatus status;
  int exitCode;
  QString output;
};

TRun RunKadrin(const QStringList& args,
               const QString& program = QStringLiteral(KADRIN_BIN_DIR "/kadrin")) {
  QTemporaryDir config;  // keeps the run away from the user's settings and other runs
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", config.path());
  env.insert("XDG_RUNTIME_DIR", config.path());
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return {QProcess::CrashExit, -1, "timed out"};
  }
  return {process.exitStatus(), process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

TEST(KadrinApp, StartsAndEndsWithTheExitStatusOfItsCommandLine) {
  const struct {
    QStringList args;
    int exitCode;
  } cases[] = {
      {{"--quit-after", "300"}, 0},
      // A project name is kept for later; a missing file must not stop the start.
      {{"--quit-after", "300", "/nonexistent/show.kd5"}, 0},
      {{"--quit-after", "soon"}, 2},
      {{"--quit-after", "-5"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TRun run = RunKadrin(c.args);
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output.toStdString();
  }
}

TEST(KadrinApp, StartsWithoutTheTextLibrary) {
  // A copy of the program in a folder of its own does not find the text library beside it.
  QTemporaryDir dir;
  const QString copy = dir.filePath("kadrin");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KADRIN_BIN_DIR "/kadrin"), copy));
  const TRun run = RunKadrin({"--quit-after", "300"}, copy);
  EXPECT_EQ(run.status, QProcess::NormalExit) << run.output.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

// A second start with a project hands it to the running program and ends at
// once; the first one keeps running.
TEST(KadrinApp, ASecondStartHandsItsProjectToTheFirst) {
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", home.path());
  env.insert("XDG_RUNTIME_DIR", home.path());
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin"), {"--quit-after", "20000"});
  ASSERT_TRUE(first.waitForStarted());
  const QString socket = home.filePath("kadrin-instance");
  for (int i = 0; i < 300 && !QFile::exists(socket); ++i) QThread::msleep(50);
  ASSERT_TRUE(QFile::exists(socket));
  QProcess second;
  second.setProcessEnvironment(env);
  second.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin"), {home.filePath("show.kd5")});
  EXPECT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished();
}

TEST(KadrinApp, HelpDocumentsTheTestOption) {
  const TRun run = RunKadrin({"--help"});
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.output.contains("--quit-after")) << run.output.toStdString();
  // The command line speaks German, its faults included.
  for (const char* english : {"Usage:", "Options:", "Displays", "Close the main window"})
    EXPECT_FALSE(run.output.contains(english)) << english;
  EXPECT_TRUE(run.output.contains("Aufruf:")) << run.output.toStdString();
  const TRun wrong = RunKadrin({"--gibtsnicht"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(wrong.output.contains("unbekannte Option „gibtsnicht“"))
      << wrong.output.toStdString();
}

}  // namespace
