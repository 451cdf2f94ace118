#pragma once
// A scroll bar whose slider is itself a range: the body can be dragged and,
// when the bar is sizeable, each of its two ends. Horizontally it carries the
// visible time slice, vertically the first visible track row.

#include <QColor>
#include <cstdint>

#include "ui/widgets/bevelpanel.h"

namespace kadrin {

class TScrollPanel : public TBevelPanel {
  Q_OBJECT

 public:
  enum TKind : uint8_t { spHorizontal, spVertical };
  enum TZone : uint8_t { zNone, zStart, zFinish, zBody, zBeside };

  explicit TScrollPanel(QWidget* parent = nullptr);

  int32_t RangeMin() const { return rangeMin_; }
  int32_t RangeMax() const { return rangeMax_; }
  void SetRangeMin(int32_t V) { SetRange(V, rangeMax_); }
  void SetRangeMax(int32_t V) { SetRange(rangeMin_, V); }
  void SetRange(int32_t Min, int32_t Max);
  int32_t SliderMin() const { return sliderMin_; }
  int32_t SliderMax() const { return sliderMax_; }
  void SetSliderMin(int32_t V) { SetSlider(V, sliderMax_); }
  void SetSliderMax(int32_t V) { SetSlider(sliderMin_, V); }
  // Sets the slider as a drag would and fires OnTrackEnd; nothing when unchanged.
  void SetSlider(int32_t Min, int32_t Max);
  // Orders, widens to one unit and limits to the range; no event.
  void SetSliderBounds(int32_t Min, int32_t Max);

  TKind Kind() const { return kind_; }
  void SetKind(TKind V);
  bool Sizeable() const { return sizeable_; }
  void SetSizeable(bool V) { sizeable_ = V; }
  int32_t Locator() const { return locator_; }
  void SetLocator(int32_t V);
  QColor LocatorColor() const { return locatorColor_; }
  void SetLocatorColor(const QColor& C);
  QColor SliderColor() const { return sliderColor_; }
  void SetSliderColor(const QColor& C);
  bool ShowTime() const { return showTime_; }
  void SetShowTime(bool V);
  bool SecMode() const { return secMode_; }
  void SetSecMode(bool V);
  bool MilliSec() const { return milliSec_; }
  void SetMilliSec(bool V);

  int Inset() const { return BorderWidth() + BevelWidth(); }
  // Pixel of a value along the bar and the value under a pixel (rounded,
  // halves to even); a bar without extent or range maps onto its start.
  int32_t ValueToPos(int64_t V) const;
  int32_t PosToValue(int X, int Y) const;
  // The slider as drawn: at least 15 pixels wide, kept inside the bar.
  void SliderPixels(int& A, int& B) const;
  TZone ZoneAt(int X, int Y) const;

 signals:
  void OnTrack(TScrollPanel* Sender, int32_t Min, int32_t Max);
  void OnTrackSize(TScrollPanel* Sender, int32_t Min, int32_t Max);
  void OnTrackEnd(TScrollPanel* Sender, int32_t Min, int32_t Max);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int Length() const { return kind_ == spHorizontal ? width() : height(); }
  int Across() const { return kind_ == spHorizontal ? height() : width(); }
  int Along(const QPoint& P) const { return kind_ == spHorizontal ? P.x() : P.y(); }
  QRect LineRect(int Pos) const;
  void FireTrackEnd() { emit OnTrackEnd(this, sliderMin_, sliderMax_); }

  int32_t rangeMin_ = 0;
  int32_t rangeMax_ = 120000;
  int32_t sliderMin_ = 0;
  int32_t sliderMax_ = 15000;
  bool sizeable_ = true;
  QColor sliderColor_ = ColorFromRgb(12632256);
  bool pressed_ = false;
  bool showTime_ = false;
  bool secMode_ = false;
  bool milliSec_ = false;
  int32_t locator_ = -1;
  QColor locatorColor_ = ColorFromRgb(65535);
  TKind kind_ = spHorizontal;
  int32_t grab_ = 0;
  TZone zone_ = zNone;
  int32_t savedMin_ = 0;  // the slider before a double click showed the whole range
  int32_t savedMax_ = 0;
};

}  // namespace kadrin
