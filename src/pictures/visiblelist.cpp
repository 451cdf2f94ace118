/*
 * Builds the list of pictures on screen at one moment, either from the show's slide tracks at time
 * T or from one slide of the tray view, and compares two such lists. For each active track a
 * binary search finds the event whose span holds T. AddEntry then appends that slide, and before
 * it a coupled predecessor that is still dissolving out, with its area clamped to 0..7 and its
 * brightness to 0..1000. Entries go in track order, outgoing before incoming, so SameAs can
 * compare two lists position by position.
 */
#include "pictures/visiblelist.h"

#include <algorithm>

#include "show/show.h"

namespace kadrin {

namespace {

// The last event starting at or before T whose span still holds T; -1 when
// none. (The track's own CueAtTime does not find an event at its start.)
int EventAt(const TDiaTrack& track, int32_t T) {
  // This is an upper-bound search on Start over events sorted by start, so lo ends as the number
  // of events starting at or before T. With starts 0, 1000 and 2000 and T = 1000, lo is 2 and a is
  // 1, so an event is found at its own start.
  int lo = 0, hi = track.Count();  // first event starting after T
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (track.Cue(mid)->Start <= T)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int a = lo - 1;
  // The candidate counts only while T is still before its FadeOutEnd; past that end, or with no
  // earlier start at all, the result is -1.
  return a >= 0 && T < track.Cue(a)->FadeOutEnd ? a : -1;
}

void AddEntry(TVisibleList& list, const TCue& cue, int32_t T, const TCurveTable& curves,
              TPictureSource from) {
  const TDia* dia = cue.Dia;
  // Once 32 entries are filled, any further slides are dropped without notice.
  if (!dia || list.Count >= kMaxVisiblePictures) return;
  const QString source = dia->SourceFileName();
  // With Either, a slide counts as missing only when both the source bitmap name and the picture
  // file name are empty.
  const bool none = from == TPictureSource::SourceBitmaps ? source.isEmpty()
                    : from == TPictureSource::PictureFiles
                        ? dia->PictureFileName().isEmpty()
                        : source.isEmpty() && dia->PictureFileName().isEmpty();
  if (none) return;
  TVisiblePicture& e = list.Entries[static_cast<size_t>(list.Count++)];
  e.ID = dia->ID;
  e.Area = std::clamp(dia->Screen, 0, 7);
  e.Weight = std::clamp(cue.Brightness(T, curves), 0, 1000);
  e.SourceName = source;
}

}  // namespace

bool TVisibleList::SameAs(const TVisibleList& Other) const {
  if (Count != Other.Count) return false;
  for (size_t i = 0; i < static_cast<size_t>(Count); ++i) {
    const TVisiblePicture& a = Entries[i];
    const TVisiblePicture& b = Other.Entries[i];
    if (a.ID != b.ID || a.Area != b.Area || a.Weight != b.Weight) return false;
  }
  return true;
}

void BuildVisibleList(const TShow& Show, int32_t T, bool SourceBitmaps, TVisibleList& List) {
  BuildVisibleList(
      Show, T, SourceBitmaps ? TPictureSource::SourceBitmaps : TPictureSource::PictureFiles, List);
}

void BuildVisibleList(const TShow& Show, int32_t T, TPictureSource Source, TVisibleList& List) {
  List.Count = 0;
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = Show.DiaTrack(t);
    if (track.InActive()) continue;
    const int a = EventAt(track, T);
    if (a < 0) continue;
    // The predecessor joins only when it is coupled to event a, is active itself, and T still lies
    // within its fade-out.
    if (track.IsConnected(a) && track.IsActive(a - 1) && T < track.Cue(a - 1)->FadeOutEnd)
      AddEntry(List, *track.Cue(a - 1), T, Show.Curves(), Source);
    if (track.IsActive(a)) AddEntry(List, *track.Cue(a), T, Show.Curves(), Source);
  }
}

void BuildSingleSlideList(const TDias& Dias, int Tray, int Position, TVisibleList& List) {
  List.Count = 0;
  const TDia* dia = Dias.GetDia(Tray, Position);
  // A slide with ID 0 counts as no slide, and Count stays 0.
  if (!dia || dia->ID == 0) return;
  TVisiblePicture& e = List.Entries[0];
  e.ID = dia->ID;
  e.Area = std::clamp(dia->Screen, 0, 7);
  e.Weight = 1000;
  e.SourceName = dia->SourceFileName();
  List.Count = 1;
}

}  // namespace kadrin
