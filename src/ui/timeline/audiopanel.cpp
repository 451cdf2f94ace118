/*
 * Shows one audio track and lets the user move, trim and fade its samples. Files are registered
 * with a shared peak cache: requested_ holds every registered file, released when its sample
 * leaves the track or the cache or track changes. pending_ holds files whose peaks were not ready;
 * a 50 ms timer probes them and repaints once any finish. A drag runs BeginDrag to choose the zone
 * and neighbour limits, DragStep for each movement on the active sample, and EndDrag to rebuild
 * the gain curve.
 */
#include "ui/timeline/audiopanel.h"

#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>

#include "platform/markerlist.h"
#include "show/audiotrack.h"
#include "show/sample.h"
#include "ui/timeline/panelclamp.h"
#include "ui/timeline/paneldraw.h"

namespace kadrin {

namespace {

using namespace paneldraw;

// How often a panel looks whether peaks it waits for have arrived.
constexpr int kPendingPollMs = 50;

}  // namespace

TAudioPanel::TAudioPanel(QWidget* parent) : TMediaPanel(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  SetBevelOuter(TBevel::Lowered);
  SetColor(kGrey);
  pendingTimer_.setInterval(kPendingPollMs);
  connect(&pendingTimer_, &QTimer::timeout, this, &TAudioPanel::CheckPending);
  // Files of samples that left the track no longer need their peaks.
  connect(this, &TMediaPanel::OnCountChanged, this, [this](TMediaPanel*) {
    if (!peaks_) return;
    QSet<QString> used;
    for (int i = 0; track_ && i < track_->GetCount(); ++i)
      used.insert(track_->Sample(i)->FileName());
    for (auto it = requested_.begin(); it != requested_.end();) {
      if (used.contains(*it)) {
        ++it;
        continue;
      }
      peaks_->Release(*it);
      pending_.remove(*it);
      it = requested_.erase(it);
    }
  });
}

TAudioPanel::~TAudioPanel() {
  // Detaches the track first so no callback sees a half-destroyed panel, then releases every cache
  // registration.
  AttachTrack(nullptr);
  ReleaseAll();
}

// direct_ holds pointers into the old track's samples, so it is cleared with the switch.
void TAudioPanel::SetTrack(TAudioTrack* Track) {
  track_ = Track;
  AttachTrack(Track);
  direct_.clear();
  RepaintAll();
}

void TAudioPanel::TrackDestroyed() {
  track_ = nullptr;
  direct_.clear();
  ReleaseAll();
}

// Registrations belong to the old cache, so they are released there before the new one is taken.
void TAudioPanel::SetWavePeaks(TWavePeaks* Peaks) {
  if (Peaks == peaks_) return;
  ReleaseAll();
  peaks_ = Peaks;
  RepaintAll();
}

void TAudioPanel::ReleaseAll() {
  if (peaks_)
    for (const QString& f : std::as_const(requested_)) peaks_->Release(f);
  requested_.clear();
  pending_.clear();
  pendingTimer_.stop();
}

// Fill with no columns serves as a readiness probe. If it throws, done stays true, so a failing
// file leaves pending_ and drawing reports the error. A missing cache also ends every wait.
void TAudioPanel::CheckPending() {
  bool arrived = false;
  for (auto it = pending_.begin(); it != pending_.end();) {
    bool done = true;
    try {
      done = peaks_ && peaks_->Fill(*it, 0, 0, nullptr, 0);
    } catch (const EWaveError&) {
      // Drawing reports the error when it asks for the columns.
    }
    if (!peaks_) done = true;
    if (done) {
      arrived = true;
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  if (pending_.isEmpty()) pendingTimer_.stop();
  if (arrived) RepaintAll();
}

void TAudioPanel::SetAlpin(bool V) {
  if (V == alpin_) return;
  alpin_ = V;
  RepaintAll();
}

void TAudioPanel::SetWaveForm(bool V) {
  if (V == waveForm_) return;
  waveForm_ = V;
  RepaintAll();
}

void TAudioPanel::SetDisplaySpikes(bool V) {
  if (V == displaySpikes_) return;
  displaySpikes_ = V;
  RepaintAll();
}

void TAudioPanel::DoRangeChanged() {
  // Only the picture changes; the owner set the range and needs no echo.
  RepaintAll();
}

void TAudioPanel::RepaintSample(int i) {
  if (const TSample* s = track_ ? track_->Sample(i) : nullptr)
    RepaintRange(s->StartTime(), s->EndTime());
}

bool TAudioPanel::DirectMode(int i) const {
  const TSample* s = track_ ? track_->Sample(i) : nullptr;
  return s && direct_.contains(s);
}

TAudioPanel::TXs TAudioPanel::Pixels(const TSample& S) const {
  return {TimeToPixelClamped(S.StartTime()), TimeToPixelClamped(S.FadeInEnd()),
          TimeToPixelClamped(S.FadeOutStart()), TimeToPixelClamped(S.EndTime())};
}

// Zones: 0 none or frozen, 1 move, 2 trim start, 3 trim start with fade-in, 4 fade-in end, 5 both
// fades, 6 fade-out start, 7 trim end with fade-out, 8 trim end. The top and bottom 11 px are
// bands; samples narrower than 20 px can only be moved.
int TAudioPanel::HitZone(int i, QPoint P) const {
  const TSample* smp = track_ ? track_->Sample(i) : nullptr;
  if (!smp || smp->Frozen) return 0;
  const auto [s, ii, o, e] = Pixels(*smp);
  const int x = P.x();
  const int y = P.y();
  const int h = height();
  const bool bottomBand = y >= h - 11 && y <= h - 1;
  const bool topBand = y >= 1 && y <= 11;
  if (e - s < 20) return 1;
  if (bottomBand && x >= s && x <= s + 10) return s == ii ? 3 : 2;
  if (bottomBand && x >= e - 10 && x <= e) return o == e ? 7 : 8;
  if (x >= s && x <= ii) {
    if (ii - s < 10) return 3;
    return x <= s + 5 ? 2 : x >= ii - 5 ? 4 : 3;
  }
  if (x >= o && x <= e) {
    if (e - o < 10) return 7;
    return x <= o + 5 ? 6 : x >= e - 5 ? 8 : 7;
  }
  // Between the fades, or when they are no more than 19 px apart, the press moves the sample
  // unless it falls in a band or near a fade edge below.
  if (x < ii || x > o || o - ii <= 19) return 1;
  if (topBand && x <= ii + 10) return 4;
  if (topBand && x >= o - 10) return 6;
  if (x <= ii + 5) return ii - s > 9 ? 4 : 3;
  if (x >= o - 5) return e - o > 9 ? 6 : 7;
  if (topBand && (s < ii || o < e)) return 5;
  return 1;
}

// Moving with several samples selected returns 9 (poly mode) without setting the limits. Otherwise
// a sample may not cross its neighbours or go before 0. Example: previous end 5000 and start 8000
// give MinDelta -3000; the last sample has no upper limit.
uint8_t TAudioPanel::BeginDrag(int Index, QPoint P, int Count, int32_t& MinDelta,
                               int32_t& MaxDelta) {
  // Envelope editing has gestures of its own; samples stay where they are.
  if (track_->EditMode()) return 0;
  const int z = HitZone(Index, P);
  if (z == 0) return 0;
  if (z == 1 && Count > 1) return 9;
  const TSample& s = *track_->Sample(Index);
  const TSample* prev = track_->Sample(Index - 1);
  const TSample* next = track_->Sample(Index + 1);
  MinDelta = prev ? prev->EndTime() - s.StartTime() : -s.StartTime();
  MaxDelta = (next ? next->StartTime() : kNoLimit) - s.EndTime();
  return static_cast<uint8_t>(z);
}

// Returns the D actually applied after snapping and clamping. Snapping tries the first named edge
// and, only if that fails, the second. Each mode then clamps D so the edges keep their order.
int32_t TAudioPanel::DragStep(int32_t D) {
  const int i = GetActiveIndex();
  TSample* smp = track_ ? track_->Sample(i) : nullptr;
  if (!smp) return 0;
  TSample& s = *smp;
  const int64_t st = s.StartTime(), fi = s.FadeInEnd(), fo = s.FadeOutStart(), en = s.EndTime();
  const int64_t in = s.InPoint(), out = s.OutPoint();
  // The kept audio must stay at least 22 px long at the current zoom. Example: 50 ms per pixel
  // gives 1100 ms.
  const int64_t m22 = 22 * static_cast<int64_t>(MsPerPixel());
  const int64_t reduced = s.Ms(s.ReducedLength());
  auto snap = [&](int64_t E) { return SnapDrag(E, D); };
  auto trimStart = [&](int64_t Upper) {
    D = ClampEitherWay(D, std::max<int64_t>(-in, minDelta_),
                       std::min(std::max<int64_t>(out - m22 - in, 0), Upper));
    // The in point first, so that the new start keeps the end where it was.
    s.SetInPoint(static_cast<int32_t>(in + D));
    s.SetStartTime(static_cast<int32_t>(st + D));
  };
  // The out point may not pass the reduced file length or the next sample, and must stay m22
  // beyond the in point.
  auto trimEnd = [&](int64_t Lower) {
    D = ClampEitherWay(D, std::max(in + m22 - out, Lower),
                       std::min<int64_t>(reduced - out, maxDelta_));
    s.SetOutPoint(static_cast<int32_t>(out + D));
  };
  int64_t guide = st;
  switch (dragMode_) {
    case 1:
      if (!snap(st)) snap(en);
      D = ClampEitherWay(D, minDelta_, maxDelta_);
      s.ShiftBy(D);
      guide = s.StartTime();
      break;
    case 2:
      snap(st);
      trimStart(fi - st);
      guide = s.StartTime();
      break;
    case 3:
      if (!snap(st)) snap(fi);
      trimStart(fo - fi);
      s.SetFadeInEnd(static_cast<int32_t>(fi + D));
      guide = s.StartTime();
      break;
    case 4:
      snap(fi);
      D = ClampEitherWay(D, st - fi, fo - fi);
      s.SetFadeInEnd(static_cast<int32_t>(fi + D));
      guide = s.FadeInEnd();
      break;
    case 5:
      if (!snap(fi)) snap(fo);
      D = ClampEitherWay(D, st - fi, en - fo);
      s.SetFadeInEnd(static_cast<int32_t>(fi + D));
      s.SetFadeOutStart(static_cast<int32_t>(fo + D));
      guide = s.FadeInEnd();
      break;
    case 6:
      snap(fo);
      D = ClampEitherWay(D, fi - fo, en - fo);
      s.SetFadeOutStart(static_cast<int32_t>(fo + D));
      guide = s.FadeOutStart();
      break;
    case 7:
      if (!snap(en)) snap(fo);
      trimEnd(fi - fo);
      s.SetFadeOutStart(static_cast<int32_t>(fo + D));
      guide = s.EndTime();
      break;
    case 8:
      snap(en);
      trimEnd(fo - en);
      s.SetFadeOutStart(-1);
      guide = s.EndTime();
      break;
    default:
      return 0;
  }
  // A plain move leaves fades and in/out points unchanged, so only the other modes need the gain
  // curve rebuilt.
  if (dragMode_ != 1) s.RebuildGainCurve();
  DoHelpLocatorChanged(static_cast<int32_t>(guide));
  // Repaints the union of the old and new extents so the vacated part is cleared.
  RepaintRange(static_cast<int32_t>(std::min<int64_t>(st, s.StartTime())),
               static_cast<int32_t>(std::max<int64_t>(en, s.EndTime())));
  return D;
}

// Reports the same edge that DragStep guides the help locator to; it returns -1 without a sample
// or for any other mode, including 9.
int32_t TAudioPanel::TimeInfo() const {
  const TSample* s = track_ ? track_->Sample(GetActiveIndex()) : nullptr;
  if (!s) return -1;
  switch (dragMode_) {
    case 1:
    case 2:
    case 3:
      return s->StartTime();
    case 4:
    case 5:
      return s->FadeInEnd();
    case 6:
      return s->FadeOutStart();
    case 7:
    case 8:
      return s->EndTime();
    default:
      return -1;
  }
}

void TAudioPanel::EndDrag() {
  // Also runs after a plain move, which DragStep skips.
  if (TSample* s = track_ ? track_->Sample(GetActiveIndex()) : nullptr) s->RebuildGainCurve();
}
}  // namespace kadrin
