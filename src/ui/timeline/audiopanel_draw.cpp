// Drawing of the audio track panel: the visible slice of the samples goes into
// a back buffer at the device pixel ratio; the cursors are drawn over it.

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "show/audiotrack.h"
#include "show/sample.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/paneldraw.h"

namespace kadrin {

namespace {

using namespace paneldraw;

// Side in pixels of the square drag handles; DrawHandles puts them inside the box edges, so a
// handle at X.o - kHandle ends exactly at X.o - 1.
constexpr int kHandle = 10;

// True when Mode is one of Set; DrawHandles uses it to show a handle pressed while the drag mode
// is one of the modes listed for that handle.
bool In(int Mode, std::initializer_list<int> Set) {
  return std::find(Set.begin(), Set.end(), Mode) != Set.end();
}

// m:ss.mmm, with hours in front from one hour on.
QString Duration(int32_t Ms) {
  // Negative durations print as zero. For example, 3725042 gives h=1, m=2, s=5, ms=42, which
  // prints "1:02:05.042", while 65000 prints "1:05.000".
  const int32_t v = std::max(Ms, 0);
  const int h = v / 3600000;
  const int m = v / 60000 % 60;
  const int s = v / 1000 % 60;
  const int ms = v % 1000;
  if (h > 0) return QString::asprintf("%d:%2.2d:%2.2d.%3.3d", h, m, s, ms);
  return QString::asprintf("%d:%2.2d.%3.3d", m, s, ms);
}

// The left and right gain of the curve at reduced position Pos.
void CurveGains(const std::vector<TGainPoint>& C, int64_t Pos, int32_t& L, int32_t& R) {
  // With an empty curve, both channels stay at unity gain.
  L = R = kUnityGain;
  if (C.empty()) return;
  // upper_bound finds the first point strictly after Pos, so a point lying exactly at Pos becomes
  // a, the left end of the span.
  auto next = std::upper_bound(C.begin(), C.end(), Pos,
                               [](int64_t p, const TGainPoint& g) { return p < g.Position; });
  // Before the first point or past the last one, the gains of the nearest end point hold flat.
  if (next == C.begin() || next == C.end()) {
    const TGainPoint& g = next == C.begin() ? C.front() : C.back();
    L = g.Left;
    R = g.Right;
    return;
  }
  const TGainPoint& a = *(next - 1);
  const TGainPoint& b = *next;
  const int64_t span = b.Position - a.Position;
  // Two points at one position would divide by zero, so the later point's gains are taken instead.
  if (span <= 0) {
    L = b.Left;
    R = b.Right;
    return;
  }
  // Linear interpolation in 64 bits. With a at 0 (Left 1000), b at 100 (Left 2000) and Pos 25, L =
  // 1000 + 25*1000/100 = 1250.
  L = static_cast<int32_t>(a.Left + (Pos - a.Position) * (b.Left - a.Left) / span);
  R = static_cast<int32_t>(a.Right + (Pos - a.Position) * (b.Right - a.Right) / span);
}

int Scale(int V, int32_t Gain) {
  // The peak is scaled by Gain relative to kUnityGain and clamped so boosted peaks stay inside the
  // drawing range. For example, 20000 at twice unity gives 40000, which clamps to 32767.
  return static_cast<int>(std::clamp<int64_t>(int64_t{V} * Gain / kUnityGain, -32767, 32767));
}

}  // namespace

void TAudioPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  PrepareBuffer(p);
  p.setClipRegion(event->region());
  // The back buffer goes down first; the bevels, the band and finally the locators are painted
  // over it, so the cursors stay on top.
  p.drawImage(0, 0, buffer_);
  PaintBevels(p);
  if (!band_.isNull()) {
    // The rubber band of the edit mode.
    QPen pen(Qt::black, 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Shrunk by one pixel because a 1-pixel pen outline reaches one pixel past the rectangle's
    // right and bottom edges.
    p.drawRect(band_.adjusted(0, 0, -1, -1));
  }
  DrawLocators(p);
}

void TAudioPanel::RenderSlice(int32_t A, int32_t B) {
  const int x1 = TimeToPixelClamped(A);
  const int x2 = TimeToPixelClamped(B);
  QPainter p(&buffer_);
  // The clip keeps the fill and grid from touching buffer pixels outside this time slice.
  const QRect slice = Box(x1, 0, x2, height() - 1);
  p.setClipRect(slice);
  p.fillRect(slice, Color());
  if (track_ && track_->DrawTitle()) DrawTrackTitle(p, track_->Title());
  DrawGridLines(p, A, B);
  if (!track_ || track_->GetCount() == 0) return;
  // The sample just before the first one starting after A may still reach into the slice, so it is
  // drawn too; the index is clamped at 0.
  const int first = std::max(track_->IndexAtOrAfter(A + 1) - 1, 0);
  // The loop excludes index last, so samples from the first one at or after B onwards are not
  // drawn.
  const int last = track_->IndexAtOrAfter(B);
  for (int i = first; i < last; ++i) DrawSample(p, i);
}

void TAudioPanel::DrawSample(QPainter& P, int i) {
  TSample& s = *track_->Sample(i);
  const TXs x = Pixels(s);
  // When the span from x.s to x.e is one pixel or less, nothing is drawn.
  if (x.e - x.s <= 1) return;
  const int top = 1;
  const int bottom = height() - 2;
  const QRect box = Box(x.s, top, x.e, bottom);
  P.setBrush(Qt::NoBrush);
  // While the selection is being moved, selected samples show only as a white outline.
  if (track_->Moving() && s.Selected) {
    P.setPen(kWhite);
    P.drawRect(box.adjusted(0, 0, -1, -1));
    return;
  }
  const bool muted = track_->Muted() || s.Muted();
  const QColor fill = muted ? kGrey : kSilver;
  const QColor light = muted ? kSilver : kWhite;
  const QColor wave = muted ? QColor(Qt::black) : kNavy;
  const QColor small = muted ? kSilver : QColor(Qt::black);
  P.fillRect(box, fill);
  const bool edit = track_->EditMode();
  bool direct = false;
  // A waveform is wanted when it is switched on for the panel and the sample, or in edit mode once
  // its peaks are ready; PeaksReady also requests them as a side effect.
  const bool wantWave = (waveForm_ && s.ShowWaveform) || (edit && PeaksReady(s.FileName()));
  // Through short-circuiting, DrawWave runs only for boxes taller than 21 pixels that overlap the
  // panel. Otherwise direct stays false and the sample leaves direct_.
  const bool drew =
      wantWave && box.height() > 21 && x.e >= 0 && x.s < width() && DrawWave(P, s, x, wave, direct);
  // direct_ records which samples were last drawn with direct set, and is refreshed on every draw.
  if (direct)
    direct_.insert(&s);
  else
    direct_.remove(&s);
  if (alpin_ && !edit && !drew) {
    // Hatching replaces a missing waveform outside edit mode, only where a part is wider than 9
    // pixels.
    if (x.i - x.s > 9) P.fillRect(Box(x.s, top, x.i, bottom), QBrush(Qt::black, Qt::BDiagPattern));
    if (x.e - x.o > 9) P.fillRect(Box(x.o, top, x.e, bottom), QBrush(Qt::black, Qt::FDiagPattern));
  }
  // In edit mode, a sample with cuts gets no gain curve.
  if (drew && (!edit || s.Cuts().empty())) DrawCurve(P, s, box);
  if (!edit) {
    if (s.Group != 0) {
      P.setPen(Qt::black);
      P.drawLine(x.s, height() - 6, x.e, height() - 6);
    }
    // Lines are drawn only strictly inside the box: a dark column beside a light one forms a
    // groove.
    for (int g : {x.i, x.o}) {
      if (g <= x.s || g >= x.e) continue;
      P.setPen(Qt::black);
      P.drawLine(g - 1, top, g - 1, bottom);
      P.setPen(light);
      P.drawLine(g, top, g, bottom);
    }
    if (!s.Frozen) DrawHandles(P, i, x, fill, light);
    // The title is light when drawn over a waveform and black when drawn on the plain fill.
    DrawTexts(P, s, x, small, drew ? light : QColor(Qt::black), direct);
  }
  P.setBrush(Qt::NoBrush);
  if (s.Selected) {
    P.setPen(kRed);
    P.drawRect(box.adjusted(0, 0, -1, -1));
  } else {
    // Unselected samples get the 3D frame; selected ones get the red outline instead.
    DrawFrame3D(P, box, light, kGrey);
  }
}

bool TAudioPanel::PeaksReady(const QString& File) {
  if (!peaks_ || File.isEmpty()) return false;
  // requested_ makes sure each file is requested only once.
  if (!requested_.contains(File)) {
    peaks_->Request(File);
    requested_.insert(File);
  }
  try {
    // A fill of zero columns serves only as a probe of whether the peaks are available.
    if (peaks_->Fill(File, 0, 0, nullptr, 0)) return true;
  } catch (const EWaveError&) {
    return false;  // a file without peaks is not waited for
  }
  // The picture follows when they arrive.
  pending_.insert(File);
  // The timer is started only if it is not already running, so repeated misses do not restart it.
  if (!pendingTimer_.isActive()) pendingTimer_.start();
  return false;
}

bool TAudioPanel::DrawWave(QPainter& P, TSample& S, const TXs& X, const QColor& Wave,
                           bool& Direct) {
  const int rate = S.Format().SampleRate;
  // A zero rate or a panel under two pixels wide would divide by zero below.
  if (!peaks_ || rate <= 0 || width() < 2) return false;
  const QString file = S.FileName();
  // Called for its request and pending side effects; readiness is judged per region by Fill below.
  PeaksReady(file);
  // Columns are limited to the part of the sample that is visible on the panel.
  const int xa = std::max(X.s, 0);
  const int xb = std::min(X.e, width() - 1);
  if (xa > xb) return false;
  const int n = xb - xa + 1;
  columns_.assign(static_cast<size_t>(n), TPeakColumn{});
  // Left edge of column x in frames of the reduced data from the in point.
  const double msPerPx = (static_cast<double>(DispMax()) - DispMin()) / (width() - 1);
  auto offset = [&](int x) {
    // Taking 10 ms per pixel, a StartTime of 2000 and a rate of 44100, x=300 gives t = 299.5*10 -
    // 2000 = 995 ms, which floors to 43879 frames.
    const double t = DispMin() + (x - 0.5) * msPerPx - S.StartTime();
    return static_cast<int64_t>(std::floor(t * rate / 1000.0));
  };
  bool ready = true;
  try {
    // One read per play region, into the columns it covers.
    int64_t ro = 0;
    for (const TPlayRegion& r : S.PlayRegions()) {
      int ca = xa;
      while (ca <= xb && offset(ca + 1) <= ro) ++ca;
      int cb = ca;
      while (cb < xb && offset(cb + 1) < ro + r.Length) ++cb;
      if (ca <= xb && offset(ca) < ro + r.Length) {
        // Maps to file frames clipped to the region. With ro=1000, Length=500, Start=8000,
        // offset(ca)=1200 and offset(cb+1)=1700, this gives from=8200 and to=8500.
        const int64_t from = r.Start + std::max<int64_t>(offset(ca) - ro, 0);
        const int64_t to = r.Start + std::min(offset(cb + 1) - ro, r.Length);
        bool d = false;
        if (to > from &&
            !peaks_->Fill(file, from, to, columns_.data() + (ca - xa), cb - ca + 1, &d))
          ready = false;
        Direct = Direct || d;
      }
      ro += r.Length;
    }
  } catch (const EWaveError& e) {
    // After an error, the waveform is switched off for this sample, so later draws skip it.
    S.ShowWaveform = false;
    emit OnWaveError(this, e.Message());
    return false;
  }
  if (!ready) {
    // Drawn empty for now; the picture follows when the peaks arrive.
    pending_.insert(file);
    if (!pendingTimer_.isActive()) pendingTimer_.start();
    return false;
  }
  const int top = 1;
  const int bottom = height() - 2;
  const int mid = (top + bottom) / 2;
  const int half = (bottom - top) / 2;
  QPolygon upper, lower;
  P.setPen(Wave);
  for (int c = 0; c < n; ++c) {
    const int x = xa + c;
    int32_t gl = 0, gr = 0;
    // The gain is taken at the middle frame of the column.
    CurveGains(S.GainCurve(), (offset(x) + offset(x + 1)) / 2, gl, gr);
    const TPeakColumn& col = columns_[static_cast<size_t>(c)];
    const int minL = Scale(col.Min[0], gl), maxL = Scale(col.Max[0], gl);
    const int minR = Scale(col.Min[1], gr), maxR = Scale(col.Max[1], gr);
    if (displaySpikes_) {
      const int v = std::max({std::abs(minL), std::abs(maxL), std::abs(minR), std::abs(maxR)});
      // Full scale reaches top. For example, with bottom 98 and top 1, v=16383 gives y = 98 -
      // 16383*97/32767 = 50.
      const int y = bottom - v * (bottom - top) / 32767;
      if (v > 0) P.drawLine(x, bottom, x, y);
    } else {
      // The upper outline follows the louder channel's maximum and the lower outline the quieter
      // channel's minimum, about mid.
      upper << QPoint(x, mid - std::max(maxL, maxR) * half / 32767);
      lower << QPoint(x, mid - std::min(minL, minR) * half / 32767);
    }
  }
  if (!displaySpikes_) {
    P.drawPolyline(upper);
    P.drawPolyline(lower);
  }
  return true;
}

void TAudioPanel::DrawCurve(QPainter& P, const TSample& S, const QRect& Box) const {
  const std::vector<TGainPoint>& curve = S.GainCurve();
  if (curve.empty()) return;
  // The same heights as the envelope points of the edit mode.
  auto at = [&](const TGainPoint& g) {
    // The start plus the point's offset in ms is summed in 64 bits; the y value is clamped into
    // the box.
    const int x = TimeToPixelClamped(int64_t{S.StartTime()} + S.Ms(g.Position));
    return QPoint(x, std::clamp(PointY(g.Gain), Box.top(), Box.bottom()));
  };
  QPolygon line;
  for (const TGainPoint& g : curve) line << at(g);
  P.setPen(kWhite);
  P.drawPolyline(line);
  // Unselected points first, so that selected ones stay on top.
  for (bool selected : {false, true}) {
    for (const TGainPoint& g : curve) {
      if (g.Selected != selected) continue;
      const QPoint c = at(g);
      // A 7x7 square centred on the point.
      const QRect r(c.x() - 3, c.y() - 3, 7, 7);
      P.fillRect(r, kWhite);
      P.setPen(selected ? kRed : QColor(Qt::black));
      P.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }
}

void TAudioPanel::DrawHandles(QPainter& P, int i, const TXs& X, const QColor& Fill,
                              const QColor& Light) {
  const int top = 1;
  const int bottom = height() - 2;
  // Only the active sample shows pressed handles, drawn sunken by swapping the frame colours.
  const bool mine = track_->GetActiveIndex() == i;
  auto handle = [&](int x, int y, std::initializer_list<int> modes) {
    const bool pressed = mine && In(dragMode_, modes);
    const QRect h(x, y, kHandle, kHandle);
    P.fillRect(h, Fill);
    DrawFrame3D(P, h, pressed ? Qt::black : Light, pressed ? Light : Qt::black);
  };
  const int boxH = bottom - top + 1;
  // Top handles need more than 21 pixels between x.i and x.o and a box taller than 21; bottom
  // handles need a span over 21 and a box taller than 11.
  if (X.o - X.i > 21 && boxH > 21) {
    handle(X.i + 1, top, {1, 3, 4, 5});
    handle(X.o - kHandle, top, {1, 5, 6, 7});
  }
  if (X.e - X.s > 21 && boxH > 11) {
    handle(X.s + 1, bottom - kHandle + 1, {1, 2, 3});
    handle(X.e - kHandle, bottom - kHandle + 1, {1, 7, 8});
  }
}

void TAudioPanel::DrawTexts(QPainter& P, const TSample& S, const TXs& X, const QColor& Small,
                            const QColor& TitleColor, bool Direct) {
  // "Small Fonts" 7 is a 9-pixel bitmap font.
  QFont small(QStringLiteral("Small Fonts"));
  small.setPixelSize(9);
  const QFontMetrics sm(small);
  // The durations are drawn only when the small font fits with 4 pixels to spare.
  if (sm.height() + 4 < height()) {
    P.setFont(small);
    P.setPen(Small);
    auto centred = [&](int x1, int x2, int32_t ms) {
      const QString t = Duration(ms);
      // Each duration is drawn only if it fits between its bounds; otherwise it is left out.
      if (sm.horizontalAdvance(t) <= x2 - x1)
        P.drawText(QRect(x1, 3, x2 - x1, sm.height()), Qt::AlignCenter, t);
    };
    // The bounds keep clear of the 10-pixel handles and of the grooves.
    centred(X.s + 12, X.i - 1, S.FadeInEnd() - S.StartTime());
    centred(X.i + 11, X.o - 11, S.FadeOutStart() - S.FadeInEnd());
    centred(X.o + 1, X.e - 12, S.EndTime() - S.FadeOutStart());
  }
  QFont sans(QStringLiteral("MS Sans Serif"));
  sans.setPointSize(8);
  const QFontMetrics fm(sans);
  const QString title = " " + S.Title + " ";
  const QString suffix = Direct ? QStringLiteral("- DirectMode ") : QString();
  const int tw = fm.horizontalAdvance(title);
  const int w = tw + fm.horizontalAdvance(suffix);
  const int x1 = X.i + 11;
  const int x2 = X.o - 11;
  // The title is left out when it is too wide for the space between the handles or too tall for
  // the panel.
  if (w > x2 - x1 || fm.height() >= height() - 16) return;
  // Centred between x1 and x2, with the bottom edge 3 pixels above the panel's bottom.
  const int left = (x1 + x2) / 2 - w / 2;
  const int y = height() - 3 - fm.height() + 1;
  P.setFont(sans);
  P.setPen(TitleColor);
  P.drawText(QRect(left, y, tw, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
  if (Direct) {
    const QRect r(left + tw, y, w - tw, fm.height());
    P.fillRect(r, kRed);
    P.setPen(kWhite);
    P.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, suffix);
  }
}

}  // namespace kadrin
