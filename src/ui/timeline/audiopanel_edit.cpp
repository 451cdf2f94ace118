// The envelope edit mode of the audio track panel: points are selected,
// dragged, added and removed with the mouse inside their sample. Outside edit
// mode the mouse goes to the element gestures of TMediaPanel.

#include <QMouseEvent>
#include <algorithm>

#include "show/audiotrack.h"
#include "show/muldiv.h"
#include "show/sample.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/panelclamp.h"

namespace kadrin {

namespace {

// The cursor shapes this panel sets in edit mode; only these are unset, so cursors set elsewhere
// stay.
bool EditCursor(Qt::CursorShape C) {
  return C == Qt::ForbiddenCursor || C == Qt::SizeAllCursor || C == Qt::CrossCursor;
}

}  // namespace

int TAudioPanel::PointY(int32_t Volume) const {
  // Linear in volume: at a height of 106, kMaxVolume maps to y=2 and 0 maps to y=102.
  return height() - static_cast<int>(MulDiv(Volume, height() - 6, kMaxVolume)) - 4;
}

int32_t TAudioPanel::VolumeAtY(int Y) const {
  // At 6 pixels or less there is no room to map, so the volume is 0.
  if (height() <= 6) return 0;
  return std::clamp(static_cast<int32_t>(MulDiv(height() - Y - 4, kMaxVolume, height() - 6)), 0,
                    kMaxVolume);
}

int TAudioPanel::PointX(const TSample& S, int64_t Frame) const {
  // The frame is taken relative to StartPosition, converted to ms and placed after StartTime.
  return TimeToPixelClamped(int64_t{S.StartTime()} + S.Ms(Frame - S.StartPosition()));
}

int32_t TAudioPanel::FileMsAt(const TSample& S, int X) const {
  int32_t t = 0;
  // A snapped time is used when SnapPixel finds one; the result is in file ms, counted from
  // InPoint.
  if (!SnapPixel(X, t)) t = PixelToTime(X);
  return static_cast<int32_t>(int64_t{t} - S.StartTime() + S.InPoint());
}

int TAudioPanel::PointAt(int i, QPoint P) const {
  const TSample* s = track_ ? track_->Sample(i) : nullptr;
  if (!s) return -1;
  const std::vector<TEnvelopePoint>& env = s->Envelope();
  int best = -1;
  int bestDistance = 0;
  for (int k = 0; k < static_cast<int>(env.size()); ++k) {
    const TEnvelopePoint& e = env[static_cast<size_t>(k)];
    const int dx = PointX(*s, e.Position) - P.x();
    const int dy = PointY(e.Volume) - P.y();
    // Only points within 3 pixels on both axes count; of those, the nearest wins, and on a tie the
    // earlier one.
    if (std::abs(dx) > 3 || std::abs(dy) > 3) continue;
    const int d = dx * dx + dy * dy;
    if (best < 0 || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

void TAudioPanel::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const bool both = (event->buttons() & Qt::LeftButton) && (event->buttons() & Qt::RightButton);
  const int index = track_ ? track_->IndexAt(PixelToTime(p.x())) : -1;
  // Outside edit mode, or with both buttons held in locator mode, the media panel's element
  // gestures apply.
  if (!track_ || !track_->EditMode() || (both && TrackMode() == tmLocator)) {
    TMediaPanel::mousePressEvent(event);
    return;
  }
  const bool ours = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
  if (index < 0 || !ours || pointerDragging_ || dragMode_ != 0 ||
      (event->button() == Qt::LeftButton && HitAny(p.x()))) {
    TBasePanel::mousePressEvent(event);
    return;
  }
  EditPress(event, index);
}

void TAudioPanel::EditPress(QMouseEvent* event, int Index) {
  track_->SetActiveIndex(Index);
  TSample& s = *track_->Sample(Index);
  // The active index is set even for samples with cuts, but their envelope cannot be edited.
  if (!s.Cuts().empty()) return;
  const QPoint p = event->position().toPoint();
  editButton_ = event->button();
  pointerDragging_ = true;
  pointsMoved_ = false;
  pointSelectOnRelease_ = false;
  hitPoint_ = event->button() == Qt::LeftButton ? PointAt(Index, p) : -1;
  pointDrag_ = hitPoint_ >= 0;
  if (!pointDrag_) {
    // The band is anchored by time, not pixel. A left press clears the point selection, a right
    // press keeps it.
    bandTime_ = PixelToTime(p.x());
    bandY_ = p.y();
    band_ = QRect();
    if (event->button() == Qt::LeftButton) s.SelectPoints({});
    RepaintSample(Index);
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  const TEnvelopePoint point = s.Envelope()[static_cast<size_t>(hitPoint_)];
  // Shift selects the range from the anchor to the hit point and leaves the anchor in place.
  if (mods & Qt::ShiftModifier) {
    std::vector<int> range;
    const int from = anchorPoint_ >= 0 ? std::min(anchorPoint_, hitPoint_) : hitPoint_;
    const int to = anchorPoint_ >= 0 ? std::max(anchorPoint_, hitPoint_) : hitPoint_;
    for (int k = from; k <= to; ++k) range.push_back(k);
    s.SelectPoints(range);
  } else {
    anchorPoint_ = hitPoint_;
    if (mods & Qt::ControlModifier)
      s.SetPointSelected(hitPoint_, !point.Selected);
    else if (point.Selected)
      pointSelectOnRelease_ = true;
    else
      s.SelectPoints({hitPoint_});
  }
  anchorTime_ = s.Ms(point.Position);
  anchorVolume_ = point.Volume;
  const TSample::TPointRoom room = s.SelectedPointRoom();
  // One ms less on each side, so that rounding never lets a point reach its neighbour.
  minTime_ = room.MinFrames < 0 ? std::min(s.Ms(room.MinFrames) + 1, 0) : 0;
  maxTime_ = room.MaxFrames > 0 ? std::max(s.Ms(room.MaxFrames) - 1, 0) : 0;
  minVolume_ = room.MinVolume;
  maxVolume_ = room.MaxVolume;
  RepaintSample(Index);
}

void TAudioPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!track_ || !track_->EditMode()) {
    TMediaPanel::mouseDoubleClickEvent(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  const int index = track_->IndexAt(PixelToTime(p.x()));
  TSample* s = track_->Sample(index);
  if (!s || event->button() != Qt::LeftButton || !s->Cuts().empty()) return;
  const int hit = PointAt(index, p);
  if (hit >= 0) {
    s->DeletePoint(hit);
  } else {
    const int64_t frame = s->Frames(FileMsAt(*s, p.x()));
    // Shift or Ctrl inserts at the current envelope level, so the curve keeps its shape.
    const bool keep = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    s->InsertPoint(frame, keep ? static_cast<int32_t>(s->EnvelopeAt(frame)) : VolumeAtY(p.y()));
  }
  RepaintSample(index);
  emit OnFinalChange(this);
}

void TAudioPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!pointerDragging_) {
    TMediaPanel::mouseMoveEvent(event);
    // The cursor is updated only when no track gesture is running.
    if (TrackMode() == tmNone) UpdateEditCursor(p);
    return;
  }
  EditMove(p, event->modifiers());
}

void TAudioPanel::UpdateEditCursor(QPoint P) {
  const bool edit = track_ && track_->EditMode();
  if (!edit || HitAny(P.x())) {
    if (EditCursor(cursor().shape())) unsetCursor();
    return;
  }
  const int index = track_->IndexAt(PixelToTime(P.x()));
  const TSample* s = track_->Sample(index);
  if (!s)
    unsetCursor();
  else if (!s->Cuts().empty())
    setCursor(Qt::ForbiddenCursor);
  else if (PointAt(index, P) >= 0)
    setCursor(Qt::SizeAllCursor);
  else
    setCursor(Qt::CrossCursor);
}

void TAudioPanel::EditMove(QPoint P, Qt::KeyboardModifiers Mods) {
  const int index = GetActiveIndex();
  TSample* s = track_ ? track_->Sample(index) : nullptr;
  if (!s) return;
  // The pointer stays inside the sample while the button is down.
  const int x =
      std::clamp(P.x(), TimeToPixelClamped(s->StartTime()), TimeToPixelClamped(s->EndTime()));
  const int y = std::clamp(P.y(), 1, std::max(height() - 1, 1));
  if (pointDrag_) {
    // Shift locks the time and Ctrl locks the volume; each delta is kept within the room found at
    // the press.
    const int32_t dt =
        Mods & Qt::ShiftModifier
            ? 0
            : ClampEitherWay(FileMsAt(*s, x) - int64_t{anchorTime_}, minTime_, maxTime_);
    const int32_t dv =
        Mods & Qt::ControlModifier
            ? 0
            : ClampEitherWay(int64_t{VolumeAtY(y)} - anchorVolume_, minVolume_, maxVolume_);
    if (dt == 0 && dv == 0) return;
    const int32_t from = s->StartTime();
    // The frame step is the difference of two whole frame positions, so rounding does not add up
    // across moves.
    s->MovePoints(s->Frames(anchorTime_ + dt) - s->Frames(anchorTime_), dv);
    pointSelectOnRelease_ = false;
    pointsMoved_ = true;
    anchorTime_ += dt;
    anchorVolume_ += dv;
    // The room shrinks by what was moved: a maxTime_ of 50 after dt 20 becomes 30, keeping the
    // total within the room found at the press.
    minTime_ -= dt;
    maxTime_ -= dt;
    minVolume_ -= dv;
    maxVolume_ -= dv;
    const TEnvelopePoint& e = s->Envelope()[static_cast<size_t>(hitPoint_)];
    // from is read before the move and shows the hit point's new time on the help locator.
    DoHelpLocatorChanged(static_cast<int32_t>(from + s->Ms(e.Position - s->StartPosition())));
    RepaintSample(index);
    return;
  }
  emit OnCheckRange(this, PixelToTime(x));
  const int x0 = std::clamp(TimeToPixelClamped(bandTime_), 0, width());
  band_ = QRect(QPoint(std::min(x0, x), std::min(bandY_, y)),
                QPoint(std::max(x0, x), std::max(bandY_, y)))
              .adjusted(-3, -3, 3, 3);
  std::vector<int> inside;
  const std::vector<TEnvelopePoint>& env = s->Envelope();
  for (int k = 0; k < static_cast<int>(env.size()); ++k) {
    const TEnvelopePoint& e = env[static_cast<size_t>(k)];
    if (band_.contains(PointX(*s, e.Position), PointY(e.Volume))) inside.push_back(k);
  }
  // On each move, the selection is replaced by the points inside the band.
  s->SelectPoints(inside);
  RepaintAll();
}

void TAudioPanel::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing a button other than the one that started the edit gesture goes to the media panel.
  if (!pointerDragging_ || event->button() != editButton_) {
    TMediaPanel::mouseReleaseEvent(event);
    return;
  }
  EditRelease(event);
}

void TAudioPanel::EditRelease(QMouseEvent* event) {
  pointerDragging_ = false;
  const QPoint p = event->position().toPoint();
  const int index = GetActiveIndex();
  TSample* s = track_ ? track_->Sample(index) : nullptr;
  if (pointDrag_) {
    if (s && pointSelectOnRelease_) s->SelectPoints({hitPoint_});
    DoHelpLocatorChanged(-1);
    if (pointsMoved_) emit OnFinalChange(this);
  } else if (editButton_ == Qt::RightButton && PixelToTime(p.x()) == bandTime_ && p.y() == bandY_) {
    emit OnElementPopup(this, index, event->globalPosition().toPoint());
  }
  // Resets the gesture state, so the next press starts clean.
  pointDrag_ = false;
  pointSelectOnRelease_ = false;
  editButton_ = Qt::NoButton;
  band_ = QRect();
  RepaintAll();
}

}  // namespace kadrin
