/*
 * Builds and runs an arranger window that shows a show's audio, slide (Dia) and aux tracks on one
 * timeline. It has a top strip of scroll, locator and time panels, a left column of track headers,
 * a centre area of track panels, a right column with track buttons and a vertical scroll, and a
 * status bar. The constructor calls CreateControls, CreateTracks, WireHeaders and CreatePopups, in
 * that order, and only then sets created_, which gates the layout code that walks tracks_. Track
 * panels and headers send their signals to handlers here, and BeginGesture/EndGesture nest by a
 * depth counter so a whole gesture becomes one TShowEdit undo step. The window height snaps to
 * whole rows of kRowHeight, and the button panel decides which tracks are shown and in what order.
 */
#include "ui/timeline/arranger.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <algorithm>

#include "platform/wavepeaks.h"
#include "show/auxcue.h"
#include "show/cue.h"
#include "show/sample.h"
#include "show/show.h"
#include "show/showedit.h"
#include "strings/gettext.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/auxpanel.h"
#include "ui/timeline/buttonpanel.h"
#include "ui/timeline/diapanel.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/statuspanel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/iconlabel.h"
#include "ui/widgets/speedbutton.h"
#include "ui/widgets/windowplace.h"

namespace kadrin {

namespace {

// One pixel width per status label, from left to right; CreateControls places each label at the
// running sum of the widths before it.
constexpr std::array<int, TArrangerForm::kStatusPanels> kStatusWidths = {200, 300, 85, 90,
                                                                         80,  35,  50};

// An event source or the recycler: a picture with its hint from the text
// library, which says what to drag where.
QLabel* MakeSource(QWidget* Parent, const char* Name, TIconKind Icon, const QString& Caption,
                   const QString& Accessible, int Hint) {
  auto* l = new TIconLabel(Icon, Caption, Parent);
  l->setObjectName(QLatin1String(Name));
  l->setToolTip(GetText(Hint));
  l->setAccessibleName(Accessible);
  return l;
}

}  // namespace

// The three templates are owned by the form through unique_ptr and are created before any control.
TArrangerForm::TArrangerForm(TShow& Show, QWidget* parent)
    : QWidget(parent),
      show_(Show),
      diaTemplate_(std::make_unique<TCue>()),
      audioTemplate_(std::make_unique<TSample>()),
      auxTemplate_(std::make_unique<TAuxCue>()) {
  setObjectName(QStringLiteral("ArrangerForm"));
  setWindowTitle(QStringLiteral(" KADRIN  Projekt: "));
  // The user cannot close the arranger; only the main window ends it.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinMaxButtonsHint);
  // CreateTracks needs centre_, headers_ and timePanel_ from CreateControls as parents and for the
  // grid width, and WireHeaders needs the header panels that CreateTracks fills in.
  CreateControls();
  CreateTracks();
  WireHeaders();
  CreatePopups();
  // CentreResized and LayoutTracks return at once until this is set, because they index every
  // entry of tracks_ and headerPanels_.
  created_ = true;

  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The minimum is two rows plus the fixed top and status strips; the maximum is as many whole
  // rows as fit in the screen's available height.
  setMinimumSize(kMinWidth, HeightForRows(2));
  setMaximumSize(screen.width(), HeightForRows(RowsForHeight(screen.height())));
  // Lets the window manager snap the height to whole rows from either edge.
  setBaseSize(0, HeightForRows(0));
  setSizeIncrement(1, kRowHeight);
  // The window starts at y 115, is as wide as the screen, and its height is rounded down to the
  // whole rows that fit in the screen height minus 115.
  setGeometry(0, 115, screen.width(), HeightForRows(RowsForHeight(screen.height() - 115)));
  PlaceControls();
  // Uses the initial slider bounds set in CreateControls (0 to 60000) as the visible time range.
  SetViewRange(horScroll_->SliderMin(), horScroll_->SliderMax());
  MoveLocator(0);
  // The callback captures this, so the destructor must clear it before the form is gone.
  show_.Markers().OnChange = [this](TMarkerList*) { MarkerListChanged(); };
  // The break stops at the first track of each kind, so CountChanged runs exactly once for each of
  // the three kinds.
  for (TTrackKind k : {tkAudio, tkDia, tkAux}) {
    for (int i = 0; i < kArrangerTracks; ++i)
      if (KindOf(i) == k) {
        CountChanged(tracks_[static_cast<size_t>(i)]);
        break;
      }
  }
}

TArrangerForm::~TArrangerForm() {
  // Cleared first so a marker change during teardown cannot call into a half-destroyed form.
  show_.Markers().OnChange = nullptr;
  // Names still pending are released from the peak source they were requested from.
  if (wavePeaks_)
    for (const QString& f : wavesPending_) wavePeaks_->Release(f);
}

// Repaints every view that draws markers, records the change, then tells listeners.
void TArrangerForm::MarkerListChanged() {
  timePanel_->update();
  locator1_->update();
  locator2_->update();
  dummy_->update();
  RepaintTracks();
  ChangeDone();
  emit OnMarkersChanged();
}

// Pending names belong to the old source, so they are released there before switching; the list
// starts empty for the new one.
void TArrangerForm::SetWavePeaks(TWavePeaks* Peaks) {
  if (wavePeaks_)
    for (const QString& f : wavesPending_) wavePeaks_->Release(f);
  wavesPending_.clear();
  wavePeaks_ = Peaks;
  // The first kAudioTracks indices are always audio panels (see KindOf), which is what makes the
  // static_cast valid.
  for (int i = 0; i < kAudioTracks; ++i)
    static_cast<TAudioPanel*>(tracks_[static_cast<size_t>(i)])->SetWavePeaks(Peaks);
}

// Peaks[i] belongs to audio track i, so kAudioTracks must not exceed 8; hidden headers are skipped
// and keep their old peak.
void TArrangerForm::ShowTrackPeaks(const std::array<int32_t, 8>& Peaks) {
  for (int i = 0; i < kAudioTracks; ++i) {
    auto* h = static_cast<TAudioStatusPanel*>(headerPanels_[static_cast<size_t>(i)]);
    if (h->isVisible()) h->SetPeak(Peaks[static_cast<size_t>(i)]);
  }
}

// Unlike ShowTrackPeaks, this resets every audio header, visible or not.
void TArrangerForm::ResetTrackPeaks() {
  for (int i = 0; i < kAudioTracks; ++i)
    static_cast<TAudioStatusPanel*>(headerPanels_[static_cast<size_t>(i)])->ResetPeak();
}

// Indices run audio first, then slide, then aux. With A audio and S slide tracks, index A is the
// first slide track and A+S the first aux track. Any index below 0 or at or above kArrangerTracks
// is tkNone.
TArrangerForm::TTrackKind TArrangerForm::KindOf(int Track) {
  if (Track < 0 || Track >= kArrangerTracks) return tkNone;
  if (Track < kAudioTracks) return tkAudio;
  if (Track < kAudioTracks + kSlideTracks) return tkDia;
  return tkAux;
}

// Out-of-range indices give nullptr instead of reading past the array.
TMediaPanel* TArrangerForm::TrackPanel(int Track) const {
  return KindOf(Track) == tkNone ? nullptr : tracks_[static_cast<size_t>(Track)];
}

TStatusPanel* TArrangerForm::Header(int Track) const {
  return KindOf(Track) == tkNone ? nullptr : headerPanels_[static_cast<size_t>(Track)];
}

// Linear search over all tracks; -1 when Panel is not a track panel of this form.
int TArrangerForm::TrackIndexOf(const TMediaPanel* Panel) const {
  const auto it = std::find(tracks_.begin(), tracks_.end(), Panel);
  return it == tracks_.end() ? -1 : static_cast<int>(it - tracks_.begin());
}

void TArrangerForm::CreateControls() {
  logo_ = new QLabel(QStringLiteral("KADRIN"), this);
  logo_->setObjectName(QStringLiteral("Logo1"));
  logo_->setAlignment(Qt::AlignCenter);
  // Created in the order aux, dia, audio; PlaceControls puts them left to right in that same
  // order.
  auxSource_ = MakeSource(this, "AuxQuelle", TIconKind::AuxSource, QStringLiteral("Aux"),
                          QStringLiteral("Neues Aux-Event"), 408);
  diaSource_ = MakeSource(this, "DiaQuelle", TIconKind::DiaSource, QStringLiteral("Dia"),
                          QStringLiteral("Neues Dia-Event"), 131);
  audioSource_ = MakeSource(this, "AudioQuelle", TIconKind::AudioSource, QStringLiteral("Audio"),
                            QStringLiteral("Neues Sample"), 132);

  // headers_ holds the header column; statusDummy_ fills the space below the last visible header
  // and is sized in LayoutTracks.
  headers_ = new QWidget(this);
  headers_->setObjectName(QStringLiteral("TrackStatusClientPanel"));
  statusDummy_ = new QWidget(headers_);
  statusDummy_->setObjectName(QStringLiteral("StatusDummy"));

  horScroll_ = new TScrollPanel(this);
  horScroll_->setObjectName(QStringLiteral("HorScrollPanel"));
  horScroll_->SetShowTime(true);
  horScroll_->SetLocatorColor(ColorFromRgb(65535));
  // The scrollable time runs from 0 to 900000, with a first visible slice of 0 to 60000.
  horScroll_->SetRange(0, 900000);
  horScroll_->SetSliderBounds(0, 60000);
  locator1_ = new TLocatorPanel(this);
  locator1_->setObjectName(QStringLiteral("LocatorPanel1"));
  locator1_->SetDrawGriff(true);
  locator1_->SetUseMarkers(true);
  timePanel_ = new TTimePanel(this);
  timePanel_->setObjectName(QStringLiteral("TimePanel"));
  locator2_ = new TLocatorPanel(this);
  locator2_->setObjectName(QStringLiteral("LocatorPanel2"));

  // centre_ is the parent of all track panels; its black fill shows wherever no panel covers it.
  centre_ = new QWidget(this);
  centre_->setObjectName(QStringLiteral("ArrangerPanel"));
  centre_->setAutoFillBackground(true);
  QPalette pal = centre_->palette();
  pal.setColor(QPalette::Window, Qt::black);
  centre_->setPalette(pal);
  // dummy_ fills the area below the last visible track (see LayoutTracks) and shares the marker
  // list and locator signals of the other locator panels.
  dummy_ = new TLocatorPanel(centre_);
  dummy_->setObjectName(QStringLiteral("ArrangerDummy"));
  dummy_->SetColor(Qt::black);
  // Created before the tracks, so CreateTracks must raise it again to keep it above the panels.
  bandShape_ = new QRubberBand(QRubberBand::Rectangle, centre_);

  chefButton_ = new TSpeedButton(this);
  chefButton_->setObjectName(QStringLiteral("ChefButton"));
  chefButton_->setIcon(KadrinIcon(TIconKind::TrayPlanning));
  chefButton_->setIconSize(QSize(kToolIconSize, kToolIconSize));
  chefButton_->setToolTip(
      QStringLiteral("Magazine automatisch planen: Dias, die nicht fixiert sind, neu verteilen"));
  chefButton_->setAccessibleName(QStringLiteral("Magazine automatisch planen"));
  recycler_ = MakeSource(this, "Recycler", TIconKind::Recycler, QString(),
                         QStringLiteral("Papierkorb"), 133);
  recycler_->setAcceptDrops(true);
  // The form's event filter sees the mouse and drag events of the recycler and the three sources.
  for (QLabel* l : {recycler_, diaSource_, auxSource_, audioSource_}) l->installEventFilter(this);
  connect(chefButton_, &QAbstractButton::clicked, this, [this] { ChefButtonClick(); });
  vertScroll_ = new TScrollPanel(this);
  vertScroll_->setObjectName(QStringLiteral("VertScrollPanel"));
  vertScroll_->SetKind(TScrollPanel::spVertical);
  vertScroll_->SetSizeable(false);
  // The vertical scroll counts rows, one unit per track, not pixels; ButtonPanelButtonsChanged
  // later sets its maximum to the visible count.
  vertScroll_->SetRange(0, kArrangerTracks);
  vertScroll_->SetSliderBounds(0, kArrangerTracks);
  buttons_ = new TButtonPanel(this);
  buttons_->setObjectName(QStringLiteral("ButtonPanel"));

  statusBar_ = new QWidget(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar1"));
  // The counts fit their narrow panels.
  QFont small = statusBar_->font();
  small.setPixelSize(11);
  statusBar_->setFont(small);
  int x = 0;
  // Labels sit side by side at the running sum of widths; with 200, 300 and 85 the first three
  // start at x 0, 200 and 500.
  for (size_t i = 0; i < status_.size(); ++i) {
    auto* l = new QLabel(statusBar_);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    // A fixed size: a new text then asks no layout of the bar (loading a
    // show changes the counts once per event).
    l->setFixedSize(kStatusWidths[i], kStatusHeight);
    l->move(x, 0);
    // Labels 2 to 4 hold the three element counts and are centred.
    if (i >= 2 && i <= 4) l->setAlignment(Qt::AlignCenter);
    x += kStatusWidths[i];
    status_[i] = l;
  }
  // Only the first label is filtered, since its hint says a click on it resets the overload
  // display.
  status_[0]->installEventFilter(this);
  constexpr std::array<const char*, kStatusPanels> kStatusHints = {
      "Angaben zum Element unter dem Mauszeiger; ein Klick setzt die Übersteuerungsanzeige "
      "zurück",
      "Meldungen der Wiedergabe und des Steuergeräts",
      "Anzahl der Dia-Events",
      "Anzahl der Samples",
      "Anzahl der Aux-Events",
      "Zeitquelle der Wiedergabe",
      "Art der Steuersignale",
  };
  for (size_t i = 0; i < status_.size(); ++i) {
    status_[i]->setToolTip(QString::fromUtf8(kStatusHints[i]));
    // The accessible name is the hint up to the first ';'. Only the first hint has one, so the
    // other labels take their whole hint.
    status_[i]->setAccessibleName(
        QString::fromUtf8(kStatusHints[i]).section(QLatin1Char(';'), 0, 0));
  }
  // Starting texts for the three counts, before any count is reported.
  status_[2]->setText(QStringLiteral("Events :  0000"));
  status_[3]->setText(QStringLiteral("Samples : 0000"));
  status_[4]->setText(QStringLiteral("Aux : 0000"));

  // Names and hints of the time controls; the tracks are named in CreateTracks.
  const struct {
    QWidget* w;
    const char* name;
    const char* hint;
  } kHints[] = {
      {horScroll_, "Sichtbarer Zeitbereich",
       "Sichtbarer Zeitbereich: verschieben, an den Enden ziehen zoomt"},
      {vertScroll_, "Sichtbare Spuren", "Sichtbare Spuren nach oben oder unten verschieben"},
      {locator1_, "Locator und Marker",
       "Locator und Marker ziehen; rechte Maustaste: Marker hinzufügen oder bearbeiten"},
      {timePanel_, "Zeitlineal",
       "Zeitlineal: klicken setzt den Locator, mit der rechten Maustaste einen Bereich "
       "zum Zoomen aufziehen"},
      {locator2_, "Locator", "Locator ziehen"},
  };
  for (const auto& h : kHints) {
    h.w->setAccessibleName(QString::fromUtf8(h.name));
    h.w->setToolTip(QString::fromUtf8(h.hint));
  }
  // Every ruler-like panel reads the one marker list owned by the show.
  for (TLocatorPanel* p : {locator1_, locator2_, dummy_}) p->SetMarkerList(&show_.Markers());
  timePanel_->SetMarkerList(&show_.Markers());
  for (TBasePanel* p : {static_cast<TBasePanel*>(locator1_), static_cast<TBasePanel*>(timePanel_),
                        static_cast<TBasePanel*>(locator2_), static_cast<TBasePanel*>(dummy_)}) {
    p->installEventFilter(this);
    connect(p, &TBasePanel::OnLocatorChanged, this, &TArrangerForm::LocatorChanged);
    // dummy_ reports no help-locator changes.
    if (p != dummy_)
      connect(p, &TBasePanel::OnHelpLocatorChanged, this, &TArrangerForm::HelpLocatorChanged);
    // locator2_ does not report a final locator change at track end, but WireMarkerDrag below
    // still wires its track end.
    if (p != locator2_)
      connect(p, &TBasePanel::OnTrackEnd, this, &TArrangerForm::LocatorFinalChanged);
    WireMarkerDrag(p);
  }

  // Moving the slider and resizing it both go to HorScrollPanelTrack; only the end of the drag has
  // its own handler.
  connect(horScroll_, &TScrollPanel::OnTrack, this,
          [this](TScrollPanel*, int32_t a, int32_t b) { HorScrollPanelTrack(a, b); });
  connect(horScroll_, &TScrollPanel::OnTrackSize, this,
          [this](TScrollPanel*, int32_t a, int32_t b) { HorScrollPanelTrack(a, b); });
  connect(horScroll_, &TScrollPanel::OnTrackEnd, this,
          [this](TScrollPanel*, int32_t a, int32_t b) { HorScrollPanelTrackEnd(a, b); });
  // Both during the drag and at its end, the first argument is the first visible row.
  connect(vertScroll_, &TScrollPanel::OnTrack, this,
          [this](TScrollPanel*, int32_t a, int32_t) { VertScrollPanelTrack(a); });
  connect(vertScroll_, &TScrollPanel::OnTrackEnd, this,
          [this](TScrollPanel*, int32_t a, int32_t) { VertScrollPanelTrack(a); });
  connect(timePanel_, &TTimePanel::OnGridChanged, this, [this] { TimePanelGridChanged(); });
  // While zooming, the third argument is passed on as the time to display.
  connect(timePanel_, &TTimePanel::OnZooming, this,
          [this](TTimePanel*, int32_t, int32_t t) { emit OnTimeDisplay(t); });
  connect(timePanel_, &TTimePanel::OnZoomEnd, this,
          [this](TTimePanel*, int32_t a, int32_t b) { TimePanelZoomEnd(a, b); });
  connect(buttons_, &TButtonPanel::OnButtonsChanged, this,
          &TArrangerForm::ButtonPanelButtonsChanged);
  connect(buttons_, &TButtonPanel::OnOrderChanged, this, [this] { ButtonPanelOrderChanged(); });
}

void TArrangerForm::CreateTracks() {
  for (int i = 0; i < kArrangerTracks; ++i) {
    TMediaPanel* panel = nullptr;
    TStatusPanel* header = nullptr;
    // i is always in range here, so tkNone never occurs and panel and header are non-null when
    // used after the switch.
    switch (KindOf(i)) {
      case tkAudio: {
        auto* p = new TAudioPanel(centre_);
        p->setObjectName(QStringLiteral("AudioTrack%1").arg(i));
        // Audio tracks come first, so the arranger index is also the show's audio track index.
        p->SetTrack(&show_.AudioTrack(i));
        panel = p;
        auto* h = new TAudioStatusPanel(headers_, i);
        h->setObjectName(QStringLiteral("AudioTrackStatus%1").arg(i));
        // An empty title leaves the header's own default title in place.
        if (!show_.AudioTrack(i).Title().isEmpty()) h->SetTitle(show_.AudioTrack(i).Title());
        h->SetVolume(show_.AudioTrack(i).Volume());
        h->SetMuted(show_.AudioTrack(i).Muted());
        header = h;
        break;
      }
      case tkDia: {
        // n counts slide tracks from zero, so the show's slide track matches its position within
        // the slide block.
        const int n = i - kAudioTracks;
        auto* p = new TDiaPanel(centre_);
        p->setObjectName(QStringLiteral("DiaTrack%1").arg(n));
        p->SetTrack(&show_.DiaTrack(n));
        p->SetCurves(&show_.Curves());
        panel = p;
        auto* h = new TDiaStatusPanel(headers_, i);
        h->setObjectName(QStringLiteral("DiaTrackStatus%1").arg(i - 7));
        if (!show_.DiaTrack(n).Title().isEmpty()) h->SetTitle(show_.DiaTrack(n).Title());
        h->SetInActive(show_.DiaTrack(n).InActive());
        header = h;
        break;
      }
      case tkAux: {
        // n counts aux tracks from zero, after both the audio and slide blocks.
        const int n = i - kAudioTracks - kSlideTracks;
        auto* p = new TAuxPanel(centre_);
        p->setObjectName(QStringLiteral("AuxTrack%1").arg(n));
        p->SetTrack(&show_.AuxTrack(n));
        panel = p;
        auto* h = new TAuxStatusPanel(headers_, i);
        h->setObjectName(QStringLiteral("AuxTrackStatus%1").arg(n));
        if (!show_.AuxTrack(n).Title().isEmpty()) h->SetTitle(show_.AuxTrack(n).Title());
        h->SetInActive(show_.AuxTrack(n).InActive());
        header = h;
        break;
      }
      case tkNone:
        break;
    }
    // The header's title is set above, so the panel's accessible name matches the name shown in
    // its header.
    panel->setAccessibleName(header->Title());
    panel->SetColor(Qt::black);
    panel->LocatorColor = ColorFromRgb(65280);
    // Slide panels keep their palette's text colour; the other kinds get a set one.
    if (KindOf(i) != tkDia) {
      QPalette pal = panel->palette();
      pal.setColor(QPalette::WindowText, ColorFromRgb(16711680));
      panel->setPalette(pal);
    }
    panel->SetMarkerList(&show_.Markers());
    panel->SetGridWidth(timePanel_->GridWidth());
    // At first each track stacks one row per index; LayoutTracks later moves them into button
    // order.
    panel->setGeometry(0, i * kRowHeight, centre_->width(), kRowHeight);
    header->setGeometry(0, i * kRowHeight, headers_->width(), kRowHeight);
    tracks_[static_cast<size_t>(i)] = panel;
    headerPanels_[static_cast<size_t>(i)] = header;
    WirePanel(i);
  }
  // Later children stack above earlier ones, so both overlays are raised above the track panels
  // that were just created.
  dummy_->raise();
  bandShape_->raise();
}

void TArrangerForm::WirePanel(int Track) {
  TMediaPanel* p = tracks_[static_cast<size_t>(Track)];
  connect(p, &TBasePanel::OnLocatorChanged, this, &TArrangerForm::LocatorChanged);
  connect(p, &TBasePanel::OnHelpLocatorChanged, this, &TArrangerForm::HelpLocatorChanged);
  connect(p, &TBasePanel::OnTrackEnd, this, &TArrangerForm::LocatorFinalChanged);
  // Panel-driven range checks always pass false to CheckScroll.
  connect(p, &TMediaPanel::OnCheckRange, this,
          [this](TMediaPanel* s, int32_t t) { CheckScroll(s, t, false); });
  connect(p, &TMediaPanel::OnMouseDown, this,
          [this](TMediaPanel* s, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint pos) {
            TrackPanelMouseDown(s, b, pos);
          });
  connect(p, &TMediaPanel::OnMouseMove, this,
          [this](TMediaPanel* s, Qt::MouseButtons, QPoint pos) { TrackPanelMouseMove(s, pos); });
  connect(p, &TMediaPanel::OnMouseUp, this, &TArrangerForm::TrackPanelMouseUp);
  connect(p, &TMediaPanel::OnGlobalSelect, this,
          [this](TMediaPanel* s, bool, int i) { GlobalSelect(s, i); });
  connect(p, &TMediaPanel::OnGroupElementSelected, this,
          [this](TMediaPanel*, int g, bool v) { GroupSelect(g, v); });
  connect(p, &TMediaPanel::OnPolyMoveQuery, this,
          [this](TMediaPanel*, int& c, int32_t& lo, int32_t& hi) { PolyMoveQuery(c, lo, hi); });
  connect(p, &TMediaPanel::OnPolyMove, this,
          [this](TMediaPanel*, int32_t d, bool m) { PolyMoveAll(d, m); });
  connect(p, &TMediaPanel::OnTimeInfo, this, [this](TMediaPanel*, int32_t t) { TimeInfo(t); });
  connect(p, &TMediaPanel::OnCountChanged, this, &TArrangerForm::CountChanged);
  // Final changes on slide tracks go to DiaFinalChange, all others to FinalChange.
  if (KindOf(Track) == tkDia)
    connect(p, &TMediaPanel::OnFinalChange, this, &TArrangerForm::DiaFinalChange);
  else
    connect(p, &TMediaPanel::OnFinalChange, this, &TArrangerForm::FinalChange);
  connect(p, &TMediaPanel::OnSolantPlay, this, [this] { emit OnStartRequested(); });
  // An element that leaves its track ends the press gesture without a final change.
  connect(p, &TMediaPanel::OnElementPopup, this,
          [this](TMediaPanel* s, int, QPoint pos) { ElementPopup(s, pos); });
  connect(p, &TMediaPanel::OnElementDblClick, this, &TArrangerForm::ElementDblClick);
  // The press gesture is ended before the drag starts, so no gesture is left open while the drag
  // runs.
  connect(p, &TMediaPanel::OnElementDragOut, this, [this](TMediaPanel* s) {
    EndPressGesture();
    TrackStartDrag(s);
  });
  WireMarkerDrag(p);
  // The status bar names what lies under the pointer.
  p->setMouseTracking(true);
  p->setAcceptDrops(true);
  // The form's event filter also receives this panel's events, including the drops it accepts.
  p->installEventFilter(this);
}

void TArrangerForm::WireMarkerDrag(TBasePanel* P) {
  // Dragging a list marker is a gesture of its own: from the press to the
  // release, which moves the marker.
  connect(P, &TBasePanel::OnTrackBegin, this, [this](TBasePanel* Sender) {
    // Only list-marker drags open a gesture; the flag stops a second begin while one is already
    // open.
    if (Sender->TrackMode() != TBasePanel::tmListMarker || markerGesture_) return;
    markerGesture_ = true;
    BeginGesture(QStringLiteral("Marker verschieben"));
  });
  // Every track end reaches this, but only a gesture opened above is closed, which keeps
  // BeginGesture and EndGesture balanced.
  connect(P, &TBasePanel::OnTrackEnd, this, [this](TBasePanel*) {
    if (!markerGesture_) return;
    markerGesture_ = false;
    EndGesture();
  });
}

void TArrangerForm::WireHeaders() {
  for (int i = 0; i < kArrangerTracks; ++i) {
    TStatusPanel* h = headerPanels_[static_cast<size_t>(i)];
    // i is captured by value, so each lambda reports its own track.
    connect(h, &TStatusPanel::OnChange, this, [this, i] { TrackStatusChanged(i); });
    // qobject_cast gives null for headers that are not select panels, and those get no click
    // wiring.
    if (auto* s = qobject_cast<TSelectStatusPanel*>(h))
      connect(s, &TSelectStatusPanel::OnClick, this,
              [this, i](TSpeedButton* b, TSelectStatusPanel*) { StatusButtonClicked(i, b); });
  }
}

void TArrangerForm::TrackStatusChanged(int Track) {
  // The header's values are written to the show inside one gesture, so a change is one undo step.
  BeginGesture(QStringLiteral("Spur ändern"));
  TStatusPanel* h = headerPanels_[static_cast<size_t>(Track)];
  switch (KindOf(Track)) {
    case tkAudio: {
      auto* a = static_cast<TAudioStatusPanel*>(h);
      TAudioTrack& t = show_.AudioTrack(Track);
      // Audio headers carry mute and volume; the title is not copied back for audio tracks.
      t.SetMuted(a->Muted());
      t.SetVolume(a->Volume());
      break;
    }
    case tkDia: {
      auto* d = static_cast<TSelectStatusPanel*>(h);
      TDiaTrack& t = show_.DiaTrack(Track - kAudioTracks);
      t.SetInActive(d->InActive());
      t.SetTitle(d->Title());
      // The slide track's inactive flag and title are written first, then all cue lists are
      // rebuilt.
      BuildAllCueLists();
      break;
    }
    case tkAux: {
      auto* d = static_cast<TSelectStatusPanel*>(h);
      TAuxTrack& t = show_.AuxTrack(Track - kAudioTracks - kSlideTracks);
      t.SetInActive(d->InActive());
      t.SetTitle(d->Title());
      // The aux track is written first, then the aux list is rebuilt.
      BuildAuxList();
      break;
    }
    case tkNone:
      break;
  }
  tracks_[static_cast<size_t>(Track)]->update();
  EndGesture();
}

void TArrangerForm::StatusButtonClicked(int Track, TSpeedButton* Button) {
  TMediaPanel* p = tracks_[static_cast<size_t>(Track)];
  const int n = p->GetCount();
  // A null Button, or any Tag other than 1, selects every element of the track.
  if (Button && Button->Tag() == 1) {
    // From the element at the locator (or the next one) to the end.
    const TMediaTrack* t =
        KindOf(Track) == tkDia
            ? static_cast<const TMediaTrack*>(&show_.DiaTrack(Track - kAudioTracks))
            : &show_.AuxTrack(Track - kAudioTracks - kSlideTracks);
    // a is the element at or after the locator, and b is the element covering the locator, or -1
    // when none does.
    const int a = t->FirstAtOrAfter(p->Locator());
    const int b = t->ElementAtTime(p->Locator());
    // When the locator lies inside an element, selection starts one earlier so that element is
    // included. With elements starting at 0, 20 and 40 and the locator at 25 inside element 1, a
    // is 2 and b is 1, so elements 1 and 2 are selected; at 35, b is -1 and only element 2 is
    // selected.
    for (int i = 0; i < n; ++i) p->SelectElement(i, b != -1 ? i >= a - 1 : i >= a);
  } else {
    for (int i = 0; i < n; ++i) p->SelectElement(i, true);
  }
  p->update();
}

int TArrangerForm::RowsForHeight(int H) const {
  // Rounds down and never returns less than 0. A height of HeightForRows(5) + kRowHeight - 1 still
  // gives 5 rows.
  return std::max(0, (H - kTopHeight - kStatusHeight) / kRowHeight);
}

int TArrangerForm::HeightForRows(int R) const {
  // The inverse of RowsForHeight for whole rows: the fixed top and status strips plus R rows.
  return kRowHeight * R + kTopHeight + kStatusHeight;
}

void TArrangerForm::PlaceWindow(int Left, int Top, int Rows, int Width,
                                const QMargins& FrameGuess) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Left, Top and Width are the frame's; the rows are counted in the client,
  // below the caption.
  const QMargins m = FrameMargins(this, FrameGuess);
  const int frameHeight = m.top() + m.bottom();
  // Width is clamped to the screen, and Left keeps the whole width on screen.
  Width = std::clamp(Width, 0, screen.width());
  Left = std::clamp(Left, screen.left(), screen.right() + 1 - Width);
  // Top leaves room for at least one row plus the frame, but never goes above the screen's top
  // edge.
  Top = std::clamp(Top, screen.top(),
                   std::max(screen.top(), screen.bottom() + 1 - HeightForRows(1) - frameHeight));
  // fit is how many whole rows fit between Top and the bottom of the screen.
  const int fit = RowsForHeight(screen.bottom() + 1 - Top - frameHeight);
  Rows = std::clamp(Rows, 0, fit);
  // Rows of 0 (or less, after the clamp) means filling the screen with as many rows as fit.
  if (Rows == 0) Rows = fit;
  // Leaving any maximized or fullscreen state lets the frame rect below take effect.
  setWindowState(Qt::WindowNoState);
  const int width = std::max(Width, minimumWidth() + m.left() + m.right());
  // At least two rows, to match the minimum height set in the constructor.
  SetFrameRect(this, QRect(Left, Top, width, HeightForRows(std::max(Rows, 2)) + frameHeight), m);
  show();
}

void TArrangerForm::PlaceControls() {
  const int w = width();
  const int h = height();
  // The centre keeps at least 2 pixels of width and never a negative height, even when the window
  // is very small.
  const int cw = std::max(2, w - kLeftWidth - kRightWidth);
  const int ch = std::max(0, h - kTopHeight - kStatusHeight);
  logo_->setGeometry(0, 0, kLeftWidth, 26);
  auxSource_->setGeometry(2, 27, 40, 41);
  diaSource_->setGeometry(44, 27, 40, 41);
  audioSource_->setGeometry(86, 27, 40, 41);
  // The top strip stacks at fixed y positions: scroll 0 to 22, locator1 22 to 41, time ruler 41 to
  // 63, locator2 63 to 67.
  horScroll_->setGeometry(kLeftWidth, 0, cw, 22);
  locator1_->setGeometry(kLeftWidth, 22, cw, 19);
  timePanel_->setGeometry(kLeftWidth, 41, cw, 22);
  locator2_->setGeometry(kLeftWidth, 63, cw, 4);
  headers_->setGeometry(0, kTopHeight, kLeftWidth, ch);
  centre_->setGeometry(kLeftWidth, kTopHeight, cw, ch);
  const int right = w - kRightWidth;
  chefButton_->setGeometry(right, 0, kRightWidth, 28);
  recycler_->setGeometry(right, 28, kRightWidth, 41);
  // The right column splits into a 20-pixel vertical scroll and the button panel beside it.
  vertScroll_->setGeometry(right, kTopHeight, 20, ch);
  buttons_->setGeometry(right + 20, kTopHeight, kRightWidth - 20, ch);
  statusBar_->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
  CentreResized();
}

void TArrangerForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Snaps the height down to whole rows. For example, HeightForRows(4) + 10 with a row taller than
  // 10 pixels becomes HeightForRows(4).
  const int snapped = HeightForRows(RowsForHeight(height()));
  // resizing_ stops the resize() below from snapping again when it comes back into this handler.
  // Maximized and fullscreen windows are left at the size they were given, and the height never
  // snaps below the minimum.
  if (!resizing_ && snapped != height() && snapped >= minimumHeight() &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    resizing_ = true;
    resize(width(), snapped);
    resizing_ = false;
  }
  PlaceControls();
}

void TArrangerForm::CentreResized() {
  if (!created_) return;
  // Every panel is resized, hidden or not, so a track shown later already has the right width.
  for (TMediaPanel* p : tracks_) p->resize(centre_->width(), kRowHeight);
  dummy_->resize(centre_->width(), dummy_->height());
  for (TStatusPanel* h : headerPanels_) h->resize(headers_->width(), kRowHeight);
  statusDummy_->resize(headers_->width(), statusDummy_->height());
  UpdateVertSlider();
  LayoutTracks();
}

void TArrangerForm::UpdateVertSlider() {
  const int rows = RowsForHeight(height());
  // The first visible row is pulled back so the view never runs past the last visible track. With
  // visibleCount_ 10, 4 rows and first 8, first becomes 6 and the slider spans 6 to 10.
  int first = vertScroll_->SliderMin();
  if (first + rows > visibleCount_) first = std::max(0, visibleCount_ - rows);
  vertScroll_->SetSliderBounds(first, first + std::max(rows, 1));
  // vertOffset_ is in pixels; the slider counts rows.
  vertOffset_ = vertScroll_->SliderMin() * kRowHeight;
  // The scroll is shown only when the visible tracks are taller than the centre area.
  vertScroll_->setVisible(centre_->height() < visibleCount_ * kRowHeight);
}

void TArrangerForm::LayoutTracks() {
  if (!created_) return;
  // Starting at -vertOffset_ places the rows scrolled off the top above the centre's top edge.
  int y = -vertOffset_;
  // PressedButton(n) walks the shown tracks in button order and returns null after the last one.
  for (int n = 0;; ++n) {
    TPanelButton* b = buttons_->PressedButton(n);
    if (!b) break;
    const auto t = static_cast<size_t>(b->Tag());
    tracks_[t]->move(0, y);
    headerPanels_[t]->move(0, y);
    y += kRowHeight;
  }
  // Hidden tracks keep their place; only what the buttons say is shown.
  for (int i = 0; i < kTrackButtons; ++i) {
    TPanelButton* b = buttons_->Buttons(i);
    const auto t = static_cast<size_t>(b->Tag());
    tracks_[t]->setVisible(b->isChecked());
    headerPanels_[t]->setVisible(b->isChecked());
  }
  // dummy_ and statusDummy_ fill from the last row to the bottom; their height is 0 when the
  // tracks reach past it.
  dummy_->setGeometry(0, y, centre_->width(), std::max(centre_->height() - y, 0));
  statusDummy_->setGeometry(0, y, headers_->width(), std::max(headers_->height() - y, 0));
}

TMediaPanel* TArrangerForm::PanelOfRow(int Row) const {
  // Row counts from the top of the view, so the scrolled-off rows are added; nullptr past the last
  // shown track.
  TPanelButton* b = buttons_->PressedButton(vertOffset_ / kRowHeight + Row);
  return b ? tracks_[static_cast<size_t>(b->Tag())] : nullptr;
}

void TArrangerForm::ButtonPanelButtonsChanged(TButtonPanel*, TPanelButton* Button) {
  const int count = buttons_->AudioCount() + buttons_->DiaCount() + buttons_->AuxCount();
  // count is the number of tracks the buttons currently show.
  if (count < 2) {
    // At least two tracks stay visible.
    if (Button) Button->setChecked(true);
    return;
  }
  visibleCount_ = count;
  vertScroll_->SetRangeMax(count);
  UpdateVertSlider();
  LayoutTracks();
  ViewChanged();
}

void TArrangerForm::ButtonPanelOrderChanged() {
  LayoutTracks();
  ViewChanged();
}

void TArrangerForm::VertScrollPanelTrack(int32_t First) {
  // First is a row index; LayoutTracks shifts the panels by the matching pixel offset.
  vertOffset_ = First * kRowHeight;
  LayoutTracks();
  ViewChanged();
}

void TArrangerForm::closeEvent(QCloseEvent* event) {
  if (closable_) return;  // the program is ending
  // Ignored: a close from the window manager is only passed on as a request.
  event->ignore();
  emit OnCloseRequested();
}

int TArrangerForm::Ask(const QString& Text, QMessageBox::StandardButtons Buttons) {
  // Returns the StandardButton chosen, as an int.
  return QMessageBox::question(this, QStringLiteral("KADRIN"), Text, Buttons);
}

void TArrangerForm::keyPressEvent(QKeyEvent* event) {
  // Alt+F4 is taken as a close request here, in the same way as closeEvent.
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
    event->accept();
    emit OnCloseRequested();
    return;
  }
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !editLocked_) {
    // The popup's "Löschen": the selection on every track, after the question.
    event->accept();
    DeleteCommand();
    return;
  }
  // Other keys go to listeners with the event marked ignored first; the base handler runs only
  // when no listener accepts it.
  event->ignore();
  emit OnKeyPressed(event);
  if (!event->isAccepted()) QWidget::keyPressEvent(event);
}

void TArrangerForm::BeginGesture(const QString& Text) {
  // The whole show is recorded: a gesture may reach any track, the markers
  // and the slide store, and one undo step must bring all of it back.
  if (gestureDepth_++ == 0) {
    edit_ = std::make_unique<TShowEdit>(show_, Text);
    edit_->All();
  }
}

void TArrangerForm::EndGesture() {
  // A call with no gesture open is ignored, so extra calls cannot drive the depth below zero.
  if (gestureDepth_ == 0) return;
  if (--gestureDepth_ > 0) return;
  // One undo step when anything changed; the stack marks the show modified.
  edit_->Commit();
  // Dropping the edit lets the next outermost BeginGesture take a fresh snapshot of the show.
  edit_.reset();
}

void TArrangerForm::ChangeDone() {
  // A change reported after it happened: an open gesture records it,
  // otherwise it can only mark the show.
  if (gestureDepth_ == 0 && !show_.EditOpen()) show_.SetModified(true);
}

void TArrangerForm::ViewChanged() {
  // The slice, the locator and the track layout are saved with the project.
  show_.SetModified(true);
}

}  // namespace kadrin
