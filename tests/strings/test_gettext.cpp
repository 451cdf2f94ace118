// GetText as the program uses it: in this process (the library lies beside the test
// program) and in a probe program placed with and without the library.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "strings/gettext.h"

namespace {

TEST(GetText, ReadsTheLibraryBesideTheProgram) {
  ASSERT_TRUE(kadrin::TextLibraryAvailable());
  EXPECT_EQ(kadrin::GetText(36), QStringLiteral("&Datei"));
  EXPECT_EQ(kadrin::GetText(44), QStringLiteral("&Öffnen..."));
  EXPECT_EQ(
      kadrin::GetText(111),
      QStringLiteral("Das Projekt wurde geändert. Sollen die Änderungen gespeichert werden?"));
  // Text 267 has no conversion of its own, so the number is appended with QString::arg: "%1 %2"
  // takes the text first and then 3, giving "Projektor 3".
  EXPECT_EQ(QStringLiteral("%1 %2").arg(kadrin::GetText(267)).arg(3),
            QStringLiteral("Projektor 3"));
  // Zero, negative and too-large numbers give an empty string instead of failing.
  EXPECT_TRUE(kadrin::GetText(0).isEmpty());
  EXPECT_TRUE(kadrin::GetText(-7).isEmpty());
  EXPECT_TRUE(kadrin::GetText(100000).isEmpty());
}

// Filled from the probe's output; exitCode stays -1 when the probe crashed or did not end
// normally.
struct ProbeResult {
  int exitCode = -1;
  bool available = false;
  QMap<int, QString> texts;
};

// Runs a copy of strings_probe from its own folder, with the text library copied beside it
// when asked, and with LD_LIBRARY_PATH as given (unset when empty).
ProbeResult RunProbe(bool libraryBeside, bool withApp, const QString& libraryPath) {
  ProbeResult result;
  QTemporaryDir temp;
  EXPECT_TRUE(temp.isValid());
  // The probe is copied into "prog" and run from the separate "cwd" folder, so the working
  // directory never holds the library.
  const QDir root(temp.path());
  root.mkdir(QStringLiteral("prog"));
  root.mkdir(QStringLiteral("cwd"));
  const QString probe = root.filePath(QStringLiteral("prog/strings_probe"));
  EXPECT_TRUE(QFile::copy(QStringLiteral(KADRIN_BIN_DIR "/strings_probe"), probe));
  QFile(probe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (libraryBeside) {
    EXPECT_TRUE(QFile::copy(QStringLiteral(KADRIN_BIN_DIR "/libkd4str.so"),
                            root.filePath(QStringLiteral("prog/libkd4str.so"))));
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The inherited LD_LIBRARY_PATH is always dropped first, so only the case's own path, or none,
  // reaches the probe.
  env.remove(QStringLiteral("LD_LIBRARY_PATH"));
  if (!libraryPath.isEmpty()) env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(root.filePath(QStringLiteral("cwd")));
  QStringList args;
  if (withApp) args << QStringLiteral("--app");
  // 9999 has no text in any case, so it always checks the empty answer.
  args << QStringLiteral("36") << QStringLiteral("44") << QStringLiteral("9999");
  process.start(probe, args);
  EXPECT_TRUE(process.waitForFinished(60000));
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  // Nothing may go to standard error, even when the library is missing.
  EXPECT_TRUE(process.readAllStandardError().isEmpty());

  const QStringList lines =
      QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    if (line.startsWith(QStringLiteral("available="))) {
      result.available = line.endsWith('1');
    } else if (line.endsWith(']') && line.contains(QStringLiteral("=["))) {
      const qsizetype eq = line.indexOf(QStringLiteral("=["));
      // For "44=[&Öffnen...]", eq is 2: left gives "44", mid(4) gives "&Öffnen...]", and
      // chopped(1) removes the closing bracket.
      result.texts.insert(line.left(eq).toInt(), line.mid(eq + 2).chopped(1));
    }
  }
  return result;
}

TEST(GetText, FindsTheLibraryBesideTheProgramOrOnThePlatformPath) {
  struct Case {
    const char* name;
    bool libraryBeside;
    bool withApp;
    QString libraryPath;
    bool available;
  };
  const Case cases[] = {
      {"beside, no application object", true, false, QString(), true},
      {"beside, with application object", true, true, QString(), true},
      {"platform search", false, false, QStringLiteral(KADRIN_BIN_DIR), true},
      {"missing", false, false, QString(), false},
      {"missing, with application object", false, true, QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProbeResult r = RunProbe(c.libraryBeside, c.withApp, c.libraryPath);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.available, c.available);
    // All three lines must appear even without the library; their texts are then empty.
    ASSERT_EQ(r.texts.size(), 3);
    EXPECT_EQ(r.texts.value(36), c.available ? QStringLiteral("&Datei") : QString());
    EXPECT_EQ(r.texts.value(44), c.available ? QStringLiteral("&Öffnen...") : QString());
    EXPECT_TRUE(r.texts.value(9999).isEmpty());
  }
}

}  // namespace
