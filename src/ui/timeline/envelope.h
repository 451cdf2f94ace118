#pragma once
// The breakpoint panel: a polyline of points in a rectangular value range,
// edited with the mouse as the audio tracks' envelopes are in edit mode —
// click, Shift range, Ctrl toggle, drag within limits, rubber band, double
// click to insert or delete. The points and their rules are the engine's
// TEnvelopeData; the panel shows them and turns gestures into its calls.

#include <QColor>
#include <QImage>
#include <QRect>

#include "show/envelope.h"
#include "ui/timeline/basepanel.h"

class QPainter;

namespace kadrin {

class TEnvelope : public TBasePanel {
  Q_OBJECT

 public:
  // Point shapes.
  enum TKind { ekSquare = 0, ekCircle = 1, ekOwnerDrawn = 2 };

  explicit TEnvelope(QWidget* parent = nullptr);

  TEnvelopeData& Data() { return data_; }
  const TEnvelopeData& Data() const { return data_; }
  const envpanel::TEnvelopePointList& Points() const { return data_.Points(); }

  int Kind() const { return kind_; }
  void SetKind(int V);
  QColor BaseLineColor() const { return baseLineColor_; }
  void SetBaseLineColor(const QColor& C);
  QColor LineColor() const { return lineColor_; }
  void SetLineColor(const QColor& C);
  QColor PointColor() const { return pointColor_; }
  void SetPointColor(const QColor& C);
  QColor SelectedColor() const { return selectedColor_; }
  void SetSelectedColor(const QColor& C);
  bool DrawBaseLine() const { return drawBaseLine_; }
  void SetDrawBaseLine(bool V);
  int PointSize() const { return data_.PointSize(); }
  void SetPointSize(int V);
  void SetMoveFirstPoint(bool V) { data_.SetMoveFirstPoint(V); }
  void SetMoveLastPoint(bool V) { data_.SetMoveLastPoint(V); }

  // The value ranges (bounds in either order); the display follows them.
  void SetRanges(int32_t MinX, int32_t MaxX, int32_t BaseY, int32_t MaxY, int32_t MinY);
  // The visible part of the ranges; fires the range change and repaints.
  void SetDisplay(int32_t MinX, int32_t MaxX, int32_t MaxY, int32_t MinY);
  // The time axis of the base is the X display range.
  void SetRange(int32_t Min, int32_t Max) override;

  // Value <-> pixel inside the bevel.
  int XToPixel(int32_t X) const;
  int YToPixel(int32_t Y) const;
  int32_t PixelToX(int x) const;
  int32_t PixelToY(int y) const;

  // The nearest visible point within PointSize - 1 pixels, else -1.
  int HitPoint(int x, int y) const;
  // Points whose pixel lies in R.
  void SelectInRect(const QRect& R, bool V);
  // The point being dragged, -1 while none is.
  int DragIndex() const { return pointDrag_ ? pressed_ : -1; }

  // The panel's picture as it is painted, at the given pixel ratio.
  QImage Picture(qreal Dpr = 1.0) const;

 signals:
  void OnChange(TEnvelope* Sender);
  // Kind 2: the owner draws point Index into Rect.
  void OnDrawPoint(TEnvelope* Sender, QPainter* Painter, int Index, bool Selected,
                   const QRect& Rect);
  // The user changed the points: a point drag that moved something ended,
  // or a double click inserted or deleted.
  void OnEdited(TEnvelope* Sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Press(QMouseEvent* event, bool Double);
  void PressOnPoint(int i, Qt::KeyboardModifiers Mods, bool Double);
  void PressBeside(const QPoint& At, Qt::KeyboardModifiers Mods, bool Double);
  void StartRubberBand(const QPoint& At);
  // The drag a press began, ended without its release (a double click
  // follows the press).
  void CancelDrag();
  // The pointer held inside the bevel while a button is down.
  QPoint Confined(const QPoint& P) const;
  bool InsideMarkers(int32_t X) const;
  // Indexes of the points drawn: two before the visible range to the first
  // one after it.
  void VisibleRange(int& From, int& To) const;
  void PaintPoints(QPainter& P) const;
  void DisplayChanged(bool Changed);

  TEnvelopeData data_;
  int kind_ = ekSquare;
  QColor baseLineColor_ = Qt::black;
  QColor lineColor_ = Qt::black;
  QColor pointColor_ = Qt::white;
  QColor selectedColor_ = Qt::black;
  bool drawBaseLine_ = true;

  // The gesture in progress.
  int pressed_ = -1;
  int anchorPoint_ = -1;
  bool selectOnRelease_ = false;
  bool dragging_ = false;
  bool pointDrag_ = false;
  bool moved_ = false;
  int64_t anchorX_ = 0;
  int64_t anchorY_ = 0;
  TEnvelopeDragLimits limits_;
  QPoint rubberFrom_;
  QRect rubber_;
  Qt::MouseButton pressButton_ = Qt::NoButton;
};

}  // namespace kadrin
