// The whole program on the demo show, as a user plays it: the virtual
// controller on the serial port, the sound card (the test services' null
// sink), SYNC, start, a few seconds of play, stop, SYNC off. The controller's
// log must hold the connection, the show's commands and the goodbye.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/show.h"
#include "support/vcontroller.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"

namespace kadrin {
namespace {

TEST(MainFormPlay, TheDemoShowPlaysToTheController) {
  QTemporaryDir dir;
  QProcess demo;
  demo.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-cli"), {"demo", dir.filePath("demo")});
  ASSERT_TRUE(demo.waitForFinished(120000));
  ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

  test::TVirtualControllerProcess controller({});
  ASSERT_FALSE(controller.Path().isEmpty());
  TMainForm form;
  form.SetProjectToOpen(dir.filePath("demo/demo.kd5"));
  form.show();
  form.StartUp();
  ASSERT_EQ(form.Show().DiaTrack(0).Count() + form.Show().DiaTrack(1).Count() +
                form.Show().DiaTrack(2).Count(),
            16);
  form.Settings().General.GlobalMode = 0;     // the sound card's clock
  form.Settings().General.CueSignalMode = 0;  // commands on the serial line
  form.Settings().AVHardware.ComPort = 0;
  form.Settings().AVHardware.ComDevice[0] = controller.Path();
  form.ApplySettings();
  auto button = [&](const char* Name) { return form.findChild<QToolButton*>(Name); };

  QTest::mouseClick(button("BtnSync"), Qt::LeftButton);
  ASSERT_TRUE(button("BtnSync")->isChecked()) << "the controller did not connect";
  const auto hello = controller.WaitForCommands(1, 5000);
  ASSERT_FALSE(hello.isEmpty());
  EXPECT_TRUE(hello.first().value("cmd").toString().startsWith("G0"));

  form.UserMoveLocator(4000);
  const int before = static_cast<int>(controller.WaitForCommands(1000, 1500).size());
  QTest::mouseClick(button("BtnStart"), Qt::LeftButton);
  ASSERT_TRUE(form.Player().Transport().Playing());
  QTest::qWait(3500);
  EXPECT_GT(form.Player().Transport().Locator(), 6000);
  QTest::mouseClick(button("BtnStop"), Qt::LeftButton);
  EXPECT_FALSE(form.Player().Transport().Playing());
  // The dissolves of 4..7.5 s went out while playing.
  const int after = static_cast<int>(controller.WaitForCommands(1000, 1500).size());
  EXPECT_GT(after, before);

  QTest::mouseClick(button("BtnSync"), Qt::LeftButton);
  EXPECT_FALSE(button("BtnSync")->isChecked());
  const auto all = controller.Finish();
  QStringList cmds;
  for (const auto& e : all)
    if (e.contains("cmd")) cmds << e.value("cmd").toString();
  ASSERT_FALSE(cmds.isEmpty());
  EXPECT_EQ(cmds.last(), QStringLiteral("Q")) << cmds.join(' ').toStdString();
  form.Show().SetModified(false);
}

// The controller vanishing while playing: the show plays on, the status bar
// says so, SYNC comes up, and the stop works.
TEST(MainFormPlay, TheControllerVanishingWhilePlaying) {
  QTemporaryDir dir;
  auto controller = std::make_unique<test::TVirtualControllerProcess>(QStringList{});
  ASSERT_FALSE(controller->Path().isEmpty());
  TMainForm form;
  form.show();
  form.StartUp();
  form.Settings().General.GlobalMode = 2;  // the internal clock
  form.Settings().General.CueSignalMode = 0;
  form.Settings().AVHardware.ComPort = 0;
  form.Settings().AVHardware.ComDevice[0] = controller->Path();
  form.ApplySettings();
  auto button = [&](const char* Name) { return form.findChild<QToolButton*>(Name); };
  QTest::mouseClick(button("BtnSync"), Qt::LeftButton);
  ASSERT_TRUE(button("BtnSync")->isChecked());
  QTest::mouseClick(button("BtnStart"), Qt::LeftButton);
  ASSERT_TRUE(form.Player().Transport().Playing());
  controller.reset();  // the controller's end of the line goes away
  EXPECT_TRUE(QTest::qWaitFor([&] { return !button("BtnSync")->isChecked(); }, 5000));
  EXPECT_FALSE(form.Arranger().StatusPanel(1)->text().isEmpty());
  EXPECT_TRUE(form.Player().Transport().Playing());
  QTest::qWait(300);
  QTest::mouseClick(button("BtnStop"), Qt::LeftButton);
  EXPECT_FALSE(form.Player().Transport().Playing());
  form.Show().SetModified(false);
}

}  // namespace
}  // namespace kadrin
