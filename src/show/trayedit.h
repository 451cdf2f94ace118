#pragma once
// What the tray editor, the light table and the tray title editor do to the
// slide store. t is a tray 0..15 or -1 for the pool, p a position in it.
//
// Every function that changes slides is one undo step of the show (nothing is
// recorded when nothing changed) and touches the projector lists once: a
// change of which slide sits where in a tray rebuilds them (BuildAllCueLists)
// once at the end, however many slides it moved. Selection changes are not
// undo steps and do not mark the show modified. Questions to the user are the
// caller's: the functions take the answer as a parameter.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "show/dias.h"

namespace kadrin {

class TShow;

struct TSlotRef {
  int Tray = -2;  // 0..15, -1 = pool, -2 = none
  int Position = 0;
  bool operator==(const TSlotRef&) const = default;
};

// Which slides a selection command works on: every slide of the sixteen trays,
// or every slide of the pool.
enum class TSlideScope { Trays, Pool };

// --- reading ---------------------------------------------------------------

// The slide events of the sixteen slide tracks that show the slide in (t, p);
// 0 for an empty slot.
int EventsUsingSlot(const TShow& Show, int t, int p);
// The three status-bar texts for a slot: the slide's LongLabel, its screen's
// name (ScreenNames[Screen], or Screen + 1 when the name is empty) and its use
// (text 398 with the count, or "<" + text 397 + ">" when no event uses it).
// Three empty texts for an empty slot.
std::array<QString, 3> SlotStatusTexts(const TShow& Show, const QStringList& ScreenNames, int t,
                                       int p);
bool AnySelected(const TShow& Show, TSlideScope Scope);
// How many selected slides of the scope events use.
int SelectedInUse(const TShow& Show, TSlideScope Scope);
// The slots of the selected slides of the scope, trays in order, positions
// ascending.
std::vector<TSlotRef> SelectedSlots(const TShow& Show, TSlideScope Scope);
// The first occupied position of t among From, From + Step, From + 2 * Step,
// ... inside the tray (or the pool); -1 when there is none. Step != 0. The
// light table's arrow keys: Step 1 / -1 from the next / previous slot, the
// number of columns (negative upwards) from the slot a row away.
int FindOccupied(const TShow& Show, int t, int From, int Step);

// --- selection (no undo step) -------------------------------------------------

void SelectAllIn(TShow& Show, TSlideScope Scope);
// Every slide of the scope: Selected := (Fixed == Fixed).
void SelectByFixed(TShow& Show, TSlideScope Scope, bool Fixed);
// Every slide of tray t selected, the others unchanged.
void SelectTray(TShow& Show, int t);
// Every slide of the scope deselected except the one in (t, p), which is
// selected when the slot holds one.
void SelectOnly(TShow& Show, TSlideScope Scope, int t, int p);
// Every slide of t: Selected := its position lies between From and To
// (either order, both included). A Shift press: one call per tray row.
void SelectRange(TShow& Show, int t, int From, int To);

// --- single slots -------------------------------------------------------------

// An empty slot gets a new slide (fresh ID) with its standard title; nullptr
// when the slot was not empty.
TDia* CreateSlideAt(TShow& Show, int t, int p);
// Deletes the slide in (t, p) with every event that shows it (those first);
// its ID goes to DeletedPictureIDs and the slot stays empty. Returns the
// number of events deleted.
int DeleteSlideAt(TShow& Show, int t, int p);
// "Diainsert": when the last slot of t is free, a gap at p and a new slide
// with its standard title in it. False (nothing changed) otherwise.
bool InsertSlideAt(TShow& Show, int t, int p);
// "Diaremove" of the tray editor: DeleteSlideAt, then the following slides
// move one position down (CloseGap); on an empty slot only the latter.
void RemoveTraySlide(TShow& Show, int t, int p);
// "Diaremove" of the light table: the slide's events are deleted, the slide
// is freed without going to DeletedPictureIDs (its picture file stays, also
// when redo takes the slide away again), and the following pool slides move
// one slot down; on an empty slot only the latter.
void RemovePoolSlide(TShow& Show, int p);
// InsertGap when the last slot of t is free; false (nothing changed) otherwise.
bool InsertGapAt(TShow& Show, int t, int p);
// CloseGap, only when (t, p) is empty; false otherwise.
bool CloseGapAt(TShow& Show, int t, int p);
void ToggleFixed(TShow& Show, int t, int p);
// Fixed := Fixed for every slide of t from position From to To (either order).
void SetFixedRange(TShow& Show, int t, int From, int To, bool Fixed);
void SetSlideScreen(TShow& Show, int t, int p, int Screen);
// The title editor's edit: an empty slot first gets a new slide without a
// standard title; the title is replaced when it differs. An empty title for
// an empty slot makes no slide. True when anything changed.
bool SetSlotTitle(TShow& Show, int t, int p, const QString& Title);
// The slide's SourcePath; the picture caches forget the slide's picture.
// False (nothing changed) for an empty slot or an unchanged path.
bool SetSlotSourcePath(TShow& Show, int t, int p, const QString& Path);
// How the picture caches forget a slide's picture; whatever keeps decoded
// pictures installs it (the picture users do as soon as one exists).
void SetPictureForgetter(std::function<void(uint32_t ID)> Forget);

// --- the selection ------------------------------------------------------------

void SetSelectedFixed(TShow& Show, TSlideScope Scope, bool Fixed);
void SetSelectedStandardTitles(TShow& Show, TSlideScope Scope);
void SetSelectedScreens(TShow& Show, TSlideScope Scope, int Screen);
// Deletes the selected slides of the scope as DeleteSlideAt does; with
// WithUsed false only those that no event uses. Returns how many went.
int DeleteSelectedSlides(TShow& Show, TSlideScope Scope, bool WithUsed);
// Moves every pool slide down into the first empty slots, keeping their order.
void PackPool(TShow& Show);

// --- drag and drop between the slide grids ------------------------------------

// Whether a slot dragged from From (Copy: duplicate instead of move) may be
// dropped on To: a move needs a slide in From and To != From; a copy needs an
// empty To (and a slide in From).
bool CanDropSlot(const TShow& Show, TSlotRef From, bool Copy, TSlotRef To);
// Move: the two slots exchange their contents (a move when To is empty), the
// events follow their slides to the other projectors. Copy: To gets a
// Duplicate of the slide in From. False when CanDropSlot says no.
bool DropSlot(TShow& Show, TSlotRef From, bool Copy, TSlotRef To);

}  // namespace kadrin
