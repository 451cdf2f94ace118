#pragma once
// The time axis shared by every timeline panel: maps the visible slice onto
// the panel's pixels and draws, hit-tests and drags the time cursors (locator,
// help locator, range markers A/B and the show's list markers).

#include <QColor>
#include <cstdint>

#include "ui/widgets/bevelpanel.h"

namespace kadrin {

class TMarkerList;

// Pixels far outside the panel are kept within this, so that drawing and hit
// tests never see values that overflow.
constexpr int32_t kPixelClamp = 16384;

class TBasePanel : public TBevelPanel {
  Q_OBJECT

 public:
  enum TTrackMode : uint8_t {
    tmNone,
    tmLocator,
    tmMarkerA,
    tmMarkerB,
    tmMarkersByA,
    tmMarkersByB,
    tmListMarker
  };

  explicit TBasePanel(QWidget* parent = nullptr);

  int32_t DispMin() const { return dispMin_; }
  int32_t DispMax() const { return dispMax_; }
  void SetDispMin(int32_t V) { SetRange(V, dispMax_); }
  void SetDispMax(int32_t V) { SetRange(dispMin_, V); }
  virtual void SetRange(int32_t Min, int32_t Max);

  // Time <-> pixel over the full width (bevel included), rounded.
  int64_t TimeToPixel(int64_t T) const;
  int32_t TimeToPixelClamped(int64_t T) const;
  int32_t PixelToTime(int32_t X) const;
  // The rounded length of one pixel, held within 32 bits on absurd slices.
  int32_t MsPerPixel() const;

  float GridWidth() const { return gridWidth_; }
  virtual void SetGridWidth(float V);
  bool DrawGrid() const { return drawGrid_; }
  virtual void SetDrawGrid(bool V);
  bool SnapToGrid() const { return snapToGrid_; }
  void SetSnapToGrid(bool V) { snapToGrid_ = V; }
  int SnapRange() const { return snapRange_; }
  void SetSnapRange(int V) { snapRange_ = V; }
  virtual bool SnapPixel(int32_t X, int32_t& Time) const;

  int32_t Locator() const { return locator_; }
  void SetLocator(int32_t V);
  int32_t HelpLocator() const { return helpLocator_; }
  void SetHelpLocator(int32_t V);
  int32_t MarkerA() const { return markerA_; }
  void SetMarkerA(int32_t V);
  int32_t MarkerB() const { return markerB_; }
  void SetMarkerB(int32_t V);
  bool UseMarkers() const { return useMarkers_; }
  void SetUseMarkers(bool V);
  // While the show plays nothing of it may change: the list markers stay
  // put (the locator and the range markers still move).
  bool EditLocked() const { return editLocked_; }
  virtual void SetEditLocked(bool V) { editLocked_ = V; }
  bool UseHelpLocator() const { return useHelpLocator_; }
  void SetUseHelpLocator(bool V);
  // The show's markers; shared, never owned. nullptr = none.
  TMarkerList* MarkerList() const { return markerList_; }
  void SetMarkerList(TMarkerList* L);
  // The locator as a raised handle and the range markers as small boxes, for
  // the strip above the ruler; the handle is always odd and at least 3 wide.
  bool DrawGriff() const { return drawGriff_; }
  void SetDrawGriff(bool V);
  int GriffWidth() const { return griffWidth_; }
  void SetGriffWidth(int V);

  QColor GridColor = ColorFromRgb(8421504);
  QColor HelpLocatorColor = ColorFromRgb(12632256);
  QColor LocatorColor = ColorFromRgb(65280);
  QColor MarkerAColor = ColorFromRgb(255);
  QColor MarkerBColor = ColorFromRgb(255);

  uint8_t TrackMode() const { return trackMode_; }

  bool HitLocator(int X) const;
  bool HitMarkerA(int X) const;
  bool HitMarkerB(int X) const;
  int ListMarkerAt(int X) const;
  bool HitListMarker(int X) const;
  bool HitAny(int X) const;

 signals:
  void OnTrackBegin(TBasePanel* Sender);
  void OnTrackEnd(TBasePanel* Sender);
  void OnHelpLocatorChanged(TBasePanel* Sender, int32_t Time);
  void OnLocatorChanged(TBasePanel* Sender, int32_t Time);
  void OnMarkerAChanged(TBasePanel* Sender, int32_t Time);
  void OnMarkerBChanged(TBasePanel* Sender, int32_t Time);
  void OnMarkersChanged(TBasePanel* Sender, int Mode, int32_t NewA, int32_t NewB);
  void OnRangeChanged(TBasePanel* Sender, int32_t DispMin, int32_t DispMax);

 protected:
  virtual void DoTrackBegin() { emit OnTrackBegin(this); }
  virtual void DoTrackEnd() { emit OnTrackEnd(this); }
  virtual void DoRangeChanged() { emit OnRangeChanged(this, dispMin_, dispMax_); }
  // Stores the grid width without the descendants' reaction (the base's setter).
  void StoreGridWidth(float V);

  void DrawDotLineV(QPainter& P, int X, int Y1, int Y2, const QColor& C) const;
  void DrawDotLineH(QPainter& P, int X1, int X2, int Y, const QColor& C) const;
  void DrawGridLines(QPainter& P, int32_t FromTime, int32_t ToTime) const;
  // Every cursor, over the finished picture of the panel.
  void DrawLocators(QPainter& P) const;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Repaints the strips where a cursor was and where it goes now: one pixel
  // wide, or the handle's width with DrawGriff.
  void MoveCursorLine(int32_t OldTime, int32_t NewTime, bool Shown);
  void DrawGriffLocator(QPainter& P, int X) const;
  void DrawGriffMarker(QPainter& P, int X, const QColor& C) const;
  int X(const QMouseEvent* e) const;

  int32_t dispMin_ = 0;
  int32_t dispMax_ = 120000;
  float gridWidth_ = 100.0f;
  bool drawGrid_ = false;
  bool snapToGrid_ = false;
  int snapRange_ = 5;
  int32_t locator_ = -1;
  int32_t helpLocator_ = -1;
  int32_t markerA_ = -1;
  int32_t markerB_ = -1;
  bool useMarkers_ = false;
  bool useHelpLocator_ = true;
  bool editLocked_ = false;
  TMarkerList* markerList_ = nullptr;
  bool drawGriff_ = false;
  int griffWidth_ = 11;
  uint8_t trackMode_ = tmNone;
  Qt::MouseButton trackButton_ = Qt::NoButton;
  bool tracking_ = false;
  int listMarkerIndex_ = -1;
};

}  // namespace kadrin
