#pragma once
// A round signal lamp: lit in its colour, dark in a dim shade of it. Drawn as
// a vector shape, so it stays round and sharp at any pixel ratio.

#include <QColor>
#include <QWidget>

namespace kadrin {

class TLed : public QWidget {
  Q_OBJECT

 public:
  explicit TLed(QWidget* parent = nullptr);

  bool On() const { return on_; }
  void SetOn(bool V);
  QColor Color() const { return color_; }
  void SetColor(const QColor& C);
  // The shade drawn while the lamp is dark.
  QColor DarkColor() const;

  QSize sizeHint() const override { return QSize(10, 10); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
  QColor color_ = QColor(0, 255, 0);
};

}  // namespace kadrin
