#include "projectfile/legacy.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/inputfile.h"
#include "platform/markerlist.h"
#include "projectfile/kdxformat.h"
#include "show/auxcue.h"
#include "show/cue.h"
#include "show/dias.h"
#include "show/diatrack.h"
#include "show/show.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

using kdx::TRecord;

constexpr int32_t kTimeUnit = 50;       // ms per time step of the file
constexpr int32_t kLastTime = 216000;   // three hours in time steps
constexpr int64_t kEndMargin = 100000;  // the show runs on this long after the last record
constexpr int32_t kMaxEnd = 10800000;   // three hours in ms
constexpr int32_t kFull = 1000;
constexpr int32_t kRelayBits = 0x7777;  // bits 3, 7, 11 and 15 name no relay
constexpr uint32_t kCdMarkerColor = 0xFFFFFF;
constexpr int32_t kCdControlFlag = 16;

// Aux track indexes of imported relay events: switching on and switching off
// are kept apart on the first two aux tracks.
constexpr int kRelayOnTrack = 0;
constexpr int kRelayOffTrack = 1;

// One step of a projector's lamp and tray as replayed from the records.
struct TPoint {
  int32_t Time = 0;
  int32_t Level = 0;
  bool Snap = false;
  int32_t Position = 0;
};

// Only complete records count; a torn last record is left out.
std::vector<TRecord> ParseRecords(QByteArrayView Data) {
  std::vector<TRecord> records(static_cast<size_t>(kdx::RecordCount(Data)));
  for (size_t i = 0; i < records.size(); ++i)
    records[i] = kdx::DecodeRecord(Data, static_cast<int>(i));
  return records;
}

// Records before the show's start or past three hours are not replayed.
bool InShow(const TRecord& R) {
  return R.Time >= 0 && R.Time <= kLastTime;
}

int32_t FadeTime(uint8_t Value) {
  return Value == 200 ? 200 : Value * 500;
}

int32_t WrapPosition(int32_t P) {
  P %= kMagazineSlots;
  return P < 0 ? P + kMagazineSlots : P;
}

bool FeedsLamp(const TRecord& R, int Projector) {
  if (!InShow(R) || (R.Mask & (1u << Projector)) == 0) return false;
  switch (R.Type) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 11:
    case 12:
      return true;
    default:
      return false;
  }
}

// Time a fade needs from Current to Target when a full swing takes Fade ms.
int32_t FadeSpan(int32_t Fade, int32_t Current, int32_t Target) {
  return static_cast<int32_t>(int64_t{Fade} * std::abs(Target - Current) / kFull);
}

// The lamp level and tray position of one projector over the show, as a
// polyline of points from which the slide events are cut.
std::vector<TPoint> ReplayLamp(const std::vector<TRecord>& Records, int Projector,
                               int32_t EndTime) {
  const size_t fed = static_cast<size_t>(std::count_if(
      Records.begin(), Records.end(), [&](const TRecord& r) { return FeedsLamp(r, Projector); }));
  // The first point, at most two per record and three to close.
  std::vector<TPoint> points;
  points.reserve(2 * fed + 4);
  points.push_back(TPoint{});

  int32_t current = 0, target = 0, fade = 0, lastTime = 0, resumeTarget = 0;
  bool paused = false, advancePending = false;
  for (const TRecord& r : Records) {
    if (!FeedsLamp(r, Projector)) continue;
    const int32_t level = std::min<int32_t>(r.Param * 100, kFull);
    if (r.Type == 3 && FadeTime(r.Value) == fade && level == target) continue;

    const int32_t t = r.Time * kTimeUnit;
    const int32_t span = FadeSpan(fade, current, target);
    const int64_t elapsed = int64_t{t} - lastTime;
    if (elapsed < span) {
      // Caught in the middle of a fade: the level reached so far.
      points.push_back(points.back());
      if (fade > 0) {
        const int64_t step = int64_t{kFull} * elapsed / fade;
        const int64_t dir = target > current ? 1 : (target < current ? -1 : 0);
        current = static_cast<int32_t>(std::clamp<int64_t>(current + dir * step, 0, kFull));
      } else {
        current = target;
      }
      points.back().Level = current;
    } else {
      if (current != target) {
        TPoint reached = points.back();
        reached.Level = target;
        reached.Time += span;
        points.push_back(reached);
      }
      points.push_back(points.back());
      points.back().Level = target;
      current = target;
    }

    TPoint& now = points.back();
    const TPoint& before = points[points.size() - 2];
    now.Time = t;
    lastTime = t;
    switch (r.Type) {
      case 1:
      case 2:
        paused = false;
        target = target != 0 ? 0 : kFull;
        fade = FadeTime(r.Value);
        if (r.Type == 2 && target == 0) advancePending = true;
        break;
      case 3:
        if (r.Param > 0) {
          paused = false;
          target = level;
          fade = FadeTime(r.Value);
        } else if (!paused) {
          resumeTarget = target;
          target = current;
          paused = true;
        } else {
          target = resumeTarget;
          paused = false;
        }
        break;
      case 6:
        now.Snap = !before.Snap;
        break;
      case 7:
        now.Position = r.Value;
        advancePending = false;
        break;
      case 11:
        now.Position = WrapPosition(now.Position + kMagazineSlots - r.Value);
        advancePending = false;
        break;
      case 12:
        now.Position = WrapPosition(now.Position + r.Value);
        advancePending = false;
        break;
      default:
        break;
    }
    // A projector that went dark with advance moves on when its lamp comes back.
    if (advancePending && target > 0) {
      now.Position = WrapPosition(now.Position + 1);
      advancePending = false;
    }
  }

  if (current != target) {
    TPoint reached = points.back();
    reached.Level = target;
    reached.Time += FadeSpan(fade, current, target);
    points.push_back(reached);
  }
  TPoint last = points.back();
  last.Level = target;
  last.Time = EndTime;
  points.push_back(last);
  last.Level = 0;
  points.push_back(last);
  return points;
}

// The slide in the tray slot, created with its standard title when the slot
// is empty; nullptr for a position the tray does not have.
TDia* SlideAt(TDias& Dias, int Tray, int32_t Position) {
  if (TDia* dia = Dias.GetDia(Tray, Position)) return dia;
  if (Position < 0 || Position >= kTraySlots) return nullptr;
  auto* dia = new TDia(0);
  Dias.SetDia(Tray, Position, dia);
  Dias.SetStandardTitle(Tray, Position);
  return dia;
}

bool Ordered(const TCue& C) {
  return C.Start >= 0 && C.Start <= C.FadeInEnd && C.FadeInEnd <= C.FadeOutStart &&
         C.FadeOutStart <= C.FadeOutEnd;
}

// Fade-in, hold and fade-out spans of one slide arrive one by one; joined they
// give the single event the user would have made.
bool MergeInto(TDiaTrack& Track, TCue& L, const TCue& N) {
  if (L.Dia != N.Dia || L.EndLevel != N.StartLevel || L.Level != N.Level) return false;
  int32_t fadeOutStart = L.FadeOutStart;
  if (L.FadeInEnd == N.FadeInEnd)
    fadeOutStart = N.FadeOutStart;
  else if (L.FadeOutStart != N.FadeOutStart)
    return false;
  // Only out-of-order records could make the event shorter; they stay apart.
  if (N.FadeOutEnd < L.FadeOutEnd) return false;
  L.FadeOutStart = fadeOutStart;
  L.FadeOutEnd = N.FadeOutEnd;
  L.EndLevel = N.EndLevel;
  L.SetSnapOut(N.SnapOut);
  L.Changed = true;
  Track.RepaintRange(L.Start, N.FadeOutEnd);
  return true;
}

void BuildEvents(TShow& Show, int Projector, const std::vector<TPoint>& Points) {
  TDiaTrack& track = Show.DiaTrack(Projector);
  TCue n;
  n.Reset();
  for (size_t k = 0; k + 1 < Points.size(); ++k) {
    const TPoint& p = Points[k];
    const TPoint& q = Points[k + 1];
    if ((p.Level <= 0 && q.Level <= 0) || p.Snap) continue;
    const bool snapBefore = k > 0 && Points[k - 1].Snap;

    n.SnapIn = false;
    n.SnapOut = false;
    n.StartLevel = static_cast<int16_t>(p.Level);
    n.EndLevel = static_cast<int16_t>(q.Level);
    n.Start = p.Time;
    n.FadeOutEnd = q.Time;
    if (snapBefore || q.Snap) {
      n.SnapIn = snapBefore;
      n.SnapOut = q.Snap;
      n.Level = n.StartLevel;
      n.FadeInEnd = n.Start;
      n.FadeOutStart = n.FadeOutEnd;
    } else if (n.EndLevel == n.StartLevel) {
      n.Level = n.StartLevel;
      n.FadeInEnd = n.Start;
      n.FadeOutStart = n.FadeOutEnd;
    } else if (n.EndLevel > n.StartLevel) {
      n.Level = n.EndLevel;
      n.FadeInEnd = n.FadeOutEnd;
      n.FadeOutStart = n.FadeOutEnd;
    } else {
      n.Level = n.StartLevel;
      n.FadeInEnd = n.Start;
      n.FadeOutStart = n.Start;
    }

    n.Dia = SlideAt(Show.Dias(), Projector, p.Position);
    if (!n.Dia || n.Start == n.FadeOutEnd || !Ordered(n)) continue;
    TCue* last = track.Cue(track.Count() - 1);
    if (last && MergeInto(track, *last, n)) continue;
    // No room (records out of order): the span is dropped.
    track.InsertCopy(n);
  }
}

void AddCdMarker(TMarkerList& Markers, const TRecord& R) {
  if (R.Mask != 2 && R.Mask != 3) return;
  int32_t command = 0, cdTrack = 0;
  if (R.Value == 205) {
    switch (R.Param) {
      case 10:
        command = 3;
        cdTrack = 1;
        break;
      case 11:
        command = 2;
        cdTrack = 1;
        break;
      case 12:
        command = 1;
        cdTrack = 1;
        break;
      default:
        command = 0;
        cdTrack = (R.Param >> 4) * 10 + (R.Param & 0x0F);
        break;
    }
  } else if (R.Value == 20) {
    command = 4;
    cdTrack = R.Param;
  } else {
    return;
  }
  const int32_t mode = R.Mask == 2 ? 2 : 1;
  TMarker marker;
  marker.Time = R.Time * kTimeUnit;
  marker.Color = kCdMarkerColor;
  marker.Flags = kCdControlFlag;
  marker.CDControl = (mode << 24) | (command << 16) | cdTrack;
  Markers.Add(marker);
}

void ToggleRelays(TShow& Show, const TRecord& R, int32_t& State) {
  const int32_t mask = R.Mask & kRelayBits;
  if (mask == 0) return;
  TAuxCue cue;
  cue.SetTime(R.Time * kTimeUnit);
  if (const int32_t on = mask & ~State) {
    cue.Command = 1;
    cue.RelayMask = on;
    Show.AuxTrack(kRelayOnTrack).Add(cue);
  }
  if (const int32_t off = mask & State) {
    cue.Command = 0;
    cue.RelayMask = off;
    Show.AuxTrack(kRelayOffTrack).Add(cue);
  }
  State ^= mask;
}

}  // namespace

TLegacyResult ImportLegacy(TShow& Show, const QString& FileName) {
  QByteArray data;
  QString error;
  // Nothing after the last record the reader takes is looked at.
  if (!ReadInputFile(FileName, QStringLiteral("Kadrin-2/3-Datei"), kMaxShowFileSize, data, error,
                     kdx::kFirstEventOffset + kdx::kMaxRecords * kdx::kRecordSize)) {
    TLegacyResult result;
    result.Error = error;
    return result;
  }
  return ImportLegacyData(Show, data);
}

TLegacyResult ImportLegacyData(TShow& Show, QByteArrayView Data) {
  TLegacyResult result;
  if (!kdx::HasHeader(Data)) {
    result.Error = QStringLiteral("No KADRIN file.");
    return result;
  }
  result.Ok = true;

  const std::vector<TRecord> records = ParseRecords(Data);
  const int64_t lastStep = records.empty() ? 0 : records.back().Time;
  const auto endTime =
      static_cast<int32_t>(std::clamp<int64_t>(lastStep * kTimeUnit + kEndMargin, 0, kMaxEnd));
  for (const TRecord& r : records)
    if (r.Type == 4 || r.Type == 5 || r.Type == 13) ++result.Unimported;

  Show.Markers().BeginUpdate();
  int32_t relayState = 0;
  for (const TRecord& r : records) {
    if (!InShow(r)) continue;
    if (r.Type == 10) AddCdMarker(Show.Markers(), r);
    if (r.Type == 8) ToggleRelays(Show, r, relayState);
  }
  Show.Markers().EndUpdate();

  for (int projector = 0; projector < kSlideTracks; ++projector)
    BuildEvents(Show, projector, ReplayLamp(records, projector, endTime));

  Show.BuildAllCueLists();
  Show.BuildAuxList();
  Show.SetModified(true);

  if (result.Unimported > 0)
    result.Warning =
        QStringLiteral("%1 %2\r%3").arg(result.Unimported).arg(GetText(271), GetText(272));
  return result;
}

}  // namespace kadrin
