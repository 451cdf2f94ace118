#pragma once
// Drags the main window's tool panels sideways inside the tool bar: the left
// button on a panel's own surface takes it, an outline follows the mouse
// inside the tool bar, and the panel moves there on release.

#include <QObject>
#include <QPointer>

class QFrame;
class QRubberBand;
class QWidget;

namespace kadrin {

class TToolPanelDragger : public QObject {
  Q_OBJECT

 public:
  // ToolBar holds the panels; the dragger lives as long as it.
  explicit TToolPanelDragger(QWidget* ToolBar);
  // Panel (a child of the tool bar) can be dragged from now on.
  void Watch(QFrame* Panel);
  // The outline while a drag is on; hidden otherwise.
  QRubberBand* Outline() const { return outline_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The panel's left edge for a mouse at GlobalX, kept inside the tool bar.
  int LeftFor(int GlobalX) const;

  QWidget* toolBar_;
  QRubberBand* outline_;
  QPointer<QFrame> dragged_;
  int grip_ = 0;  // where in the panel it was taken
};

}  // namespace kadrin
