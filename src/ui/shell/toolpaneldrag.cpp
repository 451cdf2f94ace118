/*
 * An event filter on each watched panel turns a left-button drag into a sideways move. The press
 * grabs the mouse and shows the outline over the panel, moves slide only the outline, and the
 * release puts the panel where the outline was. dragged_ marks the one panel in play, so a press
 * during a drag is passed on.
 */
#include "ui/shell/toolpaneldrag.h"

#include <QCursor>
#include <QFrame>
#include <QMouseEvent>
#include <QRubberBand>
#include <algorithm>

namespace kadrin {

// The dragger is a child of the tool bar and the outline is drawn inside it, so both live and die
// with the tool bar.
TToolPanelDragger::TToolPanelDragger(QWidget* ToolBar)
    : QObject(ToolBar),
      toolBar_(ToolBar),
      outline_(new QRubberBand(QRubberBand::Rectangle, ToolBar)) {
  outline_->setObjectName("ToolPanelOutline");
  outline_->setAccessibleName(QStringLiteral("Neuer Platz des Werkzeugfelds"));
  outline_->hide();
}

void TToolPanelDragger::Watch(QFrame* Panel) {
  Panel->installEventFilter(this);
  Panel->setToolTip(
      QStringLiteral("Mit der linken Maustaste an freier Stelle seitlich verschieben"));
}

// The left edge is the pointer x in tool-bar coordinates minus the grip, clamped to 0 through bar
// width minus panel width. For example, with a bar of 800, a panel of 200 and a grip of 50, a
// pointer at 900 gives 850, clamped to 600. A panel wider than the bar stays at 0.
int TToolPanelDragger::LeftFor(int GlobalX) const {
  const int x = toolBar_->mapFromGlobal(QPoint(GlobalX, 0)).x() - grip_;
  return std::clamp(x, 0, std::max(0, toolBar_->width() - dragged_->width()));
}

bool TToolPanelDragger::eventFilter(QObject* Watched, QEvent* Event) {
  auto* panel = qobject_cast<QFrame*>(Watched);
  // Events of objects that are not frames pass through.
  if (!panel) return false;
  switch (Event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(Event);
      if (e->button() != Qt::LeftButton || dragged_) return false;
      dragged_ = panel;
      grip_ = panel->mapFromGlobal(e->globalPosition().toPoint()).x();
      // Everything else goes on while the outline shows the new place.
      outline_->setGeometry(panel->geometry());
      outline_->raise();
      outline_->show();
      // The grab sends later mouse events to this panel, so the move and the release arrive here
      // even off its surface.
      panel->grabMouse();
      return true;
    }
    case QEvent::MouseMove: {
      if (dragged_ != panel) return false;
      auto* e = static_cast<QMouseEvent*>(Event);
      // The mouse stays inside the tool bar while it carries a panel.
      const QPoint at = e->globalPosition().toPoint();
      const QRect bar(toolBar_->mapToGlobal(QPoint(0, 0)), toolBar_->size());
      const QPoint kept(std::clamp(at.x(), bar.left(), bar.right()),
                        std::clamp(at.y(), bar.top(), bar.bottom()));
      if (kept != at) QCursor::setPos(kept);
      // Only x follows the pointer; the outline stays in the panel's row.
      outline_->move(LeftFor(at.x()), panel->y());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(Event);
      if (dragged_ != panel || e->button() != Qt::LeftButton) return false;
      panel->releaseMouse();
      outline_->hide();
      panel->move(LeftFor(e->globalPosition().toPoint().x()), panel->y());
      // Raised so that a panel dropped over another is drawn on top.
      panel->raise();
      // Clearing dragged_ lets the next press start a new drag.
      dragged_ = nullptr;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kadrin
