#include "show/standardproject.h"

#include <algorithm>

#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"
#include "show/showedit.h"

namespace kadrin {

int StandardSlideCount(const QString& Text) {
  bool ok = false;
  const int n = Text.trimmed().toInt(&ok);
  if (!ok) return kStandardSlidesFallback;
  return std::clamp(n, kMinStandardSlides, kMaxStandardSlides);
}

int StandardSlideRoom(int Projectors) {
  return std::clamp(Projectors, 2, 4) * (kTraySlots - 1);
}

int MakeStandardProject(TShow& Show, const TStandardProject& Values) {
  const int projectors = std::clamp(Values.Projectors, 2, 4);
  // Position 0 stays free in every tray, so a tray holds 250 of them.
  const int count = std::min(Values.Count, StandardSlideRoom(projectors));
  const int32_t hold = Values.HoldMs;
  const int32_t dissolve = Values.DissolveMs;
  TShowEdit edit(Show, QStringLiteral("Standard Projekt"));
  edit.Track(kFirstSlideTrackIndex).Slides();
  TDias& dias = Show.Dias();
  TDiaTrack& track = Show.DiaTrack(0);

  // The event each slide gets, shifted along from slide to slide; its start
  // lies just after the previous one's end, so inserting couples the two.
  TCue e;
  const int32_t a = Values.StartMs + dissolve;
  const int32_t b = a + hold;
  e.Start = a + 1;
  e.FadeInEnd = a + 1;
  e.FadeOutStart = b;
  e.FadeOutEnd = b;
  e.Connect = true;
  int made = 0;
  for (int i = 0; i < count; ++i) {
    if (i == 0) e.Start -= dissolve;                            // the first slide fades in
    if (i == count - 1 && count > 1) e.FadeOutEnd += dissolve;  // the last fades out
    const int t = i % projectors;
    const int p = i / projectors + 1;
    if (dias.IsEmpty(t, p)) {
      dias.SetDia(t, p, new TDia(0));
      dias.SetStandardTitle(t, p);
    }
    e.Dia = dias.GetDia(t, p);
    if (track.InsertCopy(e) >= 0) ++made;
    e.Shift(hold + dissolve);
  }
  Show.BuildAllCueLists();
  edit.Commit();
  return made;
}

}  // namespace kadrin
