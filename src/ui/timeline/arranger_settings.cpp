// What the arranger takes from the settings, and its lock while the show
// plays.

#include <QLabel>
#include <algorithm>

#include "settings/settingsmodel.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/diapanel.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/statuspanel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/speedbutton.h"

namespace kadrin {

namespace {

// The shortest time axis the settings can ask for (3 minutes).
constexpr int32_t kShortestAxisMs = 180000;

}  // namespace

// The subscription handle is kept in a member; each change calls ApplySettings with the new
// settings as a whole, and the previous settings passed to the callback are ignored.
void TArrangerForm::ListenTo(TSettingsModel& Model) {
  settingsSubscription_ =
      Model.Subscribe([this](const TSettings& Now, const TSettings&) { ApplySettings(Now); });
}

// Pushes every relevant setting to the form and its panels on each call, without comparing against
// the old values; per-type switches reach the slide and audio panels through qobject_cast.
void TArrangerForm::ApplySettings(const TSettings& S) {
  SetNoScroll(S.Audio.NoScroll);
  TEventDefaults d;
  d.fadeUp = S.Events.DefFadeUp;
  d.top = S.Events.DefTop;
  d.fadeDown = S.Events.DefFadeDown;
  d.nextLeft = S.Events.DefNextLeft;
  d.connect = S.Events.DefConnect;
  // The loop is bounded by the size of d.projectors, so S.Projectors must have at least that many
  // entries.
  for (size_t i = 0; i < d.projectors.size(); ++i) d.projectors[i] = S.Projectors[i].DefProjector;
  SetEventDefaults(d);
  SetSampleFreq(S.Audio.SampleFreq);
  ApplySnapping(S.Display);
  const TDisplayValues& v = S.Display;
  timePanel_->SetSecmode(v.SecMode);
  horScroll_->SetSecMode(v.SecMode);
  timePanel_->SetUseHelpLocator(v.ShowHelpLocator);
  // A track panel that is neither a slide nor an audio panel only gets the help locator switch.
  for (TMediaPanel* p : tracks_) {
    p->SetUseHelpLocator(v.ShowHelpLocator);
    if (auto* dia = qobject_cast<TDiaPanel*>(p)) {
      dia->SetAlpin(v.Alpin);
      // Only the Varilink signal carries dissolve curves; the events show
      // theirs only then.
      dia->SetCurvesAllowed(S.General.CueSignalMode == 2);
    }
    if (auto* audio = qobject_cast<TAudioPanel*>(p)) {
      audio->SetAlpin(v.Alpin);
      // The setting is inverted: with fast display on, the waveform is not drawn.
      audio->SetWaveForm(!v.WaveFastDisplay);
      audio->SetDisplaySpikes(v.DisplaySpikes);
    }
  }
  // Runs last, after the panels are configured, because it may move the visible slice and redraw
  // them.
  SetMaxTime(S.General.MaxArrangerTime);
}

// Sends the snapping and grid flags to every track and the grid steps to the ruler;
// TimePanelGridChanged then copies the ruler's resulting grid width to the tracks, unless a slider
// drag is running or the form is not yet created.
void TArrangerForm::ApplySnapping(const TDisplayValues& V) {
  for (TMediaPanel* p : tracks_) {
    p->SetSnapToMarker(V.SnapToMarker);
    p->SetSnapToEvent(V.SnapToEvent);
    p->SetSnapToGrid(V.SnapToGrid);
    p->SetDrawGrid(V.DrawGrid);
  }
  timePanel_->SetGridSteps(V.GridSteps);
  TimePanelGridChanged();
}

// Nothing happens when the clamped length equals the current range end, so repeated settings
// changes do not disturb the view.
void TArrangerForm::SetMaxTime(int32_t Ms) {
  Ms = std::max(Ms, kShortestAxisMs);
  if (Ms == horScroll_->RangeMax()) return;
  horScroll_->SetRange(0, Ms);
  // The slice keeps its length where it can and ends at the end at most.
  int32_t lo = horScroll_->SliderMin();
  int32_t hi = horScroll_->SliderMax();
  // Example: Ms 200000 with a slice of 150000..260000 gives length 110000, so the slice becomes
  // 90000..200000. A slice of 0..300000 with Ms 180000 is cut to 180000 and becomes 0..180000.
  if (hi > Ms) {
    const int32_t length = std::min(hi - lo, Ms);
    hi = Ms;
    lo = Ms - length;
  }
  horScroll_->SetSliderBounds(lo, hi);
  // The panels take the bounds read back from the scroll bar, so any correction it made itself is
  // what they show.
  SetViewRange(horScroll_->SliderMin(), horScroll_->SliderMax());
}

// Locking drops an active rubber band and hides it; unlocking does not bring it back. Every track,
// strip and header takes the flag, and the source and recycler widgets are disabled while locked.
void TArrangerForm::SetEditLocked(bool V) {
  editLocked_ = V;
  if (V && band_.active) {
    band_.active = false;
    bandShape_->hide();
  }
  for (TMediaPanel* p : tracks_) p->SetEditLocked(V);
  for (TBasePanel* p : {static_cast<TBasePanel*>(locator1_), static_cast<TBasePanel*>(timePanel_),
                        static_cast<TBasePanel*>(locator2_), static_cast<TBasePanel*>(dummy_)})
    p->SetEditLocked(V);
  for (TStatusPanel* h : headerPanels_) h->SetEditLocked(V);
  for (QWidget* w : {static_cast<QWidget*>(diaSource_), static_cast<QWidget*>(audioSource_),
                     static_cast<QWidget*>(auxSource_), static_cast<QWidget*>(recycler_),
                     static_cast<QWidget*>(chefButton_)})
    w->setEnabled(!V);
}

}  // namespace kadrin
