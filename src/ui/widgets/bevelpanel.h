#pragma once
// The bevelled panel the timeline controls build on: a background colour and
// an outer and inner bevel of known extent, painted as one frame.

#include <QColor>
#include <QWidget>

namespace kadrin {

enum class TBevel { None, Lowered, Raised };

// A colour given in the program's RGB-in-BGR form (0x00BBGGRR).
QColor ColorFromRgb(uint32_t C);

// Draws a 3D frame of one pixel around R: raised = light at top and left.
void DrawFrame3D(class QPainter& P, const QRect& R, const QColor& TopLeft,
                 const QColor& BottomRight);

class TBevelPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TBevelPanel(QWidget* parent = nullptr);

  TBevel BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevel V);
  TBevel BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevel V);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int V);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int V);
  QColor Color() const { return color_; }
  void SetColor(const QColor& C);

  // Total width of the frame: both bevels and the border between them.
  int BevelExtent() const;
  // The client area inside the frame.
  QRect InnerRect() const;

 protected:
  // Background and frame; descendants that buffer their picture call it on
  // their buffer's painter.
  void PaintPanel(QPainter& P) const;
  void PaintBevels(QPainter& P) const;
  void paintEvent(QPaintEvent* event) override;
  // Called after the colour changed, for children that follow it.
  virtual void ColorChanged() {}

 private:
  TBevel bevelOuter_ = TBevel::Raised;
  TBevel bevelInner_ = TBevel::None;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  QColor color_;
};

}  // namespace kadrin
