#pragma once
// The ruler: labels the visible slice with times, derives from the zoom the
// grid spacing all track panels use, and lets the user drag out a new slice
// with the right mouse button.

#include <QPixmap>

#include "ui/timeline/basepanel.h"

namespace kadrin {

class TTimePanel : public TBasePanel {
  Q_OBJECT

 public:
  explicit TTimePanel(QWidget* parent = nullptr);

  bool Secmode() const { return secMode_; }
  void SetSecmode(bool V);
  bool MilliSec() const { return milliSec_; }
  void SetMilliSec(bool V);
  QColor ZoomColor() const { return zoomColor_; }
  void SetZoomColor(const QColor& C) { zoomColor_ = C; }
  int GridSteps() const { return gridSteps_; }
  void SetGridSteps(int V);
  // The grid width is computed from the zoom; a value from outside is ignored.
  void SetGridWidth(float V) override;
  // The label step in ms (GridSteps x GridWidth).
  int32_t LabelStep() const { return labelStep_; }
  bool Zooming() const { return zooming_; }

  // The candidate label steps of a mode, smallest first.
  static const std::vector<int32_t>& LabelSteps(bool SecMode);

 signals:
  void OnZooming(TTimePanel* Sender, int32_t StartTime, int32_t Time);
  void OnZoomEnd(TTimePanel* Sender, int32_t StartTime, int32_t EndTime);
  void OnGridChanged(TTimePanel* Sender);

 protected:
  void DoRangeChanged() override;
  virtual void DoGridChanged() { emit OnGridChanged(this); }
  void UpdateGridWidth();

  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void RenderBuffer(qreal Dpr);
  void UpdateBand(int From, int To);
  int ZoomX(const QMouseEvent* e) const;

  QPixmap buffer_;
  bool bufferValid_ = false;
  bool secMode_ = false;
  bool milliSec_ = false;
  bool zooming_ = false;
  QColor zoomColor_ = ColorFromRgb(65535);
  int zoomStart_ = 0;  // pixel where the band began
  int zoomEdge_ = 0;   // pixel the band reaches now (exclusive)
  int gridSteps_ = 2;
  int32_t labelStep_ = 200;
};

}  // namespace kadrin
