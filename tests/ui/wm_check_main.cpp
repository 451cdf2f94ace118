// kadrin-wm-check: starts the program's windows on the display it is given
// (with or without a window manager) and checks on the screen itself that
// nothing of ours covers the main window's menu, tools, transport, time
// display and meters, and that the captions on the display are the windows'
// own. Prints what is wrong; exit code 1 then.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "platform/processend.h"
#include "show/show.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/appsetup.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/widgets/windowplace.h"

using namespace kadrin;

namespace {

void Wait(int Ms) {
  QEventLoop loop;
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The share of W's pixels that the screen shows differently from W's own
// picture: 0 when nothing covers it.
double Covered(const QImage& Screen, QWidget* W) {
  const QImage own = W->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect at(W->mapToGlobal(QPoint(0, 0)), own.size());
  const QImage seen = Screen.copy(at).convertToFormat(QImage::Format_RGB32);
  int differ = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x)
      if (own.pixel(x, y) != seen.pixel(x, y)) ++differ;
  return own.isNull() ? 1.0 : double(differ) / (own.width() * own.height());
}

int Run(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication();
  TMainForm form;
  form.show();
  form.StartUp();
  form.ShowStatusWindow(true);
  for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&form.Arranger()),
                     static_cast<QWidget*>(&form.StatusWindow())})
    WaitUntilFramed(w, 3000);
  Wait(1500);  // the window manager's last moves and the first paints
  const QImage screen = form.screen()->grabWindow(0).toImage();
  if (argc > 1) screen.save(QString::fromLocal8Bit(argv[1]));
  int failures = 0;
  auto check = [&](const char* Name, QWidget* W) {
    if (!W) {
      std::printf("%s: missing\n", Name);
      ++failures;
      return;
    }
    if (!W->isVisible()) {
      std::printf("%s: not shown in this mode\n", Name);
      return;
    }
    const double c = Covered(screen, W);
    std::printf("%s at %d,%d: %.1f %% covered\n", Name, W->mapToGlobal(QPoint(0, 0)).x(),
                W->mapToGlobal(QPoint(0, 0)).y(), 100 * c);
    if (c > 0.02) ++failures;
  };
  check("menu bar", form.menuBar());
  for (const char* name : {"BtnStart", "BtnStop", "BtnSync", "TimeDisplay", "LevelPanel",
                           "SpeedPanel", "AudioControlPanel"})
    check(name, form.findChild<QWidget*>(QString::fromLatin1(name)));
  const auto frames = [](QWidget* W) {
    const QRect r = W->frameGeometry();
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  };
  std::printf("frames: main %s, arranger %s, status %s\n", qPrintable(frames(&form)),
              qPrintable(frames(&form.Arranger())), qPrintable(frames(&form.StatusWindow())));
  // The caption the X server holds is the window's own, not lengthened by Qt.
  for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&form.Arranger())}) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                          QStringLiteral("_NET_WM_NAME")});
    xprop.waitForFinished(5000);
    const QString said = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const QString want = QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(w->windowTitle());
    std::printf("caption: %s\n", qPrintable(said));
    if (said != want) {
      std::printf("the caption should read %s\n", qPrintable(want));
      ++failures;
    }
  }
  if (form.Arranger().frameGeometry().intersects(form.frameGeometry())) {
    std::printf("the arranger's frame overlaps the main window's\n");
    ++failures;
  }
  form.Show().SetModified(false);
  form.close();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  EndProcess(Run(argc, argv));
}
