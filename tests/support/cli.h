#pragma once
// Running kadrin-cli (or another of our programs) as a user or a script does,
// for the tests of its commands: the exit status, both outputs and the JSON
// summary.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <csignal>

namespace kadrin::test {

struct TRun {
  int ExitCode = -1;  // -1: crashed, or killed after the time limit
  QByteArray Out;
  QByteArray Err;
  QJsonObject Json() const { return QJsonDocument::fromJson(Out).object(); }
};

struct TRunOptions {
  QProcessEnvironment Env;  // empty: the test's own
  rlim_t OpenFiles = 0;     // > 0: the program starts with this soft limit of open files
  int LimitMs = 120000;     // killed after this long
  // > 0: the program writes no file beyond this many bytes, as on a disk that
  // fills up; a write past it fails, or with FileSizeKills ends the program
  // there (the system's signal for it), as a kill part-way through would.
  rlim_t FileSize = 0;
  bool FileSizeKills = false;
};

inline void StartProgram(QProcess& P, const QString& Program, const QStringList& Args,
                         const TRunOptions& Options = {}) {
  if (!Options.Env.isEmpty()) P.setProcessEnvironment(Options.Env);
  if (Options.OpenFiles > 0 || Options.FileSize > 0) {
    P.setChildProcessModifier(
        [files = Options.OpenFiles, size = Options.FileSize, kills = Options.FileSizeKills] {
          rlimit limit{};
          if (files > 0) {
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = files;
            ::setrlimit(RLIMIT_NOFILE, &limit);
          }
          if (size > 0) {
            limit = {size, size};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, kills ? SIG_DFL : SIG_IGN);
          }
        });
  }
  P.start(Program, Args);
}

inline void StartCli(QProcess& P, const QStringList& Args, const TRunOptions& Options = {}) {
  StartProgram(P, QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli"), Args, Options);
}

inline TRun Finish(QProcess& P, int LimitMs) {
  TRun r;
  if (!P.waitForFinished(LimitMs)) {
    ADD_FAILURE() << P.program().toStdString() << " did not end within " << LimitMs << " ms";
    P.kill();
    P.waitForFinished(2000);
    return r;
  }
  r.ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
  r.Out = P.readAllStandardOutput();
  r.Err = P.readAllStandardError();
  return r;
}

inline TRun RunProgram(const QString& Program, const QStringList& Args,
                       const TRunOptions& Options = {}) {
  QProcess p;
  StartProgram(p, Program, Args, Options);
  return Finish(p, Options.LimitMs);
}

inline TRun RunCli(const QStringList& Args, const TRunOptions& Options = {}) {
  return RunProgram(QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli"), Args, Options);
}

}  // namespace kadrin::test
