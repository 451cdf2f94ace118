#pragma once
// A tool button that draws its icon itself, at the resolution of whatever it
// paints on: the screen at any pixel ratio, a picture, a printer. The style
// draws only the button around it.

#include <QToolButton>

namespace kadrin {

class TIconToolButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TIconToolButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kadrin
