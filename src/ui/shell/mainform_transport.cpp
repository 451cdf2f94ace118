// The main window's transport controls: start, stop, the space bar, SYNC,
// "| <---", the time display and timecode LED, and the locks while playing.
// The transport itself is the engine's (TShowPlayer); this part only shows
// it and hands it the user's commands.

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "controller/hardware.h"
#include "platform/markerlist.h"
#include "playback/showplayer.h"
#include "show/show.h"
#include "show/showedit.h"
#include "strings/gettext.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/timelabel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/led.h"

namespace kadrin {

namespace {

constexpr int kTextMarkerName = 108;
constexpr int kTextUnderrun2 = 114;

}  // namespace

QToolButton* TMainForm::ToolButton(const char* Name) const {
  return findChild<QToolButton*>(QString::fromLatin1(Name));
}

void TMainForm::ConnectTransport() {
  TTransport& t = player_->Transport();
  ToolButton("BtnStart")->setCheckable(true);
  connect(ToolButton("BtnStart"), &QToolButton::clicked, this, [this] { StartPlay(); });
  connect(ToolButton("BtnStop"), &QToolButton::clicked, this, [this] { StopPlay(); });
  connect(ToolButton("BtnSync"), &QToolButton::toggled, this, &TMainForm::SyncToggled);
  connect(ToolButton("BtnGoToZero"), &QToolButton::clicked, this, [this] {
    if (player_->Transport().Playing()) return;
    // Back to the start of the show, the slice with it.
    TScrollPanel* bar = arranger_->HorScrollPanel();
    bar->SetSlider(0, bar->SliderMax() - bar->SliderMin());
    UserMoveLocator(0);
  });
  t.OnLocatorChange = [this](int32_t Ms) {
    // Playing: the arranger follows, scrolling with the locator unless
    // "NoScroll" is set, without giving the clock a new time.
    followingTransport_ = true;
    if (player_->Transport().Playing()) arranger_->CheckScroll(arranger_->TimePanel(), Ms, true);
    arranger_->MoveLocator(Ms);
    followingTransport_ = false;
    ShowLocator(Ms);
  };
  t.OnStarted = [this](int32_t) {
    SetPlayingLocks(true);
    StartLevels();
  };
  t.OnStopped = [this](TStopReason Reason) {
    StopLevels();
    SetPlayingLocks(false);
    if (Reason == TStopReason::Underrun)
      ShowError(GetText(TTransport::kTextUnderrun) + QLatin1Char('\n') + GetText(kTextUnderrun2));
  };
  t.OnError = [this](const QString& Text) { ShowError(Text); };
  // The controller's troubles: while playing only the arranger's status bar
  // tells (a dialog must not stand in the show's way), otherwise a dialog.
  THardware& h = player_->Hardware();
  h.OnErrorDialog = [this](THardware*, const QString& Text) { ReportController(Text); };
  h.OnInfoMessage = [this](THardware*, const QString& Text) { ReportController(Text); };
  h.OnConnectionLost = [this](THardware*) {
    QSignalBlocker b(ToolButton("BtnSync"));
    ToolButton("BtnSync")->setChecked(false);
    arranger_->StatusPanel(1)->setText(
        QStringLiteral("Die Verbindung zum Steuergerät ist abgebrochen"));
  };
  connect(statusWindow_, &TStatusWindow::OnKeyPress, this, [this](QKeyEvent* E) { HandleKey(E); });
  timer100_.setInterval(TTransport::kTickMs);
  connect(&timer100_, &QTimer::timeout, this, &TMainForm::Timer100Tick);
  timer100_.start();
  ShowLocator(t.Locator());
}

bool TMainForm::StartPlay() {
  TTransport& t = player_->Transport();
  if (t.Playing()) {
    ToolButton("BtnStart")->setChecked(true);
    return true;
  }
  const bool started = t.StartPlay();
  if (!started) ToolButton("BtnStart")->setChecked(false);
  return started;
}

void TMainForm::StopPlay() {
  if (player_->Transport().Playing()) player_->Transport().StopPlay();
}

void TMainForm::UserMoveLocator(int32_t Ms) {
  arranger_->CommitLocator(Ms);
}

void TMainForm::ConnectArranger() {
  TArrangerForm* a = arranger_;
  // A locator move in the arranger sets the show clock; a committed one also
  // sends the controller the state there.
  connect(a, &TArrangerForm::OnLocatorMoved, this, [this](int32_t T) {
    if (!followingTransport_ && !player_->Transport().Playing()) player_->Transport().SetLocator(T);
    ShowLocator(T);
  });
  connect(a, &TArrangerForm::OnLocatorCommitted, this, [this](int32_t T) {
    if (!player_->Transport().Playing()) player_->UserMoveLocator(T);
  });
  connect(a, &TArrangerForm::OnStartRequested, this, [this] { StartPlay(); });
  connect(a, &TArrangerForm::OnTimeDisplay, this, [this](int32_t T) {
    findChild<TTimeLabel*>(QStringLiteral("TimeDisplay"))->SetValue(T);
    ShowMarkerComment(T);
  });
  connect(a, &TArrangerForm::OnEditModeChanged, this,
          [this](bool On) { ToolButton("BtnEditMode")->setChecked(On); });
  connect(a, &TArrangerForm::OnKeyPressed, this, [this](QKeyEvent* E) {
    if (HandleKey(E)) E->accept();
  });
  // Queued: the arranger's close event has ended before the program closes.
  connect(a, &TArrangerForm::OnCloseRequested, this, &TMainForm::close, Qt::QueuedConnection);
  connect(a, &TArrangerForm::OnSaveRequested, this, &TMainForm::Speichern1Click);
}

void TMainForm::SyncToggled(bool Down) {
  if (settings_.General.CueSignalMode == 0) {
    // The serial controller: SYNC connects and disconnects it; connecting
    // sends the state at the locator as a locator move does.
    player_->Hardware().SetConnected(Down);
    if (Down && player_->Hardware().GetConnected())
      player_->UserMoveLocator(player_->Transport().Locator());
    QSignalBlocker b(ToolButton("BtnSync"));
    ToolButton("BtnSync")->setChecked(player_->Hardware().GetConnected());
  } else {
    player_->Transport().SetSync(Down);
  }
}

void TMainForm::ReportController(const QString& Text) {
  arranger_->StatusPanel(1)->setText(Text);
  if (!player_->Transport().Playing()) ShowError(Text);
}

void TMainForm::ShowLocator(int32_t Ms) {
  findChild<TTimeLabel*>(QStringLiteral("TimeDisplay"))->SetValue(Ms);
  emit OnLocatorShown(Ms);
}

void TMainForm::ShowMarkerComment(int32_t Ms) {
  // The comment of the last marker at or before the locator.
  const TMarkerList& markers = show_->Markers();
  const int i = markers.FirstIndexAfter(Ms) - 1;
  findChild<QLabel*>(QStringLiteral("CommentLabel"))
      ->setText(i >= 0 && i < markers.Count() ? markers[i].Comment : QString());
}

void TMainForm::SetPlayingLocks(bool Playing) {
  ToolButton("BtnStart")->setChecked(Playing);
  // While playing only the transport stays within reach: the menus, the
  // speed buttons and what would change the show or the time are locked.
  for (QAction* a : menuBar()->actions()) a->setEnabled(!Playing);
  LockShortcuts(Playing);
  arranger_->SetEditLocked(Playing);
  for (const char* name : {"SpeedPanel"})
    if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setEnabled(!Playing);
  for (const char* name : {"BtnSync", "BtnRecord", "BtnCdCopy", "BtnGoToZero"})
    ToolButton(name)->setEnabled(!Playing && Available(ToolButton(name)));
  // Recording goes with the level meters: only in the hard-disk mode.
  if (findChild<QWidget*>(QStringLiteral("LevelPanel"))->isHidden())
    ToolButton("BtnRecord")->setEnabled(false);
  // A play that ended by itself leaves the slow timer's work for later.
  if (Playing)
    slowTimer_.stop();
  else if (!closing_)
    slowTimer_.start();
}

void TMainForm::Timer100Tick() {
  // The timecode LED: lit while the controller's timecode runs.
  const bool running = player_->Hardware().GetControllerRunning();
  findChild<TLed*>(QStringLiteral("TimeCodeLed"))->SetOn(running);
}

bool TMainForm::HandleKey(QKeyEvent* E) {
  if (E->key() == Qt::Key_Space && E->modifiers() == Qt::NoModifier) {
    if (player_->Transport().Playing())
      StopPlay();
    else
      StartPlay();
    return true;
  }
  if (E->modifiers() == Qt::AltModifier && OpenMenuOfMnemonic(E->key())) return true;
  const bool plain = !(E->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (plain && (E->key() == Qt::Key_Plus || E->key() == Qt::Key_Minus) &&
      ToolButton("BtnZoomIn")->isEnabled()) {
    Zoom(E->key() == Qt::Key_Plus ? 2 : 3, E->key() == Qt::Key_Plus ? 3 : 2);
    return true;
  }
  if ((E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) &&
      !player_->Transport().Playing()) {
    // A marker at the locator, unless one stands there already.
    const int32_t at = player_->Transport().Locator();
    TMarkerList& markers = show_->Markers();
    for (int i = 0; i < markers.Count(); ++i)
      if (markers[i].Time == at) return false;
    TMarker m;
    m.Time = at;
    m.Name = GetText(kTextMarkerName);
    TShowEdit edit(*show_, QStringLiteral("Marker hinzufügen"));
    edit.Markers();
    markers.Add(m);
    edit.Commit();
    return true;
  }
  return false;
}

bool TMainForm::OpenMenuOfMnemonic(int Key) {
  // Alt and a menu's underlined letter open that menu from every window,
  // as they do here.
  const QKeySequence pressed(Qt::ALT | Qt::Key(Key));
  for (QAction* a : menuBar()->actions()) {
    if (!a->isEnabled() || QKeySequence::mnemonic(a->text()) != pressed) continue;
    activateWindow();
    raise();
    menuBar()->setActiveAction(a);
    return true;
  }
  return false;
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  if (HandleKey(event)) return;
  QMainWindow::keyPressEvent(event);
}

}  // namespace kadrin
