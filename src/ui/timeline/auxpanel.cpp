#include "ui/timeline/auxpanel.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/markerlist.h"
#include "show/auxcue.h"
#include "show/auxtrack.h"
#include "ui/timeline/panelclamp.h"
#include "ui/timeline/paneldraw.h"

namespace kadrin {

namespace {

using namespace paneldraw;

// The dimmer mark: amber while the event counts, dark when it does not.
const QColor kDimmer = ColorFromRgb(0x0090FF);
const QColor kDimmerOff = ColorFromRgb(0x404040);
constexpr int kIconSize = 16;
constexpr int kIconTop = 12;
// The dimmer mark sits right of the icon: x + 36 .. x + 46, beside it.
constexpr int kDimmerLeft = 36;
constexpr int kDimmerWidth = 11;

// The relay command as a lamp: lit with rays for "on", dark for "off".
// Drawn as vectors so it stays sharp at every device pixel ratio.
void DrawCommandIcon(QPainter& P, int X, int Y, bool On) {
  P.save();
  P.setRenderHint(QPainter::Antialiasing, true);
  const QRectF bulb(X + 4.5, Y + 2.5, 7, 7);
  P.setPen(QPen(Qt::black, 1));
  P.setBrush(On ? QColor(255, 230, 0) : QColor(72, 72, 72));
  P.drawEllipse(bulb);
  // The socket below the bulb.
  P.setBrush(Qt::black);
  P.drawRect(QRectF(X + 6.5, Y + 10.5, 3, 3));
  if (On) {
    P.setPen(QPen(QColor(160, 100, 0), 1));
    const QPointF c = bulb.center();
    for (int k = 0; k < 8; ++k) {
      if (k == 2) continue;  // the socket is below
      const double a = k * M_PI / 4;
      P.drawLine(c + QPointF(std::cos(a) * 5.0, std::sin(a) * 5.0),
                 c + QPointF(std::cos(a) * 7.0, std::sin(a) * 7.0));
    }
  }
  P.restore();
}

}  // namespace

TAuxPanel::TAuxPanel(QWidget* parent) : TMediaPanel(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  SetColor(kGrey);
}

TAuxPanel::~TAuxPanel() {
  AttachTrack(nullptr);
}

void TAuxPanel::TrackDestroyed() {
  track_ = nullptr;
}

void TAuxPanel::SetTrack(TAuxTrack* Track) {
  track_ = Track;
  AttachTrack(Track);
  SyncZoom();
  RepaintAll();
}

int32_t TAuxPanel::PixelMs() const {
  // In 64 bits: a slice of the whole time range on two pixels overflows int.
  const int64_t ms = static_cast<int64_t>(PixelToTime(1)) - PixelToTime(0);
  return ClampLowFirst(ms, 1, INT32_MAX);
}

void TAuxPanel::SyncZoom() {
  if (track_ && width() > 1) track_->SetMsPerPixel(PixelMs());
}

void TAuxPanel::DoRangeChanged() {
  SyncZoom();
  TMediaPanel::DoRangeChanged();
}

void TAuxPanel::resizeEvent(QResizeEvent* event) {
  TMediaPanel::resizeEvent(event);
  SyncZoom();
}

void TAuxPanel::changeEvent(QEvent* event) {
  TMediaPanel::changeEvent(event);
  // The track title is drawn in the panel's font.
  if (event->type() == QEvent::FontChange) RepaintAll();
}

void TAuxPanel::RenderSlice(int32_t A, int32_t B) {
  const int x1 = TimeToPixelClamped(A);
  const int x2 = TimeToPixelClamped(B);
  QPainter p(&buffer_);
  const QRect slice(QPoint(std::min(x1, x2), 0), QPoint(std::max(x1, x2), height() - 1));
  p.setClipRect(slice);
  p.fillRect(slice, Color());
  if (track_ && track_->DrawTitle()) DrawTrackTitle(p, track_->Title());
  DrawGridLines(p, A, B);
  if (!track_ || track_->Count() == 0) return;
  // Every event is 50 pixels long, so one starting that far before the
  // slice may still reach into it; overlapping events draw in list order.
  const int64_t reach = static_cast<int64_t>(A) - static_cast<int64_t>(kAuxCuePixels) * PixelMs();
  const int first = std::max(track_->FirstAtOrAfter(ClampLowFirst(reach, INT32_MIN, INT32_MAX)), 0);
  const int last = B == INT32_MAX ? track_->Count() : track_->FirstAtOrAfter(B + 1);
  for (int i = first; i < last; ++i) DrawCue(p, *track_->Element(i));
}

void TAuxPanel::DrawCue(QPainter& P, const TAuxCue& C) {
  const int x = TimeToPixelClamped(C.Time());
  const int top = 1;
  const int bottom = height() - 2;  // exclusive, as the box's edge
  const QRect box(x, top, kAuxCuePixels, std::max(bottom - top, 0));
  if (box.height() <= 0) return;
  P.setBrush(Qt::NoBrush);
  if (track_->Moving() && C.Selected) {
    // While the selection moves it is drawn as outlines only.
    DrawFrame3D(P, box, kWhite, kWhite);
    return;
  }
  const bool active = C.Active && !track_->InActive();
  const QColor fill = active ? kSilver : kGrey;
  const QColor light = active ? kWhite : kSilver;
  P.fillRect(box, fill);
  P.drawImage(QPoint(x + (kAuxCuePixels - kIconSize) / 2 - 1, top + kIconTop - 2),
              Icon(C.IsOn(), buffer_.devicePixelRatio()));
  if (C.DimmerMask != 0) {
    // The dimmer target as a bar whose height is the level; a ramp (rate >
    // 0) rises over a width that grows with the rate, a jump is square.
    const int y2 = top + kIconTop + kIconSize - 1;
    const int h = std::max(1, std::min<int>(C.Level, 1000) * (kIconSize - 1) / 1000);
    const int x0 = x + kDimmerLeft;
    const int x3 = x0 + kDimmerWidth;
    const int rise = C.Rate <= 0 ? 0 : std::clamp(C.Rate * kDimmerWidth / 60, 2, kDimmerWidth);
    QPolygon mark;
    mark << QPoint(x0, y2 + 1) << QPoint(x0 + rise, y2 + 1 - h) << QPoint(x3, y2 + 1 - h)
         << QPoint(x3, y2 + 1);
    P.setPen(Qt::NoPen);
    P.setBrush(active ? kDimmer : kDimmerOff);
    P.drawPolygon(mark);
    P.setBrush(Qt::NoBrush);
  }
  if (C.Group != 0) P.fillRect(QRect(x + 1, bottom - 4, kAuxCuePixels - 1, 1), Qt::black);
  DrawTexts(P, C, x, top, bottom);
  if (C.Selected) {
    DrawFrame3D(P, box, kRed, kRed);
  } else {
    DrawFrame3D(P, box, light, kGrey);
  }
}

const QImage& TAuxPanel::Icon(bool On, qreal Dpr) const {
  // Both lamps drawn once per pixel ratio: smoothing a small vector picture
  // per event costs more than the rest of the event.
  if (iconDpr_ != Dpr) {
    iconDpr_ = Dpr;
    for (bool on : {false, true}) {
      const int n = static_cast<int>(std::ceil((kIconSize + 3) * Dpr));
      QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
      img.setDevicePixelRatio(Dpr);
      img.fill(Qt::transparent);
      QPainter p(&img);
      DrawCommandIcon(p, 1, 2, on);
      icons_[on ? 1 : 0] = img;
    }
  }
  return icons_[On ? 1 : 0];
}

const TAuxPanel::TFonts& TAuxPanel::Fonts() const {
  if (!fonts_) {
    // "Small Fonts" 7 is a 9-pixel bitmap font, "MS Sans Serif" 8 an 11-pixel
    // font. Made once: looking a font up per event is slow.
    QFont small(QStringLiteral("Small Fonts"));
    small.setPixelSize(9);
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPixelSize(11);
    fonts_ = std::make_unique<TFonts>(TFonts{small, QFontMetrics(small), sans, QFontMetrics(sans)});
  }
  return *fonts_;
}

void TAuxPanel::DrawTexts(QPainter& P, const TAuxCue& C, int X, int Top, int Bottom) {
  const int boxH = Bottom - Top;
  const TFonts& f = Fonts();
  const QFontMetrics& sm = f.smallMetrics;
  const QString relays = RelayLetters(C.RelayMask);
  P.setPen(Qt::black);
  if (!relays.isEmpty() && sm.height() < boxH - 2) {
    P.setFont(f.small);
    if (sm.horizontalAdvance(relays) > kAuxCuePixels - 2)
      P.drawText(X + 10, Top + 2 + sm.ascent(), QStringLiteral("..."));
    else
      P.drawText(QRect(X, Top + 2, kAuxCuePixels, sm.height()), Qt::AlignHCenter | Qt::AlignTop,
                 relays);
  }
  if (C.Title.isEmpty()) return;
  const QFontMetrics& fm = f.sansMetrics;
  const QString title = QLatin1Char(' ') + C.Title + QLatin1Char(' ');
  const int l = std::max(X + 1, 0);
  const int r = std::min(X + kAuxCuePixels - 1, width());
  if (fm.horizontalAdvance(title) >= r - l || fm.height() >= boxH - 6) return;
  P.setFont(f.sans);
  P.drawText(QRect(l, Bottom - 2 - fm.height(), r - l, fm.height()), Qt::AlignCenter, title);
}

void TAuxPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  PrepareBuffer(p);
  p.setClipRegion(event->region());
  p.drawImage(0, 0, buffer_);
  p.fillRect(QRect(width() - 1, 0, 1, height()), kWhite);
  p.fillRect(QRect(0, height() - 1, width(), 1), kGrey);
  DrawLocators(p);
}

int TAuxPanel::HitZone(int i, int X) const {
  const TAuxCue* c = track_ ? track_->Element(i) : nullptr;
  if (!c || c->Freezed) return 0;
  return X >= TimeToPixel(c->Time()) && X <= TimeToPixel(c->EndTime()) ? 1 : 0;
}

uint8_t TAuxPanel::BeginDrag(int Index, QPoint P, int Count, int32_t& MinDelta, int32_t& MaxDelta) {
  if (HitZone(Index, P.x()) == 0) return 0;
  if (Count > 1) return 2;
  track_->SingleMoveLimits(Index, MinDelta, MaxDelta);
  return 1;
}

int32_t TAuxPanel::DragStep(int32_t D) {
  const int i = GetActiveIndex();
  const TAuxCue* c = track_ ? track_->Element(i) : nullptr;
  if (!c || dragMode_ != 1) return 0;
  const int64_t s = c->Time();
  const int64_t e = c->EndTime();
  if (!SnapDrag(s, D)) SnapDrag(e, D);
  D = ClampLowFirst(D, minDelta_, maxDelta_);
  track_->MoveElement(i, D);
  DoHelpLocatorChanged(c->Time());
  return D;
}

int32_t TAuxPanel::TimeInfo() const {
  const TAuxCue* c = track_ ? track_->Element(GetActiveIndex()) : nullptr;
  return c && dragMode_ == 1 ? c->Time() : -1;
}
}  // namespace kadrin
