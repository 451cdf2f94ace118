// A gallery of the timeline controls: opens them on a show file so they can
// be tried by hand, and with --shots DIR renders each state into PNG files.
// With --arranger it opens the arranger window on the show instead.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/markerlist.h"
#include "platform/wavepeaks.h"
#include "projectfile/showjson.h"
#include "show/audiotrack.h"
#include "show/auxtrack.h"
#include "show/diatrack.h"
#include "show/sample.h"
#include "show/show.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/auxpanel.h"
#include "ui/timeline/buttonpanel.h"
#include "ui/timeline/diapanel.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/statuspanel.h"
#include "ui/timeline/timelabel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/levelmeter.h"
#include "ui/widgets/logslider.h"

using namespace kadrin;

namespace {

// The gallery window; it plays the owner's part, wiring the controls' events.
class TGallery : public QWidget {
 public:
  // Builds every control and starts all time panels on the first minute (0 to 60000 ms, locator at
  // 12000), so they agree before any signal fires, then wires them. end, the scroll bar's full
  // range, is at least 600000 ms, or else the last marker plus a minute: a marker at 700000 gives
  // 760000.
  TGallery(TShow& Show, TWavePeaks& Peaks) : show_(Show), peaks_(Peaks) {
    setWindowTitle(QStringLiteral(" KADRIN  Steuerelemente"));
    auto* grid = new QGridLayout(this);
    grid->setSpacing(4);
    int32_t end = 600000;
    for (int i = 0; i < Show.Markers().Count(); ++i)
      end = std::max(end, Show.Markers()[i].Time + 60000);

    ruler = new TTimePanel;
    ruler->SetBevelOuter(TBevel::Lowered);
    ruler->setFixedHeight(28);
    ruler->setMinimumWidth(454);
    ruler->SetMarkerList(&Show.Markers());
    ruler->SetRange(0, 60000);
    ruler->SetLocator(12000);
    // The horizontal scroll bar spans the whole show, while its slider covers only the ruler's
    // first-minute slice; moving it later sets that slice through the OnTrack connections.
    hor = new TScrollPanel;
    hor->setFixedHeight(16);
    hor->SetShowTime(true);
    hor->SetRange(0, end);
    hor->SetSlider(0, 60000);
    hor->SetLocator(12000);
    ver = new TScrollPanel;
    ver->SetKind(TScrollPanel::spVertical);
    ver->SetSizeable(false);
    ver->setFixedWidth(16);
    ver->SetRange(0, 28);
    ver->SetSlider(0, 6);
    buttons = new TButtonPanel;
    buttons->setFixedWidth(20);
    buttons->setMinimumHeight(28 * 12);
    timeLabel = new TTimeLabel;
    timeLabel->SetValue(12000);
    timeLabel->setFixedSize(timeLabel->sizeHint());

    audio = new TAudioStatusPanel(nullptr, 0);
    audio->setFixedSize(115, 50);
    // The header keeps its own default title when the show's audio track has none. The dia and aux
    // headers below likewise set a title only when one exists.
    audio->SetTitle(Show.AudioTrack(0).Title().isEmpty() ? audio->Title()
                                                         : Show.AudioTrack(0).Title());
    audio->SetVolume(Show.AudioTrack(0).Volume());
    audio->SetMuted(Show.AudioTrack(0).Muted());
    dia = new TDiaStatusPanel(nullptr, 8);
    dia->setFixedSize(115, 50);
    if (!Show.DiaTrack(0).Title().isEmpty()) dia->SetTitle(Show.DiaTrack(0).Title());
    dia->SetInActive(Show.DiaTrack(0).InActive());
    aux = new TAuxStatusPanel(nullptr, 24);
    aux->setFixedSize(115, 50);
    if (!Show.AuxTrack(0).Title().isEmpty()) aux->SetTitle(Show.AuxTrack(0).Title());

    auto* headers = new QVBoxLayout;
    headers->addWidget(audio);
    headers->addWidget(dia);
    headers->addWidget(aux);
    headers->addWidget(timeLabel);
    headers->addStretch();
    // The strip with the locator's handle and the range markers above the ruler.
    strip = new TLocatorPanel;
    strip->SetBevelOuter(TBevel::Lowered);
    strip->setFixedHeight(16);
    strip->SetDrawGriff(true);
    strip->SetUseMarkers(true);
    strip->SetMarkerList(&Show.Markers());
    strip->SetRange(0, 60000);
    strip->SetLocator(12000);
    strip->SetMarkerA(5000);
    strip->SetMarkerB(40000);
    auto* top = new QVBoxLayout;
    top->setSpacing(0);
    top->addWidget(strip);
    top->addWidget(ruler);
    grid->addLayout(top, 0, 2);
    grid->addWidget(hor, 1, 2);
    grid->addWidget(buttons, 2, 0);
    grid->addLayout(headers, 2, 1);
    grid->addWidget(ver, 2, 3);
    info = new QLabel;
    info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    info->setWordWrap(true);
    grid->addWidget(info, 2, 2);
    slides = new TDiaPanel;
    slides->setFixedHeight(50);
    slides->SetTrack(&Show.DiaTrack(0));
    slides->SetMarkerList(&Show.Markers());
    slides->SetRange(0, 60000);
    slides->SetLocator(12000);
    slides->SetAlpin(true);
    grid->addWidget(slides, 3, 2);
    sounds = new TAudioPanel;
    sounds->setFixedHeight(50);
    sounds->SetTrack(&Show.AudioTrack(0));
    sounds->SetWavePeaks(&Peaks);
    sounds->SetMarkerList(&Show.Markers());
    sounds->SetRange(0, 60000);
    sounds->SetLocator(12000);
    sounds->SetAlpin(true);
    sounds->SetWaveForm(true);
    grid->addWidget(sounds, 4, 2);
    grid->setColumnStretch(2, 1);

    // The show's first aux track, in the arranger's colours, following the
    // ruler like the slide track.
    auxPanel = new TAuxPanel;
    auxPanel->setFixedHeight(50);
    auxPanel->SetColor(Qt::black);
    auxPanel->SetTrack(&Show.AuxTrack(0));
    auxPanel->SetMarkerList(&Show.Markers());
    auxPanel->SetRange(0, 60000);
    auxPanel->SetLocator(12000);
    // rowCount() places the aux track on the first free row, which is row 5 after the audio track
    // on row 4.
    grid->addWidget(auxPanel, grid->rowCount(), 2);
    // The aux track takes its range and grid width from the ruler through a connection of its own,
    // separate from the one for the slide and audio tracks below.
    connect(ruler, &TBasePanel::OnRangeChanged, this, [this](TBasePanel*, int32_t a, int32_t b) {
      auxPanel->SetRange(a, b);
      auxPanel->SetGridWidth(ruler->GridWidth());
    });
    connect(ruler, &TBasePanel::OnLocatorChanged, auxPanel,
            [this](TBasePanel*, int32_t t) { auxPanel->SetLocator(t); });
    // SelectAll is called on whichever panel emitted the request, so selecting all in one track
    // leaves the other tracks alone.
    connect(auxPanel, &TMediaPanel::OnGlobalSelect, this,
            [](TMediaPanel* p, bool v, int i) { p->SelectAll(v, i); });
    // A signal-to-signal connection: a locator moved on the aux track is re-emitted as the ruler's
    // OnLocatorChanged and so reaches every control wired to that signal.
    connect(auxPanel, &TBasePanel::OnLocatorChanged, ruler, &TBasePanel::OnLocatorChanged);
    // Negative times are skipped, so the label keeps its last value.
    connect(auxPanel, &TMediaPanel::OnTimeInfo, this, [this](TMediaPanel*, int32_t t) {
      if (t >= 0) timeLabel->SetValue(t);
    });

    // The owner's part: the scroll bar and the zoom set the slice.
    connect(hor, &TScrollPanel::OnTrack, this,
            [this](TScrollPanel*, int32_t a, int32_t b) { ruler->SetRange(a, b); });
    connect(hor, &TScrollPanel::OnTrackSize, this,
            [this](TScrollPanel*, int32_t a, int32_t b) { ruler->SetRange(a, b); });
    connect(hor, &TScrollPanel::OnTrackEnd, this,
            [this](TScrollPanel*, int32_t a, int32_t b) { ruler->SetRange(a, b); });
    // After a zoom drag the scroll slider moves only if the span exceeds twice the ruler's width
    // in pixels, e.g. more than 908 ms at the minimum width of 454. min and max put a
    // right-to-left drag, where a > b, in order.
    connect(ruler, &TTimePanel::OnZoomEnd, this, [this](TTimePanel*, int32_t a, int32_t b) {
      if (std::abs(b - a) > 2 * ruler->width()) hor->SetSlider(std::min(a, b), std::max(a, b));
    });
    // The slide track follows the ruler's slice and grid.
    connect(ruler, &TBasePanel::OnRangeChanged, this, [this](TBasePanel*, int32_t a, int32_t b) {
      for (TMediaPanel* p :
           {static_cast<TMediaPanel*>(slides), static_cast<TMediaPanel*>(sounds)}) {
        p->SetRange(a, b);
        p->SetGridWidth(ruler->GridWidth());
      }
    });
    // Both track panels share the same wiring; the static_casts give the initializer list a single
    // element type.
    for (TMediaPanel* p : {static_cast<TMediaPanel*>(slides), static_cast<TMediaPanel*>(sounds)}) {
      connect(p, &TMediaPanel::OnGlobalSelect, this,
              [](TMediaPanel* p, bool v, int i) { p->SelectAll(v, i); });
      connect(p, &TBasePanel::OnLocatorChanged, ruler, &TBasePanel::OnLocatorChanged);
      connect(p, &TMediaPanel::OnTimeInfo, this, [this](TMediaPanel*, int32_t t) {
        if (t >= 0) timeLabel->SetValue(t);
      });
    }
    connect(strip, &TBasePanel::OnLocatorChanged, ruler, &TBasePanel::OnLocatorChanged);
    // The strip's own marker changes are written straight back into it, so it shows the new A and
    // B positions.
    connect(strip, &TBasePanel::OnMarkerAChanged, this,
            [this](TBasePanel*, int32_t t) { strip->SetMarkerA(t); });
    connect(strip, &TBasePanel::OnMarkerBChanged, this,
            [this](TBasePanel*, int32_t t) { strip->SetMarkerB(t); });
    connect(strip, &TBasePanel::OnMarkersChanged, this,
            [this](TBasePanel*, int, int32_t a, int32_t b) {
              strip->SetMarkerA(a);
              strip->SetMarkerB(b);
            });
    connect(ruler, &TBasePanel::OnRangeChanged, strip,
            [this](TBasePanel*, int32_t a, int32_t b) { strip->SetRange(a, b); });
    // The one place the locator fans out: the strip, both track panels, the ruler, the scroll bar
    // and the time label all take the new time. The aux track is not listed here because it
    // follows through its own connection above.
    connect(ruler, &TBasePanel::OnLocatorChanged, this, [this](TBasePanel*, int32_t t) {
      strip->SetLocator(t);
      slides->SetLocator(t);
      sounds->SetLocator(t);
      ruler->SetLocator(t);
      hor->SetLocator(t);
      timeLabel->SetValue(t);
    });
    // A help locator only updates the time label; no panel moves.
    connect(ruler, &TBasePanel::OnHelpLocatorChanged, this,
            [this](TBasePanel*, int32_t t) { timeLabel->SetValue(t); });
    // Grid and button changes only refresh the info text.
    connect(ruler, &TTimePanel::OnGridChanged, this, [this] { Report(); });
    connect(buttons, &TButtonPanel::OnOrderChanged, this, [this] { Report(); });
    connect(buttons, &TButtonPanel::OnButtonsChanged, this, [this] { Report(); });
    // The headers write what the user changes back into the show.
    connect(audio, &TStatusPanel::OnChange, this, [this] {
      show_.AudioTrack(0).SetMuted(audio->Muted());
      show_.AudioTrack(0).SetVolume(audio->Volume());
      Report();
    });
    connect(dia, &TStatusPanel::OnChange, this, [this] {
      show_.DiaTrack(0).SetTitle(dia->Title());
      show_.DiaTrack(0).SetInActive(dia->InActive());
      Report();
    });
    // A running level for the meter, so its hold can be watched.
    auto* meterTimer = new QTimer(this);
    // tick_ advances every 50 ms. For 60 of each 200 ticks (3 s of every 10 s) the peak follows a
    // sine between 2000 and 30000, and for the rest it is 0.
    connect(meterTimer, &QTimer::timeout, this, [this] {
      ++tick_;
      audio->SetPeak(tick_ % 200 < 60 ? static_cast<int32_t>(16000 + 14000 * std::sin(tick_ * 0.3))
                                      : 0);
    });
    meterTimer->start(50);
    Report();
  }

  // Rebuilds the text from the widgets' current values rather than from the show, so it shows what
  // the controls themselves report.
  void Report() {
    info->setText(
        QStringLiteral("Raster %1 ms, Beschriftung alle %2 ms\nSpuren sichtbar: Audio %3, "
                       "Dia %4, Aux %5\nAudio A: Lautstärke %6%7\nProjektor 1: %8%9")
            .arg(static_cast<double>(ruler->GridWidth()))
            .arg(ruler->LabelStep())
            .arg(buttons->AudioCount())
            .arg(buttons->DiaCount())
            .arg(buttons->AuxCount())
            .arg(audio->Volume())
            .arg(audio->Muted() ? QStringLiteral(", stumm") : QString())
            .arg(dia->Title())
            .arg(dia->InActive() ? QStringLiteral(", inaktiv") : QString()));
  }

  // Waits until the peaks of every sample of the audio track are in and drawn.
  void WaitForPeaks() {
    // Each sample's peaks get a Wait with 20000 as its limit, one sample after another. The 300 ms
    // local event loop then lets queued events such as repaints run before a caller renders.
    for (int i = 0; i < show_.AudioTrack(0).GetCount(); ++i)
      peaks_.Wait(show_.AudioTrack(0).Sample(i)->FileName(), 20000);
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // These are public so Shots can drive the controls directly. The layouts parent every one of
  // these widgets to the gallery, which deletes them along with itself.
  TTimePanel* ruler;
  TLocatorPanel* strip;
  TDiaPanel* slides;
  TAuxPanel* auxPanel;
  TAudioPanel* sounds;
  TScrollPanel* hor;
  TScrollPanel* ver;
  TButtonPanel* buttons;
  TTimeLabel* timeLabel;
  TAudioStatusPanel* audio;
  TDiaStatusPanel* dia;
  TAuxStatusPanel* aux;
  QLabel* info;

 private:
  // References: the show and the peak cache must outlive the gallery, as they do in main.
  TShow& show_;
  TWavePeaks& peaks_;
  int tick_ = 0;
};

// Renders a widget at device pixel ratio Dpr into DIR/NAME.png (NAME@2x.png for 2).
bool Save(QWidget* W, const QString& Dir, const QString& Name, qreal Dpr = 1.0) {
  // The image is Dpr times the widget's size in pixels, but with its device pixel ratio set, the
  // widget paints in its usual logical coordinates; a 115×50 header becomes a 230×100 image at 2.
  // The white fill gives any area the widget leaves unpainted a defined colour.
  QImage img(W->size() * Dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(Dpr);
  img.fill(Qt::white);
  W->render(&img);
  const QString file =
      QDir(Dir).filePath(Dpr == 1.0 ? Name + ".png" : Name + QStringLiteral("@2x.png"));
  const bool ok = img.save(file);
  // Every file is reported on stdout whether or not it was written, and the result goes back into
  // the caller's running ok.
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
  return ok;
}

// Builds a synthetic mouse event at P and delivers it synchronously with sendEvent. A release
// reports no buttons held, a move reports no changed button but B as held, and a press reports B
// for both.
void Send(QWidget* W, QEvent::Type T, Qt::MouseButton B, QPoint P) {
  const Qt::MouseButtons held =
      T == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(B);
  QMouseEvent e(T, P, W->mapToGlobal(P), T == QEvent::MouseMove ? Qt::NoButton : B, held, {});
  QApplication::sendEvent(W, &e);
}

// Drives the gallery through a fixed sequence of states and saves each one; it returns 0 only if
// every save succeeded, else 1. The window is shown, events are processed and peaks are awaited
// first, so layout and waveforms exist before the first render. Later steps build on the state
// that earlier ones leave behind.
int Shots(TGallery& G, const QString& Dir) {
  QDir().mkpath(Dir);
  G.resize(760, 560);
  G.show();
  QApplication::processEvents();
  G.WaitForPeaks();
  bool ok = true;
  for (qreal dpr : {1.0, 2.0}) {
    ok &= Save(&G, Dir, "gallery", dpr);
    ok &= Save(G.ruler, Dir, "ruler", dpr);
    ok &= Save(G.strip, Dir, "locator-strip", dpr);
    ok &= Save(G.audio, Dir, "header-audio", dpr);
  }
  // The locator's handle held down.
  const QPoint handle(G.strip->TimeToPixelClamped(G.strip->Locator()), 8);
  Send(G.strip, QEvent::MouseButtonPress, Qt::LeftButton, handle);
  ok &= Save(G.strip, Dir, "locator-strip-pressed", 2.0);
  Send(G.strip, QEvent::MouseButtonRelease, Qt::LeftButton, handle);
  // Each ruler mode is switched on, shot, and then switched back off in reverse order before the
  // next shot.
  G.ruler->SetMilliSec(true);
  ok &= Save(G.ruler, Dir, "ruler-millisec");
  G.ruler->SetSecmode(true);
  ok &= Save(G.ruler, Dir, "ruler-secmode");
  G.ruler->SetSecmode(false);
  G.ruler->SetMilliSec(false);
  G.ruler->SetRange(0, 3 * 3600000);
  ok &= Save(G.ruler, Dir, "ruler-hours");
  // This sets a 60 s slice for the zoom drag. The release below ends the drag, which may also move
  // the scroll slider through the OnZoomEnd connection.
  G.ruler->SetRange(15000, 75000);
  // A zoom drag half done, from right to left.
  Send(G.ruler, QEvent::MouseButtonPress, Qt::RightButton, QPoint(340, 10));
  Send(G.ruler, QEvent::MouseMove, Qt::RightButton, QPoint(120, 10));
  ok &= Save(G.ruler, Dir, "ruler-zooming");
  Send(G.ruler, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(120, 10));
  ok &= Save(G.hor, Dir, "scroll-horizontal");
  // Presses the scroll bar at the pixel that ValueToPos gives for 30000.
  Send(G.hor, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(G.hor->ValueToPos(30000), 8));
  ok &= Save(G.hor, Dir, "scroll-pressed");
  Send(G.hor, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(G.hor->ValueToPos(30000), 8));
  G.hor->SetSlider(0, 1000);
  ok &= Save(G.hor, Dir, "scroll-short-slider");
  ok &= Save(G.ver, Dir, "scroll-vertical");
  // The button panel is shot after four buttons are unchecked and a DropButton is done between
  // indexes 26 and 0, once at each ratio.
  for (int tag : {2, 9, 10, 25}) G.buttons->ButtonByTag(tag)->setChecked(false);
  G.buttons->DropButton(G.buttons->Buttons(26), G.buttons->Buttons(0));
  ok &= Save(G.buttons, Dir, "buttons", 1.0);
  ok &= Save(G.buttons, Dir, "buttons", 2.0);
  G.audio->SetPeak(24000);
  G.audio->SetMuted(true);
  ok &= Save(G.audio, Dir, "header-audio-meter");
  ok &= Save(G.audio, Dir, "header-audio-meter", 2.0);
  G.dia->SetInActive(true);
  ok &= Save(G.dia, Dir, "header-dia-inactive");
  ok &= Save(G.dia, Dir, "header-dia-inactive", 2.0);
  ok &= Save(G.aux, Dir, "header-aux");
  G.timeLabel->SetMilliSec(true);
  // 45296789 ms is 12 h 34 min 56.789 s, so every field of the label gets a non-zero value.
  G.timeLabel->SetValue(45296789);
  ok &= Save(G.timeLabel, Dir, "timelabel");
  // Each track panel is put back on the first minute before its shots, whatever the ruler's
  // earlier slice changes left in it.
  G.slides->SetRange(0, 60000);
  ok &= Save(G.slides, Dir, "slides");
  ok &= Save(G.slides, Dir, "slides", 2.0);
  G.slides->SetAlpin(false);
  G.slides->SelectElement(1, true);
  ok &= Save(G.slides, Dir, "slides-plain-selected");
  // The aux track: as loaded, then with a selection and a switched-off event.
  G.auxPanel->SetRange(0, 60000);
  ok &= Save(G.auxPanel, Dir, "aux");
  ok &= Save(G.auxPanel, Dir, "aux", 2.0);
  G.auxPanel->SelectElement(1, true);
  G.auxPanel->Track()->SetActive(2, false);
  ok &= Save(G.auxPanel, Dir, "aux-selected");
  ok &= Save(G.auxPanel, Dir, "aux-selected", 2.0);
  G.sounds->SetRange(0, 60000);
  ok &= Save(G.sounds, Dir, "audio");
  ok &= Save(G.sounds, Dir, "audio", 2.0);
  G.sounds->SetDisplaySpikes(false);
  G.sounds->SelectElement(0, true);
  ok &= Save(G.sounds, Dir, "audio-outline-selected");
  G.sounds->SetWaveForm(false);
  ok &= Save(G.sounds, Dir, "audio-plain");
  // Zoomed in below a peak block per column: the file itself is read.
  G.sounds->SetWaveForm(true);
  // A 3000 ms slice from 29500 to 32500.
  G.sounds->SetRange(29500, 32500);
  ok &= Save(G.sounds, Dir, "audio-direct");
  G.sounds->SetRange(0, 60000);
  // Envelope editing: the bare envelopes with a selected point.
  if (TSample* s = G.sounds->Track()->Sample(1)) {
    s->SetEnvelope({{0, 16384}, {s->DataLength() / 3, 28000, true}, {s->DataLength(), 9000}});
    G.sounds->Track()->SetEditMode(true);
    ok &= Save(G.sounds, Dir, "audio-edit");
    ok &= Save(G.sounds, Dir, "audio-edit", 2.0);
    G.sounds->Track()->SetEditMode(false);
  }
  // Everything changed above, with the tracks back on the first minute.
  G.hor->SetSlider(0, 60000);
  G.ruler->SetRange(0, 60000);
  // The final shot is of the whole window; the exit code is 0 only if every save succeeded.
  ok &= Save(&G, Dir, "gallery-changed");
  return ok ? 0 : 1;
}

// The arranger on the show with a few tracks shown and a selection, one shot.
int ArrangerShots(TArrangerForm& A, TWavePeaks& Peaks, const QString& Dir) {
  QDir().mkpath(Dir);
  std::array<int, kTrackButtons> tags{};
  // tags keeps the buttons in their natural order. downs presses 0, 1, 8 to 10 and 24, six buttons
  // in all, the same count that HeightForRows is given.
  std::array<bool, kTrackButtons> downs{};
  for (int i = 0; i < kTrackButtons; ++i) {
    tags[static_cast<size_t>(i)] = i;
    downs[static_cast<size_t>(i)] = i == 0 || i == 1 || (i >= 8 && i <= 10) || i == 24;
  }
  A.ButtonPanel()->SetOrder(tags, downs);
  A.resize(1000, A.HeightForRows(6));
  A.show();
  // Sets the shown slice to 0 to 50000, puts the locator at 14000 and selects the second slide
  // event. It then runs the same peak wait and 300 ms event loop as WaitForPeaks before the single
  // shot.
  A.HorScrollPanel()->SetSlider(0, 50000);
  A.CommitLocator(14000);
  A.Show().DiaTrack(0).SelectElement(1, true);
  for (int i = 0; i < A.Show().AudioTrack(0).GetCount(); ++i)
    Peaks.Wait(A.Show().AudioTrack(0).Sample(i)->FileName(), 20000);
  QEventLoop loop;
  QTimer::singleShot(300, &loop, &QEventLoop::quit);
  loop.exec();
  return Save(&A, Dir, QStringLiteral("arranger")) ? 0 : 1;
}

// 12 s of a 110 Hz tone that swells and fades every three seconds, written
// as 16-bit mono PCM by hand so that the gallery needs no sound library.
bool WriteDemoWave(const QString& Name) {
  // Writes a standard 44-byte RIFF/WAVE header, little-endian. The RIFF size is 36 plus the data
  // size, followed by a 16-byte fmt chunk with format 1 (PCM), one channel, 44100 Hz, 88200 bytes
  // per second, 2-byte blocks and 16 bits. The data chunk then holds 2 × 529200 = 1058400 bytes.
  constexpr int kRate = 44100;
  constexpr int kFrames = 12 * kRate;
  QByteArray data(44 + 2 * kFrames, '\0');
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>(v >> (8 * i));
  };
  auto put16 = [&](int at, uint16_t v) {
    data[at] = static_cast<char>(v);
    data[at + 1] = static_cast<char>(v >> 8);
  };
  data.replace(0, 4, "RIFF");
  put32(4, 36 + 2 * kFrames);
  data.replace(8, 8, "WAVEfmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, kRate);
  put32(28, 2 * kRate);
  put16(32, 2);
  put16(34, 16);
  data.replace(36, 4, "data");
  put32(40, 2 * kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // |sin(t·π/3)| repeats every 3 s, so the level swells from 0.15 at 0, 3, 6 and 9 s to 0.9 at
    // 1.5, 4.5 s and so on. Times 32000, the peak is 28800, inside the 16-bit range.
    const double level = 0.15 + 0.75 * std::abs(std::sin(t * M_PI / 3.0));
    const double v = level * std::sin(2.0 * M_PI * 110.0 * t);
    // The value is cast to int16_t first, so negative samples keep their two's-complement bits
    // when stored as uint16_t.
    put16(44 + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(v * 32000)));
  }
  QFile file(Name);
  // Fails if the file cannot be opened or if not every byte is written.
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}  // namespace

// Exits with 2 when the show file fails to load. Otherwise the exit code comes from the shot
// functions or from the event loop.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Zeigt die Steuerelemente der Zeitleiste."));
  parser.addHelpOption();
  parser.addOption({QStringLiteral("shots"),
                    QStringLiteral("Bilder aller Zustände in DIR schreiben"),
                    QStringLiteral("DIR")});
  parser.addOption({QStringLiteral("arranger"),
                    QStringLiteral("Das Arranger-Fenster statt der Steuerelemente zeigen")});
  parser.addPositionalArgument(QStringLiteral("show"), QStringLiteral("Show-Datei (JSON)"));
  parser.process(app);

  TShow show;
  const QStringList args = parser.positionalArguments();
  // With no show file, the default TShow is used and gets the demo content below.
  if (!args.isEmpty()) {
    QString error;
    if (!LoadShowJson(args.first(), show, error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      return 2;
    }
  }
  if (show.Markers().Count() == 0) {
    // Without markers of its own the gallery puts in a few to look at.
    for (auto [t, c] : {std::pair{25000, 0xFF0000u}, {41000, 0x0080FFu}, {48000, 0x00A000u}}) {
      TMarker m;
      m.Time = t;
      m.Color = c;
      show.Markers().Add(m);
    }
  }
  if (show.DiaTrack(0).Count() == 0) {
    // Likewise a few slide events, two of them dissolving into each other.
    for (auto [a, b, c, d] : {std::array{3000, 5000, 9000, 11000},
                              {13000, 15000, 20000, 22000},
                              {24000, 26000, 31000, 34000}}) {
      // The four values are start, fade-in end, fade-out start and fade-out end, in ms.
      TCue cue;
      cue.Start = a;
      cue.FadeInEnd = b;
      cue.FadeOutStart = c;
      cue.FadeOutEnd = d;
      show.DiaTrack(0).InsertCopy(cue);
    }
    show.DiaTrack(0).SetConnect(2, true);
  }
  if (show.AuxTrack(0).Count() == 0) {
    // And some aux events: relays on and off, a dimmer ramp, a group.
    struct {
      int32_t time;
      int32_t relays;
      bool on;
      const char* title;
    } const events[] = {{2000, 0x0003, true, "Licht"},
                        {9000, 0x0004, true, "Vorhang"},
                        {16000, 0x0003, false, "Aus"},
                        {30000, 0x7777, true, "Alle"},
                        {45000, 0x1010, true, ""}};
    for (const auto& e : events) {
      TAuxCue cue;
      cue.SetTime(e.time);
      cue.RelayMask = e.relays;
      cue.Command = e.on ? 1 : 0;
      cue.Title = QString::fromUtf8(e.title);
      show.AuxTrack(0).Add(cue);
    }
    // A ramp to 8 V over 10 s per full swing, and a jump to 3 V.
    show.AuxTrack(0).Element(1)->DimmerMask = 0x3;
    show.AuxTrack(0).Element(1)->Level = 800;
    show.AuxTrack(0).Element(1)->Rate = 10;
    show.AuxTrack(0).Element(4)->DimmerMask = 0x1;
    show.AuxTrack(0).Element(4)->Level = 300;
    show.AuxTrack(0).SetGroup(3, 1);
    show.AuxTrack(0).SetGroup(4, 1);
    show.BuildAuxList();
  }
  // Likewise sound on the first audio track: a generated wave in a temporary folder,
  // which also holds the peak cache.
  QTemporaryDir temp;
  // Declared before the gallery or arranger, so the peak cache and the temporary folder outlive
  // them. The folder and the generated wave are removed when main returns.
  TWavePeaks peaks(temp.path() + QStringLiteral("/peaks"));
  // Sound is generated only for an empty track, and only if the temporary folder could be created.
  if (show.AudioTrack(0).GetCount() == 0 && temp.isValid()) {
    const QString wave = temp.filePath(QStringLiteral("klang.wav"));
    if (WriteDemoWave(wave)) {
      TSample sample;
      sample.SetFileName(wave);
      sample.ShowWaveform = true;
      // Each row holds the show start, the file's in and out points, and the fade-in and fade-out
      // lengths. The fade-out starts its own length before the clip's end: for the first row that
      // is 2000 + 11000 − 0 − 2500 = 10500, and the fade-in ends at 3500.
      for (auto [start, in, out, fadeIn, fadeOut] : {std::array{2000, 0, 11000, 1500, 2500},
                                                     {16000, 3000, 12000, 0, 1000},
                                                     {30000, 4500, 6500, 0, 0}}) {
        sample.SetInPoint(in);
        sample.SetOutPoint(out);
        sample.SetStartTime(start);
        sample.SetFadeInEnd(start + fadeIn);
        sample.SetFadeOutStart(start + out - in - fadeOut);
        show.AudioTrack(0).AddSample(sample);
      }
    }
  }
  // With --arranger the gallery is never built, and --shots then takes the single arranger shot
  // instead.
  if (parser.isSet(QStringLiteral("arranger"))) {
    TArrangerForm arranger(show);
    arranger.SetWavePeaks(&peaks);
    if (parser.isSet(QStringLiteral("shots")))
      return ArrangerShots(arranger, peaks, parser.value(QStringLiteral("shots")));
    arranger.show();
    return app.exec();
  }
  TGallery gallery(show, peaks);
  // With --shots the gallery is rendered and main exits with the result of Shots, without entering
  // the event loop.
  if (parser.isSet(QStringLiteral("shots")))
    return Shots(gallery, parser.value(QStringLiteral("shots")));
  gallery.show();
  return app.exec();
}
