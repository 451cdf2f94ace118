/*
 * For each of sixteen projectors, collects pointers to the active events whose slide sits in that
 * tray and sorts them by start. From each event and its predecessor it derives when the tray
 * transports, when that ends, and how the lamp ramps between snapped slides. StateAt reads one
 * list at time T and gives the tray position, whether a snap phase is on, and the brightness from
 * the previous event's fades or from the ramp. ApplySettings stores settings and home mode and
 * recomputes every entry. BuildAllCueLists refills the lists, recomputes them and sets the end
 * times that StateAt compares against in the home modes.
 */
#include "show/cuelist.h"

#include <algorithm>
#include <cstdint>

#include "show/dia.h"
#include "show/dias.h"
#include "show/diatrack.h"
#include "show/muldiv.h"

namespace kadrin {

namespace {

// Times are added in 64 bits, so a show near the end of the 32-bit range
// cannot wrap; what is stored is clamped back into it.
int64_t Clamp(int64_t x, int64_t lo, int64_t hi) {
  if (lo > x) return lo;
  if (hi < x) return hi;
  return x;
}

int32_t ToTime(int64_t x) {
  return static_cast<int32_t>(Clamp(x, INT32_MIN, INT32_MAX));
}

int32_t PositionOf(const TCue* cue) {
  // An event without a slide counts as position 0.
  return cue && cue->Dia ? cue->Dia->Position() : 0;
}

const TCurveTable& DefaultCurves() {
  // This table is used when no curve table is set.
  static const TCurveTable table;
  return table;
}

}  // namespace

TCue* TCueList::Cue(int i) const {
  return i >= 0 && i < Count() ? cues_[static_cast<size_t>(i)] : nullptr;
}

int TCueList::IndexOfTime(int32_t T) const {
  if (cues_.empty()) return -1;
  // Gives the index of the first event starting at or after T, or Count when all start earlier;
  // the event before it is the one that may still be showing.
  const auto it = std::lower_bound(cues_.begin(), cues_.end(), T,
                                   [](const TCue* c, int32_t t) { return c->Start < t; });
  return static_cast<int>(it - cues_.begin());
}

void TCueList::ApplySettings(const TProjectorSettings& Settings, uint8_t HomeMode) {
  settings_ = Settings;
  homeMode_ = HomeMode;
  for (int i = 0; i < Count(); ++i) Update(i);
}

int32_t TCueList::TransportDuration(int32_t FromPos, int32_t ToPos) const {
  if (FromPos == ToPos) return 0;
  // Positions fall into magazines of kMagazineSlots; only the slot within the magazine counts
  // toward the distance.
  const bool magazineChange = FromPos / kMagazineSlots != ToPos / kMagazineSlots;
  int32_t a = FromPos % kMagazineSlots;
  int32_t b = ToPos % kMagazineSlots;
  if (a > b) std::swap(a, b);
  int32_t d = b - a;
  if (settings_.Carousel) {
    // A round tray turns the short way round.
    const int32_t n = settings_.DiaMax;
    // With DiaMax 80, slots 5 and 75 give d 70 > 40, so d becomes 11.
    if (d > (n + 1) / 2 || d > n - 1) d = n + 1 - d;
  }
  int32_t time =
      settings_.RandomAccess ? (d - 1) * 100 + settings_.CyclusTime : d * settings_.CyclusTime;
  // A magazine change takes at least 10000.
  if (magazineChange) time = std::max(time, 10000);
  return time;
}

int32_t TCueList::TransportStartTime(int32_t PrevEnd, int32_t CurStart, int32_t PrevPos,
                                     int32_t CurPos) const {
  const int64_t a = PrevEnd;
  const int64_t b = CurStart;
  // With no gap between events, transport starts at the event start.
  if (a >= b) return CurStart;
  // The same slide gets a transport in the middle of the gap, or 2000 before the start when the
  // gap exceeds 4000: 1000..3000 gives 2000, and 1000..9000 gives 7000.
  if (PrevPos == CurPos) return ToTime(b - a > 4000 ? b - 2000 : (a + b) / 2);
  const int64_t t = TransportDuration(PrevPos, CurPos);
  // Slack is the idle time left once the transport fits in the gap.
  const int64_t slack = b - a - t;
  // When it is too tight, transport starts StepDelay after the previous end, but never after the
  // event start.
  if (slack < settings_.StepDelay) return ToTime(Clamp(a + settings_.StepDelay, a, b));
  if (slack <= 1500) return ToTime(Clamp(a + 1500, a, b - t));
  // Given a gap of 0..10000, transport 3000 and slack 7000: TrayMode 2 or a magazine change starts
  // as late as possible at 7000, mode 0 starts at 1500, and other modes split the rest, giving
  // 1500 + 2750 = 4250.
  if (settings_.TrayMode == 2 || PrevPos / kMagazineSlots != CurPos / kMagazineSlots)
    return ToTime(b - t);
  if (settings_.TrayMode == 0) return ToTime(a + 1500);
  return ToTime(a + 1500 + (slack - 1500) / 2);
}

TLampRamp TCueList::LampRamp(int32_t PrevEnd, int32_t TransportStart, bool CurSnapIn,
                             bool PrevSnapOut, int32_t CurStart) {
  const int64_t a = PrevEnd;
  const int64_t b = TransportStart;
  const int64_t e = CurStart;
  // Start -1 with length 0 means no ramp, which is the case when neither side snaps; a length of 0
  // elsewhere is a step at start.
  int64_t start = -1;
  int64_t length = 0;
  // With both sides snapped, the ramp is centred in the gap; it is 2000 long above a 4000 gap and
  // 2000 shorter than the gap below that, so 1000..4000 gives length 1000 from 2000.
  if (CurSnapIn && PrevSnapOut) {
    const int64_t w = e - a;
    if (w > 4000) {
      start = (a + e) / 2 - 1000;
      length = 2000;
    } else if (w > 2000) {
      length = w - 2000;
      start = (a + e) / 2 - length / 2;
    } else {
      start = b;
    }
  } else if (CurSnapIn) {
    const int64_t w = e - b;
    if (w > 4000) {
      start = e - 3500;
      length = 2500;
    } else if (w > 1500) {
      start = b + 500;
      length = w - 1500;
    } else if (w > 1000) {
      start = e - 1000;
    } else {
      start = b;
    }
  } else if (PrevSnapOut) {
    const int64_t w = b - a;
    if (w > 4000) {
      start = a + 500;
      length = 2500;
    } else if (w > 1500) {
      start = a + 500;
      length = w - 1500;
    } else if (w > 1000) {
      start = b - 1000;
    } else {
      start = b;
    }
  }
  return TLampRamp{ToTime(start), static_cast<int32_t>(length)};
}

void TCueList::Update(int i) {
  TCue* cue = Cue(i);
  if (!cue) return;
  const TCue* prev = Cue(i - 1);
  const int32_t prevEnd = prev ? prev->FadeOutEnd : 0;
  const int32_t prevPos = PositionOf(prev);
  const int32_t pos = PositionOf(cue);
  cue->TransportStart = TransportStartTime(prevEnd, cue->Start, prevPos, pos);
  // The transport end is the transport start plus the move from the previous slide, summed in 64
  // bits and clamped.
  cue->SetTransportEnd(
      ToTime(static_cast<int64_t>(TransportDuration(prevPos, pos)) + cue->TransportStart));
  const TLampRamp ramp =
      LampRamp(prevEnd, cue->TransportStart, cue->SnapIn, prev && prev->SnapOut, cue->Start);
  cue->RampStart = ramp.RampStart;
  cue->RampLength = static_cast<int16_t>(ramp.RampLength);
}

TProjectorState TCueList::StateAt(int32_t T) const {
  TProjectorState s;
  const int64_t t = T;
  // Once past the list's last end plus 5000, or the whole show's end plus 5000, the default state
  // is returned: position 0, no snap, dark.
  if ((homeMode_ == kHomeEach && t > lastEnd_ + int64_t{5000}) ||
      (homeMode_ == kHomeAll && t > showEnd_ + int64_t{5000}))
    return s;
  // c is the first event starting at or after T; the previous event may still be fading.
  const int c = IndexOfTime(T);
  if (c < 0) return s;
  const TCue* cur = Cue(c);
  const TCue* prev = Cue(c - 1);
  const TCurveTable& curves = curves_ ? *curves_ : DefaultCurves();

  // Tray position.
  if (!cur) {
    // Past the last event the tray stays at the last slide; before the first event's transport it
    // stays at 0.
    s.Position = PositionOf(prev);
  } else if (cur->TransportStart <= T) {
    s.Position = PositionOf(cur);
  } else if (c > 0) {
    const int32_t m = settings_.DiaMax + 1;
    const int32_t curPos = PositionOf(cur);
    const int32_t prevPos = PositionOf(prev);
    // After a magazine change the new magazine stands at its first slide.
    if (m > 0 && curPos / m != prevPos / m && t >= prev->FadeOutEnd + int64_t{1500})
      s.Position = (curPos / m) * m;
    else
      s.Position = prevPos;
  }

  // Snap phase.
  if (!cur) {
    // After the last event, a snapped-out slide keeps the snap phase for 3000 past its fade-out
    // end.
    s.Snap = prev->SnapOut && T >= prev->FadeOutEnd && t <= prev->FadeOutEnd + int64_t{3000};
  } else if (c == 0) {
    s.Snap = cur->SnapIn && T >= cur->TransportStart && T <= cur->Start;
  } else if (T > prev->FadeOutEnd) {
    s.Snap = (prev->SnapOut && T >= prev->FadeOutEnd && T <= cur->TransportStart) ||
             (cur->SnapIn && T >= cur->TransportStart && T <= cur->Start);
  }

  // Lamp brightness.
  if (c == 0) {
    // The first event, when snapping in, rises from RampStart to Level over RampLength; with
    // RampLength 0 Level is reached at once, so there is no division by zero.
    if (cur->SnapIn && cur->RampStart < T) {
      const int64_t r = cur->RampStart;
      s.Brightness =
          t >= r + cur->RampLength ? cur->Level : MulDiv(t - r, cur->Level, cur->RampLength);
    }
  } else if (T <= prev->FadeOutEnd) {
    if (prev->PulseDark(T))
      s.Brightness = 0;
    else if (!prev->SnapIn && T < prev->FadeInEnd)
      s.Brightness = prev->FadeInValue(T, curves, true);
    else if (!prev->SnapOut && T > prev->FadeOutStart)
      s.Brightness = prev->FadeOutValue(T, curves, true);
    else
      s.Brightness = prev->Level;
  } else if (!cur) {
    // After the last event, a snapped-out slide holds Level for 500 past its end, then dims over
    // 1000; Level 1000 at end+1000 gives 500.
    if (prev->SnapOut) {
      const int64_t end = prev->FadeOutEnd;
      if (t < end + 500)
        s.Brightness = prev->Level;
      else if (t < end + 1500)
        s.Brightness = MulDiv(prev->Level, end + 1500 - t, 1000);
    }
  } else if (cur->RampStart > 0) {
    const int32_t f = prev->SnapOut ? prev->Level : 0;
    const int32_t g = cur->SnapIn ? cur->Level : 0;
    const int64_t r = cur->RampStart;
    if (t <= r)
      s.Brightness = f;
    else if (t >= r + cur->RampLength)
      s.Brightness = g;
    else
      s.Brightness = f + static_cast<int32_t>(((t - r) * (g - f)) / cur->RampLength);
  }
  return s;
}

void BuildAllCueLists(const std::array<TDiaTrack*, 16>& Tracks, std::array<TCueList, 16>& Lists) {
  // The first pass counts events per tray, so the second fills each list without reallocating.
  std::array<size_t, 16> counts{};
  for (const TDiaTrack* track : Tracks) {
    if (!track || track->InActive()) continue;
    for (int i = 0; i < track->Count(); ++i) {
      const TCue* cue = track->Cue(i);
      if (cue->Active && cue->Dia && cue->Dia->Tray() >= 0)
        ++counts[static_cast<size_t>(cue->Dia->Tray())];
    }
  }
  for (size_t p = 0; p < Lists.size(); ++p) {
    Lists[p].cues_.clear();
    Lists[p].cues_.reserve(counts[p]);
  }
  for (const TDiaTrack* track : Tracks) {
    if (!track || track->InActive()) continue;
    for (int i = 0; i < track->Count(); ++i) {
      TCue* cue = track->Cue(i);
      if (!cue->Dia) continue;
      // Slides in no tray get a transport end equal to their start and join no list.
      if (cue->Dia->Tray() < 0)
        cue->SetTransportEnd(cue->Start);
      else if (cue->Active)
        Lists[static_cast<size_t>(cue->Dia->Tray())].cues_.push_back(cue);
    }
  }
  int32_t showEnd = 0;
  for (TCueList& list : Lists) {
    // Shell sort with gaps 1, 4, 13, ...; moves only past strictly later starts.
    std::vector<TCue*>& v = list.cues_;
    const size_t n = v.size();
    // Gaps grow 1, 4, 13, 40 while h <= n/9; for n 100 the sort begins at gap 13.
    size_t h = 1;
    while (h <= n / 9) h = 3 * h + 1;
    for (; h > 0; h /= 3) {
      for (size_t i = h; i < n; ++i) {
        TCue* x = v[i];
        size_t j = i;
        while (j >= h && v[j - h]->Start > x->Start) {
          v[j] = v[j - h];
          j -= h;
        }
        v[j] = x;
      }
    }
    // Entries are recomputed only after sorting, since each depends on the event before it in
    // time.
    for (int i = 0; i < list.Count(); ++i) list.Update(i);
    // lastEnd_ is the fade-out end of the latest-starting event.
    list.lastEnd_ = v.empty() ? 0 : v.back()->FadeOutEnd;
    showEnd = std::max(showEnd, list.lastEnd_);
  }
  // Every list gets the overall maximum, so kHomeAll compares against the whole show.
  for (TCueList& list : Lists) list.showEnd_ = showEnd;
}

}  // namespace kadrin
