// The controller status window on a controller unit without a port: the
// values run through their ranges so the tiles can be tried by hand, and with
// --shots DIR every tile state is rendered into PNG files at 1x and 2x.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>

#include "controller/hardware.h"
#include "ui/playback/statustiles.h"
#include "ui/playback/statuswindow.h"

using namespace kadrin;

namespace {

// Renders a widget at device pixel ratio Dpr into DIR/NAME.png (NAME@2x.png for 2).
bool Save(QWidget* W, const QString& Dir, const QString& Name, qreal Dpr) {
  // The image is sized in device pixels and tagged with Dpr, so render paints in logical
  // coordinates; a 288x80 widget becomes 576x160 pixels at 2x.
  QImage img(W->size() * Dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(Dpr);
  // QImage does not clear its buffer, so it is filled first; any area the widget leaves unpainted
  // then comes out white.
  img.fill(Qt::white);
  W->render(&img);
  const QString file =
      QDir(Dir).filePath(Dpr == 1.0 ? Name + ".png" : Name + QStringLiteral("@2x.png"));
  const bool ok = img.save(file);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
  return ok;
}

// Sends a synthetic left-button event straight to W. For a release, the held buttons are empty, as
// they are after the button has gone up.
void Press(QWidget* W, QEvent::Type T, QPoint P) {
  const Qt::MouseButtons held = T == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(T, P, W->mapToGlobal(P), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}

// A show in progress: three projectors in different states, relays and dimmers.
void SetScene(THardware& Hw, TStatusWindow& W) {
  // Projector 3 is placed at x=216; relays sit 32 pixels apart from x=4 and dimmers from x=144,
  // all at y=40.
  W.SetProjectorShown(3, true, QPoint(216, 0));
  for (int i = 0; i < 4; ++i) W.SetRelayShown(i, true, QPoint(4 + 32 * i, 40));
  for (int i = 0; i < 3; ++i) W.SetDimmerShown(i, true, QPoint(144 + 32 * i, 40));
  // The arrays are indexed by projector. Brightness 1000, 480 and 0 give the full, half and dark
  // tiles saved in Shots, and projector 3 is the snapped one.
  const int pos[] = {7, 12, 80, 1};
  const int hell[] = {1000, 480, 0, 730};
  for (int i = 0; i < 4; ++i) {
    Hw.SetProjectorPos(i, pos[i]);
    Hw.SetProjectorBrightness(i, hell[i]);
  }
  Hw.SetProjectorSnap(3, true);
  // Relays 0 and 2 are on, so relay 0 and relay 1 give the on and off shots.
  Hw.SetRelay(0, true);
  Hw.SetRelay(2, true);
  const int volt[] = {1000, 523, 0};
  for (int i = 0; i < 3; ++i) Hw.SetDimmer(i, volt[i]);
}

// Returns 2 when DIR cannot be created, 1 if any image failed to save, and 0 otherwise.
int Shots(const QString& Dir) {
  if (!QDir().mkpath(Dir)) return 2;
  THardware hw;
  TStatusWindow w(&hw);
  w.resize(288, 80);
  SetScene(hw, w);
  // Showing the window and processing events once lets it lay out and size its tiles before render
  // is called.
  w.show();
  QApplication::processEvents();
  // ok is ANDed with each result, so one failure still lets the rest be written but turns the exit
  // code into 1.
  bool ok = true;
  for (qreal dpr : {1.0, 2.0}) {
    ok &= Save(&w, Dir, QStringLiteral("statuswindow"), dpr);
    ok &= Save(w.Projector(0), Dir, QStringLiteral("tile-projector-full"), dpr);
    ok &= Save(w.Projector(1), Dir, QStringLiteral("tile-projector-half"), dpr);
    ok &= Save(w.Projector(2), Dir, QStringLiteral("tile-projector-dark"), dpr);
    ok &= Save(w.Projector(3), Dir, QStringLiteral("tile-projector-snap"), dpr);
    ok &= Save(w.Relay(0), Dir, QStringLiteral("tile-relay-on"), dpr);
    ok &= Save(w.Relay(1), Dir, QStringLiteral("tile-relay-off"), dpr);
    ok &= Save(w.Dimmer(1), Dir, QStringLiteral("tile-dimmer"), dpr);
  }
  // Taken with the mouse: the frames of a dragged tile.
  Press(w.Projector(1), QEvent::MouseButtonPress, QPoint(5, 5));
  // Projector 1 and relay 1 are pressed without any move and stay pressed while their frames are
  // saved at both ratios.
  Press(w.Relay(1), QEvent::MouseButtonPress, QPoint(5, 5));
  for (qreal dpr : {1.0, 2.0}) {
    ok &= Save(w.Projector(1), Dir, QStringLiteral("tile-projector-dragged"), dpr);
    ok &= Save(w.Relay(1), Dir, QStringLiteral("tile-relay-dragged"), dpr);
  }
  // The presses are matched by releases before the window goes out of scope.
  Press(w.Projector(1), QEvent::MouseButtonRelease, QPoint(5, 5));
  Press(w.Relay(1), QEvent::MouseButtonRelease, QPoint(5, 5));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Zeigt das Statusfenster der Steuerung."));
  parser.addHelpOption();
  parser.addOption({QStringLiteral("shots"),
                    QStringLiteral("Bilder aller Zustände in DIR schreiben"),
                    QStringLiteral("DIR")});
  parser.process(app);
  // With --shots, the program renders, then returns Shots' exit code without entering the event
  // loop.
  if (parser.isSet(QStringLiteral("shots"))) return Shots(parser.value(QStringLiteral("shots")));

  THardware hw;
  TStatusWindow w(&hw);
  w.resize(288, 80);
  SetScene(hw, w);
  // Key presses reaching the window are printed with Qt's key code and flushed at once, so they
  // show up while testing by hand.
  QObject::connect(&w, &TStatusWindow::OnKeyPress, [](QKeyEvent* E) {
    std::printf("Taste %d\n", E->key());
    std::fflush(stdout);
  });
  // The values move as in a running show.
  int tick = 0;
  QTimer timer;
  // Every 50 ms, brightness and dimmers step and wrap within 0..1000 through % 1001; for example,
  // projector 1 at tick 4 gets (100+300)%1001 = 400.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++tick;
    for (int i = 0; i < THardware::kProjectorCount; ++i) {
      hw.SetProjectorBrightness(i, (tick * 25 + i * 300) % 1001);
      // Projector i moves one position each time tick%40 equals i, once per 40 ticks, wrapping
      // from 80 back to 0.
      if (tick % 40 == i) hw.SetProjectorPos(i, (hw.GetProjectorPos(i) + 1) % 81);
      // Snap is on for 60 ticks out of every 300, staggered by projector.
      hw.SetProjectorSnap(i, (tick / 60 + i) % 5 == 0);
    }
    // Relay i is on for 20 ticks out of every 60, shifted by i.
    for (int i = 0; i < THardware::kRelayCount; ++i) hw.SetRelay(i, (tick / 20 + i) % 3 == 0);
    for (int i = 0; i < THardware::kDimmerCount; ++i) hw.SetDimmer(i, (tick * 7 + i * 150) % 1001);
  });
  timer.start(50);
  w.show();
  return app.exec();
}
