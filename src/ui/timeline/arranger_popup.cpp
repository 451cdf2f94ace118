// The arranger's context menus on the tracks and the commands they share:
// each command is one gesture, and the lists that depend on the elements are
// rebuilt before anything reads them.

#include <QMenu>

#include "show/audiotrack.h"
#include "show/auxcue.h"
#include "show/auxtrack.h"
#include "show/cue.h"
#include "show/diatrack.h"
#include "show/sample.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/mediapanel.h"
#include "ui/timeline/statuspanel.h"

namespace kadrin {

namespace {

// The relays an aux event can address, as bits of its relay mask.
constexpr std::array<int32_t, 12> kRelayBits = {1,   2,   4,    16,   32,   64,
                                                256, 512, 1024, 4096, 8192, 16384};

// Looks up the translated text for Text and falls back to the built-in Default whenever the lookup
// returns an empty string, so every item always has a caption.
QString Caption(int Text, const char* Default) {
  const QString t = GetText(Text);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Adds one action whose object name is the key PopupItem later searches for; if two menus shared a
// name, PopupItem would return the first match in its fixed menu order, which is why each menu
// uses its own numbered names.
QAction* AddItem(QMenu* Menu, const char* Name, int Text, const char* Default,
                 bool Checkable = false) {
  QAction* a = Menu->addAction(Caption(Text, Default));
  a->setObjectName(QLatin1String(Name));
  a->setCheckable(Checkable);
  return a;
}

}  // namespace

// The commands connected here act on currentTrack_ and currentElement_, which ElementPopup or the
// header handler set just before a menu opens. Checkable items only mirror state; PreparePopup
// sets their checks and enabled flags each time a menu is shown.
void TArrangerForm::CreatePopups() {
  cuePopup_ = new QMenu(this);
  cuePopup_->setObjectName(QStringLiteral("CuePopup"));
  connect(AddItem(cuePopup_, "Connect1", 117, "Connect", true), &QAction::triggered, this,
          [this] { DiaCommand(dcConnect); });
  connect(AddItem(cuePopup_, "Freeze1", 118, "Freeze", true), &QAction::triggered, this,
          [this] { FreezeCommand(); });
  connect(AddItem(cuePopup_, "InActive1", 119, "InActive", true), &QAction::triggered, this,
          [this] { DiaCommand(dcInActive); });
  connect(AddItem(cuePopup_, "Gruppebilden1", 120, "Gruppe bilden"), &QAction::triggered, this,
          [this] { FormGroupCommand(); });
  connect(AddItem(cuePopup_, "Gruppelsen1", 121, "Gruppe auflösen"), &QAction::triggered, this,
          [this] { DissolveGroupCommand(); });
  connect(AddItem(cuePopup_, "SnapIn1", 28, "Snap In", true), &QAction::triggered, this,
          [this] { DiaCommand(dcSnapIn); });
  connect(AddItem(cuePopup_, "SnapOut1", 29, "Snap Out", true), &QAction::triggered, this,
          [this] { DiaCommand(dcSnapOut); });
  connect(AddItem(cuePopup_, "Lschen1", 122, "Löschen"), &QAction::triggered, this,
          [this] { DeleteCommand(); });
  connect(AddItem(cuePopup_, "Duplicate", 411, "Duplicate"), &QAction::triggered, this,
          [this] { DuplicateCommand(); });
  // The properties item asks for the editor of the element under the menu, passing the same track
  // and element the other commands use.
  connect(AddItem(cuePopup_, "Eigenschaften1", 123, "Eigenschaften"), &QAction::triggered, this,
          [this] { emit OnEditorRequested(ekDiaEvent, currentTrack_, currentElement_); });

  samplePopup_ = new QMenu(this);
  samplePopup_->setObjectName(QStringLiteral("SamplePopup"));
  connect(AddItem(samplePopup_, "WaveDisplay", 124, "Waveform", true), &QAction::triggered, this,
          [this] { SampleCommand(scWave); });
  connect(AddItem(samplePopup_, "Freeze2", 118, "Freeze", true), &QAction::triggered, this,
          [this] { FreezeCommand(); });
  connect(AddItem(samplePopup_, "Mute", 125, "Mute", true), &QAction::triggered, this,
          [this] { SampleCommand(scMute); });
  connect(AddItem(samplePopup_, "Gruppebilden2", 120, "Gruppe bilden"), &QAction::triggered, this,
          [this] { FormGroupCommand(); });
  connect(AddItem(samplePopup_, "Gruppeauflsen1", 121, "Gruppe auflösen"), &QAction::triggered,
          this, [this] { DissolveGroupCommand(); });
  connect(AddItem(samplePopup_, "Lschen2", 122, "Löschen"), &QAction::triggered, this,
          [this] { DeleteCommand(); });
  connect(AddItem(samplePopup_, "Duplicate1", 411, "Duplicate"), &QAction::triggered, this,
          [this] { DuplicateCommand(); });
  // QAction toggles its check before emitting triggered, so On is the state the user just chose.
  connect(AddItem(samplePopup_, "EditModus1", 126, "Edit Modus", true), &QAction::triggered, this,
          [this](bool On) { SetEditMode(On); });
  connect(AddItem(samplePopup_, "Eigenschaften2", 123, "Eigenschaften"), &QAction::triggered, this,
          [this] { emit OnEditorRequested(ekWaveCutter, currentTrack_, currentElement_); });

  auxPopup_ = new QMenu(this);
  auxPopup_->setObjectName(QStringLiteral("AuxPopup"));
  // On and Off sit in a submenu of their own; both send AuxCommand, which names the gesture after
  // this submenu.
  QMenu* command = auxPopup_->addMenu(Caption(409, "Rel - Befehl"));
  command->setObjectName(QStringLiteral("RelBefehl"));
  connect(AddItem(command, "RelOn", 24, "An"), &QAction::triggered, this,
          [this] { AuxCommand(acOn); });
  connect(AddItem(command, "RelOff", 25, "Aus"), &QAction::triggered, this,
          [this] { AuxCommand(acOff); });
  QMenu* relays = auxPopup_->addMenu(Caption(410, "Rel-Adressen"));
  relays->setObjectName(QStringLiteral("RelAdressen"));
  // Each relay bit gets a checkable item labelled by its bit position counted from 'A': for bit 4
  // the loop stops at shift 2 and the item reads "C". Every table entry must be a single power of
  // two, or the search loop would not end.
  for (size_t k = 0; k < kRelayBits.size(); ++k) {
    const int32_t bit = kRelayBits[k];
    int shift = 0;
    while ((1 << shift) != bit) ++shift;
    QAction* a = relays->addAction(QString(QChar('A' + shift)));
    // The name "Rel<bit>" is how PreparePopup finds this item again to set its check from the
    // element's mask.
    a->setObjectName(QStringLiteral("Rel%1").arg(bit));
    a->setCheckable(true);
    a->setData(bit);
    // bit is captured by value, so each item toggles only its own bit.
    connect(a, &QAction::triggered, this, [this, bit] { ToggleRelay(bit); });
  }
  connect(AddItem(auxPopup_, "Freeze3", 118, "Freeze", true), &QAction::triggered, this,
          [this] { FreezeCommand(); });
  connect(AddItem(auxPopup_, "InActive3", 119, "InActive", true), &QAction::triggered, this,
          [this] { AuxCommand(acInActive); });
  connect(AddItem(auxPopup_, "Gruppebilden3", 120, "Gruppe bilden"), &QAction::triggered, this,
          [this] { FormGroupCommand(); });
  connect(AddItem(auxPopup_, "Gruppeauflsen3", 121, "Gruppe auflösen"), &QAction::triggered, this,
          [this] { DissolveGroupCommand(); });
  connect(AddItem(auxPopup_, "Lschen3", 122, "Löschen"), &QAction::triggered, this,
          [this] { DeleteCommand(); });
  connect(AddItem(auxPopup_, "Duplicate3", 411, "Duplicate"), &QAction::triggered, this,
          [this] { DuplicateCommand(); });
  connect(AddItem(auxPopup_, "Eigenschaften3", 123, "Eigenschaften"), &QAction::triggered, this,
          [this] { emit OnEditorRequested(ekAuxEvent, currentTrack_, currentElement_); });

  markerPopup_ = new QMenu(this);
  markerPopup_->setObjectName(QStringLiteral("MarkerPopup"));
  // Add and Find pass -1 for track and element because neither refers to an existing marker; Edit
  // passes the marker chosen by OpenMarkerPopup.
  connect(AddItem(markerPopup_, "AddMarker1", 62, "&Add Marker..."), &QAction::triggered, this,
          [this] { emit OnEditorRequested(ekMarker, -1, -1); });
  connect(AddItem(markerPopup_, "EditMarker1", 127, "&Edit Marker..."), &QAction::triggered, this,
          [this] { emit OnEditorRequested(ekMarker, -1, currentMarker_); });
  connect(AddItem(markerPopup_, "Delete1", 128, "&Delete Marker"), &QAction::triggered, this,
          [this] { DeleteMarkerCommand(); });
  connect(AddItem(markerPopup_, "FindMarker1", 61, "&Find Marker..."), &QAction::triggered, this,
          [this] { emit OnEditorRequested(ekMarkerFinder, -1, -1); });
  // A right-click on the marker strip passes the marker under the pointer (or -1), the time at
  // that x, and the screen position; FromFinder is false, so the Find item stays visible.
  locator1_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(locator1_, &QWidget::customContextMenuRequested, this, [this](QPoint P) {
    OpenMarkerPopup(locator1_->ListMarkerAt(P.x()), locator1_->PixelToTime(P.x()), false,
                    locator1_->mapToGlobal(P));
  });

  trackPopup_ = new QMenu(this);
  trackPopup_->setObjectName(QStringLiteral("TrackPopup"));
  connect(AddItem(trackPopup_, "TrackProperties", 123, "&Eigenschaften"), &QAction::triggered, this,
          [this] { emit OnEditorRequested(ekAudioTrack, currentTrack_, -1); });
  // Each audio header captures its own index and stores it in currentTrack_ before opening, so the
  // properties item addresses that track; the item is disabled while editLocked_.
  for (int i = 0; i < kAudioTracks; ++i) {
    TStatusPanel* h = headerPanels_[static_cast<size_t>(i)];
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QWidget::customContextMenuRequested, this, [this, i, h](QPoint P) {
      currentTrack_ = i;
      PopupItem(QStringLiteral("TrackProperties"))->setEnabled(!editLocked_);
      trackPopup_->popup(h->mapToGlobal(P));
    });
  }
}

// Any Marker outside the list becomes -1, and the menu then shows only Add; a valid marker shows
// Edit and Delete instead. markerTime_ keeps the clicked time. Find is hidden when the finder
// itself opens the menu.
void TArrangerForm::OpenMarkerPopup(int Marker, int32_t Time, bool FromFinder, QPoint GlobalPos) {
  currentMarker_ = Marker >= 0 && Marker < show_.Markers().Count() ? Marker : -1;
  markerTime_ = Time;
  const bool has = currentMarker_ >= 0;
  PopupItem(QStringLiteral("AddMarker1"))->setVisible(!has);
  PopupItem(QStringLiteral("EditMarker1"))->setVisible(has);
  PopupItem(QStringLiteral("Delete1"))->setVisible(has);
  PopupItem(QStringLiteral("FindMarker1"))->setVisible(!FromFinder);
  // While playing the markers can be found but not changed.
  for (const char* name : {"AddMarker1", "EditMarker1", "Delete1"})
    PopupItem(QLatin1String(name))->setEnabled(!editLocked_);
  markerPopup_->popup(GlobalPos);
}

void TArrangerForm::DeleteMarkerCommand() {
  // The index is checked again, since markers may change between opening the menu and choosing
  // Delete.
  if (currentMarker_ < 0 || currentMarker_ >= show_.Markers().Count()) return;
  const QString text = GetText(135) + QLatin1Char(' ') + show_.Markers()[currentMarker_].Name +
                       QLatin1Char(' ') + GetText(136);
  if (Ask(text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  // The deletion runs between BeginGesture and EndGesture, so it forms one gesture named after the
  // menu item; currentMarker_ is cleared because the index no longer refers to the deleted marker.
  BeginGesture(Caption(128, "&Delete Marker"));
  show_.DeleteMarker(currentMarker_);
  currentMarker_ = -1;
  EndGesture();
}

// Searches the five menus in a fixed order by object name. findChild recurses by default, so items
// in the aux submenus are found too. Unknown names yield nullptr, and callers dereference the
// result directly, so every name passed must exist.
QAction* TArrangerForm::PopupItem(const QString& Name) const {
  for (QMenu* m : {cuePopup_, samplePopup_, auxPopup_, trackPopup_, markerPopup_})
    if (auto* a = m->findChild<QAction*>(Name)) return a;
  return nullptr;
}

// tkNone yields nullptr, and callers call popup or actions on the result directly, so they must
// only pass tracks of a known kind.
QMenu* TArrangerForm::PopupOf(int Track) const {
  switch (KindOf(Track)) {
    case tkAudio:
      return samplePopup_;
    case tkDia:
      return cuePopup_;
    case tkAux:
      return auxPopup_;
    case tkNone:
      break;
  }
  return nullptr;
}

// Returns without a menu when the sender is not a known track or has no active element; otherwise
// it prepares and opens the menu for that track's kind.
void TArrangerForm::ElementPopup(TMediaPanel* Sender, QPoint GlobalPos) {
  currentTrack_ = TrackIndexOf(Sender);
  currentElement_ = Sender->GetActiveIndex();
  if (currentTrack_ < 0 || currentElement_ < 0) return;
  PreparePopup();
  PopupOf(currentTrack_)->popup(GlobalPos);
}

// Sets the enabled and checked state of every item in the current track's menu from element n and
// the selection size. The enabled flags computed per kind are overridden at the end when
// editLocked_ is set.
void TArrangerForm::PreparePopup() {
  const int n = currentElement_;
  const bool oneSelected = show_.SelectedCount() == 1;
  const TMediaTrack& track = show_.Track(currentTrack_);
  const bool frozen = track.GetFreezed(n);
  const bool grouped = track.GetGroup(n) != 0;
  auto set = [this](const char* Name, bool Enabled, bool Checked) {
    QAction* a = PopupItem(QLatin1String(Name));
    a->setEnabled(Enabled);
    a->setChecked(Checked);
  };
  switch (KindOf(currentTrack_)) {
    // Connect is offered only when a previous cue exists, neither cue is frozen, the previous cue
    // does not snap out and this one does not snap in. Snap In is blocked while connected, and
    // Snap Out is blocked when the next cue connects to this one.
    case tkDia: {
      const TDiaTrack& t = show_.DiaTrack(currentTrack_ - kAudioTracks);
      const TCue* c = t.Cue(n);
      const TCue* prev = t.Cue(n - 1);
      const TCue* next = t.Cue(n + 1);
      set("Connect1", prev && !c->Freezed && !prev->Freezed && !prev->SnapOut && !c->SnapIn,
          c->Connect);
      set("Freeze1", true, frozen);
      set("InActive1", true, !c->Active);
      set("Gruppebilden1", !oneSelected, false);
      set("Gruppelsen1", grouped, false);
      set("SnapIn1", !c->Connect, c->SnapIn);
      set("SnapOut1", !(next && next->Connect), c->SnapOut);
      break;
    }
    case tkAudio: {
      const TAudioTrack& t = show_.AudioTrack(currentTrack_);
      const TSample* s = t.Sample(n);
      set("WaveDisplay", true, s->ShowWaveform);
      set("Freeze2", true, frozen);
      set("Mute", !t.Muted(), s->Muted());
      set("Gruppebilden2", !oneSelected, false);
      set("Gruppeauflsen1", grouped, false);
      // In edit mode the menu offers only leaving it and the properties.
      const bool edit = t.EditMode();
      // Every item added before EditModus1 is hidden while edit mode is on, leaving only
      // EditModus1 and the properties item. This depends on the order in which CreatePopups added
      // the items.
      bool before = true;
      for (QAction* a : samplePopup_->actions()) {
        if (a->objectName() == QLatin1String("EditModus1")) before = false;
        if (before) a->setVisible(!edit);
      }
      set("EditModus1", true, edit);
      break;
    }
    case tkAux: {
      // Track numbers run over audio tracks, then slide tracks, then aux tracks, so aux tracks
      // subtract both counts; dia tracks subtract only the audio count.
      const TAuxTrack& t = show_.AuxTrack(currentTrack_ - kAudioTracks - kSlideTracks);
      const TAuxCue* c = t.Element(n);
      set("Freeze3", true, frozen);
      set("InActive3", true, !c->Active);
      set("Gruppebilden3", !oneSelected, false);
      set("Gruppeauflsen3", grouped, false);
      // Each relay item is checked when its bit is set in the element's mask; its name is rebuilt
      // in the same "Rel<bit>" form used at creation.
      for (int32_t bit : kRelayBits)
        set(QStringLiteral("Rel%1").arg(bit).toLatin1().constData(), true, c->RelayMask & bit);
      break;
    }
    case tkNone:
      break;
  }
  // While playing every item would change the show.
  if (editLocked_)
    for (QAction* a : PopupOf(currentTrack_)->actions()) a->setEnabled(false);
}

// Repaints each panel over the range it currently displays.
void TArrangerForm::RepaintTracks() {
  for (TMediaPanel* p : tracks_) p->RepaintRange(p->DispMin(), p->DispMax());
}

// The new state is the opposite of the clicked element's, applied to that element alone or to the
// whole selection. Example: if the clicked element is frozen and three are selected, all three
// become unfrozen.
void TArrangerForm::FreezeCommand() {
  BeginGesture(Caption(118, "Freeze"));
  TMediaTrack& t = show_.Track(currentTrack_);
  const bool freeze = !t.GetFreezed(currentElement_);
  if (show_.SelectedCount() == 1)
    t.SetFreezed(currentElement_, freeze);
  else
    show_.SetSelectedFreezed(freeze);
  RepaintTracks();
  EndGesture();
}

void TArrangerForm::FormGroupCommand() {
  BeginGesture(Caption(120, "Gruppe bilden"));
  show_.FormGroup();
  RepaintTracks();
  EndGesture();
}

void TArrangerForm::DissolveGroupCommand() {
  BeginGesture(Caption(121, "Gruppe auflösen"));
  show_.DissolveGroup();
  RepaintTracks();
  EndGesture();
}

// Does nothing while editLocked_. The selection count leads the question text. The cue and aux
// lists are rebuilt on both paths, including when the user declines or nothing is selected.
void TArrangerForm::DeleteCommand() {
  if (editLocked_) return;
  const int n = show_.SelectedCount();
  if (n > 0 && Ask(QStringLiteral(" %1 %2").arg(n).arg(GetText(137)),
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
    BeginGesture(Caption(122, "Löschen"));
    show_.DeleteSelected();
    // The lists are rebuilt after the deletion and before the repaint, so the repaint reads lists
    // without the removed elements.
    BuildAllCueLists();
    BuildAuxList();
    RepaintTracks();
    EndGesture();
    return;
  }
  BuildAllCueLists();
  BuildAuxList();
}

// The gesture takes the text of the item for Command. Connect and both snaps act only on the
// clicked cue, while InActive follows the selection when more than one element is selected.
void TArrangerForm::DiaCommand(TDiaCommand Command) {
  const int p = currentTrack_ - kAudioTracks;
  TDiaTrack& t = show_.DiaTrack(p);
  TCue* c = t.Cue(currentElement_);
  if (!c) return;
  BeginGesture(PopupItem(QLatin1String(Command == dcConnect    ? "Connect1"
                                       : Command == dcInActive ? "InActive1"
                                       : Command == dcSnapIn   ? "SnapIn1"
                                                               : "SnapOut1"))
                   ->text());
  switch (Command) {
    case dcConnect:
      t.SetConnect(currentElement_, !c->Connect);
      break;
    case dcInActive: {
      const bool active = !c->Active;
      if (show_.SelectedCount() == 1)
        t.SetActive(currentElement_, active);
      else
        show_.SetSelectedDiaActive(active);
      break;
    }
    case dcSnapIn:
      c->SetSnapIn(!c->SnapIn);
      break;
    case dcSnapOut:
      c->SetSnapOut(!c->SnapOut);
      break;
  }
  // Rebuilt because the flags just changed feed the cue lists, and this must happen before the
  // repaint reads them.
  BuildAllCueLists();
  RepaintTracks();
  EndGesture();
}

// The waveform state comes from the clicked sample. Turning it on builds the display for each
// target sample; turning it off only clears the flag. The targets are the clicked sample alone
// when one element is selected, otherwise every selected sample across all audio tracks.
void TArrangerForm::SampleCommand(TSampleCommand Command) {
  TAudioTrack& t = show_.AudioTrack(currentTrack_);
  TSample* s = t.Sample(currentElement_);
  if (!s) return;
  BeginGesture(PopupItem(QLatin1String(Command == scWave ? "WaveDisplay" : "Mute"))->text());
  const bool alone = show_.SelectedCount() == 1;
  if (Command == scWave) {
    const bool on = !s->ShowWaveform;
    for (int k = 0; k < kAudioTracks; ++k) {
      TAudioTrack& a = show_.AudioTrack(k);
      for (int i = 0; i < a.GetCount(); ++i)
        if (alone ? (k == currentTrack_ && i == currentElement_) : a.GetSelected(i)) {
          if (on)
            BuildWaveDisplay(*a.Sample(i));
          else
            a.Sample(i)->ShowWaveform = false;
        }
    }
  } else if (alone) {
    t.SetSampleMuted(currentElement_, !s->Muted());
  } else {
    show_.SetSelectedSamplesMuted(!s->Muted());
  }
  RepaintTracks();
  EndGesture();
}

// On and Off set the command of the clicked element or of the selection. InActive inverts the
// clicked element's active flag and applies the result the same way. The aux list is rebuilt
// before the repaint.
void TArrangerForm::AuxCommand(TAuxCommand Command) {
  const int a = currentTrack_ - kAudioTracks - kSlideTracks;
  TAuxTrack& t = show_.AuxTrack(a);
  const TAuxCue* c = t.Element(currentElement_);
  if (!c) return;
  BeginGesture(Command == acInActive ? Caption(119, "InActive") : Caption(409, "Rel - Befehl"));
  const bool alone = show_.SelectedCount() == 1;
  if (Command == acInActive) {
    const bool active = !c->Active;
    if (alone)
      t.SetActive(currentElement_, active);
    else
      show_.SetSelectedAuxActive(active);
  } else if (alone) {
    t.SetCommand(currentElement_, Command == acOn);
  } else {
    show_.SetSelectedAuxCommand(Command == acOn);
  }
  BuildAuxList();
  RepaintTracks();
  EndGesture();
}

// XOR flips only this bit of the clicked element, leaving the selection untouched: a mask of 5
// with bit 4 becomes 1, and with bit 2 it becomes 7.
void TArrangerForm::ToggleRelay(int32_t Bit) {
  TAuxTrack& t = show_.AuxTrack(currentTrack_ - kAudioTracks - kSlideTracks);
  if (!t.Element(currentElement_)) return;
  BeginGesture(Caption(410, "Rel-Adressen"));
  t.SetRelayMask(currentElement_, t.GetRelayMask(currentElement_) ^ Bit);
  BuildAuxList();
  RepaintTracks();
  EndGesture();
}

// Duplicating reuses the drag path with the panel's duplicate flag set, and clears the flag once
// TrackStartDrag returns so later drags start without it.
void TArrangerForm::DuplicateCommand() {
  TMediaPanel* p = TrackPanel(currentTrack_);
  if (!p || currentElement_ < 0) return;
  p->SetDragDuplicate(true);
  TrackStartDrag(p);
  p->SetDragDuplicate(false);
}

// Edit mode is switched on all audio tracks together. The menu check is also set here, so it
// matches when this is called from outside the menu.
void TArrangerForm::SetEditMode(bool On) {
  for (int i = 0; i < kAudioTracks; ++i) show_.AudioTrack(i).SetEditMode(On);
  PopupItem(QStringLiteral("EditModus1"))->setChecked(On);
  emit OnEditModeChanged(On);
}

// Only an audio element sets currentTrack_ and currentElement_ before asking for its editor, and
// nothing opens while its track is in edit mode; dia and aux ask for their editors directly.
void TArrangerForm::ElementDblClick(TMediaPanel* Sender, int Index) {
  const int track = TrackIndexOf(Sender);
  switch (KindOf(track)) {
    case tkDia:
      emit OnEditorRequested(ekDiaEvent, track, Index);
      break;
    case tkAux:
      emit OnEditorRequested(ekAuxEvent, track, Index);
      break;
    case tkAudio:
      if (show_.AudioTrack(track).EditMode()) break;
      currentTrack_ = track;
      currentElement_ = Index;
      emit OnEditorRequested(ekWaveCutter, track, Index);
      break;
    case tkNone:
      break;
  }
}

// After an accepted editor, dia and aux edits rebuild the cue lists, aux edits also rebuild the
// aux list, and every kind repaints, all inside one gesture.
void TArrangerForm::EditorAccepted(TEditorKind Kind) {
  BeginGesture(Caption(123, "Eigenschaften"));
  if (Kind == ekDiaEvent || Kind == ekAuxEvent) BuildAllCueLists();
  if (Kind == ekAuxEvent) BuildAuxList();
  RepaintTracks();
  EndGesture();
}

}  // namespace kadrin
