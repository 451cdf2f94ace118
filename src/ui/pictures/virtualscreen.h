#pragma once
// The virtual screen: what the audience would see on the projection screen
// at the locator, every lit slide on its screen area at its brightness, so
// that dissolves can be judged without projectors. Or, while the tray editor
// or the light table asks for it, one slide alone at full brightness.
//
// The window only builds the list of lit slides (on the GUI thread, which
// edits the show) and paints finished frames; loading, mixing and scaling
// happen on the renderer's thread.

#include <QAction>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "pictures/picturemixer.h"
#include "settings/settingsmodel.h"
#include "ui/pictures/fullscreenpreview.h"

class QMenu;
class QScreen;

namespace kadrin {

class TShow;
class TScreenRenderer;
class TBevelPanel;

class TVirtualScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTextCaption = 13;
  static constexpr int kTextDesigner = 375;
  // How often the window looks at the show: the display rate while playing.
  static constexpr int kTickMs = 50;
  // The lowered bevel around the picture.
  static constexpr int kBevel = 1;

  // Show and Settings must outlive the window. The window takes the screen
  // settings now and at every change.
  TVirtualScreen(const TShow& Show, TSettingsModel& Settings, QWidget* parent = nullptr);
  ~TVirtualScreen() override;

  // Sizes the window for a picture of Width x Height at Zoom and places it;
  // Left or Top of -1 keep the current position. The window stays on the
  // monitor: the position first, then the zoom (1 at least, 3 at most).
  void Place(int Left, int Top, double Zoom, int Width, int Height);
  // The mixed picture's size (RealSizeX * s by RealSizeY * s).
  QSize PictureSize() const { return picture_; }
  // Where the picture is painted, inside the bevel.
  QRect PictureRect() const;

  // The time shown in show mode (the locator).
  void SetLocator(int32_t Ms);
  int32_t Locator() const { return locator_; }
  // One slide of the store alone (Tray -1: the pool), or the show again.
  void SetSingleSlide(int Tray, int Position);
  void SetShowMode();
  bool SingleSlide() const { return singleSlide_; }

  // The action that opens the screen designer (the main window's menu
  // item); the popup offers it while it is enabled.
  void SetDesignerAction(QAction* A) { designerAction_ = A; }
  // The popup of the picture: the screen designer and the full-screen view.
  QMenu* MakePopup(QWidget* Parent);

  // The picture full-screen on Screen, without a frame; it ends with Esc, a
  // double click, closing this window, or the screen going away.
  void ShowFullScreen(QScreen* Screen);
  TFullScreenPreview* FullScreen() const { return fullScreen_; }

  // One look at the show now, as the timer does it: the list for the
  // locator (or the single slide) goes to the renderer when it changed.
  void Tick();
  // The last frame painted and the mixer's image it was made from.
  const QImage& Frame() const { return frame_; }
  const QImage& Mixed() const { return mixed_; }
  int32_t FrameTime() const { return frameTime_; }
  // Waits for the renderer and takes its frames (tests, measurements).
  void WaitForFrame();

  // The client rectangle a border drag ends in: the requested client size
  // (w, h) less the bevel becomes W k by H k with k = sqrt(w/W * h/H); the
  // edges opposite to the dragged ones stay where Before had them.
  static QRect KeepAspect(const QRect& Before, const QRect& Requested, QSize Picture);

 signals:
  // A key for the main window's keyboard handling.
  void OnKeyPressed(QKeyEvent* E);
  // The user resized the window: the zoom in per mille ("ScreenScale").
  void OnScreenScaleChanged(int PerMille);
  // A slide's picture could not be read; it shows black.
  void OnWarning(const QString& Text);

 protected:
  void keyPressEvent(QKeyEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void showEvent(QShowEvent* E) override;
  void hideEvent(QHideEvent* E) override;
  void contextMenuEvent(QContextMenuEvent* E) override;

 private:
  void ApplySettings(const TSettings& S);
  void TakeFrame(const QImage& Mixed, const QImage& Window, const QImage& Full, int32_t Time);
  void UpdateTimer();

  const TShow& show_;
  TBevelPanel* panel_ = nullptr;
  TScreenRenderer* renderer_ = nullptr;
  TSettingsModel::TSubscription subscription_;
  QTimer timer_;
  QPointer<QAction> designerAction_;
  QPointer<TFullScreenPreview> fullScreen_;
  bool fullOpen_ = false;
  QSize picture_{kPictureWidth, kPictureHeight};
  bool sourceBitmaps_ = false;
  bool onTop_ = false;
  int32_t locator_ = 0;
  bool singleSlide_ = false;
  int singleTray_ = 0;
  int singlePosition_ = 0;
  // What the renderer was last asked for.
  TVisibleList sent_;
  QSize sentWindow_, sentFull_;
  bool sentOnce_ = false;
  bool dirty_ = true;
  QImage frame_, mixed_;
  int32_t frameTime_ = 0;
  // The panel size Place set, and the client rectangle before a resize.
  QSize placed_;
  QRect before_;
  bool adjusting_ = false;
};

}  // namespace kadrin
