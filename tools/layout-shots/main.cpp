// Pictures of the whole screen after each of the five layout presets, on a
// project: where the windows stand, with the window manager's frames when one
// runs. The places of tool windows the program does not build yet are drawn
// as dashed outlines with their names. kadrin-layout-shots DIR PROJECT

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "pictures/picturefiles.h"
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

// The remembered places of the open tool windows that do not exist yet.
void DrawPlannedWindows(QImage& Img, TMainForm& Form, qreal Dpr) {
  const TWindowLayout& l = Form.Layout();
  // The tray editor and the virtual screen fill the band above the arranger.
  const int band = std::max(Form.Arranger().frameGeometry().top() - l.TrayEditor.Top, 40);
  const struct {
    TMainForm::TToolWindow w;
    const TWindowPlace& p;
    const char* name;
    QSize size;  // for places without one
  } planned[] = {
      {TMainForm::TToolWindow::MarkerList, l.FindMarker, "Marker-Liste", {}},
      {TMainForm::TToolWindow::TitleEditor, l.TitleEditor, "Titel-Editor", {}},
      {TMainForm::TToolWindow::TrayEditor, l.TrayEditor, "Virtuelles Magazin", {0, band}},
      {TMainForm::TToolWindow::LightTable, l.SlideSorter, "Leuchtpult", {}},
      {TMainForm::TToolWindow::VirtualScreen, l.VirtualScreen, "Virtuelle Leinwand", {208, band}},
  };
  // Drawn in the windows' coordinates, on the screen's pixels.
  Img.setDevicePixelRatio(Dpr);
  QPainter p(&Img);
  for (const auto& w : planned) {
    if (!w.p.Visible || Form.ToolWindow(w.w)) continue;
    QRect r(w.p.Left, w.p.Top, w.p.Width, w.p.Height);
    if (w.size.width() > 0) r.setWidth(w.size.width());
    if (w.size.height() > 0) r.setHeight(w.size.height());
    p.setPen(QPen(QColor(200, 0, 0), 2, Qt::DashLine));
    p.setBrush(QColor(255, 230, 230, 160));
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.setPen(QColor(150, 0, 0));
    p.drawText(r.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("%1 (noch nicht gebaut)").arg(QString::fromUtf8(w.name)));
  }
}

int Run(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication();
  if (argc != 3) {
    std::fprintf(stderr, "Aufruf: kadrin-layout-shots ORDNER PROJEKT\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);
  InstallPictureConverter();
  TMainForm form;
  form.SetProjectToOpen(QString::fromLocal8Bit(argv[2]));
  form.show();
  form.StartUp();
  form.Settings().General.GlobalMode = 2;  // the internal clock: no sound card needed
  form.ApplySettings();
  const char* const presets[] = {"LayoutI1", "LayoutII1", "LayoutIII1", "LayoutIV1", "LayoutV1"};
  const QRect area = form.screen()->availableGeometry();
  const QString size = QStringLiteral("%1x%2").arg(area.width()).arg(area.height());
  bool ok = true;
  for (int i = 0; i < 5; ++i) {
    form.MenuAction(QString::fromLatin1(presets[i]))->trigger();
    for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&form.Arranger()),
                       static_cast<QWidget*>(&form.StatusWindow())})
      WaitUntilFramed(w, 3000);
    Wait(1200);  // the window manager's last moves and the first paints
    QImage screen = form.screen()->grabWindow(0).toImage();
    DrawPlannedWindows(screen, form, form.screen()->devicePixelRatio());
    const QString file =
        QDir(dir).filePath(QStringLiteral("layout-%1-%2.png").arg(i + 1).arg(size));
    const bool wrote = screen.save(file);
    std::printf("%s %s\n", wrote ? "wrote" : "FAILED", qPrintable(file));
    const auto frame = [](const QWidget* W) {
      const QRect r = W->frameGeometry();
      return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    std::printf("  main %s, arranger %s, status %s\n", qPrintable(frame(&form)),
                qPrintable(frame(&form.Arranger())), qPrintable(frame(&form.StatusWindow())));
    ok &= wrote;
  }
  form.Show().SetModified(false);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  kadrin::EndProcess(Run(argc, argv));
}
