// Compiling the show into the controller event list and normalising it.

#include <algorithm>
#include <cstdlib>

#include "controller/controlwords.h"
#include "controller/kdx3list.h"
#include "platform/markerlist.h"
#include "show/auxlist.h"
#include "show/cuelist.h"
#include "show/show.h"

namespace kadrin {

namespace {

// Every source item makes at most this many entries (a slide event with
// position, both snaps, two-step fades and a pulse).
constexpr size_t kEntriesPerItem = 11;

// Marker CD-player control: bits 24..31 remote mode, 16..23 command type,
// 0..7 track; flag bit 4 says it is present.
constexpr int32_t kMarkerCDFlag = 16;
constexpr int kCDModeESI = 2;

// Saturates instead of wrapping: -5 gives 0 and 70000 gives 65535.
uint16_t ClampValue(int64_t V) {
  return static_cast<uint16_t>(std::clamp<int64_t>(V, 0, 0xFFFF));
}

// Hundredths become a 0..10 step: 750 gives 7 and 1200 gives 10.
uint8_t LevelParam(int32_t Level) {
  return static_cast<uint8_t>(std::clamp(Level / 100, 0, 10));
}

// Dissolve-time index of a fade over Duration ms between two levels: the
// time a full swing at that speed would take, in half seconds.
uint16_t FadeIndex(int64_t Duration, int32_t From, int32_t To) {
  // Equal levels would divide by zero, so they return index 0 at once. For example, 2000 ms from 0
  // to 1000 gives 2*2049/1000 = 4 before SpeedIndex.
  if (From == To) return 0;
  return ClampValue(SpeedIndex(static_cast<int>(
      std::clamp<int64_t>(2 * (Duration + 49) / std::abs(To - From), 0, 0x7FFFFFFF))));
}

// Appends to the caller's vector through a reference, so that vector must outlive the compiler.
// Build numbers the entries' Sequence afterwards.
class TCompiler {
 public:
  explicit TCompiler(std::vector<TKdx3Entry>& Entries) : entries_(Entries) {}

  void Add(int64_t Ms, uint8_t Type, uint16_t Mask, uint16_t Value = 0, uint8_t Param = 0,
           bool Stop = false) {
    TKdx3Entry e;
    // Milliseconds become 50 ms ticks by truncation: 1234 ms lands on tick 24.
    e.Time = static_cast<int32_t>(Ms / 50);
    e.Type = Type;
    e.Mask = Mask;
    e.Value = Value;
    e.Param = Param;
    e.Stop = Stop;
    entries_.push_back(e);
  }

  // Skips inactive cues, cues without a slide and trays outside 0..kTrayCount-1. Positions wrap at
  // DiaMax+1: with DiaMax 79, position 85 is sent as 5. A negative DiaMax gives one slot, so the
  // position is always 0.
  void AddCue(const TCue& C, const TCue* Next, const std::array<int32_t, kTrayCount>& DiaMax) {
    if (!C.Active || !C.Dia || C.Dia->Tray() < 0 || C.Dia->Tray() >= kTrayCount) return;
    const int p = C.Dia->Tray();
    const auto mask = static_cast<uint16_t>(1u << p);
    const int32_t slotCount = std::max(DiaMax[static_cast<size_t>(p)], 0) + 1;

    Add(C.TransportStart, kKdxPosition, mask, ClampValue(C.Dia->Position() % slotCount));
    if (C.SnapIn) {
      Add(C.TransportStart, kKdxSnapSwitch, mask, 0, 1);
      Add(C.Start, kKdxSnapSwitch, mask, 0, 0, C.WaitIn);
    }
    if (C.SnapOut) {
      Add(C.FadeOutEnd, kKdxSnapSwitch, mask, 0, 1, C.WaitOut);
      // The snap is released at the next cue's transport start, or 3000 ms after the fade-out when
      // this is the last cue.
      Add(Next ? int64_t{Next->TransportStart} : int64_t{C.FadeOutEnd} + 3000, kKdxSnapSwitch, mask,
          0, 0);
    }
    // The wait flags travel on lamp entries, so these entries are made even for a cue at level 0.
    if (C.Level != 0 || C.WaitIn || C.WaitOut) {
      if (C.SnapIn) {
        Add(C.RampStart, kKdxLampLevel, mask, ClampValue(SpeedIndex(C.RampLength / 500)),
            LevelParam(C.Level));
      } else {
        // When the fade-in spans more than one tick, a step to the start level comes first. It
        // shares the fade's time, and its lower sequence number keeps it in front after sorting.
        if (C.Start / 50 != C.FadeInEnd / 50)
          Add(C.Start, kKdxLampLevel, mask, 0, LevelParam(C.StartLevel));
        Add(C.Start, kKdxLampLevel, mask,
            FadeIndex(int64_t{C.FadeInEnd} - C.Start, C.StartLevel, C.Level), LevelParam(C.Level),
            C.WaitIn);
      }
      if (C.SnapOut) {
        if (Next)
          Add(Next->RampStart, kKdxLampLevel, mask, ClampValue(SpeedIndex(Next->RampLength / 500)),
              0);
        else
          Add(int64_t{C.FadeOutEnd} + 500, kKdxLampLevel, mask, 2, 0);
      } else {
        Add(C.FadeOutStart, kKdxLampLevel, mask,
            FadeIndex(int64_t{C.FadeOutEnd} - C.FadeOutStart, C.Level, C.EndLevel),
            LevelParam(C.EndLevel), C.WaitOut);
        // Normalise turns this closing level 0 into a lamp toggle only while the lamp is still
        // lit; otherwise it is dropped.
        Add(C.FadeOutEnd, kKdxLampLevel, mask, 0, 0);
      }
    }
    if (C.Pulse) {
      Add(C.Start, kKdxPulseStart, mask, static_cast<uint16_t>(PulseCode(C.PulseOff)),
          static_cast<uint8_t>(PulseCode(C.PulseOn)));
      Add(C.FadeOutEnd, kKdxPulseEnd, mask);
    }
  }

  // A relay switch carries on/off in Param. A dimmer change makes a lamp entry whose Value is
  // twice the rate, then a dimmer entry holding Level/10 (1000 gives 100).
  void AddAux(const TAuxCue& A) {
    if (!A.Active) return;
    if (A.RelayMask != 0)
      Add(A.Time(), kKdxRelaySwitch, static_cast<uint16_t>(A.RelayMask), 0, A.IsOn() ? 1 : 0);
    if (A.DimmerMask != 0) {
      const auto mask = static_cast<uint16_t>(A.DimmerMask);
      Add(A.Time(), kKdxLamp, mask, ClampValue(int64_t{2} * A.Rate));
      Add(A.Time(), kKdxDimmer, mask, static_cast<uint16_t>(A.Level / 10));
    }
  }

  // The mode is taken from the top byte, and markers without the CD flag or with mode 0 add
  // nothing.
  void AddMarker(const TMarker& M) {
    const int mode = static_cast<int>((static_cast<uint32_t>(M.CDControl) >> 24) & 0xFF);
    if (!(M.Flags & kMarkerCDFlag) || mode == 0) return;
    const int type = (M.CDControl >> 16) & 0xFF;
    const int track = M.CDControl & 0xFF;
    uint8_t param = 0;
    switch (type) {
      case 0:
        // The track goes out in BCD: track 23 becomes 0x23.
        param = static_cast<uint8_t>(((track / 10) << 4) + track % 10);
        break;
      case 1:
        param = 12;
        break;
      case 2:
        param = 11;
        break;
      case 3:
        param = 10;
        break;
      case 4:
        param = static_cast<uint8_t>(track);
        break;
      default:
        break;
    }
    Add(M.Time, kKdxCD, mode == kCDModeESI ? 2 : 3, type == 4 ? 0x14 : 0xCD, param);
  }

 private:
  std::vector<TKdx3Entry>& entries_;
};

// A dropped entry that still carries a stop flag stays in the list.
void Compact(std::vector<TKdx3Entry>& Entries) {
  std::erase_if(Entries, [](const TKdx3Entry& e) { return e.Type == kKdxNone && !e.Stop; });
}

// Sequence breaks ties, so this order agrees with the counting-sort path.
bool ByTimeTypeSequence(const TKdx3Entry& A, const TKdx3Entry& B) {
  if (A.Time != B.Time) return A.Time < B.Time;
  if (A.Type != B.Type) return A.Type < B.Type;
  return A.Sequence < B.Sequence;
}

// Orders by (time, type, sequence); the entries come in sequence order. Times
// of a show lie close together, so a stable counting sort by time followed by
// a stable sort by type inside each (short) run of one time does it in linear
// time; a comparison sort serves shows whose times are spread too far.
void SortEntries(std::vector<TKdx3Entry>& E) {
  if (E.size() < 2) return;
  const auto [lo, hi] = std::minmax_element(
      E.begin(), E.end(), [](const TKdx3Entry& a, const TKdx3Entry& b) { return a.Time < b.Time; });
  const int64_t first = lo->Time;
  const auto range = static_cast<size_t>(int64_t{hi->Time} - first + 1);
  // The counting sort is used only when the span of times is small. For example, 1000 entries
  // spanning 5001 ticks is below the limit of 4*1000+4096 = 8096, so they are counted.
  if (range > 4 * E.size() + 4096) {
    std::sort(E.begin(), E.end(), ByTimeTypeSequence);
    return;
  }
  std::vector<uint32_t> slot(range + 1, 0);
  // Each time's count goes one slot further on, so the prefix sums below turn slot[t] into the
  // first output index for time first+t.
  for (const TKdx3Entry& e : E) ++slot[static_cast<size_t>(e.Time - first) + 1];
  for (size_t t = 1; t <= range; ++t) slot[t] += slot[t - 1];
  std::vector<TKdx3Entry> sorted(E.size());
  for (const TKdx3Entry& e : E) sorted[slot[static_cast<size_t>(e.Time - first)]++] = e;
  const auto byType = [](const TKdx3Entry& a, const TKdx3Entry& b) { return a.Type < b.Type; };
  // Each run of one time is sorted by type. Long runs use stable_sort and short ones an insertion
  // sort; both are stable, so sequence order holds within a type.
  for (auto run = sorted.begin(); run != sorted.end();) {
    auto end = run + 1;
    while (end != sorted.end() && end->Time == run->Time) ++end;
    if (end - run > 16) {
      std::stable_sort(run, end, byType);
    } else {
      for (auto i = run + 1; i < end; ++i)
        for (auto j = i; j != run && byType(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
    }
    run = end;
  }
  E.swap(sorted);
}

// Clearing the mask means a later OR or XOR merge gains nothing from this entry.
void Drop(TKdx3Entry& E) {
  E.Type = kKdxNone;
  E.Mask = 0;
}

}  // namespace

// The show's lists are only pointed to, so the show must stay unchanged for the length of the
// call.
void TKdx3List::Build(const TShow& Show) {
  TKdx3Sources sources;
  for (int p = 0; p < kTrayCount; ++p) sources.CueLists[static_cast<size_t>(p)] = &Show.CueList(p);
  sources.AuxList = &Show.AuxList();
  sources.Markers = &Show.Markers();
  sources.HomeMode = Show.HomeMode();
  Build(sources);
}

void TKdx3List::Build(const TKdx3Sources& Sources) {
  std::vector<TKdx3Entry> entries;
  // One extra item per tray leaves room for its home entry.
  size_t items = kTrayCount;
  for (const TCueList* list : Sources.CueLists)
    if (list) items += static_cast<size_t>(list->Count());
  if (Sources.AuxList) items += static_cast<size_t>(Sources.AuxList->Count());
  if (Sources.Markers) items += static_cast<size_t>(Sources.Markers->Count());
  entries.reserve(items * kEntriesPerItem);

  std::array<int32_t, kTrayCount> diaMax = DefaultDiaMax();
  for (size_t p = 0; p < diaMax.size(); ++p)
    if (Sources.CueLists[p]) diaMax[p] = Sources.CueLists[p]->Settings().DiaMax;

  TCompiler compiler(entries);
  for (int p = 0; p < kTrayCount; ++p) {
    const TCueList* list = Sources.CueLists[static_cast<size_t>(p)];
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i)
      compiler.AddCue(*list->Cue(i), i + 1 < list->Count() ? list->Cue(i + 1) : nullptr, diaMax);
    // Homing sends the tray to position 0, 5000 ms after the list's last end (each) or after the
    // show's end (all).
    if (Sources.HomeMode == kHomeEach || Sources.HomeMode == kHomeAll) {
      const int32_t end = Sources.HomeMode == kHomeEach ? list->LastEnd() : list->ShowEnd();
      compiler.Add(int64_t{end} + 5000, kKdxPosition, static_cast<uint16_t>(1u << p), 0);
    }
  }
  if (Sources.AuxList)
    for (int i = 0; i < Sources.AuxList->Count(); ++i) compiler.AddAux(*Sources.AuxList->Item(i));
  if (Sources.Markers)
    for (int i = 0; i < Sources.Markers->Count(); ++i) compiler.AddMarker((*Sources.Markers)[i]);
  // Numbers follow insertion order, so among entries of one time and type the cue order survives
  // the sort.
  for (size_t i = 0; i < entries.size(); ++i) entries[i].Sequence = static_cast<int32_t>(i);

  Normalise(entries);
  entries_ = std::move(entries);
  diaMax_ = diaMax;
  // Playback restarts at the first entry (-1 when empty) with all tracked state cleared.
  current_ = entries_.empty() ? -1 : 0;
  lit_ = pulse_ = snap_ = relay_ = 0;
  positions_.fill(0);
  lastPreset_ = 0;
  requested_ = false;
  lastRequest_ = 0;
  refresh_ = 0;
}

void TKdx3List::Normalise(std::vector<TKdx3Entry>& e) {
  SortEntries(e);

  // A lamp step that another one at the same time and speed replaces.
  for (size_t j = 0; j + 1 < e.size(); ++j) {
    const TKdx3Entry& a = e[j];
    const TKdx3Entry& b = e[j + 1];
    if (a.Type == kKdxLampLevel && b.Type == kKdxLampLevel && a.Time == b.Time &&
        a.Value == b.Value && a.Mask == b.Mask)
      Drop(e[j]);
  }

  // Follow what the projectors and relays do, so that only real changes stay
  // and lamp steps become toggles or levels.
  std::array<uint16_t, kTrayCount> position{};
  uint16_t snap = 0;
  uint16_t relay = 0;
  uint16_t lit = 0;
  for (TKdx3Entry& x : e) {
    const uint16_t bit = static_cast<uint16_t>(1u << ProjectorOfMask(x.Mask));
    switch (x.Type) {
      case kKdxPosition: {
        uint16_t& pos = position[static_cast<size_t>(ProjectorOfMask(x.Mask))];
        // Positions start at 0, so a first move to 0 is dropped.
        if (x.Value == pos)
          Drop(x);
        else
          pos = x.Value;
        break;
      }
      case kKdxSnapSwitch:
        // A switch to the state the snap is already in disappears. Any other switch becomes a
        // toggle of its projector's bit.
        if (((snap & bit) != 0) == (x.Param != 0)) {
          Drop(x);
        } else {
          x.Type = kKdxSnap;
          snap ^= x.Mask;
        }
        break;
      case kKdxRelaySwitch:
        x.Type = kKdxRelay;
        // Only bits that really change stay. With relays 0011 on, switching 0110 on leaves 0100.
        x.Mask = x.Param != 0 ? static_cast<uint16_t>(x.Mask & ~relay)
                              : static_cast<uint16_t>(x.Mask & relay);
        relay ^= x.Mask;
        x.Param = 0;
        break;
      case kKdxLampLevel:
        if (x.Param > 0) {
          // A lamp already lit, or a level below 10, gets a level command. Otherwise the step is a
          // lamp toggle to full.
          x.Type = (lit & bit) || x.Param < 10 ? kKdxLevel : kKdxLamp;
          lit |= bit;
        } else {
          // Going dark is a toggle only when the lamp is lit; otherwise the step is dropped.
          if (lit & bit)
            x.Type = kKdxLamp;
          else
            Drop(x);
          lit &= static_cast<uint16_t>(~bit);
        }
        break;
      default:
        break;
    }
  }
  Compact(e);

  // Changes of several projectors (or relays) at one time become one entry;
  // the merged entry is always the later one, so a run ends in its last.
  for (size_t j = 0; j + 1 < e.size(); ++j) {
    TKdx3Entry& a = e[j];
    TKdx3Entry& b = e[j + 1];
    if (a.Time != b.Time || a.Type != b.Type) continue;
    bool merged = false;
    switch (a.Type) {
      case kKdxPulseStart:
      case kKdxLevel:
        if (a.Value == b.Value && a.Param == b.Param) {
          b.Mask |= a.Mask;
          merged = true;
        }
        break;
      case kKdxPulseEnd:
        b.Mask |= a.Mask;
        merged = true;
        break;
      case kKdxLamp:
      case kKdxSnap:
      case kKdxRelay:
        if (a.Value == b.Value) {
          b.Mask ^= a.Mask;
          merged = true;
        }
        break;
      default:
        break;
    }
    if (merged) {
      // The stop moves to the surviving entry, and a's stop is cleared so Compact removes a.
      b.Stop = a.Stop || b.Stop;
      Drop(a);
      a.Stop = false;
    }
    if (b.Mask == 0) Drop(b);
  }
  Compact(e);
}

}  // namespace kadrin
