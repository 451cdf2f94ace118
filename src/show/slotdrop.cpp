/*
 * Decides and performs the drop of a slide-grid slot on a slide track. EventAtDropTime chooses the
 * case: an event at T takes the slot's slide, otherwise NewEventForDrop builds a new event through
 * RetimeDroppedCue from the drop defaults and the event left of T. CanDropSlotOnTrack applies that
 * same choice to say yes or no, and DropSlotOnTrack repeats the check before opening one TShowEdit
 * that names the changed track. When a slide may be added, the edit also names the slide store,
 * and the projector lists are rebuilt before the commit.
 */
#include "show/slotdrop.h"

#include "show/diatrack.h"
#include "show/show.h"
#include "show/showedit.h"

namespace kadrin {

namespace {

bool SlideTrackIndex(int Track) {
  return Track >= 0 && Track < kSlideTracks;
}

bool ValidSlot(TSlotRef Slot) {
  return Slot.Tray >= -1 && Slot.Tray < kTrayCount && Slot.Position >= 0 &&
         Slot.Position < (Slot.Tray < 0 ? kPoolSlots : kTraySlots);
}

}  // namespace

void RetimeDroppedCue(TCue& C, const TDiaTrack& Target, int32_t T, const TDropDefaults& D) {
  C.Connect = false;
  C.Level = 1000;
  C.StartLevel = 0;
  C.EndLevel = 0;
  C.WaitIn = false;
  C.WaitOut = false;
  C.Start = T;
  // prev is the event just before the first one starting at or after T; both uses below check it
  // for null.
  const TCue* prev = Target.Cue(Target.FirstAtOrAfter(T) - 1);
  if (D.NextLeft && prev) {
    // Example: prev at 4000 with FadeInEnd 6000, FadeOutStart 9000 and FadeOutEnd 11000, dropped
    // at T 20000, gives 22000, 25000 and 27000.
    C.FadeInEnd = T + (prev->FadeInEnd - prev->Start);
    C.FadeOutStart = T + (prev->FadeOutStart - prev->Start);
    C.FadeOutEnd = T + (prev->FadeOutEnd - prev->Start);
  } else {
    // Example with the defaults and T 10000: FadeInEnd 13000, FadeOutStart 19000, FadeOutEnd
    // 22000.
    C.FadeInEnd = T + D.FadeUp;
    C.FadeOutStart = C.FadeInEnd + D.Top;
    C.FadeOutEnd = C.FadeOutStart + D.FadeDown;
  }
  if (D.Connect && prev && !prev->Freezed) {
    // Joined to its left neighbour, the event dissolves in instead of fading up.
    const int32_t fadeIn = C.FadeInEnd - C.Start;
    C.FadeOutStart -= fadeIn;
    C.FadeOutEnd -= fadeIn;
    C.FadeInEnd = C.Start;
    C.Connect = true;
  }
}

TCue NewEventForDrop(const TShow& Show, int Track, int32_t T, const TDropDefaults& D) {
  TCue c;
  c.Reset();
  // On a track outside the slide tracks the event stays as Reset left it, untimed.
  if (SlideTrackIndex(Track)) RetimeDroppedCue(c, Show.DiaTrack(Track), T, D);
  return c;
}

int EventAtDropTime(const TShow& Show, int Track, int32_t T) {
  if (!SlideTrackIndex(Track)) return -1;
  return Show.DiaTrack(Track).CueAtTime(T);
}

bool CanDropSlotOnTrack(const TShow& Show, TSlotRef Slot, int Track, int32_t T,
                        const TDropDefaults& D) {
  // A slot with tray -2 (none) or a position beyond its tray fails ValidSlot here, so the drop
  // itself never sees one.
  if (!SlideTrackIndex(Track) || !ValidSlot(Slot) || T < 0) return false;
  // Onto an event the drop only gives it the slot's slide: an empty slot has
  // nothing to give.
  if (EventAtDropTime(Show, Track, T) >= 0) return !Show.Dias().IsEmpty(Slot.Tray, Slot.Position);
  return Show.DiaTrack(Track).CanInsert(NewEventForDrop(Show, Track, T, D)) != 0;
}

int DropSlotOnTrack(TShow& Show, TSlotRef Slot, int Track, int32_t T, const TDropDefaults& D) {
  if (!CanDropSlotOnTrack(Show, Slot, Track, T, D)) return -1;
  TDias& dias = Show.Dias();
  TDiaTrack& target = Show.DiaTrack(Track);
  TShowEdit edit(Show, QStringLiteral("Dia auf Spur legen"));
  edit.Track(kFirstSlideTrackIndex + Track);
  int index = EventAtDropTime(Show, Track, T);
  if (index >= 0) {
    // Onto an event: it shows the slot's slide from now on.
    TDia* dia = dias.GetDia(Slot.Tray, Slot.Position);
    if (!dia) return -1;
    target.Cue(index)->Dia = dia;
    target.Cue(index)->Changed = true;
  } else {
    TCue c = NewEventForDrop(Show, Track, T, D);
    c.Selected = false;
    // The slide store joins the edit before an empty slot may get a new slide.
    edit.Slides();
    if (dias.IsEmpty(Slot.Tray, Slot.Position)) dias.SetDia(Slot.Tray, Slot.Position, new TDia(0));
    c.Dia = dias.GetDia(Slot.Tray, Slot.Position);
    index = target.InsertCopy(c);
    if (index < 0) return -1;
  }
  // Both branches meet here, so a drop rebuilds the projector lists exactly once.
  Show.BuildAllCueLists();
  edit.Commit();
  return index;
}

}  // namespace kadrin
