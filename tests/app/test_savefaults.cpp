// Every writer of show files on a disk that fills up part-way: each one
// fails, says so, leaves the old file as it was and leaves no side file.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QProcess>
#include <csignal>
#include <functional>

#include "controller/legacyexport.h"
#include "platform/test_failingsink.h"
#include "projectfile/test_projectfile.h"

namespace kadrin::projecttest {
namespace {

using platformtest::TFailingSink;

QByteArray ReadAll(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Entries(const QString& Dir) {
  return QDir(Dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct TCliRun {
  int ExitCode = -1;
  QByteArray Err;
};

// kadrin-cli with the system's limit on the size of the files it writes: the
// kernel then takes the bytes up to the limit and refuses the rest, as a
// full disk does.
TCliRun RunCliWithFileLimit(const QStringList& Args, rlim_t Limit) {
  QProcess p;
  p.setChildProcessModifier([Limit] {
    const rlimit limit{Limit, Limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Without this the writer is killed instead of told.
    ::signal(SIGXFSZ, SIG_IGN);
  });
  p.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli"), Args);
  TCliRun r;
  if (!p.waitForFinished(60000)) return r;
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Err = p.readAllStandardError();
  return r;
}

using SaveFaults = ProjectFileTest;

TEST_F(SaveFaults, EveryWriterKeepsTheOldFileOnAFullDisk) {
  TShow show;
  FromJson(show, kRichShow);
  for (int t = 0; t < kSlideTracks; ++t) show.DiaTrack(t).SelectAll(true, -1);
  const QString json = Path("rich.json");
  {
    QString error;
    ASSERT_TRUE(SaveShowJson(show, json, error)) << error.toStdString();
  }

  // Write(Target, Sink, Error): one save; Sink null for the disk as it is.
  // The command-line rows fail through the file-size limit instead.
  using TWrite = std::function<bool(const QString&, TWriteSink*, QString&)>;
  struct TCase {
    const char* Name;
    QString Target;
    TWrite Write;
    QStringList Cli;  // arguments before the target
  };
  const TCase cases[] = {
      {"project",
       Path("neu.kd5"),
       [&](const QString& Target, TWriteSink* Sink, QString& Error) {
         TProjectFileOptions options = options_;
         options.Sink = Sink;
         return SaveShow(show, Target, true, options, Error);
       },
       {}},
      {"block",
       Path("neu.kb5"),
       [&](const QString& Target, TWriteSink* Sink, QString& Error) {
         TProjectFileOptions options = options_;
         options.Sink = Sink;
         return SaveShow(show, Target, false, options, Error);
       },
       {}},
      {"JSON",
       Path("neu.json"),
       [&](const QString& Target, TWriteSink* Sink, QString& Error) {
         return SaveShowJson(show, Target, Error, Sink);
       },
       {}},
      {"version 2/3 export",
       Path("neu.kdx"),
       [&](const QString& Target, TWriteSink* Sink, QString& Error) {
         return ExportLegacy(show, Target, Error, Sink);
       },
       {}},
      {"kadrin-cli convert", Path("cli.kd5"), nullptr, {"convert", json}},
      {"kadrin-cli export-kdx", Path("cli.kdx"), nullptr, {"export-kdx", json}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The size of the whole file, from a save that works.
    const QString scratch = Path(QStringLiteral("probe.") + QFileInfo(c.Target).suffix());
    QString error;
    if (c.Write) {
      ASSERT_TRUE(c.Write(scratch, nullptr, error)) << error.toStdString();
    } else {
      ASSERT_EQ(RunCliWithFileLimit(c.Cli + QStringList{scratch}, RLIM_INFINITY).ExitCode, 0);
    }
    const qint64 size = QFileInfo(scratch).size();
    ASSERT_GT(size, 200);
    ASSERT_TRUE(QFile::remove(scratch));

    const QByteArray old = "die alte Datei, die erhalten bleiben muss\n";
    {
      QFile f(c.Target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(old);
    }
    const QStringList before = Entries(dir_.path());
    // Nothing, something, all but the last byte.
    for (const qint64 room : {qint64{0}, size / 2, size - 1}) {
      SCOPED_TRACE(room);
      error.clear();
      if (c.Write) {
        TFailingSink sink(room, ENOSPC);
        EXPECT_FALSE(c.Write(c.Target, &sink, error));
        EXPECT_TRUE(error.contains(QStringLiteral("Kein Speicherplatz auf dem Gerät")))
            << error.toStdString();
      } else {
        const TCliRun r =
            RunCliWithFileLimit(c.Cli + QStringList{c.Target}, static_cast<rlim_t>(room));
        EXPECT_EQ(r.ExitCode, 2);
        error = QString::fromUtf8(r.Err);
        EXPECT_TRUE(error.contains(QStringLiteral("Die Datei ist zu groß"))) << r.Err.data();
      }
      EXPECT_TRUE(error.contains(QStringLiteral("„%1“").arg(c.Target))) << error.toStdString();
      EXPECT_EQ(ReadAll(c.Target), old);
      EXPECT_EQ(Entries(dir_.path()), before);
    }
  }
}

}  // namespace
}  // namespace kadrin::projecttest
