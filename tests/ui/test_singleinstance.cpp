// One program per user: a later start hands its project over and ends; the
// first one is asked to open it.

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#include "ui/shell/singleinstance.h"

namespace kadrin {
namespace {

// The later start runs in a thread of its own: it waits for the answer while
// the first one's event loop serves it.
bool HandOverFromAnotherThread(const QString& Name, const QString& File) {
  std::atomic<bool> done{false}, answered{false};
  std::thread later([&] {
    TSingleInstance other(Name);
    answered = other.HandOver(File, 3000);
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
  later.join();
  return answered;
}

TEST(SingleInstance, ALaterStartHandsItsProjectOver) {
  QTemporaryDir dir;
  const QString name = dir.filePath("instance");
  TSingleInstance first(name);
  // Nobody listens yet: the project stays with the one that was started.
  EXPECT_FALSE(TSingleInstance(name).HandOver(QStringLiteral("/tmp/a.kd5"), 500));
  ASSERT_TRUE(first.Listen());
  QSignalSpy asked(&first, &TSingleInstance::OpenRequested);
  EXPECT_TRUE(HandOverFromAnotherThread(name, QStringLiteral("/tmp/Mein Projekt.kd5")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 1; }, 2000));
  EXPECT_EQ(asked[0][0].toString(), QStringLiteral("/tmp/Mein Projekt.kd5"));
  // Without a project the first one is only shown.
  EXPECT_TRUE(HandOverFromAnotherThread(name, QString()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 2; }, 2000));
  EXPECT_EQ(asked[1][0].toString(), QString());
}

TEST(SingleInstance, ACrashedRunsSocketIsReplacedAndStrangersAreCutOff) {
  QTemporaryDir dir;
  const QString name = dir.filePath("instance");
  {
    QFile stale(name);  // what a crash leaves behind
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  }
  TSingleInstance first(name);
  EXPECT_FALSE(TSingleInstance(name).HandOver(QString(), 500));
  ASSERT_TRUE(first.Listen());
  QSignalSpy asked(&first, &TSingleInstance::OpenRequested);
  QLocalSocket stranger;
  stranger.connectToServer(name);
  ASSERT_TRUE(stranger.waitForConnected(2000));
  stranger.write("DELETE /\n");
  stranger.flush();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 2000));
  EXPECT_EQ(asked.count(), 0);
}

}  // namespace
}  // namespace kadrin
