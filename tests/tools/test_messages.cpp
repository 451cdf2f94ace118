// The helper programs' faults as a user meets them: one German line that says
// what failed, with no text of the libraries they are built on.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace {

TEST(ToolMessages, FaultsAreOneGermanLine) {
  struct TCase {
    const char* Program;
    QStringList Args;
    const char* Says;
  };
  const TCase cases[] = {
      {"kadrin-vcontroller",
       {"--log", "/nonexistent/folder/log.jsonl", "--stdin-control"},
       "Das Protokoll „/nonexistent/folder/log.jsonl“ lässt sich nicht anlegen"},
      {"kadrin-vcontroller", {"--gibtsnicht"}, "unbekannte Option „gibtsnicht“"},
      {"kadrin-remote", {"--gibtsnicht", "poke", "Play", "1"}, "unbekannte Option „gibtsnicht“"},
      {"kadrin-remote", {"--service"}, "fehlerhafte Befehlszeile"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Program) + " " + c.Args.join(' ').toStdString());
    QProcess p;
    p.start(QStringLiteral(KADRIN_BIN_DIR "/") + QString::fromLatin1(c.Program), c.Args);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.Says))) << err.toStdString();
    for (const char* english : {"Unknown option", "No such file", "cannot"})
      EXPECT_FALSE(err.contains(QLatin1String(english))) << err.toStdString();
  }
}

}  // namespace
