// The main window's displays while the sound card plays: the two level
// meters, the spectrum, the "OVER" indicator and the audio headers' peaks,
// refreshed by a 50 ms timer; the time source and control signal names in the arranger's
// status bar; the two speed buttons for snapping and the grid.

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/show.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/mediapanel.h"
#include "ui/widgets/analyzer.h"
#include "ui/widgets/levelmeter.h"

namespace kadrin {

namespace {

constexpr int kDisplayMs = 50;
constexpr int kStatusModePanel = 5;
constexpr int kStatusSignalPanel = 6;

QString TimeSourceName(TTimeSource Mode) {
  switch (Mode) {
    case TTimeSource::Hdr:
      return QStringLiteral("HDR");
    case TTimeSource::Ext:
      return QStringLiteral("EXT");
    case TTimeSource::Int:
      return QStringLiteral("INT");
    case TTimeSource::Remote:
      return QStringLiteral("solant");
  }
  return {};
}

QString CueSignalName(int Mode) {
  static const char* const kNames[] = {"Tonlink", "digital Tonlink", "Varilink"};
  return QString::fromLatin1(kNames[std::clamp(Mode, 0, 2)]);
}

}  // namespace

void TMainForm::ConnectLevels() {
  displayTimer_.setInterval(kDisplayMs);
  displayTimer_.setTimerType(Qt::PreciseTimer);
  connect(&displayTimer_, &QTimer::timeout, this, &TMainForm::DisplayTimerTick);
  connect(ToolButton("BtnOver"), &QToolButton::clicked, this, &TMainForm::ResetOverload);
  // Showing or hiding the spectrum from "Fenster" is remembered.
  connect(actions_.value(QStringLiteral("SpektrumAnalyzer1")), &QAction::triggered, this,
          [this](bool On) {
            settings_.Audio.SpectrumVisible = On;
            if (!On) findChild<TSpectrum*>(QStringLiteral("Spectrum"))->Clear();
          });
  // A click into the hover panel also takes the overload back, and the
  // panel is cleared with it.
  connect(arranger_, &TArrangerForm::OnStatusClick, this, [this] {
    if (!player_->Transport().Overload()) return;
    ResetOverload();
    arranger_->StatusPanel(0)->clear();
  });
  // The snap buttons change the settings and the panels at once.
  connect(ToolButton("BtnLocatorMagnet"), &QToolButton::clicked, this, [this](bool On) {
    settings_.Display.SnapToMarker = On;
    settings_.Display.SnapToEvent = On;
    ApplySnapping();
    show_->SetModified(true);  // the settings are saved with the project
  });
  connect(ToolButton("BtnEventGitter"), &QToolButton::clicked, this, [this](bool On) {
    // A grid that is shown is a grid the events snap to.
    settings_.Display.DrawGrid = On;
    settings_.Display.SnapToGrid = On;
    ApplySnapping();
    show_->SetModified(true);
  });
}

void TMainForm::StartLevels() {
  ShowOverload(false);
  if (player_->Transport().Mode() == TTimeSource::Hdr) displayTimer_.start();
}

void TMainForm::StopLevels() {
  displayTimer_.stop();
  for (const char* name : {"LevelMeterLeft", "LevelMeterRight"})
    findChild<TLevelMeter*>(QString::fromLatin1(name))->Clear();
  findChild<TSpectrum*>(QStringLiteral("Spectrum"))->Clear();
  arranger_->ResetTrackPeaks();
  arranger_->StatusPanel(0)->clear();
}

void TMainForm::DisplayTimerTick() {
  const TTransport& t = player_->Transport();
  if (t.Overload()) ShowOverload(true);
  const TLevels levels = t.OutputLevels();
  findChild<TLevelMeter*>(QStringLiteral("LevelMeterLeft"))->SetValue(levels.Left);
  findChild<TLevelMeter*>(QStringLiteral("LevelMeterRight"))->SetValue(levels.Right);
  // The spectrum costs a transform per tick; only for a panel that is shown.
  if (!ToolPanelNamed("SpectrumPanel")->isHidden())
    findChild<TSpectrum*>(QStringLiteral("Spectrum"))->SetBands(t.OutputSpectrum());
  if (settings_.Audio.ShowTrackVolume) arranger_->ShowTrackPeaks(t.TrackPeaks());
}

void TMainForm::ShowOverload(bool On) {
  QToolButton* over = ToolButton("BtnOver");
  QPalette p = over->parentWidget()->palette();
  if (On) p.setColor(QPalette::ButtonText, Qt::red);
  over->setPalette(p);
}

void TMainForm::ResetOverload() {
  player_->Transport().ResetOverload();
  ShowOverload(false);
}

void TMainForm::ApplyLevelSettings() {
  // The spectrum and the level meters show the sound card's output: only in
  // the hard-disk mode. The timecode LED only means something with the
  // controller's timecode; with the remote peer's clock, it starts and stops.
  const TTimeSource mode = player_->Transport().Mode();
  const bool hdr = mode == TTimeSource::Hdr;
  findChild<QWidget*>(QStringLiteral("LevelPanel"))->setVisible(hdr);
  // Recording goes with the level meters.
  ToolButton("BtnRecord")
      ->setEnabled(hdr && !player_->Transport().Playing() && Available(ToolButton("BtnRecord")));
  for (const char* name : {"TimeCodeLed", "TimeCodeLabel"})
    findChild<QWidget*>(QString::fromLatin1(name))->setVisible(mode == TTimeSource::Ext);
  for (const char* name : {"BtnStart", "BtnStop"})
    ToolButton(name)->setEnabled(mode != TTimeSource::Remote);
  actions_.value(QStringLiteral("SpektrumAnalyzer1"))->setVisible(hdr);
  QFrame* spectrum = ToolPanelNamed("SpectrumPanel");
  const bool show = hdr && settings_.Audio.SpectrumVisible;
  if (spectrum->isHidden() == show) ShowToolPanel(spectrum, show);
  arranger_->StatusPanel(kStatusModePanel)->setText(TimeSourceName(player_->Transport().Mode()));
  arranger_->StatusPanel(kStatusSignalPanel)
      ->setText(CueSignalName(settings_.General.CueSignalMode));
  QSignalBlocker magnet(ToolButton("BtnLocatorMagnet"));
  QSignalBlocker grid(ToolButton("BtnEventGitter"));
  ToolButton("BtnLocatorMagnet")->setChecked(settings_.Display.SnapToMarker);
  ToolButton("BtnEventGitter")->setChecked(settings_.Display.DrawGrid);
}

void TMainForm::ApplySnapping() {
  arranger_->ApplySnapping(settings_.Display);
}

}  // namespace kadrin
