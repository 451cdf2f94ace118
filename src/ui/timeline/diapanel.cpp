/*
 * Draws a slide track's cues as boxes on a timeline and turns mouse drags into new cue times.
 * RenderSlice repaints one time slice into the back buffer by walking the cues that reach into it
 * and handing each to DrawCue, which uses DrawFades, DrawLevels and DrawTexts. paintEvent then
 * only copies the buffer and adds the locators. A drag runs through the base's hooks: HitZone
 * finds the part of a cue under the mouse, BeginDrag couples it to joined neighbours and returns a
 * drag mode, DragStep applies each step for that mode, and EndDrag marks the cue changed.
 * dragMode_ is read by drawing too: it decides which handle looks pressed and whether the
 * transport bar shows.
 */
#include "ui/timeline/diapanel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "pictures/diacache.h"
#include "platform/markerlist.h"
#include "show/cue.h"
#include "show/curves.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "ui/timeline/panelclamp.h"
#include "ui/timeline/paneldraw.h"
#include "ui/widgets/fastfill.h"

namespace kadrin {

namespace {

using namespace paneldraw;

// The plain fills of an event go straight into the picture (TFastFill).
constexpr QRgb kRgbSilver = 0xFFC0C0C0;
constexpr QRgb kRgbWhite = 0xFFFFFFFF;
constexpr QRgb kRgbGrey = 0xFF808080;
constexpr QRgb kRgbRed = 0xFFFF0000;
constexpr QRgb kRgbBlack = 0xFF000000;
constexpr int kHandleW = 11;
constexpr int kHandleH = 10;

// Maps V linearly from A..B onto C..D, rounding to the nearest pixel. A == B would divide by zero,
// so it returns C. Example: Map(5, 0, 10, 100, 200) gives 150; swapping A and B mirrors the
// mapping.
int Map(int64_t V, int64_t A, int64_t B, int64_t C, int64_t D) {
  if (A == B) return static_cast<int>(C);
  return static_cast<int>(C + std::llround(static_cast<double>(V - A) * (D - C) / (B - A)));
}

// True when Mode is one of Set; used to test groups of drag modes.
bool In(int Mode, std::initializer_list<int> Set) {
  return std::find(Set.begin(), Set.end(), Mode) != Set.end();
}

QString Seconds(int32_t Ms) {
  const int32_t v = Ms + 50;
  return QString(" %1.%2 ").arg(v / 1000).arg((v % 1000) / 100);
}

}  // namespace

TDiaPanel::TDiaPanel(QWidget* parent) : TMediaPanel(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetColor(kGrey);
}

TDiaPanel::~TDiaPanel() {
  AttachTrack(nullptr);
}

void TDiaPanel::SetTrack(TDiaTrack* Track) {
  track_ = Track;
  AttachTrack(Track);
  RepaintAll();
}

// Forgets the track without calling AttachTrack; a slice rendered afterwards shows only background
// and grid.
void TDiaPanel::TrackDestroyed() {
  track_ = nullptr;
}

void TDiaPanel::SetAlpin(bool V) {
  // Each setter returns early when the value is unchanged, so setting the same value costs no full
  // repaint.
  if (V == alpin_) return;
  alpin_ = V;
  RepaintAll();
}

void TDiaPanel::SetShowPicture(bool V) {
  if (V == showPicture_) return;
  showPicture_ = V;
  RepaintAll();
}

void TDiaPanel::SetDrawTitle(bool V) {
  if (V == drawTitle_) return;
  drawTitle_ = V;
  RepaintAll();
}

void TDiaPanel::SetCurvesAllowed(bool V) {
  if (V == curvesAllowed_) return;
  curvesAllowed_ = V;
  RepaintAll();
}

void TDiaPanel::SetCurves(const TCurveTable* Curves) {
  curves_ = Curves;
  RepaintAll();
}

void TDiaPanel::SetDiaCache(TDiaCache* Cache) {
  diaCache_ = Cache;
  RepaintAll();
}

void TDiaPanel::RepaintCue(int i) {
  // Repaints from the cue's start to the end of its fade-out; nothing happens without a track or
  // when Cue(i) gives null.
  if (const TCue* c = track_ ? track_->Cue(i) : nullptr) RepaintRange(c->Start, c->FadeOutEnd);
}

// Renders the time slice A..B: background, title, grid, then each cue that reaches into it, all
// clipped to the slice's columns.
void TDiaPanel::RenderSlice(int32_t A, int32_t B) {
  const int x1 = TimeToPixelClamped(A);
  const int x2 = TimeToPixelClamped(B);
  const QRect slice = Box(x1, 0, x2, height() - 1);
  const TFastFill fill(buffer_, slice);  // before the painter: it takes the bits
  QPainter p(&buffer_);
  p.setClipRect(slice);
  fill.Fill(slice, Color().rgb());
  if (drawTitle_ && track_) DrawTrackTitle(p, track_->Title());
  DrawGridLines(p, A, B);
  if (!track_ || track_->Count() == 0) return;
  // The last cue starting at or before A may still reach into the slice, so drawing begins there.
  // Example: cues starting at 0, 5000 and 9000 with A = 6000 give first = 1.
  int first = track_->FirstAtOrAfter(A + 1) - 1;
  // A cue joined to its predecessor starts inside that one's fade-out, so the predecessor reaches
  // past this start and is drawn as well.
  if (first > 0 && track_->IsConnected(first)) --first;
  // Before the first cue FirstAtOrAfter gives 0, which would make first -1.
  first = std::max(first, 0);
  // Cues starting at or after B lie wholly right of the slice.
  const int last = track_->FirstAtOrAfter(B);
  for (int i = first; i < last; ++i) DrawCue(p, fill, i);
}

// Draws cue i in layers: box, stops, fades, transport bar, group and snap marks, fade borders,
// handles, texts, frame, so that later ones stay on top.
void TDiaPanel::DrawCue(QPainter& P, const TFastFill& F, int i) {
  TCue& c = *track_->Cue(i);
  // Drawing clears Changed; EndDrag sets it again.
  c.Changed = false;
  const int s = TimeToPixelClamped(c.Start);
  const int ii = TimeToPixelClamped(c.FadeInEnd);
  const int o = TimeToPixelClamped(c.FadeOutStart);
  const int e = TimeToPixelClamped(c.FadeOutEnd);
  const int top = 1;
  const int bottom = height() - 2;
  // At a join the later cue draws the shared crossfade. So the box ends at the fade-out start (r)
  // when joined to the next cue, and the selection frame starts at the fade-in end (l) when joined
  // to the previous one.
  const bool cp = track_->IsConnected(i);
  const bool cn = track_->IsConnected(i + 1);
  const int r = cn ? o : e;
  const int l = cp ? ii : s;
  // While the selection is moved, a selected cue is drawn only as a white outline.
  if (track_->Moving() && c.Selected) {
    F.Frame(Box(l, top, r, bottom), kRgbWhite, kRgbWhite);
    return;
  }
  // Active colours need c.Active and a false InActive() on the track.
  const bool active = c.Active && !track_->InActive();
  const QRgb fill = active ? kRgbSilver : kRgbGrey;
  const QRgb light = active ? kRgbWhite : kRgbSilver;
  const QRgb black = kRgbBlack;
  const QRgb red = kRgbRed;
  const QRect box = Box(s, top, r, bottom);
  if (std::abs(r - s) <= 1 && e - s < 20 && !c.Selected && !c.WaitIn && !c.WaitOut && !cp) {
    // At a far zoom most events are one or two columns wide, which the frame
    // covers entirely: draw just that, the same pixels at a fraction of the
    // cost.
    F.Frame(box, light, black);
    return;
  }
  F.Fill(box, fill);
  // A stop is a red bar three pixels wide over the full height.
  auto stop = [&](int x) { F.Fill(QRect(x, top, 3, bottom - top + 1), red); };
  if (c.WaitIn) stop(s);
  // With a successor joined, this wait is drawn by the successor's DrawCue at its own start.
  if (c.WaitOut && !cn) stop(o);
  if (cp && track_->Cue(i - 1)->WaitOut) stop(s);
  if (alpin_) DrawFades(P, i, s, ii, o, r);
  // The projector is still moving into this event.
  if (dragMode_ == 0 && c.TransportEnd >= c.Start) {
    const int x = std::clamp(TimeToPixelClamped(c.TransportEnd), std::min(s, r), std::max(s, r));
    const int mid = (top + bottom) / 2;
    if (r - s > 4 && x - s > 2) F.Fill(Box(s + 1, mid + 8, x - 1, bottom - 1), red);
  }
  // A group is marked by a black line four pixels above the bottom, from just after the fade-in
  // end to the fade-out start.
  if (c.Group != 0) F.Fill(Box(std::min(ii + 1, o), bottom - 4, o, bottom - 4), black);
  // Three black lines inside the start (or end) mark snapping, drawn only when the cue is wide
  // enough for them.
  if (c.SnapIn && o - s > 8)
    for (int d : {2, 5, 8}) F.VLine(s + d, top, bottom, black);
  if (c.SnapOut && r - ii > 9)
    for (int d : {3, 6, 9}) F.VLine(r - d, top, bottom, black);
  // Each fade border strictly inside the box gets a black line and a light line beside it, a
  // raised edge.
  for (int x : {ii, o}) {
    if (x <= s || x > r) continue;
    F.VLine(x - 1, top, bottom, black);
    F.VLine(x, top, bottom, light);
  }
  // Handles only where they can be grabbed: an event under 20 pixels moves
  // as a whole, and its handles would only cover its neighbours.
  if (!c.Freezed && e - s >= 20) {
    // A handle looks pressed only on the cue being dragged, and only while the drag mode moves
    // that handle's edge. The bottom handles are left out where a join makes that edge shared.
    const bool mine = track_->GetActiveIndex() == i;
    auto handle = [&](int x, int y, std::initializer_list<int> modes) {
      const bool pressed = mine && In(dragMode_, modes);
      const QRect h(x, y, kHandleW, kHandleH);
      F.Fill(h, fill);
      F.Frame(h, pressed ? black : light, pressed ? light : black);
    };
    handle(ii + 1, top, {2, 3, 7, 8, 10, 12});
    handle(o - kHandleW, top, {4, 5, 7, 8, 11, 12});
    if (!cn) handle(r - kHandleW + 1, bottom - kHandleH + 1, {5, 6, 7});
    if (!cp) handle(s + 1, bottom - kHandleH + 1, {1, 2, 7});
  }
  DrawTexts(P, c, s, ii, o, r);
  // The selection frame starts at l, so a cue joined to its predecessor does not frame the shared
  // crossfade.
  if (c.Selected)
    F.Frame(Box(l, top, r, bottom), red, red);
  else
    F.Frame(box, light, black);
}

// Draws a level line from (X1, L1) to (X2, L2), with levels 0..1000 running from bottom to top.
// With curves allowed and a table set, the flagged points 1..10 of curve Curve are inserted
// between; a fall reads the curve backwards, so x still grows. Example: Rise, X1 = 0, X2 = 110,
// flagged point 5 lands at x = 50.
void TDiaPanel::DrawLevels(QPainter& P, int X1, int X2, int L1, int L2, int Curve,
                           bool Rise) const {
  const int top = 1;
  const int bottom = height() - 2;
  auto y = [&](int L) { return Map(L, 0, 1000, bottom - 1, top + 1); };
  QPolygon line;
  line << QPoint(X1, y(L1));
  const TDissolveCurve* cv = curvesAllowed_ && curves_ ? curves_->Curve(Curve) : nullptr;
  if (cv) {
    for (int n = 1; n <= 10; ++n) {
      const int k = Rise ? n : 11 - n;
      if (!cv->Flags[static_cast<size_t>(k)]) continue;
      const int x = Rise ? Map(k, 0, 11, X1, X2) : Map(k, 11, 0, X1, X2);
      const int v = cv->Values[static_cast<size_t>(k)];
      // The curve value 0..kCurveMax places the point between the end levels; a fall maps
      // kCurveMax to the starting level.
      const int yy = Rise ? Map(v, 0, kCurveMax, y(L1), y(L2)) : Map(v, kCurveMax, 0, y(L1), y(L2));
      line << QPoint(x, yy);
    }
  }
  line << QPoint(X2, y(L2));
  P.setPen(Qt::black);
  P.drawPolyline(line);
}

// Fades narrower than 10 pixels are skipped. A fade from 0 to 1000 (or back) with no curve in use
// is only hatched; otherwise its level lines are drawn. At a join the fade-in span carries both
// the cue's rise and the predecessor's fall, cross-hatched when both are plain.
void TDiaPanel::DrawFades(QPainter& P, int i, int s, int ii, int o, int r) {
  const TCue& c = *track_->Cue(i);
  const int top = 1;
  const int bottom = height() - 2;
  auto hatch = [&](int x1, int x2, Qt::BrushStyle st) {
    P.fillRect(Box(x1, top, x2, bottom), QBrush(Qt::black, st));
  };
  if (ii - s > 9) {
    if (track_->IsConnected(i)) {
      const TCue& p = *track_->Cue(i - 1);
      if ((curvesAllowed_ && c.CurveIn != 0) || p.CurveOut != 0 || p.Level != 1000 ||
          p.EndLevel != 0 || c.StartLevel != 0 || c.Level != 1000) {
        DrawLevels(P, s, ii, c.StartLevel, c.Level, c.CurveIn, true);
        DrawLevels(P, s, ii, p.Level, p.EndLevel, p.CurveOut, false);
      } else {
        hatch(s, ii, Qt::DiagCrossPattern);
      }
    } else if ((curvesAllowed_ && c.CurveIn != 0) || c.StartLevel != 0 || c.Level != 1000) {
      DrawLevels(P, s, ii, c.StartLevel, c.Level, c.CurveIn, true);
    } else {
      hatch(s, ii, Qt::BDiagPattern);
    }
  }
  // When joined to the next cue, r equals o, so no fade-out is drawn here; the next cue draws the
  // crossfade.
  if (r - o > 9) {
    if ((curvesAllowed_ && c.CurveOut != 0) || c.Level != 1000 || c.EndLevel != 0)
      DrawLevels(P, o, r, c.Level, c.EndLevel, c.CurveOut, false);
    else
      hatch(o, r, Qt::FDiagPattern);
  }
}

// Builds fonts and metrics on first use and keeps them; fonts_ is mutable so this const getter can
// fill it.
const TDiaPanel::TFonts& TDiaPanel::Fonts() const {
  if (!fonts_) {
    // "Small Fonts" 7 is a 9-pixel bitmap font; "MS Sans Serif" the dialog
    // font. Made once: looking a font up per event costs more than drawing it.
    QFont small(QStringLiteral("Small Fonts"));
    small.setPixelSize(9);
    // "MS Sans Serif" 8 is an 11-pixel font; the system's default size would
    // push the short label into the durations above it.
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPixelSize(11);
    fonts_ =
        std::make_unique<TFonts>(TFonts{small, QFontMetrics(small), sans, QFontMetrics(sans), 0});
    // Lets DrawTexts reject too-narrow spans before formatting any time.
    fonts_->shortest = fonts_->smallMetrics.horizontalAdvance(Seconds(0));
  }
  return *fonts_;
}

// Centres the fade-in, hold and fade-out durations in their spans. Then the slide's title and
// short label go beside a thumbnail when there is room and the cache draws it, otherwise centred
// in the hold at baselines 32 and 18.
void TDiaPanel::DrawTexts(QPainter& P, const TCue& C, int s, int ii, int o, int r) {
  // The durations sit in the top row, the hold's between its two handles,
  // above the thumbnail (13..45).
  const TFonts& f = Fonts();
  const QFontMetrics& sm = f.smallMetrics;
  const int ty = 1;
  bool fontSet = false;
  // Draws only if the text plus two pixels fits; font and pen are set with the first text drawn,
  // and not at all if none fits.
  auto centred = [&](int x1, int x2, int32_t ms) {
    if (f.shortest + 2 > x2 - x1) return;  // not even " 0.0 " fits
    const QString t = Seconds(ms);
    const int w = sm.horizontalAdvance(t);
    if (w + 2 > x2 - x1) return;
    if (!fontSet) {
      P.setFont(f.small);
      P.setPen(Qt::black);
      fontSet = true;
    }
    P.drawText(QRect(x1, ty, x2 - x1, sm.height()), Qt::AlignCenter, t);
  };
  centred(s, ii, C.FadeInEnd - C.Start);
  // The hold's span leaves out the ten pixels at each end covered by the top handles.
  centred(ii + 10, o - 10, C.FadeOutStart - C.FadeInEnd);
  centred(o, r, C.FadeOutEnd - C.FadeOutStart);
  if (!C.Dia || o - ii < 4) return;
  P.setFont(f.sans);
  P.setPen(Qt::black);
  const QFontMetrics& fm = f.sansMetrics;
  const QString title = C.Dia->Title;
  const QString label = C.Dia->ShortLabel();
  const int lo = std::max(ii, s + 10);
  const int hi = std::min(o, r - 10);
  // A thumbnail needs more than 53 pixels between the fade borders, kept 10 pixels from the cue's
  // ends, and is centred on the hold at y = 13.
  if (showPicture_ && diaCache_ && hi - lo > 53) {
    const QRect thumb((ii + o) / 2 - TDiaCache::kCellWidth / 2, 13, TDiaCache::kCellWidth,
                      TDiaCache::kCellHeight + 1);
    // If the cache cannot draw it, the centred layout below is used. Otherwise title and label go
    // to its right only when twice the title's width plus 76 fits in the hold.
    if (diaCache_->DrawThumb(C.Dia, P, thumb)) {
      DrawFrame3D(P, thumb.adjusted(-1, -1, 1, 1), kGrey, kWhite);
      if (2 * fm.horizontalAdvance(title) + 76 < o - ii) {
        P.drawText(thumb.right() + 4, 32, title);
        P.drawText(thumb.right() + 4, 18, label);
      }
      return;
    }
  }
  auto fit = [&](const QString& t, int y) {
    const int w = fm.horizontalAdvance(t);
    if (w < o - ii) P.drawText((ii + o) / 2 - w / 2, y, t);
  };
  fit(title, 32);
  fit(label, 18);
}

// Cues come from the buffer built by RenderSlice. The edge lines and locators are painted over it
// on each paint and are never part of the buffer.
void TDiaPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  PrepareBuffer(p);
  p.setClipRegion(event->region());
  p.drawImage(0, 0, buffer_);
  p.fillRect(QRect(width() - 1, 0, 1, height()), kWhite);
  p.fillRect(QRect(0, height() - 1, width(), 1), kGrey);
  DrawLocators(p);
}

bool TDiaPanel::PressGoesToElements(const QMouseEvent* E) const {
  // Every press except a left press on a locator goes to the cues.
  return E->button() != Qt::LeftButton || !HitLocator(E->position().toPoint().x());
}

// Zones: 1 start, 2 start with fade-in end, 3 fade-in end, 4 fade-out start, 5 fade-out start with
// end, 6 end, 7 whole cue, 8 the hold; no cue or a frozen one gives 0. Example: s = 100, ii = 130,
// o = 200, e = 230 and a press at mid height: x = 103 gives 1, x = 115 gives 2.
int TDiaPanel::HitZone(int i, QPoint P) const {
  const TCue* c = track_ ? track_->Cue(i) : nullptr;
  if (!c || c->Freezed) return 0;
  const int s = TimeToPixelClamped(c->Start);
  const int ii = TimeToPixelClamped(c->FadeInEnd);
  const int o = TimeToPixelClamped(c->FadeOutStart);
  const int e = TimeToPixelClamped(c->FadeOutEnd);
  const int x = P.x();
  const int y = P.y();
  if (e - s < 20) return 7;
  // The bottom band is the last 11 rows, where the start and end handles sit.
  const bool bottomBand = y >= height() - 11 && y <= height() - 1;
  if (bottomBand && x >= s && x <= s + 10) return 1;
  if (bottomBand && x >= e - 10 && x <= e) return 6;
  if (x >= s && x <= ii) {
    // A fade under 10 pixels is dragged whole; the fade-out below is handled the same way.
    if (ii - s < 10) return 2;
    return x <= s + 5 ? 1 : x >= ii - 5 ? 3 : 2;
  }
  if (x >= o && x <= e) {
    if (e - o < 10) return 5;
    return x <= o + 5 ? 4 : x >= e - 5 ? 6 : 5;
  }
  // In the hold, the top band has the two 10-pixel handles with the hold grip between them. Below
  // it, 5 pixels beside each fade border still grab that border.
  if (x >= ii && x <= o) {
    if (o - ii < 20) return 7;
    if (y >= 1 && y <= 11) return x <= ii + 10 ? 3 : x >= o - 10 ? 4 : 8;
    if (x <= ii + 5) return ii - s < 10 ? 2 : 3;
    if (x >= o - 5) return e - o < 10 ? 5 : 4;
  }
  return 7;
}

// Turns the zone into a drag mode. At joins: 13 start with predecessor, 10 fade-in end, 11
// fade-out start, 12 both neighbours, 16/14 predecessor only and 17/15 successor only for whole
// and hold moves. With several cues, a whole move becomes 9 and the limits stay unset.
uint8_t TDiaPanel::BeginDrag(int Index, QPoint P, int Count, int32_t& MinDelta, int32_t& MaxDelta) {
  int z = HitZone(Index, P);
  if (z == 0) return 0;
  const TCue& c = *track_->Cue(Index);
  const bool cp = track_->IsConnected(Index);
  const bool cn = track_->IsConnected(Index + 1);
  if ((z == 1 || z == 2) && cp)
    z = 13;
  else if (z == 3 && cp)
    z = 10;
  else if (z == 4 && cn)
    z = 11;
  else if (z == 7 && (cp || cn))
    z = cp && cn ? 12 : cn ? 17 : 16;
  else if (z == 8 && (cp || cn))
    z = cp && cn ? 12 : cn ? 15 : 14;
  // A snapping fade keeps its length, so either border moves the whole fade.
  if (c.SnapIn && (z == 1 || z == 3)) z = 2;
  if (c.SnapOut && (z == 4 || z == 6)) z = 5;
  if (Count > 1 && In(z, {7, 12, 16, 17})) return 9;
  const TRoom room = track_->Room(Index);
  MinDelta = room.Left;
  MaxDelta = room.Right;
  return static_cast<uint8_t>(z);
}

// Applies step D in the active cue's mode and returns the delta actually applied. Each mode moves
// some of start, fade-in end, fade-out start and end and clamps D to keep them in that order;
// modes 1, 2, 5 and 6 also keep the cue at least 22 pixels long.
int32_t TDiaPanel::DragStep(int32_t D) {
  const int i = GetActiveIndex();
  TCue* c = track_->Cue(i);
  if (!c) return 0;
  TCue* p = track_->Cue(i - 1);
  TCue* n = track_->Cue(i + 1);
  const int64_t s = c->Start, ii = c->FadeInEnd, o = c->FadeOutStart, e = c->FadeOutEnd;
  // 22 pixels in time at the current zoom. Example: at 10 ms per pixel this is 220, so with s = 0,
  // ii = 1000, e = 5000, mode 1 moves the start right by at most min(4780, 1000) = 1000.
  const int64_t m22 = 22 * static_cast<int64_t>(MsPerPixel());
  // The extent before the step, neighbours' overlapping fades included, so the repaint also clears
  // the old place.
  const int32_t lo0 = std::min(p ? p->FadeOutStart : c->Start, c->Start);
  const int32_t hi0 = std::max(n ? n->FadeInEnd : c->FadeOutEnd, c->FadeOutEnd);
  // In modes with two edges, the second edge is tried only when snap on the first returns false.
  auto snap = [&](int64_t X) { return SnapDrag(X, D); };
  // guide is the time of the dragged edge, sent to the help locator.
  int64_t ns = s, ni = ii, no = o, ne = e, guide = s;
  switch (dragMode_) {
    case 1:
      snap(s);
      D = ClampLowFirst(D, minDelta_, std::min(e - m22 - s, ii - s));
      ns += D;
      break;
    case 2:
      if (!snap(s)) snap(ii);
      D = ClampLowFirst(D, minDelta_, std::min(e - m22 - s, o - ii));
      ns += D, ni += D;
      break;
    case 3:
    case 10:
      snap(ii);
      D = ClampLowFirst(D, s - ii, o - ii);
      ni += D, guide = ni;
      break;
    case 4:
    case 11:
      snap(o);
      D = ClampLowFirst(D, ii - o, e - o);
      no += D, guide = no;
      break;
    case 5:
      if (!snap(e)) snap(o);
      D = ClampLowFirst(D, std::max(m22 + s - e, ii - o), maxDelta_);
      no += D, ne += D, guide = ne;
      break;
    case 6:
      snap(e);
      D = ClampLowFirst(D, std::max(m22 + s - e, o - e), maxDelta_);
      ne += D, guide = ne;
      break;
    case 7:
      if (!snap(s)) snap(e);
      D = ClampLowFirst(D, minDelta_, maxDelta_);
      ns += D, ni += D, no += D, ne += D, guide = ns;
      break;
    case 8:
    case 12:
      if (!snap(ii)) snap(o);
      [[fallthrough]];
    case 14:
    case 15:
      D = ClampLowFirst(D, s - ii, e - o);
      ni += D, no += D, guide = ni;
      break;
    case 13:
      if (!snap(s)) snap(ii);
      // In mode 13 the start cannot pass the predecessor's fade-in end.
      D = ClampLowFirst(D, static_cast<int64_t>(p->FadeInEnd) - s, o - ii);
      ns += D, ni += D;
      break;
    // With only the predecessor joined, the start stays with the predecessor's fade-out and the
    // rest moves; mode 17 mirrors this, keeping the end.
    case 16:
      D = ClampLowFirst(D, s - ii, maxDelta_);
      ni += D, no += D, ne += D, guide = ni;
      break;
    case 17:
      D = ClampLowFirst(D, minDelta_, e - o);
      ns += D, ni += D, no += D;
      break;
    default:
      return 0;
  }
  track_->SetTimes(i, static_cast<int32_t>(ns), static_cast<int32_t>(ne), static_cast<int32_t>(no),
                   static_cast<int32_t>(ni));
  // Joined neighbours follow the new times so each crossfade stays shared: the predecessor's end
  // (and in mode 13 its fade-out start) and the successor's start; -1 goes for times left alone.
  if (p && In(dragMode_, {10, 12, 14, 16})) track_->SetTimes(i - 1, -1, c->FadeInEnd, -1, -1);
  if (p && dragMode_ == 13) track_->SetTimes(i - 1, -1, c->FadeInEnd, c->Start, -1);
  if (n && In(dragMode_, {11, 12, 15, 17})) track_->SetTimes(i + 1, c->FadeOutStart, -1, -1, -1);
  DoHelpLocatorChanged(static_cast<int32_t>(guide));
  // Repaints the union of the old and new extents.
  RepaintRange(std::min(lo0, std::min(p ? p->FadeOutStart : c->Start, c->Start)),
               std::max(hi0, std::max(n ? n->FadeInEnd : c->FadeOutEnd, c->FadeOutEnd)));
  return D;
}

// The time of the dragged edge in modes 1 to 8; coupled and multi-cue modes give -1.
int32_t TDiaPanel::TimeInfo() const {
  const TCue* c = track_ ? track_->Cue(GetActiveIndex()) : nullptr;
  if (!c) return -1;
  switch (dragMode_) {
    case 1:
    case 2:
    case 7:
      return c->Start;
    case 3:
    case 8:
      return c->FadeInEnd;
    case 4:
      return c->FadeOutStart;
    case 5:
    case 6:
      return c->FadeOutEnd;
    default:
      return -1;
  }
}

// Marks the dragged cue changed; the next DrawCue of it clears the flag.
void TDiaPanel::EndDrag() {
  if (TCue* c = track_ ? track_->Cue(GetActiveIndex()) : nullptr) c->Changed = true;
}
}  // namespace kadrin
