/*
 * Helpers for placing windows by their outer frame. FrameMargins reads the window manager's
 * margins once a window is exposed, WaitUntilFramed polls events until that happens, and
 * SetFrameRect gives the client area the frame less those margins.
 */
#include "ui/widgets/windowplace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace kadrin {

QMargins FrameMargins(const QWidget* W, const QMargins& Guess) {
  const QWindow* h = W->windowHandle();
  if (!W->isVisible() || !h || !h->isExposed()) return Guess;
  return h->frameMargins();
}

void WaitUntilFramed(QWidget* W, int Ms) {
  if (!W->isVisible()) return;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms && !(W->windowHandle() && W->windowHandle()->isExposed())) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(5);
  }
}

void SetFrameRect(QWidget* W, const QRect& Frame, const QMargins& M) {
  W->setGeometry(Frame.marginsRemoved(M));
}

}  // namespace kadrin
