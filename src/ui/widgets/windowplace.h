#pragma once
// Window places under a window manager. A window's geometry is its client
// area; the caption and borders the window manager adds lie outside it and
// are known only once the window stands on the screen. Places the program
// computes are places of whole frames, so no window covers another's
// controls, with or without a window manager.

#include <QMargins>
#include <QRect>

class QWidget;

namespace kadrin {

// The frame around W: what the window manager reports for a shown window;
// for one not shown yet, Guess (another window of the program, which the
// window manager decorates alike). None without a window manager.
QMargins FrameMargins(const QWidget* W, const QMargins& Guess = {});

// Waits at most Ms until the shown window W is on the screen with its frame
// (a window manager frames a window before it maps it). Returns at once for
// a hidden window.
void WaitUntilFramed(QWidget* W, int Ms);

// Puts W's frame (with the margins M) at Frame: the client gets the rest.
void SetFrameRect(QWidget* W, const QRect& Frame, const QMargins& M);

}  // namespace kadrin
