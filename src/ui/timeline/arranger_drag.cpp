// Drag-and-drop of elements between tracks, from the sources and onto the
// recycler. The platform's drag carries only a marker; what moves is the
// arranger's template of the element's kind.

#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>

#include "show/audiotrack.h"
#include "show/auxcue.h"
#include "show/auxtrack.h"
#include "show/cue.h"
#include "show/diatrack.h"
#include "show/sample.h"
#include "show/show.h"
#include "show/slotdrop.h"
#include "show/trayedit.h"
#include "strings/gettext.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/buttonpanel.h"
#include "ui/timeline/diagrid.h"
#include "ui/timeline/mediapanel.h"

namespace kadrin {

namespace {

// The element drag's payload is only the dsXxx number. Whether a drop is taken depends on
// dragSource_ and the templates, not on these bytes.
inline constexpr char kElementMime[] = "application/x-kadrin-arranger-element";
// The slide is used by events, which go with it (OK / Cancel).
constexpr int kTextDeleteUsedSlide = 291;

}  // namespace

void TArrangerForm::SetEventDefaults(const TEventDefaults& D) {
  defaults_ = D;
}

// The active element of Sender is copied into its kind's template. This returns at once when
// Sender is no track or has no active element. currentTrack_ and currentElement_ tell
// TrackDragDrop and RecyclerDragDrop which original a move or delete removes.
void TArrangerForm::TrackStartDrag(TMediaPanel* Sender) {
  const int track = TrackIndexOf(Sender);
  const int i = Sender->GetActiveIndex();
  if (track < 0 || i < 0) return;
  switch (KindOf(track)) {
    case tkDia:
      // For example, track 10 is slide track 2 (10 minus kAudioTracks).
      diaTemplate_->Assign(*show_.DiaTrack(track - kAudioTracks).Cue(i));
      // A copy stands on its own.
      diaTemplate_->Connect = false;
      break;
    case tkAudio:
      audioTemplate_->Assign(*show_.AudioTrack(track).Sample(i));
      break;
    case tkAux:
      auxTemplate_->Assign(*show_.AuxTrack(track - kAudioTracks - kSlideTracks).Element(i));
      break;
    case tkNone:
      return;
  }
  currentTrack_ = track;
  currentElement_ = i;
  dragSource_ = dsTrack;
  dragPanel_ = Sender;
  ExecDrag(Sender);
}

// Builds an event starting at 0 from the defaults; with 3000/6000/3000, a connected event fades
// out from 6000 to 9000 with no fade-up. Unconnected, its fade-in ends at 3000 and it fades out
// from 9000 to 12000. It has no slide yet; the drop allocates one.
void TArrangerForm::DiaQuelleStartDrag() {
  diaTemplate_->Reset();
  diaTemplate_->Start = 0;
  if (defaults_.connect) {
    diaTemplate_->FadeInEnd = 0;
    diaTemplate_->FadeOutStart = defaults_.top;
    diaTemplate_->FadeOutEnd = defaults_.top + defaults_.fadeDown;
  } else {
    diaTemplate_->FadeInEnd = defaults_.fadeUp;
    diaTemplate_->FadeOutStart = defaults_.fadeUp + defaults_.top;
    diaTemplate_->FadeOutEnd = diaTemplate_->FadeOutStart + defaults_.fadeDown;
  }
  diaTemplate_->Dia = nullptr;
  diaTemplate_->Connect = defaults_.connect;
  dragSource_ = dsDiaQuelle;
  dragPanel_ = nullptr;
  ExecDrag(diaSource_);
}

// The drop sets the real time; 0 is only the template's start.
void TArrangerForm::AuxQuelleStartDrag() {
  auxTemplate_->Reset();
  auxTemplate_->SetTime(0);
  auxTemplate_->Title = QStringLiteral("Aux");
  dragSource_ = dsAuxQuelle;
  dragPanel_ = nullptr;
  ExecDrag(auxSource_);
}

// exec blocks until a drop or give-up; meanwhile DragEventFilter judges each move by dragSource_.
// Afterwards dragSource_ is reset to dsNone. A later drag with this type then gets tkNone from
// DragKind, so TrackDragOver and RecyclerDragOver refuse it.
void TArrangerForm::ExecDrag(QWidget* Source) {
  auto* drag = new QDrag(Source);
  auto* data = new QMimeData;
  data->setData(QLatin1String(kElementMime), QByteArray::number(dragSource_));
  drag->setMimeData(data);
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  dragSource_ = dsNone;
  dragPanel_ = nullptr;
}

TArrangerForm::TTrackKind TArrangerForm::DragKind() const {
  switch (dragSource_) {
    case dsTrack:
      // A track drag has the kind of the panel it started on.
      return KindOf(TrackIndexOf(dragPanel_));
    case dsDiaQuelle:
      return tkDia;
    case dsAuxQuelle:
      return tkAux;
    case dsAudioQuelle:
      return tkAudio;
    case dsNone:
      break;
  }
  return tkNone;
}

// Copies the timing and switches of the event defaults. The projector set is not part of it; drops
// from the slide source take it separately.
TDropDefaults TArrangerForm::DropDefaults() const {
  TDropDefaults d;
  d.FadeUp = defaults_.fadeUp;
  d.Top = defaults_.top;
  d.FadeDown = defaults_.fadeDown;
  d.NextLeft = defaults_.nextLeft;
  d.Connect = defaults_.connect;
  return d;
}

void TArrangerForm::RetimeNewDia(TCue& C, const TDiaTrack& Target, int32_t T) const {
  RetimeDroppedCue(C, Target, T, DropDefaults());
}

// Only a readable slot payload over a slide track, with edits unlocked, gets this far.
// CanDropSlotOnTrack then decides at the time under X.
bool TArrangerForm::SlotDragOver(TMediaPanel* Target, int X, const QMimeData* Data) const {
  TSlotRef slot;
  bool copy = false;
  const int track = TrackIndexOf(Target);
  if (editLocked_ || !ReadSlotMimeData(Data, slot, copy) || KindOf(track) != tkDia) return false;
  return CanDropSlotOnTrack(show_, slot, track - kAudioTracks, Target->PixelToTime(X),
                            DropDefaults());
}

void TArrangerForm::SlotDragDrop(TMediaPanel* Target, int X, const QMimeData* Data) {
  if (!SlotDragOver(Target, X, Data)) return;
  TSlotRef slot;
  bool copy = false;
  ReadSlotMimeData(Data, slot, copy);
  const int track = TrackIndexOf(Target);
  // The engine makes the drop one undo step of its own.
  const int index =
      DropSlotOnTrack(show_, slot, track - kAudioTracks, Target->PixelToTime(X), DropDefaults());
  // A negative index means the engine refused, and nothing here changes.
  if (index < 0) return;
  currentTrack_ = track;
  currentElement_ = index;
  BuildAllCueLists();
  // Every event showing the slide, on whichever track, shows it anew.
  RepaintTracks();
}

// Tests a scratch copy, so the template stays as it was while the pointer moves. A source slide
// event is retimed, then shifted so its start lands under X: start 0 at 5000 ms shifts by 5000.
bool TArrangerForm::TrackDragOver(TMediaPanel* Target, int X) {
  if (editLocked_) return false;
  const int track = TrackIndexOf(Target);
  if (track < 0 || KindOf(track) != DragKind()) return false;
  const int32_t t = Target->PixelToTime(X);
  switch (KindOf(track)) {
    case tkDia: {
      const TDiaTrack& target = show_.DiaTrack(track - kAudioTracks);
      TCue c;
      c.Assign(*diaTemplate_);
      if (dragSource_ == dsDiaQuelle) RetimeNewDia(c, target, t);
      c.Shift(t - c.Start);
      // For slide tracks CanInsert returns a number, and 0 means refused.
      return target.CanInsert(c) != 0;
    }
    case tkAudio: {
      TSample s;
      s.Assign(*audioTemplate_);
      s.ShiftBy(t - s.StartTime());
      return show_.AudioTrack(track).CanInsert(s);
    }
    case tkAux: {
      TAuxCue c;
      c.Assign(*auxTemplate_);
      c.SetTime(t);
      return show_.AuxTrack(track - kAudioTracks - kSlideTracks).Fits(c);
    }
    case tkNone:
      break;
  }
  return false;
}

// Unlike TrackDragOver, this retimes and shifts the template itself. It checks again at the drop
// point before anything changes, so a refused drop leaves both the show and the undo list
// untouched.
void TArrangerForm::TrackDragDrop(TMediaPanel* Target, int X, Qt::KeyboardModifiers Mods) {
  const int track = TrackIndexOf(Target);
  const TTrackKind kind = KindOf(track);
  if (kind == tkNone || kind != DragKind()) return;
  const int32_t t = Target->PixelToTime(X);
  const bool fromTrack = dragSource_ == dsTrack;
  // Shift keeps the element's time and changes only its track.
  const bool keepTime = fromTrack && (Mods & Qt::ShiftModifier);
  // Ctrl or the source panel's DragDuplicate makes a copy. Both are asked only for track drags,
  // where dragPanel_ is set.
  const bool copy = fromTrack && ((Mods & Qt::ControlModifier) || dragPanel_->DragDuplicate());
  // A track drag with no current element has no original to move.
  if (fromTrack && currentElement_ < 0) return;
  int index = -1;
  switch (kind) {
    case tkDia: {
      TDiaTrack& target = show_.DiaTrack(track - kAudioTracks);
      TCue& c = *diaTemplate_;
      if (dragSource_ == dsDiaQuelle) RetimeNewDia(c, target, t);
      // With Shift the template keeps the time copied from the original.
      if (!keepTime) c.Shift(t - c.Start);
      if (target.CanInsert(c) == 0) return;
      break;
    }
    case tkAudio: {
      TSample& s = *audioTemplate_;
      if (!keepTime) s.ShiftBy(t - s.StartTime());
      if (!show_.AudioTrack(track).CanInsert(s)) return;
      break;
    }
    case tkAux: {
      if (!keepTime) auxTemplate_->SetTime(t);
      if (!show_.AuxTrack(track - kAudioTracks - kSlideTracks).Fits(*auxTemplate_)) return;
      break;
    }
    case tkNone:
      return;
  }
  BeginGesture(copy ? QStringLiteral("Kopieren") : QStringLiteral("Verschieben"));
  if (copy) {
    // A copy clears every selection first, so afterwards the copy alone is selected.
    for (TMediaPanel* p : tracks_) p->SelectAll(false, -1);
  } else if (fromTrack) {
    // A move removes the original recorded at TrackStartDrag; source drags remove nothing.
    show_.Track(currentTrack_).Delete(currentElement_);
  }
  // Selected only through the track, so that its count of selected elements holds.
  switch (kind) {
    case tkDia: {
      TCue& c = *diaTemplate_;
      // A moved element stays selected if it was, and a copy is always selected.
      const bool wasSelected = c.Selected;
      c.Selected = false;
      // A new event from the source gets a slide of its own.
      if (dragSource_ == dsDiaQuelle) show_.AllocateSlide(c, defaults_.projectors);
      // InsertCopy gives the new index, or a negative one when refused, which skips the selection.
      index = show_.DiaTrack(track - kAudioTracks).InsertCopy(c);
      if (index >= 0 && (copy || (fromTrack && wasSelected)))
        show_.DiaTrack(track - kAudioTracks).SetSelected(index, true);
      BuildAllCueLists();
      break;
    }
    case tkAudio: {
      TSample& s = *audioTemplate_;
      const bool wasSelected = s.Selected;
      s.Selected = false;
      // A new sample shows its waveform once it is built, where the track shows them.
      if (dragSource_ == dsAudioQuelle) s.ShowWaveform = false;
      TAudioTrack& target = show_.AudioTrack(track);
      // When AddSample refuses, index stays -1, so nothing is selected and no waveform is built.
      if (target.AddSample(s)) index = target.FirstAtOrAfter(s.StartTime());
      if (index >= 0 && (copy || (fromTrack && wasSelected))) target.SetSelected(index, true);
      if (index >= 0 && dragSource_ == dsAudioQuelle &&
          static_cast<TAudioPanel*>(Target)->WaveForm())
        BuildWaveDisplay(*target.Sample(index));
      break;
    }
    case tkAux: {
      TAuxCue& c = *auxTemplate_;
      const bool wasSelected = c.Selected;
      c.Selected = false;
      TAuxTrack& target = show_.AuxTrack(track - kAudioTracks - kSlideTracks);
      // The same rule as for samples: index stays -1 when the track refuses the cue.
      if (target.Add(c)) index = target.FirstAtOrAfter(c.Time());
      if (index >= 0 && (copy || (fromTrack && wasSelected))) target.SetSelected(index, true);
      BuildAuxList();
      break;
    }
    case tkNone:
      break;
  }
  // The dropped element becomes current, or -1 when the insert failed.
  currentTrack_ = track;
  currentElement_ = index;
  RepaintTracks();
  EndGesture();
}

// Three payloads are accepted: a track button, a slot holding a slide while edits are unlocked,
// and an element dragged from a track. Templates from the sources cannot be recycled.
bool TArrangerForm::RecyclerDragOver(const QMimeData* Data) const {
  if (Data->hasFormat(QLatin1String(kTrackButtonMime))) return true;
  TSlotRef slot;
  bool copy = false;
  if (ReadSlotMimeData(Data, slot, copy))
    return !editLocked_ && !show_.Dias().IsEmpty(slot.Tray, slot.Position);
  return Data->hasFormat(QLatin1String(kElementMime)) && dragSource_ == dsTrack;
}

void TArrangerForm::RecyclerDragDrop(const QMimeData* Data) {
  if (Data->hasFormat(QLatin1String(kTrackButtonMime))) {
    bool ok = false;
    // The payload is the track number as text. An unreadable or unknown number, or a track that is
    // already empty, ends here.
    const int track = QString::fromLatin1(Data->data(QLatin1String(kTrackButtonMime))).toInt(&ok);
    if (!ok || KindOf(track) == tkNone || show_.Track(track).GetCount() == 0) return;
    if (Ask(GetText(134), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
    BeginGesture(QStringLiteral("Spur leeren"));
    show_.Track(track).Clear();
    if (KindOf(track) == tkDia) BuildAllCueLists();
    if (KindOf(track) == tkAux) BuildAuxList();
    RepaintTracks();
    EndGesture();
    return;
  }
  if (Data->hasFormat(QLatin1String(kSlideSlotMime))) {
    RecycleSlot(Data);
    return;
  }
  // Deletes the element recorded by TrackStartDrag on currentTrack_.
  if (!RecyclerDragOver(Data) || currentElement_ < 0) return;
  BeginGesture(QStringLiteral("Löschen"));
  show_.Track(currentTrack_).Delete(currentElement_);
  if (KindOf(currentTrack_) == tkDia) BuildAllCueLists();
  if (KindOf(currentTrack_) == tkAux) BuildAuxList();
  currentElement_ = -1;
  RepaintTracks();
  EndGesture();
}

// The check with RecyclerDragOver is repeated here, so a locked show or an empty slot deletes
// nothing.
void TArrangerForm::RecycleSlot(const QMimeData* Data) {
  TSlotRef slot;
  bool copy = false;
  if (!RecyclerDragOver(Data) || !ReadSlotMimeData(Data, slot, copy)) return;
  // A slide the show uses goes only with its events, after asking.
  if (EventsUsingSlot(show_, slot.Tray, slot.Position) > 0 &&
      Ask(GetText(kTextDeleteUsedSlide), QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  // One undo step of the slide store's own.
  DeleteSlideAt(show_, slot.Tray, slot.Position);
  // No element stays current, because events that used the slide may be gone.
  currentElement_ = -1;
  BuildAllCueLists();
  RepaintTracks();
}

// Handles drag enter, move and drop for the recycler and the track panels. True consumes the
// event, and ignore refuses it. Other events, and widgets that are no track, pass on with false.
bool TArrangerForm::DragEventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* e = static_cast<QDropEvent*>(Event);
  const QPoint pos = e->position().toPoint();
  if (Watched == recycler_) {
    if (!RecyclerDragOver(e->mimeData())) {
      e->ignore();
    } else if (type == QEvent::Drop) {
      RecyclerDragDrop(e->mimeData());
      e->acceptProposedAction();
    } else {
      e->acceptProposedAction();
    }
    return true;
  }
  auto* panel = qobject_cast<TMediaPanel*>(Watched);
  if (!panel || TrackIndexOf(panel) < 0) return false;
  if (e->mimeData()->hasFormat(QLatin1String(kSlideSlotMime))) {
    // A slot of the tray editor or the light table.
    if (!SlotDragOver(panel, pos.x(), e->mimeData())) {
      e->ignore();
    } else {
      if (type == QEvent::Drop) SlotDragDrop(panel, pos.x(), e->mimeData());
      e->acceptProposedAction();
    }
    return true;
  }
  // A foreign payload is refused but still consumed, so the panel never sees it.
  if (!e->mimeData()->hasFormat(QLatin1String(kElementMime))) {
    e->ignore();
    return true;
  }
  if (type == QEvent::Drop) {
    // TrackDragDrop checks again itself, so the drop needs no earlier accept from TrackDragOver.
    TrackDragDrop(panel, pos.x(), e->modifiers());
    e->acceptProposedAction();
  } else if (TrackDragOver(panel, pos.x())) {
    e->acceptProposedAction();
  } else {
    // Refused during the drag: the cursor shows it.
    e->ignore();
  }
  return true;
}

}  // namespace kadrin
