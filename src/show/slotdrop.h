#pragma once
// A slot of a slide grid (the tray editor's or the light table's) dropped on
// a slide track: onto an event, the event takes the slot's slide; into free
// room, a new event with the slot's slide, timed by the defaults of new
// events. Each drop is one undo step of the show and rebuilds the projector
// lists once.

#include <cstdint>

#include "show/cue.h"
#include "show/trayedit.h"

namespace kadrin {

class TShow;
class TDiaTrack;

// The times and switches new slide events get ("DefFadeUp", "DefTop",
// "DefFadeDown", "DefNextLeft", "DefConnect").
struct TDropDefaults {
  int32_t FadeUp = 3000;
  int32_t Top = 6000;
  int32_t FadeDown = 3000;
  bool NextLeft = false;
  bool Connect = false;
};

// Times C as a new event starting at T on Target: full level, no ramps, no
// waits; the durations of the event before T when NextLeft asks for them,
// else the defaults; with Connect and an unfrozen event before T, joined to
// it (the fade-in becomes a dissolve).
void RetimeDroppedCue(TCue& C, const TDiaTrack& Target, int32_t T, const TDropDefaults& D);
// A fresh event as a slot dropped at T on slide track Track (0..15) would
// make it, before it gets its slide.
TCue NewEventForDrop(const TShow& Show, int Track, int32_t T, const TDropDefaults& D);
// The event of slide track Track that lies at T (its start up to just before
// its end); -1 when none.
int EventAtDropTime(const TShow& Show, int Track, int32_t T);

// Whether slot Slot dropped at T on slide track Track is taken: onto an
// event when the slot holds a slide (an empty slot there would change
// nothing), elsewhere as a new event where it fits without overlap.
bool CanDropSlotOnTrack(const TShow& Show, TSlotRef Slot, int Track, int32_t T,
                        const TDropDefaults& D);
// The drop. When an event lies at T it takes the slot's slide (an empty slot
// changes nothing). Otherwise a new event at T, not selected, gets the
// slot's slide; an empty slot first gets a new slide. Returns the index on
// Track of the event that got the slide, -1 when nothing changed.
int DropSlotOnTrack(TShow& Show, TSlotRef Slot, int Track, int32_t T, const TDropDefaults& D);

}  // namespace kadrin
