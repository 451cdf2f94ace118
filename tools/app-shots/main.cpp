// Pictures of the program's windows as a user sees them: the main window,
// the arranger and the controller status window on a project, at rest and
// while playing on the internal clock, the marker list window and the marker
// editor, and every page of the settings dialog.
// kadrin-app-shots DIR PROJECT

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

#include "pictures/picturefiles.h"
#include "platform/processend.h"
#include "playback/showplayer.h"
#include "show/show.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/appsetup.h"
#include "ui/shell/mainform.h"
#include "ui/shell/optionsform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/markereditor.h"
#include "ui/timeline/markerfinder.h"
#include "ui/widgets/icons.h"

using namespace kadrin;

namespace {

bool Save(QWidget* W, const QString& Dir, const QString& Name) {
  const QImage img = W->grab().toImage();
  const QString file = QDir(Dir).filePath(Name + QStringLiteral(".png"));
  const bool ok = !img.isNull() && img.save(file);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
  return ok;
}

// Every icon of the program at 20 and 40 pixels, drawn at the screen's pixel
// ratio, with its name: one sheet to judge them side by side.
bool SaveIconSheet(const QString& Dir, qreal Dpr) {
  constexpr int kCell = 110, kRow = 52;
  QImage img(QSize(4 * kCell, (kIconKinds + 3) / 4 * kRow + 8) * Dpr, QImage::Format_ARGB32);
  img.setDevicePixelRatio(Dpr);
  img.fill(QColor(240, 240, 240));
  QPainter p(&img);
  QFont small = p.font();
  small.setPixelSize(9);
  p.setFont(small);
  for (int k = 0; k < kIconKinds; ++k) {
    const auto kind = static_cast<TIconKind>(k);
    const QPoint at(k % 4 * kCell + 4, k / 4 * kRow + 4);
    PaintIcon(p, QRectF(at, QSizeF(20, 20)), kind);
    PaintIcon(p, QRectF(at + QPoint(0, 22), QSizeF(20, 20)), kind, false);
    PaintIcon(p, QRectF(at + QPoint(24, 0), QSizeF(40, 40)), kind);
    p.drawText(QRect(at + QPoint(0, 42), QSize(kCell - 4, 10)), Qt::AlignLeft, IconName(kind));
  }
  p.end();
  const QString file = QDir(Dir).filePath(QStringLiteral("icons.png"));
  const bool ok = img.save(file);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
  return ok;
}

void Wait(int Ms) {
  QEventLoop loop;
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Each page of the settings dialog; the projectors differ, so the "Alle" tab
// shows what it does with mixed values.
bool SaveOptionPages(TSettings Settings, const QString& Dir) {
  Settings.Projectors[1].Carousel = false;
  Settings.Projectors[2].TrayMode = 2;
  Settings.Projectors[3].ProScreen = 1;
  Settings.Projectors[4].CyclusTime = 2500;
  TOptionsContext context;
  context.OutputDevices = {QStringLiteral("Standardgerät"),
                           QStringLiteral("Eingebaute Soundkarte")};
  context.InputDevices = {QStringLiteral("Standardgerät")};
  context.HasAudioOutput = false;
  context.Hardware = QStringLiteral("Steuergerät Version 3.2");
  TOptionsForm options(Settings, context);
  options.show();
  const char* const names[TOptionsForm::kPages] = {"general", "display",    "audio", "projectors",
                                                   "events",  "avhardware", "paths", "screen"};
  bool ok = true;
  for (int i = 0; i < TOptionsForm::kPages; ++i) {
    options.Pages()->setCurrentIndex(i);
    Wait(200);
    ok &= Save(&options, Dir, QStringLiteral("options-") + QLatin1String(names[i]));
  }
  // Typed numbers the dialog refuses, with what it says about them.
  options.findChild<QLineEdit*>(QStringLiteral("AutoSaveTime"))->setText(QStringLiteral("abc"));
  options.findChild<QTableWidget*>(QStringLiteral("ScreenMatrix"))
      ->item(2, 1)
      ->setText(QStringLiteral("x5"));
  for (const int page : {int{TOptionsForm::General}, int{TOptionsForm::Screen}}) {
    options.Pages()->setCurrentIndex(page);
    Wait(200);
    ok &= Save(
        &options, Dir,
        QStringLiteral("options-") + QLatin1String(names[page]) + QStringLiteral("-bad-input"));
  }
  return ok;
}

// The marker list window on the show's markers, and the marker editor on
// its second marker, then with a position and a CD-player command it refuses
// or takes.
bool SaveMarkerWindows(TMainForm& Form, const QString& Dir) {
  Form.MenuAction(QStringLiteral("MarkerFinden1"))->trigger();
  auto* finder =
      qobject_cast<TFindMarkerForm*>(Form.ToolWindow(TMainForm::TToolWindow::MarkerList));
  if (!finder) {
    std::printf("FAILED no marker list window\n");
    return false;
  }
  Wait(300);
  bool ok = Save(finder, Dir, QStringLiteral("marker-finder"));
  {
    TMarkerEditor editor(Form.Show().Markers(), 1, 0, Form.Settings().Display.SecMode, &Form);
    editor.show();
    Wait(200);
    ok &= Save(&editor, Dir, QStringLiteral("marker-editor"));
    editor.findChild<QLineEdit*>(QStringLiteral("meStart"))->setText(QStringLiteral("01:75.00"));
    editor.findChild<QComboBox*>(QStringLiteral("CBoxMode"))->setCurrentIndex(1);
    Wait(200);
    ok &= Save(&editor, Dir, QStringLiteral("marker-editor-bad-input"));
  }
  finder->close();
  return ok;
}

int Run(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication();
  if (argc != 3) {
    std::fprintf(stderr, "Aufruf: kadrin-app-shots ORDNER PROJEKT\n");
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
  form.ShowStatusWindow(true);
  Wait(800);
  bool ok = SaveIconSheet(dir, form.devicePixelRatioF());
  // The whole screen: where the windows stand, with the window manager's
  // frames when one runs.
  const QString desktop = QDir(dir).filePath(QStringLiteral("desktop.png"));
  const bool wrote = form.screen()->grabWindow(0).save(desktop);
  std::printf("%s %s\n", wrote ? "wrote" : "FAILED", qPrintable(desktop));
  ok &= wrote && Save(&form, dir, QStringLiteral("main-window"));
  ok &= Save(&form.Arranger(), dir, QStringLiteral("arranger"));
  ok &= Save(&form.StatusWindow(), dir, QStringLiteral("status-window"));
  // Playing from a little before the first dissolves.
  form.UserMoveLocator(4000);
  form.StartPlay();
  Wait(2500);
  ok &= Save(&form, dir, QStringLiteral("main-window-playing"));
  ok &= Save(&form.Arranger(), dir, QStringLiteral("arranger-playing"));
  ok &= Save(&form.StatusWindow(), dir, QStringLiteral("status-window-playing"));
  form.StopPlay();
  ok &= SaveMarkerWindows(form, dir);
  ok &= SaveOptionPages(form.Settings(), dir);
  form.Show().SetModified(false);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  kadrin::EndProcess(Run(argc, argv));
}
