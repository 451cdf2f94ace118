// The arranger's visible slice, zoom, auto-scroll and locator.

#include <QCursor>
#include <QMouseEvent>
#include <QSettings>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>

#include "settings/inifile.h"
#include "show/cue.h"
#include "show/diatrack.h"
#include "show/show.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/diapanel.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/timepanel.h"

namespace kadrin {

// Visible tracks are repainted synchronously one by one. Each track also sleeps 1 ms, so a full
// range change costs at least as many milliseconds as there are tracks.
void TArrangerForm::SetViewRange(int32_t Min, int32_t Max) {
  timePanel_->SetRange(Min, Max);
  locator1_->SetRange(Min, Max);
  locator2_->SetRange(Min, Max);
  for (TMediaPanel* p : tracks_) {
    p->SetRange(Min, Max);
    if (p->isVisible()) p->repaint();
    // Room for the audio and serial threads while the tracks redraw.
    QThread::msleep(1);
  }
  dummy_->SetRange(Min, Max);
}

// Setting sliderTracking_ makes TimePanelGridChanged ignore grid changes until the drag ends.
void TArrangerForm::HorScrollPanelTrack(int32_t Min, int32_t Max) {
  // While the slider moves only the ruler and the strip follow, so it stays fast.
  sliderTracking_ = true;
  locator1_->SetRange(Min, Max);
  timePanel_->SetRange(Min, Max);
}

// The grid width is pushed once, before the final range reaches every panel, only if a drag
// actually ran.
void TArrangerForm::HorScrollPanelTrackEnd(int32_t Min, int32_t Max) {
  if (sliderTracking_) {
    sliderTracking_ = false;
    TimePanelGridChanged();
  }
  SetViewRange(Min, Max);
  ViewChanged();
}

void TArrangerForm::TimePanelGridChanged() {
  if (sliderTracking_ || !created_) return;
  for (TMediaPanel* p : tracks_) p->SetGridWidth(timePanel_->GridWidth());
}

// The zoomed slice goes to the scroll bar only after LimitZoom has applied its minimum width and
// bounds.
void TArrangerForm::TimePanelZoomEnd(int32_t A, int32_t B) {
  LimitZoom(A, B);
  horScroll_->SetSlider(A, B);
  ViewChanged();
}

// Keeps the slice at least twice the centre width in time units, extending it in the direction of
// the drag. A forward slice is shifted back so it ends at the range end; a backward one is shifted
// up so it starts at 0. Example: width 500 and A=1000, B=1200 give B=2000. With a range end of
// 180000, A=179500 and B=179600 give 179000..180000. The 64-bit math avoids overflow, and A<=B on
// return.
void TArrangerForm::LimitZoom(int32_t& A, int32_t& B) const {
  const int64_t w2 = 2 * static_cast<int64_t>(centre_->width());
  const int64_t rangeMax = horScroll_->RangeMax();
  int64_t a = A;
  int64_t b = B;
  if (b < a) {
    b = std::min(b, a - w2);
    if (b < 0) {
      a -= b;
      b = 0;
    }
  } else {
    b = std::max(b, a + w2);
    if (b > rangeMax) {
      a -= b - rangeMax;
      b = rangeMax;
    }
  }
  if (a > b) std::swap(a, b);
  A = static_cast<int32_t>(std::clamp<int64_t>(a, INT32_MIN, INT32_MAX));
  B = static_cast<int32_t>(std::clamp<int64_t>(b, INT32_MIN, INT32_MAX));
}

// T is clamped into the slice, and each side is scaled by Num/Den, so T stays at the same pixel.
// Example: slice 0..30000, T 10000, 2/3 gives 3334..23333.
void TArrangerForm::ZoomAround(int32_t T, int Num, int Den) {
  const int64_t lo = horScroll_->SliderMin();
  const int64_t hi = horScroll_->SliderMax();
  const int64_t c = std::clamp<int64_t>(T, lo, hi);
  auto a = static_cast<int32_t>(c - (c - lo) * Num / Den);
  auto b = static_cast<int32_t>(c + (hi - c) * Num / Den);
  LimitZoom(a, b);
  // The scroll bar reports the new slice, which every panel then takes.
  horScroll_->SetSlider(a, b);
}

// Each step moves the slice by a tenth of its length, clamped so it keeps its length inside the
// range. Example: 10000..40000 with Steps 2 gives 16000..46000.
void TArrangerForm::ScrollSlice(int Steps) {
  const int64_t lo = horScroll_->SliderMin();
  const int64_t hi = horScroll_->SliderMax();
  const int64_t d = std::clamp<int64_t>((hi - lo) * Steps / 10, horScroll_->RangeMin() - lo,
                                        horScroll_->RangeMax() - hi);
  horScroll_->SetSlider(static_cast<int32_t>(lo + d), static_cast<int32_t>(hi + d));
}

// Keeps the number of shown rows and clamps the first row to 0..visibleCount_ minus that number.
void TArrangerForm::ScrollRows(int Rows) {
  const int shown = vertScroll_->SliderMax() - vertScroll_->SliderMin();
  const int first =
      std::clamp(vertScroll_->SliderMin() + Rows, 0, std::max(0, visibleCount_ - shown));
  vertScroll_->SetSlider(first, first + shown);
}

void TArrangerForm::wheelEvent(QWheelEvent* event) {
  // A plain wheel scrolls the tracks, Shift+wheel (or a sideways wheel) the
  // time, Ctrl+wheel zooms around the time under the pointer.
  const QPoint angle = event->angleDelta();
  const bool sideways = angle.y() == 0 && angle.x() != 0;
  // High-resolution wheels send fractions of a notch. The deltas accumulate, only whole steps of
  // DefaultDeltasPerStep act, and the signed remainder carries over. Example: two 60-unit events
  // make one notch.
  wheelRest_ += sideways ? angle.x() : angle.y();
  const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
  wheelRest_ %= QWheelEvent::DefaultDeltasPerStep;
  event->accept();
  if (notches == 0) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Each notch forward zooms in by 2/3 around the time under the pointer, and each notch back
  // zooms out by 3/2, applied once per notch.
  if (mods & Qt::ControlModifier) {
    const int32_t t =
        timePanel_->PixelToTime(timePanel_->mapFromGlobal(event->globalPosition()).toPoint().x());
    for (int i = 0; i < std::abs(notches); ++i)
      ZoomAround(t, notches > 0 ? 2 : 3, notches > 0 ? 3 : 2);
  } else if (sideways || (mods & Qt::ShiftModifier)) {
    // The sign is negated so that turning the wheel forward moves to earlier times, or to rows
    // further up.
    ScrollSlice(-notches);
  } else {
    ScrollRows(-notches);
  }
}

// Returns whether the slice moved. With Follow, reaching the outer fifth pages the slice so that T
// lands one fifth from the left edge (moving right) or four fifths from it (moving left);
// noScroll_ disables only this mode. Without Follow, coming within 5 px of an edge centres T.
bool TArrangerForm::CheckScroll(TBasePanel* Sender, int32_t T, bool Follow) {
  if (!Sender) return false;
  const int64_t lo = horScroll_->SliderMin();
  const int64_t hi = horScroll_->SliderMax();
  const int64_t span = hi - lo;
  const int64_t rangeMin = horScroll_->RangeMin();
  const int64_t rangeMax = horScroll_->RangeMax();
  const int x = Sender->TimeToPixelClamped(T);
  const int w = Sender->width();
  int64_t newMin = 0;
  if (Follow) {
    if (noScroll_) return false;
    if (x > (w / 5) * 4 && hi < rangeMax)
      newMin = T + (4 * span) / 5 - span;
    else if (x < w / 5 && lo > rangeMin)
      newMin = T - (4 * span) / 5;
    else
      return false;
  } else {
    if (x > w - 5 && hi < rangeMax)
      newMin = T + span / 2 - span;
    else if (x < 5 && lo > rangeMin)
      newMin = T - span / 2;
    else
      return false;
  }
  // Keeps the slice inside the range; the max guards against a slice longer than the range.
  newMin = std::clamp(newMin, rangeMin, std::max(rangeMin, rangeMax - span));
  if (newMin == lo) return false;
  horScroll_->SetSlider(static_cast<int32_t>(newMin), static_cast<int32_t>(newMin + span));
  if (!Follow) {
    // The pointer follows the time it was on, so a drag goes on seamlessly.
    const QPoint local = Sender->mapFromGlobal(QCursor::pos());
    QCursor::setPos(Sender->mapToGlobal(QPoint(Sender->TimeToPixelClamped(T), local.y())));
  }
  return true;
}

void TArrangerForm::MoveLocator(int32_t T) {
  horScroll_->SetLocator(T);
  timePanel_->SetLocator(T);
  locator1_->SetLocator(T);
  locator2_->SetLocator(T);
  dummy_->SetLocator(T);
  for (TMediaPanel* p : tracks_) p->SetLocator(T);
  emit OnTimeDisplay(T);
  emit OnLocatorMoved(T);
  emit OnChaseDisplays();
}

void TArrangerForm::CommitLocator(int32_t T) {
  MoveLocator(T);
  SendLocatorState();
}

void TArrangerForm::SendLocatorState() {
  committedLocator_ = timePanel_->Locator();
  emit OnLocatorCommitted(committedLocator_);
}

// Scrolls first, while the pointer is still at the edge, then clamps the locator to the whole
// range.
void TArrangerForm::LocatorChanged(TBasePanel* Sender, int32_t T) {
  CheckScroll(Sender, T, false);
  MoveLocator(std::clamp(T, horScroll_->RangeMin(), horScroll_->RangeMax()));
}

// Auto-scroll applies only to a non-negative T, and only in list-marker mode or on an audio track
// in edit mode. Every panel still receives T.
void TArrangerForm::HelpLocatorChanged(TBasePanel* Sender, int32_t T) {
  const auto* audio = qobject_cast<TAudioPanel*>(Sender);
  const bool editing = audio && audio->Track() && audio->Track()->EditMode();
  if (T >= 0 && (Sender->TrackMode() == TBasePanel::tmListMarker || editing))
    CheckScroll(Sender, T, false);
  timePanel_->SetHelpLocator(T);
  locator1_->SetHelpLocator(T);
  locator2_->SetHelpLocator(T);
  dummy_->SetHelpLocator(T);
  for (TMediaPanel* p : tracks_) p->SetHelpLocator(T);
}

void TArrangerForm::LocatorFinalChanged(TBasePanel* Sender) {
  CommitLocator(Sender->Locator());
  ViewChanged();
}

// A left press on empty strip space, with no rubber band active, moves the locator without
// committing it. The method always returns false.
bool TArrangerForm::StripPress(TBasePanel* Panel, QMouseEvent* E) {
  const int x = static_cast<int>(E->position().x());
  if (E->button() == Qt::LeftButton && !band_.active && !Panel->HitAny(x))
    MoveLocator(Panel->PixelToTime(x));
  return false;
}

void TArrangerForm::BuildAllCueLists() {
  show_.BuildAllCueLists();
  emit OnChaseDisplays();
  SendLocatorState();
  PaintAllBusyChanges();
}

void TArrangerForm::BuildAuxList() {
  show_.BuildAuxList();
}

// For each slide track, the extents of all changed cues are merged into one repaint. Slide panels
// follow the audio panels in tracks_, hence the kAudioTracks offset.
void TArrangerForm::PaintAllBusyChanges() {
  for (int i = 0; i < kSlideTracks; ++i) {
    const TDiaTrack& t = show_.DiaTrack(i);
    int32_t from = INT32_MAX;
    int32_t to = INT32_MIN;
    for (int k = 0; k < t.Count(); ++k)
      if (t.Cue(k)->Changed) {
        from = std::min(from, t.ElementStart(k));
        to = std::max(to, t.ElementEnd(k));
      }
    if (from <= to) tracks_[static_cast<size_t>(kAudioTracks + i)]->RepaintRange(from, to);
  }
}

void TArrangerForm::SaveView(TIniFile& Layout) const {
  const QString arranger = QStringLiteral("Arranger");
  Layout.SetValue(arranger, QStringLiteral("SliderMin"), QString::number(horScroll_->SliderMin()));
  Layout.SetValue(arranger, QStringLiteral("SliderMax"), QString::number(horScroll_->SliderMax()));
  Layout.SetValue(arranger, QStringLiteral("Locator"), QString::number(timePanel_->Locator()));
  // The vertical position is stored as a row index, not in pixels.
  Layout.SetValue(arranger, QStringLiteral("VertShift"), QString::number(vertOffset_ / kRowHeight));
}

// Missing or unparsable values fall back to a slice of 0..60000, locator 0 and row 0. The row is
// clamped as in ScrollRows, and the show's modified flag is restored at the end.
void TArrangerForm::LoadView(const TIniFile& Layout) {
  // Restoring the view is no edit of the show.
  const bool modified = show_.Modified();
  auto value = [&](const char* Name, int Default) {
    bool ok = false;
    const int v = Layout.Value(QStringLiteral("Arranger"), QLatin1String(Name))
                      .value_or(QString())
                      .toInt(&ok);
    return ok ? v : Default;
  };
  const int32_t lo = value("SliderMin", 0);
  const int32_t hi = value("SliderMax", 60000);
  const int32_t locator = value("Locator", 0);
  const int first = value("VertShift", 0);
  horScroll_->SetSlider(lo, hi);
  MoveLocator(locator);
  const int rows = vertScroll_->SliderMax() - vertScroll_->SliderMin();
  const int top = std::clamp(first, 0, std::max(0, visibleCount_ - rows));
  vertScroll_->SetSlider(top, top + rows);
  // A view is loaded with a project: the headers show its tracks.
  ShowTrackStates();
  show_.SetModified(modified);
}

}  // namespace kadrin
