// The wave cutter's view of the file: drawing, zoom and the mouse.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "show/formattime.h"
#include "show/muldiv.h"
#include "show/wavecut.h"
#include "ui/shell/wavecutter.h"

namespace kadrin {

namespace {

// A view never gets narrower than this many frames.
constexpr int64_t kLeastFrames = 16;
// How often, in ms, the peak cache is asked whether the file's waveform is ready.
constexpr int kPeaksPollMs = 100;

const QColor kWaveColor(0, 0, 128);
const QColor kInColor(0, 140, 0);
const QColor kOutColor(200, 0, 0);
const QColor kEnvelopeColor(230, 100, 0);
const QColor kPlayColor(200, 0, 140);

// Ruler steps in ms; the first that leaves this much room between labels.
constexpr int kLeastTickPixels = 70;
// DrawRuler takes the first step that leaves at least kLeastTickPixels between ticks. If none
// does, it takes the last step, one hour.
constexpr int32_t kTickSteps[] = {1,     2,     5,      10,     20,     50,      100,
                                  200,   500,   1000,   2000,   5000,   10000,   15000,
                                  30000, 60000, 120000, 300000, 600000, 1800000, 3600000};

}  // namespace

// The view starts showing the whole file, and viewTo_ is at least 1 so spans are never zero. The
// cursor starts at the in point. Peaks are requested per file name and released in the destructor.
// The poll timer runs only while they are not ready.
TWaveCutView::TWaveCutView(TWaveCut& Cut, TWavePeaks* Peaks, QWidget* Parent)
    : QWidget(Parent), cut_(Cut), peaks_(Peaks) {
  setObjectName(QStringLiteral("WaveView"));
  setToolTip(QStringLiteral(
      "Wellenform der ganzen Datei: ziehen wählt aus, die Marken Anfang und Ende und die "
      "Hüllkurvenpunkte lassen sich ziehen, Doppelklick setzt oder entfernt einen Punkt; "
      "Pfeiltasten bewegen den Cursor, mit Umschalt wählen sie aus"));
  setAccessibleName(QStringLiteral("Wellenform mit Auswahl, Anfang, Ende und Hüllkurve"));
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(300, 120);
  setMouseTracking(true);
  viewTo_ = std::max<int64_t>(cut_.DataLength(), 1);
  selFrom_ = selTo_ = cut_.InPosition();
  peaksTimer_.setInterval(kPeaksPollMs);
  connect(&peaksTimer_, &QTimer::timeout, this, &TWaveCutView::CheckPeaks);
  if (peaks_) {
    peaks_->Request(cut_.Wave().FileName());
    if (!peaks_->Ready(cut_.Wave().FileName())) peaksTimer_.start();
  }
}

TWaveCutView::~TWaveCutView() {
  if (peaks_) peaks_->Release(cut_.Wave().FileName());
}

// A Fill with no columns and a null buffer asks only whether the file is done. An EWaveError
// leaves done true, so polling stops, and DrawWave's own catch shows the message.
void TWaveCutView::CheckPeaks() {
  // Until the cache has the file (or has given up on it): its progress,
  // then its picture or why there is none.
  bool done = true;
  try {
    done = !peaks_ || peaks_->Fill(cut_.Wave().FileName(), 0, 0, nullptr, 0);
  } catch (const EWaveError&) {
    // The drawing tells it.
  }
  if (done) peaksTimer_.stop();
  update();
}

// least = min(length, max(16, width/4)). At width 800 and length 1000 that is 200 frames. The span
// is clamped to [least, length], then From so the view fits in the file. Nothing is emitted or
// repainted when the range is unchanged.
void TWaveCutView::SetView(int64_t From, int64_t To) {
  const int64_t length = std::max<int64_t>(cut_.DataLength(), 1);
  const int64_t least = std::min(length, std::max<int64_t>(kLeastFrames, width() / 4));
  int64_t span = std::clamp(To - From, least, length);
  From = std::clamp<int64_t>(From, 0, length - span);
  if (From == viewFrom_ && From + span == viewTo_) return;
  viewFrom_ = From;
  viewTo_ = From + span;
  update();
  emit ViewChanged();
}

// The focus is the play frame, or else the middle of the selection, and it is used only if it lies
// in view. From view 0..1000 with focus 800, zooming in gives span 500 and from = 800 - 800/2 =
// 400. The new view 400..900 keeps 800 at 80 % across.
void TWaveCutView::ZoomBy(int Num, int Den) {
  const int64_t span = viewTo_ - viewFrom_;
  int64_t centre = viewFrom_ + span / 2;
  const int64_t focus = playFrame_ >= 0 ? playFrame_ : (selFrom_ + selTo_) / 2;
  if (focus >= viewFrom_ && focus <= viewTo_) centre = focus;
  // The focus keeps its place on the screen.
  const int64_t newSpan = std::max<int64_t>(span * Num / Den, 1);
  const int64_t from = centre - (centre - viewFrom_) * Num / Den;
  SetView(from, from + newSpan);
}

void TWaveCutView::ZoomIn() {
  ZoomBy(1, 2);
}

void TWaveCutView::ZoomOut() {
  ZoomBy(2, 1);
}

// SetView clamps the span, so this shows the whole file.
void TWaveCutView::ZoomAll() {
  SetView(0, cut_.DataLength());
}

// The ends are swapped if reversed and clamped to [0, DataLength]. SelectionChanged is emitted
// only when an end actually moves.
void TWaveCutView::SetSelection(int64_t From, int64_t To) {
  if (To < From) std::swap(From, To);
  From = std::clamp<int64_t>(From, 0, cut_.DataLength());
  To = std::clamp<int64_t>(To, 0, cut_.DataLength());
  if (From == selFrom_ && To == selTo_) return;
  selFrom_ = From;
  selTo_ = To;
  update();
  emit SelectionChanged();
}

// Only repaints; it emits no signal, so the form's label is not refreshed on each play tick.
void TWaveCutView::SetPlayFrame(int64_t Frame) {
  if (Frame == playFrame_) return;
  playFrame_ = Frame;
  update();
}

// Computed in double to avoid int64 overflow. It is clamped to ±1e6 so frames far off screen still
// convert to an int.
int TWaveCutView::XOfFrame(int64_t Frame) const {
  const int64_t span = std::max<int64_t>(viewTo_ - viewFrom_, 1);
  const double x = static_cast<double>(Frame - viewFrom_) * width() / span;
  return static_cast<int>(std::lround(std::clamp(x, -1e6, 1e6)));
}

// Half the width is added before dividing, so the result rounds to nearest. For view 0..1000 at
// width 300: X=1 gives (1000+150)/300 = 3 and X=2 gives 7. For negative X half the width is
// subtracted, because the division truncates toward zero.
int64_t TWaveCutView::FrameAtX(int X) const {
  const int64_t span = viewTo_ - viewFrom_;
  const int64_t w = std::max(width(), 1);
  // Rounded to the nearest frame; long files have more frames than 32 bits hold.
  const int64_t f = viewFrom_ + (int64_t{X} * span + (X < 0 ? -w : w) / 2) / w;
  return std::clamp<int64_t>(f, 0, cut_.DataLength());
}

// Volumes 0..32768 map onto the wave area less 4 px at each edge, with 32768 at the top. At height
// 120 the wave spans 18..119, so h = 93 and 16384 lands about 46 px above y = 115.
int TWaveCutView::YOfVolume(int64_t Volume) const {
  // Unity in the middle of the wave, +6 dB at its top.
  const int h = WaveBottom() - WaveTop() - 8;
  return WaveBottom() - 4 - MulDiv(std::clamp<int64_t>(Volume, 0, 32768), h, 32768);
}

// The inverse of YOfVolume, clamped to 0..32768 so a drag above or below the area gives the limit.
int32_t TWaveCutView::VolumeAtY(int Y) const {
  const int h = WaveBottom() - WaveTop() - 8;
  return std::clamp(MulDiv(WaveBottom() - 4 - Y, 32768, h), 0, 32768);
}

// Only points within kHitRange in both x and y count. Of those the nearest by squared distance
// wins, and on a tie the first point, because the comparison is strict.
int TWaveCutView::PointAt(QPoint P) const {
  const std::vector<TEnvelopePoint>& env = cut_.Envelope();
  int best = -1;
  int64_t bestDistance = 0;
  for (size_t i = 0; i < env.size(); ++i) {
    const int dx = XOfFrame(env[i].Position) - P.x();
    const int dy = YOfVolume(env[i].Volume) - P.y();
    if (std::abs(dx) > kHitRange || std::abs(dy) > kHitRange) continue;
    const int64_t d = int64_t{dx} * dx + int64_t{dy} * dy;
    if (best < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

// Reapplies the view so the least span follows the new width.
void TWaveCutView::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  SetView(viewFrom_, viewTo_);
}

// Layers are drawn from back to front: ruler, wave, dimming, cuts, selection or cursor, envelope,
// markers, play line and focus frame.
void TWaveCutView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(252, 252, 248));
  DrawRuler(p);
  DrawWave(p);
  const int top = WaveTop();
  const int bottom = WaveBottom();
  const int xIn = XOfFrame(cut_.InPosition());
  const int xOut = XOfFrame(cut_.OutPosition());
  // What the event does not play is dimmed, what is cut hatched.
  p.fillRect(QRect(QPoint(0, top), QPoint(xIn - 1, bottom)), QColor(0, 0, 0, 45));
  p.fillRect(QRect(QPoint(xOut + 1, top), QPoint(width(), bottom)), QColor(0, 0, 0, 45));
  for (const TCutRegion& c : cut_.Wave().Cuts()) {
    // A translucent grey fill, then a diagonal hatch on top.
    const QRect r(QPoint(XOfFrame(c.Start), top), QPoint(XOfFrame(c.Start + c.Length) - 1, bottom));
    p.fillRect(r, QColor(150, 150, 150, 210));
    p.fillRect(r, QBrush(QColor(80, 80, 80), Qt::BDiagPattern));
  }
  if (HasSelection()) {
    p.fillRect(QRect(QPoint(XOfFrame(selFrom_), top), QPoint(XOfFrame(selTo_) - 1, bottom)),
               QColor(40, 120, 230, 80));
  } else {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawLine(XOfFrame(selFrom_), top, XOfFrame(selFrom_), bottom);
  }
  DrawEnvelope(p);
  DrawMarker(p, cut_.InPosition(), kInColor, QStringLiteral("Anfang"));
  DrawMarker(p, cut_.OutPosition(), kOutColor, QStringLiteral("Ende"));
  if (playFrame_ >= 0) {
    p.setPen(QPen(kPlayColor, 2));
    p.drawLine(XOfFrame(playFrame_), 0, XOfFrame(playFrame_), bottom);
  }
  if (hasFocus()) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// msPerPixel picks the tick step. 441000 frames at 44100 Hz over 1000 px is 10 ms per pixel. Step
// 500 leaves only 50 px, step 1000 leaves 100 px, so the step is 1000.
void TWaveCutView::DrawRuler(QPainter& P) {
  P.fillRect(QRect(0, 0, width(), kRulerHeight), palette().button());
  P.setPen(palette().buttonText().color());
  P.drawLine(0, kRulerHeight - 1, width(), kRulerHeight - 1);
  const int32_t rate = cut_.SampleRate();
  if (rate <= 0 || width() <= 0) return;
  const double msPerPixel =
      static_cast<double>(viewTo_ - viewFrom_) * 1000.0 / rate / std::max(width(), 1);
  int32_t step = kTickSteps[std::size(kTickSteps) - 1];
  for (int32_t s : kTickSteps)
    if (s / msPerPixel >= kLeastTickPixels) {
      step = s;
      break;
    }
  QFont f = font();
  f.setPointSizeF(std::max(6.0, f.pointSizeF() - 1));
  P.setFont(f);
  // The first tick is rounded down to a multiple of the step so labels fall on round times. A tick
  // left of the view gives x < 0 and is skipped.
  const int64_t firstMs = viewFrom_ * 1000 / rate / step * step;
  for (int64_t ms = firstMs; ms * rate / 1000 <= viewTo_; ms += step) {
    const int x = XOfFrame(ms * rate / 1000);
    if (x < 0) continue;
    P.drawLine(x, kRulerHeight - 6, x, kRulerHeight - 1);
    P.drawText(x + 3, kRulerHeight - 5, FormatTime(static_cast<int32_t>(ms), false, step < 10));
  }
}

// columns_ is reused as a buffer of one column per pixel. Fill returns whether the data is ready;
// if not, the message or the progress is shown instead.
void TWaveCutView::DrawWave(QPainter& P) {
  const int top = WaveTop();
  const int bottom = WaveBottom();
  const int mid = (top + bottom) / 2;
  const int half = std::max((bottom - top) / 2 - 2, 1);
  P.setPen(QColor(200, 200, 200));
  P.drawLine(0, mid, width(), mid);
  const QString file = cut_.Wave().FileName();
  const int n = width();
  if (!peaks_ || n <= 0) return;
  columns_.assign(static_cast<size_t>(n), TPeakColumn{});
  bool ready = false;
  QString problem;
  try {
    ready = peaks_->Fill(file, viewFrom_, viewTo_, columns_.data(), n);
  } catch (const EWaveError& e) {
    problem = e.Message();
  }
  if (!ready) {
    P.setPen(palette().text().color());
    P.drawText(
        QRect(0, top, width(), bottom - top), Qt::AlignCenter | Qt::TextWordWrap,
        problem.isEmpty()
            ? QStringLiteral("Die Wellenform wird berechnet … %1 %").arg(peaks_->Progress(file))
            : problem);
    return;
  }
  P.setPen(kWaveColor);
  for (int x = 0; x < n; ++x) {
    const TPeakColumn& c = columns_[static_cast<size_t>(x)];
    // Both channels share one line: the higher of the maxima and the lower of the minima. They are
    // scaled so that 32768 reaches half the area's height.
    const int hi = std::max(c.Max[0], c.Max[1]);
    const int lo = std::min(c.Min[0], c.Min[1]);
    P.drawLine(x, mid - hi * half / 32768, x, mid - lo * half / 32768);
  }
}

void TWaveCutView::DrawEnvelope(QPainter& P) {
  const std::vector<TEnvelopePoint>& env = cut_.Envelope();
  if (env.empty()) return;
  QPainterPath line;
  line.moveTo(XOfFrame(env.front().Position), YOfVolume(env.front().Volume));
  for (const TEnvelopePoint& e : env) line.lineTo(XOfFrame(e.Position), YOfVolume(e.Volume));
  P.setRenderHint(QPainter::Antialiasing, false);
  P.setPen(QPen(kEnvelopeColor, 2));
  P.setBrush(Qt::NoBrush);
  P.drawPath(line);
  // Unselected points first, so a selected one is never hidden.
  for (const bool selected : {false, true})
    for (const TEnvelopePoint& e : env) {
      if (e.Selected != selected) continue;
      const QRect r(XOfFrame(e.Position) - kPointSize / 2, YOfVolume(e.Volume) - kPointSize / 2,
                    kPointSize - 1, kPointSize - 1);
      P.setPen(selected ? Qt::red : Qt::black);
      P.setBrush(Qt::white);
      P.drawRect(r);
    }
}

// The flag goes right of the line only when Frame equals the in point. When in and out coincide,
// both flags go right.
void TWaveCutView::DrawMarker(QPainter& P, int64_t Frame, const QColor& Color,
                              const QString& Text) {
  const int x = XOfFrame(Frame);
  P.setPen(QPen(Color, 2));
  P.drawLine(x, 0, x, WaveBottom());
  const QFontMetrics fm(P.font());
  const int w = fm.horizontalAdvance(Text) + 6;
  // The flag stands inside the played part: right of the in, left of the out.
  const bool right = Frame == cut_.InPosition();
  const QRect flag(right ? x + 1 : x - w, 0, w, kRulerHeight - 2);
  P.fillRect(flag, Color);
  P.setPen(Qt::white);
  P.drawText(flag, Qt::AlignCenter, Text);
}

// Other buttons, and a press during a drag, are ignored. An envelope point has priority, then the
// markers, then a new selection. A point or marker drag opens a step with BeginStep, which the
// release closes. The point's room bounds its total move from anchor_.
void TWaveCutView::mousePressEvent(QMouseEvent* E) {
  if (E->button() != Qt::LeftButton || drag_ != dNone) return;
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = E->position().toPoint();
  anchor_ = FrameAtX(pos.x());
  anchorVolume_ = VolumeAtY(pos.y());
  if (const int i = PointAt(pos); i >= 0) {
    cut_.BeginStep();
    cut_.SelectPoints({i});
    const TSample::TPointRoom room = cut_.SelectedPointRoom();
    minFrames_ = room.MinFrames;
    maxFrames_ = room.MaxFrames;
    minVolume_ = room.MinVolume;
    maxVolume_ = room.MaxVolume;
    movedFrames_ = 0;
    movedVolume_ = 0;
    drag_ = dPoint;
    update();
    return;
  }
  const int x = pos.x();
  // The marker nearer to the pointer wins where the two stand close; on one
  // pixel the side of the pointer decides.
  const int xIn = XOfFrame(cut_.InPosition());
  const int distIn = std::abs(xIn - x);
  const int distOut = std::abs(XOfFrame(cut_.OutPosition()) - x);
  if (std::min(distIn, distOut) <= kHitRange) {
    cut_.BeginStep();
    // Ties are broken by side. With xIn = xOut = 100, a press at 101 drags the out marker. Presses
    // at 99 or 100 drag the in marker.
    drag_ = distOut < distIn || (distOut == distIn && x > xIn) ? dOut : dIn;
    return;
  }
  // A selection drag starts empty at the pressed frame. The anchors are set so the keys continue
  // from it.
  drag_ = dSelect;
  selAnchor_ = caret_ = anchor_;
  SetSelection(anchor_, anchor_);
}

void TWaveCutView::mouseMoveEvent(QMouseEvent* E) {
  const QPoint pos = E->position().toPoint();
  // Without a drag, only the cursor shape changes, using the same priority as a press.
  if (drag_ == dNone) {
    // What a press would take.
    const int x = pos.x();
    if (PointAt(pos) >= 0)
      setCursor(Qt::PointingHandCursor);
    else if (std::abs(XOfFrame(cut_.InPosition()) - x) <= kHitRange ||
             std::abs(XOfFrame(cut_.OutPosition()) - x) <= kHitRange)
      setCursor(Qt::SizeHorCursor);
    else
      setCursor(Qt::IBeamCursor);
    return;
  }
  const int64_t frame = FrameAtX(pos.x());
  switch (drag_) {
    case dSelect:
      caret_ = frame;
      SetSelection(anchor_, frame);
      break;
    case dIn:
      if (cut_.SetInPosition(frame)) emit Changed();
      update();
      break;
    case dOut:
      if (cut_.SetOutPosition(frame)) emit Changed();
      update();
      break;
    // MovePoints is relative, so only the change since the last move is applied. After 10 frames a
    // drag to 15 moves the point 5 more. The clamps keep the total within the room taken at the
    // press.
    case dPoint: {
      // Shift keeps the time, Ctrl the volume, as on the audio track.
      const int64_t df = (E->modifiers() & Qt::ShiftModifier)
                             ? 0
                             : std::clamp(frame - anchor_, minFrames_, maxFrames_);
      const int32_t dv =
          (E->modifiers() & Qt::ControlModifier)
              ? 0
              : std::clamp(VolumeAtY(pos.y()) - anchorVolume_, minVolume_, maxVolume_);
      if (df != movedFrames_ || dv != movedVolume_) {
        cut_.MovePoints(df - movedFrames_, dv - movedVolume_);
        movedFrames_ = df;
        movedVolume_ = dv;
        update();
      }
      break;
    }
    case dNone:
      break;
  }
}

// Only point and marker drags opened a step, so only they close one. Changed is emitted if EndStep
// returns true.
void TWaveCutView::mouseReleaseEvent(QMouseEvent* E) {
  if (E->button() != Qt::LeftButton || drag_ == dNone) return;
  const TDrag was = drag_;
  drag_ = dNone;
  if (was != dSelect && cut_.EndStep()) emit Changed();
  update();
}

// A double click on a point deletes it. Elsewhere it inserts a point at that frame with the
// pointer's volume, or with the envelope's own value when a modifier is held. A negative index
// from InsertPoint counts as no change.
void TWaveCutView::mouseDoubleClickEvent(QMouseEvent* E) {
  if (E->button() != Qt::LeftButton) return;
  const QPoint pos = E->position().toPoint();
  const int i = PointAt(pos);
  bool changed = false;
  if (i >= 0) {
    changed = cut_.DeletePoint(i);
  } else {
    const int64_t frame = FrameAtX(pos.x());
    // With Shift or Ctrl the point goes onto the line as it is.
    const bool onLine = E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const auto volume = static_cast<int32_t>(onLine ? cut_.EnvelopeAt(frame) : VolumeAtY(pos.y()));
    changed = cut_.InsertPoint(frame, volume) >= 0;
  }
  if (changed) emit Changed();
  update();
}

void TWaveCutView::keyPressEvent(QKeyEvent* E) {
  // The cursor by the keys: a pixel column (ten with Ctrl) or to the in and
  // out point; Shift stretches the selection instead.
  const int64_t column = std::max<int64_t>((viewTo_ - viewFrom_) / std::max(width(), 1), 1);
  const int64_t step = (E->modifiers() & Qt::ControlModifier) ? 10 * column : column;
  // With only a cursor, the anchor and the caret restart there, so a cursor set by the mouse is
  // where the keys begin.
  if (!HasSelection()) selAnchor_ = caret_ = selFrom_;
  int64_t to = caret_;
  switch (E->key()) {
    case Qt::Key_Left:
      to -= step;
      break;
    case Qt::Key_Right:
      to += step;
      break;
    case Qt::Key_Home:
      to = cut_.InPosition();
      break;
    case Qt::Key_End:
      to = cut_.OutPosition();
      break;
    default:
      QWidget::keyPressEvent(E);
      return;
  }
  caret_ = std::clamp<int64_t>(to, 0, cut_.DataLength());
  // Without Shift the anchor follows the caret, so the selection collapses to a cursor.
  if (!(E->modifiers() & Qt::ShiftModifier)) selAnchor_ = caret_;
  SetSelection(selAnchor_, caret_);
  const int64_t span = viewTo_ - viewFrom_;
  // A caret outside the view recentres the view on it and keeps its width.
  if (caret_ < viewFrom_ || caret_ > viewTo_) SetView(caret_ - span / 2, caret_ + span / 2);
  E->accept();
}

// One notch is 120 units of angle, and partial notches below that give 0 and are ignored. Ctrl
// zooms once per notch. Otherwise each notch scrolls a tenth of the view, and a positive delta
// moves it earlier: a span of 50000 and one notch up shift it by -5000.
void TWaveCutView::wheelEvent(QWheelEvent* E) {
  const int notches = E->angleDelta().y() / 120;
  if (notches == 0) return;
  if (E->modifiers() & Qt::ControlModifier) {
    for (int k = 0; k < std::abs(notches); ++k) notches > 0 ? ZoomIn() : ZoomOut();
  } else {
    const int64_t step = (viewTo_ - viewFrom_) / 10 * -notches;
    SetView(viewFrom_ + step, viewTo_ + step);
  }
  E->accept();
}

}  // namespace kadrin
