#pragma once
// A horizontal slider with a logarithmic scale, a thin groove and a thumb
// drawn by the program: the volume control of the audio track headers.

#include <QColor>
#include <QWidget>

namespace kadrin {

class TLogSlider : public QWidget {
  Q_OBJECT

 public:
  explicit TLogSlider(QWidget* parent = nullptr);

  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int Min, int Max);
  int Position() const { return position_; }
  // Limited to the range; emits Changed when it moves.
  void SetPosition(int V);

  QColor GrooveColor = QColor(192, 192, 192);
  QColor BevelColor = QColor(192, 192, 192);
  QColor ThumbColor = QColor(192, 192, 192);
  int ThumbWidth = 18;
  int ThumbHeight = 15;

  // Pixel of the thumb's centre for a value, and the value under a pixel.
  int ValueToX(int V) const;
  int XToValue(int X) const;

 signals:
  void Changed(TLogSlider* Sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  double Fraction(int V) const;
  int Travel() const { return std::max(width() - ThumbWidth, 1); }

  int min_ = 0;
  int max_ = 32768;
  int position_ = 16384;
  int grab_ = 0;  // offset of the pointer from the thumb centre while dragging
};

}  // namespace kadrin
