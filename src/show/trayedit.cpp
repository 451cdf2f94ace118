/*
 * Carries out the tray editor's and light table's commands on a show's slide store. Reads walk the
 * occupied slots of a scope through ForEachScopeSlide and count how many events on the slide
 * tracks show each slide; selection changes write straight to the store. Every change opens a
 * TShowEdit and names the slide store and each slide track it will alter before altering it. It
 * then ends in FinishSlotEdit or Commit, rebuilding the projector lists only when a tray slot or
 * some events changed. Each deleting command removes the events that show a slide before the slide
 * itself, and one installed callback lets picture caches drop a slide whose source path changed.
 */
#include "show/trayedit.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"
#include "show/showedit.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

using TSlideSet = std::unordered_set<const TDia*>;
using TUseCounts = std::unordered_map<const TDia*, int>;

std::function<void(uint32_t)>& PictureForgetter() {
  // One callback for the whole program, held in a function-local static; it is empty until
  // SetPictureForgetter installs one, and SetSlotSourcePath skips it while empty.
  static std::function<void(uint32_t)> forget;
  return forget;
}

bool TraySlotValid(int t, int p) {
  // The pool (-1) and the trays have different slot counts; any other negative tray is invalid.
  if (t == -1) return p >= 0 && p < kPoolSlots;
  return t >= 0 && t < kTrayCount && p >= 0 && p < kTraySlots;
}

int TraySlotCount(int t) {
  return t < 0 ? kPoolSlots : kTraySlots;
}

// Calls Fn(t, p, Slide) for every occupied slot of the scope.
template <typename F>
void ForEachScopeSlide(const TShow& Show, TSlideScope Scope, F&& Fn) {
  const TDias& dias = Show.Dias();
  // Pool scope visits only t = -1, Trays scope trays 0..kTrayCount-1 in order; positions ascend
  // within each, which gives SelectedSlots its order.
  const int first = Scope == TSlideScope::Pool ? -1 : 0;
  const int last = Scope == TSlideScope::Pool ? -1 : kTrayCount - 1;
  for (int t = first; t <= last; ++t) {
    const int count = TraySlotCount(t);
    for (int p = 0; p < count; ++p) {
      if (TDia* dia = dias.GetDia(t, p)) Fn(t, p, dia);
    }
  }
}

// How many events of the sixteen slide tracks show each slide; one pass.
TUseCounts SlideUseCounts(const TShow& Show) {
  // Built once so a command over many slides looks each up instead of walking every track per
  // slide; slides are keyed by pointer.
  TUseCounts uses;
  for (int i = 0; i < kSlideTracks; ++i) {
    const TDiaTrack& track = Show.DiaTrack(i);
    for (int k = 0; k < track.Count(); ++k) {
      if (const TDia* dia = track.Cue(k)->Dia) ++uses[dia];
    }
  }
  return uses;
}

int UseCountOf(const TUseCounts& Uses, const TDia* Slide) {
  const auto it = Uses.find(Slide);
  return it == Uses.end() ? 0 : it->second;
}

// Deletes every event that shows one of the slides, naming each track it
// changes in the edit first. Returns how many went.
int DeleteEventsOfSlides(TShow& Show, TShowEdit& Edit, const TSlideSet& Slides) {
  if (Slides.empty()) return 0;
  int deleted = 0;
  for (int i = 0; i < kSlideTracks; ++i) {
    TDiaTrack& track = Show.DiaTrack(i);
    bool uses = false;
    // A first pass finds whether the track changes at all, so Edit.Track records only tracks that
    // lose events, and before they do.
    for (int k = 0; k < track.Count() && !uses; ++k) uses = Slides.contains(track.Cue(k)->Dia);
    if (!uses) continue;
    Edit.Track(kFirstSlideTrackIndex + i);
    // Walking from the back keeps the indices of the events not yet checked valid while earlier
    // ones are deleted.
    for (int k = track.Count() - 1; k >= 0; --k) {
      if (!Slides.contains(track.Cue(k)->Dia)) continue;
      track.Delete(k);
      ++deleted;
    }
  }
  return deleted;
}

// Text 398 carries the count as "%d" ("%d Event(s)"); a text without it gets
// the count in front.
QString FormatUseCount(int Count) {
  QString text = GetText(398);
  const QString number = QString::number(Count);
  // Only the first "%d" is replaced. Example with 3: "%d Event(s)" gives "3 Event(s)", "Events"
  // gives "3 Events", an empty text gives "3".
  const qsizetype at = text.indexOf(QLatin1String("%d"));
  if (at >= 0) return text.replace(at, 2, number);
  return text.isEmpty() ? number : number + QLatin1Char(' ') + text;
}

// Ends a slot-changing step: the projector lists once, then the undo step.
void FinishSlotEdit(TShow& Show, TShowEdit& Edit, bool Rebuild) {
  // Callers pass Rebuild true when a tray slot changed or events were deleted.
  if (Rebuild) Show.BuildAllCueLists();
  Edit.Commit();
}

TDia* PutNewSlide(TDias& Dias, int t, int p, bool StandardTitle) {
  auto* dia = new TDia(0);
  Dias.SetDia(t, p, dia);
  if (StandardTitle) Dias.SetStandardTitle(t, p);
  return dia;
}

bool SlotRefValid(TSlotRef Slot) {
  return TraySlotValid(Slot.Tray, Slot.Position);
}

}  // namespace

// --- reading -------------------------------------------------------------------

int EventsUsingSlot(const TShow& Show, int t, int p) {
  // Compares slide pointers, so only events showing this very slide count.
  const TDia* dia = Show.Dias().GetDia(t, p);
  if (!dia) return 0;
  int n = 0;
  for (int i = 0; i < kSlideTracks; ++i) {
    const TDiaTrack& track = Show.DiaTrack(i);
    for (int k = 0; k < track.Count(); ++k) n += track.Cue(k)->Dia == dia;
  }
  return n;
}

std::array<QString, 3> SlotStatusTexts(const TShow& Show, const QStringList& ScreenNames, int t,
                                       int p) {
  const TDia* dia = Show.Dias().GetDia(t, p);
  if (!dia) return {};
  // QStringList::value gives an empty string for a Screen outside the list, which falls back to
  // the number: Screen 0 without a name shows "1".
  QString screen = ScreenNames.value(dia->Screen);
  if (screen.isEmpty()) screen = QString::number(dia->Screen + 1);
  const int uses = EventsUsingSlot(Show, t, p);
  const QString use =
      uses > 0 ? FormatUseCount(uses) : QLatin1Char('<') + GetText(397) + QLatin1Char('>');
  return {dia->LongLabel(), screen, use};
}

bool AnySelected(const TShow& Show, TSlideScope Scope) {
  bool any = false;
  ForEachScopeSlide(Show, Scope, [&any](int, int, const TDia* dia) { any = any || dia->Selected; });
  return any;
}

int SelectedInUse(const TShow& Show, TSlideScope Scope) {
  const TUseCounts uses = SlideUseCounts(Show);
  int n = 0;
  ForEachScopeSlide(Show, Scope, [&](int, int, const TDia* dia) {
    // Adding the bool counts one per selected slide with at least one event.
    n += dia->Selected && UseCountOf(uses, dia) > 0;
  });
  return n;
}

std::vector<TSlotRef> SelectedSlots(const TShow& Show, TSlideScope Scope) {
  std::vector<TSlotRef> selected;
  ForEachScopeSlide(Show, Scope, [&selected](int t, int p, const TDia* dia) {
    if (dia->Selected) selected.push_back({t, p});
  });
  return selected;
}

int FindOccupied(const TShow& Show, int t, int From, int Step) {
  // Step 0 would never leave From, so it is refused. Example: From 5, Step -3 checks 5 and 2, then
  // stops at -1.
  if (t < -1 || t >= kTrayCount || Step == 0) return -1;
  for (int p = From; p >= 0 && p < TraySlotCount(t); p += Step) {
    if (!Show.Dias().IsEmpty(t, p)) return p;
  }
  return -1;
}

// --- selection -------------------------------------------------------------------

void SelectAllIn(TShow& Show, TSlideScope Scope) {
  TDias& dias = Show.Dias();
  ForEachScopeSlide(Show, Scope, [&dias](int t, int p, TDia*) { dias.SetSelected(t, p, true); });
}

void SelectByFixed(TShow& Show, TSlideScope Scope, bool Fixed) {
  TDias& dias = Show.Dias();
  ForEachScopeSlide(Show, Scope,
                    [&](int t, int p, TDia* dia) { dias.SetSelected(t, p, dia->Fixed == Fixed); });
}

void SelectTray(TShow& Show, int t) {
  if (t < 0 || t >= kTrayCount) return;
  // Empty positions are set too; other trays keep their selection.
  for (int p = 0; p < kTraySlots; ++p) Show.Dias().SetSelected(t, p, true);
}

void SelectOnly(TShow& Show, TSlideScope Scope, int t, int p) {
  TDias& dias = Show.Dias();
  ForEachScopeSlide(Show, Scope,
                    [&](int st, int sp, TDia*) { dias.SetSelected(st, sp, st == t && sp == p); });
  // The loop already marks (t, p) when it lies in the scope; this call also covers a slot outside
  // it.
  dias.SetSelected(t, p, true);
}

void SelectRange(TShow& Show, int t, int From, int To) {
  if (t < -1 || t >= kTrayCount) return;
  // Example: From 7, To 3 becomes 3..7, and every other position of t is deselected. No clamping
  // is needed, since only the comparison uses them.
  if (From > To) std::swap(From, To);
  for (int p = 0; p < TraySlotCount(t); ++p) Show.Dias().SetSelected(t, p, p >= From && p <= To);
}

// --- single slots ----------------------------------------------------------------

TDia* CreateSlideAt(TShow& Show, int t, int p) {
  TDias& dias = Show.Dias();
  // Refused before the edit opens, so no undo step is recorded.
  if (!TraySlotValid(t, p) || !dias.IsEmpty(t, p)) return nullptr;
  TShowEdit edit(Show, QStringLiteral("Dia erzeugen"));
  edit.Slides();
  TDia* dia = PutNewSlide(dias, t, p, true);
  edit.Commit();
  return dia;
}

int DeleteSlideAt(TShow& Show, int t, int p) {
  TDias& dias = Show.Dias();
  TDia* dia = dias.GetDia(t, p);
  if (!dia) return 0;
  TShowEdit edit(Show, QStringLiteral("Dia löschen"));
  edit.Slides();
  // Events go before the slide, so no event is left showing a deleted slide.
  const int events = DeleteEventsOfSlides(Show, edit, {dia});
  dias.DeleteSlide(t, p);
  // A pool slide that no event showed leaves the projector lists alone; a tray slot or deleted
  // events need the rebuild.
  FinishSlotEdit(Show, edit, t >= 0 || events > 0);
  return events;
}

bool InsertSlideAt(TShow& Show, int t, int p) {
  TDias& dias = Show.Dias();
  // Without a free last slot of t no gap opens and nothing is recorded.
  if (!TraySlotValid(t, p) || !dias.LastSlotFree(t)) return false;
  TShowEdit edit(Show, QStringLiteral("Dia einfügen"));
  edit.Slides();
  dias.InsertGap(t, p);
  PutNewSlide(dias, t, p, true);
  FinishSlotEdit(Show, edit, t >= 0);
  return true;
}

void RemoveTraySlide(TShow& Show, int t, int p) {
  TDias& dias = Show.Dias();
  if (!TraySlotValid(t, p)) return;
  TShowEdit edit(Show, QStringLiteral("Dia entfernen"));
  edit.Slides();
  int events = 0;
  if (TDia* dia = dias.GetDia(t, p)) {
    events = DeleteEventsOfSlides(Show, edit, {dia});
    dias.DeleteSlide(t, p);
  }
  // The gap closes whether or not the slot held a slide.
  dias.CloseGap(t, p);
  FinishSlotEdit(Show, edit, t >= 0 || events > 0);
}

void RemovePoolSlide(TShow& Show, int p) {
  TDias& dias = Show.Dias();
  if (!TraySlotValid(-1, p)) return;
  TShowEdit edit(Show, QStringLiteral("Dia entfernen"));
  edit.Slides();
  int events = 0;
  if (TDia* dia = dias.GetDia(-1, p)) {
    events = DeleteEventsOfSlides(Show, edit, {dia});
    // The picture file stays.
    dias.FreeSlide(-1, p);
  }
  dias.CloseGap(-1, p);
  // Unlike a tray, a pool slot alone never rebuilds here; only deleted events do.
  FinishSlotEdit(Show, edit, events > 0);
}

bool InsertGapAt(TShow& Show, int t, int p) {
  TDias& dias = Show.Dias();
  if (!TraySlotValid(t, p) || !dias.LastSlotFree(t)) return false;
  TShowEdit edit(Show, QStringLiteral("Lücke einfügen"));
  edit.Slides();
  dias.InsertGap(t, p);
  FinishSlotEdit(Show, edit, t >= 0);
  return true;
}

bool CloseGapAt(TShow& Show, int t, int p) {
  TDias& dias = Show.Dias();
  if (!TraySlotValid(t, p) || !dias.IsEmpty(t, p)) return false;
  TShowEdit edit(Show, QStringLiteral("Lücke schließen"));
  edit.Slides();
  dias.CloseGap(t, p);
  FinishSlotEdit(Show, edit, t >= 0);
  return true;
}

void ToggleFixed(TShow& Show, int t, int p) {
  TDias& dias = Show.Dias();
  // An empty slot has nothing to fix, and no undo step opens.
  if (dias.IsEmpty(t, p)) return;
  TShowEdit edit(Show, QStringLiteral("Fixieren"));
  edit.Slides();
  dias.SetFixed(t, p, !dias.GetFixed(t, p));
  edit.Commit();
}

void SetFixedRange(TShow& Show, int t, int From, int To, bool Fixed) {
  if (t < -1 || t >= kTrayCount) return;
  if (From > To) std::swap(From, To);
  // Clamped to the slots of t: From -5 and To 1000 cover the whole tray or pool.
  From = std::max(From, 0);
  To = std::min(To, TraySlotCount(t) - 1);
  TShowEdit edit(Show, QStringLiteral("Fixieren"));
  edit.Slides();
  for (int p = From; p <= To; ++p) Show.Dias().SetFixed(t, p, Fixed);
  edit.Commit();
}

void SetSlideScreen(TShow& Show, int t, int p, int Screen) {
  TDias& dias = Show.Dias();
  TDia* dia = dias.GetDia(t, p);
  // An unchanged screen returns before the edit, so no undo step is recorded.
  if (!dia || dia->Screen == Screen) return;
  TShowEdit edit(Show, QStringLiteral("Bildfläche zuweisen"));
  edit.Slides();
  dia->Screen = Screen;
  dias.Changed(t, p);
  edit.Commit();
}

bool SetSlotTitle(TShow& Show, int t, int p, const QString& Title) {
  TDias& dias = Show.Dias();
  if (!TraySlotValid(t, p)) return false;
  TDia* dia = dias.GetDia(t, p);
  // An edit left empty on an empty slot makes no slide of nothing.
  if (!dia && Title.isEmpty()) return false;
  // Same title on an existing slide: nothing to record.
  if (dia && dia->Title == Title) return false;
  TShowEdit edit(Show, QStringLiteral("Titel"));
  edit.Slides();
  if (!dia) dia = PutNewSlide(dias, t, p, false);
  // Changed is reported only when the text really differs.
  if (dia->Title != Title) {
    dia->Title = Title;
    dias.Changed(t, p);
  }
  edit.Commit();
  return true;
}

bool SetSlotSourcePath(TShow& Show, int t, int p, const QString& Path) {
  TDias& dias = Show.Dias();
  TDia* dia = dias.GetDia(t, p);
  if (!dia || dia->SourcePath == Path) return false;
  TShowEdit edit(Show, QStringLiteral("Quelldatei"));
  edit.Slides();
  dia->SourcePath = Path;
  dias.Changed(t, p);
  edit.Commit();
  // The caches forget after the commit, and only when a forgetter is installed; it gets the
  // slide's ID.
  if (const auto& forget = PictureForgetter()) forget(dia->ID);
  return true;
}

void SetPictureForgetter(std::function<void(uint32_t ID)> Forget) {
  PictureForgetter() = std::move(Forget);
}

// --- the selection -----------------------------------------------------------------

void SetSelectedFixed(TShow& Show, TSlideScope Scope, bool Fixed) {
  TDias& dias = Show.Dias();
  TShowEdit edit(Show, Fixed ? QStringLiteral("Auswahl fixieren")
                             : QStringLiteral("Fixierung der Auswahl aufheben"));
  edit.Slides();
  ForEachScopeSlide(Show, Scope, [&](int t, int p, TDia* dia) {
    if (dia->Selected) dias.SetFixed(t, p, Fixed);
  });
  edit.Commit();
}

void SetSelectedStandardTitles(TShow& Show, TSlideScope Scope) {
  TDias& dias = Show.Dias();
  TShowEdit edit(Show, QStringLiteral("Standard-Titel vergeben"));
  edit.Slides();
  ForEachScopeSlide(Show, Scope, [&](int t, int p, TDia* dia) {
    if (dia->Selected) dias.SetStandardTitle(t, p);
  });
  edit.Commit();
}

void SetSelectedScreens(TShow& Show, TSlideScope Scope, int Screen) {
  TDias& dias = Show.Dias();
  TShowEdit edit(Show, QStringLiteral("Auswahl einer Bildfläche zuweisen"));
  edit.Slides();
  ForEachScopeSlide(Show, Scope, [&](int t, int p, TDia* dia) {
    // Unselected slides and those already on Screen are skipped, so Changed marks only real
    // changes.
    if (!dia->Selected || dia->Screen == Screen) return;
    dia->Screen = Screen;
    dias.Changed(t, p);
  });
  edit.Commit();
}

int DeleteSelectedSlides(TShow& Show, TSlideScope Scope, bool WithUsed) {
  TDias& dias = Show.Dias();
  // Use counts are taken before any deletion, so with WithUsed false each slide is judged by the
  // events it has now.
  const TUseCounts uses = SlideUseCounts(Show);
  std::vector<std::pair<int, int>> doomedSlots;
  TSlideSet doomed;
  ForEachScopeSlide(Show, Scope, [&](int t, int p, const TDia* dia) {
    if (!dia->Selected || (!WithUsed && UseCountOf(uses, dia) > 0)) return;
    // Slots are gathered here and emptied after the walk, so the walk never meets a slot it is
    // emptying.
    doomedSlots.emplace_back(t, p);
    doomed.insert(dia);
  });
  // Nothing to delete: no edit opens, no undo step.
  if (doomedSlots.empty()) return 0;
  TShowEdit edit(Show, QStringLiteral("Auswahl löschen"));
  edit.Slides();
  const int events = DeleteEventsOfSlides(Show, edit, doomed);
  for (const auto& [t, p] : doomedSlots) dias.DeleteSlide(t, p);
  FinishSlotEdit(Show, edit, Scope == TSlideScope::Trays || events > 0);
  // Counts slides deleted, not events.
  return static_cast<int>(doomedSlots.size());
}

void PackPool(TShow& Show) {
  TDias& dias = Show.Dias();
  // next stops on the first empty slot; a full pool has nothing to pack and records nothing.
  int next = 0;
  while (next < kPoolSlots && !dias.IsEmpty(-1, next)) ++next;
  if (next == kPoolSlots) return;
  TShowEdit edit(Show, QStringLiteral("Leuchtpult packen"));
  edit.Slides();
  // Example: slides in 0, 2 and 4: next starts at 1, slot 2 moves to 1, slot 4 to 2. next stays
  // below p, so order is kept.
  for (int p = next + 1; p < kPoolSlots; ++p) {
    TDia* dia = dias.GetDia(-1, p);
    if (!dia) continue;
    // Clearing the old slot first keeps the slide in one slot at a time.
    dias.SetDia(-1, p, nullptr);
    dias.SetDia(-1, next++, dia);
  }
  edit.Commit();
}

// --- drag and drop -----------------------------------------------------------------

bool CanDropSlot(const TShow& Show, TSlotRef From, bool Copy, TSlotRef To) {
  if (!SlotRefValid(From) || !SlotRefValid(To)) return false;
  const TDias& dias = Show.Dias();
  if (dias.IsEmpty(From.Tray, From.Position)) return false;
  // A copy never overwrites; From == To fails here too, since From holds a slide.
  if (Copy) return dias.IsEmpty(To.Tray, To.Position);
  // A move onto an occupied slot becomes a swap.
  return To != From;
}

bool DropSlot(TShow& Show, TSlotRef From, bool Copy, TSlotRef To) {
  if (!CanDropSlot(Show, From, Copy, To)) return false;
  TDias& dias = Show.Dias();
  TDia* source = dias.GetDia(From.Tray, From.Position);
  if (Copy) {
    TShowEdit edit(Show, QStringLiteral("Dia duplizieren"));
    edit.Slides();
    TDia* copy = source->Duplicate();
    dias.SetDia(To.Tray, To.Position, copy);
    dias.NoteNewPicture(copy->ID);
    edit.Commit();
    return true;
  }
  TShowEdit edit(Show, QStringLiteral("Dia verschieben"));
  edit.Slides();
  // target may be null, so a move onto an empty slot leaves From empty.
  TDia* target = dias.GetDia(To.Tray, To.Position);
  // The source slot briefly holds the slide that already sits in To; the
  // second write puts the right one there.
  dias.SetDia(To.Tray, To.Position, source);
  dias.SetDia(From.Tray, From.Position, target);
  // Only a swap within the pool skips the rebuild.
  FinishSlotEdit(Show, edit, From.Tray >= 0 || To.Tray >= 0);
  return true;
}

}  // namespace kadrin
