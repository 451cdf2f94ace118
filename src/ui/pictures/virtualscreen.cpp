/*
 * A tool window that shows what the audience sees: either the show at the locator time or a single
 * slide, drawn into a black bevelled panel and optionally also full screen on a chosen monitor.
 * Tick, driven by a timer while the window or the full-screen view is open, builds the list of
 * visible pictures on the GUI thread and hands it to TScreenRenderer only when the list, a target
 * size or dirty_ changed. The renderer answers through queued FrameReady signals into TakeFrame,
 * whose images the panel and the full-screen view draw. Place sets the window size from the
 * settings, KeepAspect holds the picture's aspect while the user resizes, and resizeEvent reports
 * the resulting scale in thousandths through OnScreenScaleChanged.
 */
#include "ui/pictures/virtualscreen.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "pictures/visiblelist.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/pictures/fullscreenpreview.h"
#include "ui/pictures/screenrenderer.h"
#include "ui/widgets/bevelpanel.h"
#include "ui/widgets/windowplace.h"

namespace kadrin {

namespace {

// The black panel with its lowered bevel and the last frame inside.
class TScreenPanel : public TBevelPanel {
 public:
  // frame_ refers to the window's own member, so whatever TakeFrame stores is what the next paint
  // shows.
  TScreenPanel(const QImage& Frame, QWidget* parent) : TBevelPanel(parent), frame_(Frame) {
    SetBevelOuter(TBevel::Lowered);
    SetColor(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    PaintPanel(p);
    if (frame_.isNull()) return;
    const QRect inner = InnerRect();
    // The frame is made at the panel's size; until one at a new size comes,
    // the last one is stretched.
    if (frame_.size() == inner.size())
      p.drawImage(inner.topLeft(), frame_);
    else
      p.drawImage(inner, frame_);
  }

 private:
  const QImage& frame_;
};

// The settings' screen areas are copied into the mixer's fixed-size array.
TPictureMixer::TAreas AreasOf(const TSettings& S) {
  TPictureMixer::TAreas areas;
  std::copy(S.Screens.begin(), S.Screens.end(), areas.begin());
  return areas;
}

// The mixer's picture size for these settings (as the mixer computes it).
QSize MixedSize(const TVirtualScreenValues& V) {
  // Big mode with PicMixScale 5 uses 4, so 800 × 600 gives 3200 × 2400; without big mode 800 × 600
  // stays 800 × 600, and a RealSizeX of 5000 is cut to 4096.
  const int s = V.PicMixBigMode ? std::clamp(V.PicMixScale, 2, 4) : 1;
  return QSize(std::clamp(V.RealSizeX, 4, 4096) * s, std::clamp(V.RealSizeY, 4, 4096) * s);
}

}  // namespace

TVirtualScreen::TVirtualScreen(const TShow& Show, TSettingsModel& Settings, QWidget* parent)
    : QWidget(parent, Qt::Tool), show_(Show) {
  setObjectName(QStringLiteral("VirtualScreen"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("KADRIN ") + GetText(kTextCaption));
  setAccessibleName(GetText(kTextCaption));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  panel_ = new TScreenPanel(frame_, this);
  panel_->setObjectName(QStringLiteral("ScreenPanel"));
  panel_->setAccessibleName(QStringLiteral("Bild der Leinwand"));
  panel_->setToolTip(
      QStringLiteral("Was das Publikum an der Locator-Zeit sieht. Rechte Maustaste: "
                     "Leinwand-Designer und Vollbild"));
  layout->addWidget(panel_);

  const TSettings& now = Settings.Values();
  renderer_ = new TScreenRenderer(now.VirtualScreen, AreasOf(now), this);
  // Queued, because frames and warnings are sent from the renderer's thread and must be handled on
  // the GUI thread.
  connect(renderer_, &TScreenRenderer::FrameReady, this, &TVirtualScreen::TakeFrame,
          Qt::QueuedConnection);
  connect(renderer_, &TScreenRenderer::PictureUnreadable, this, &TVirtualScreen::OnWarning,
          Qt::QueuedConnection);
  // The timer only runs once UpdateTimer starts it, when the window or the full-screen view is
  // shown.
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &TVirtualScreen::Tick);
  subscription_ =
      Settings.Subscribe([this](const TSettings& S, const TSettings&) { ApplySettings(S); });
}

TVirtualScreen::~TVirtualScreen() {
  timer_.stop();
  if (fullScreen_) {
    // Disconnecting first keeps the destroyed handler from running UpdateTimer on a window that is
    // being taken down.
    fullScreen_->disconnect(this);
    delete fullScreen_;
  }
  // The renderer's thread ends before the window's members go.
  delete renderer_;
  renderer_ = nullptr;
}

void TVirtualScreen::ApplySettings(const TSettings& S) {
  const TVirtualScreenValues& v = S.VirtualScreen;
  // In big mode the visible list is built from the source bitmaps.
  sourceBitmaps_ = v.PicMixBigMode;
  renderer_->ApplySettings(v, AreasOf(S));
  const QSize mixed = MixedSize(v);
  // ScreenScale is in thousandths, so 1500 means zoom 1.5; -1, -1 keeps the window where it is.
  Place(-1, -1, v.ScreenScale / 1000.0, mixed.width(), mixed.height());
  if (fullScreen_) fullScreen_->SetPictureSize(picture_);
  if (onTop_ != v.ScreenOnTop) {
    onTop_ = v.ScreenOnTop;
    const bool shown = isVisible();
    // Changing a window flag hides the window, so it is shown again if it was visible.
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop_);
    if (shown) show();  // new flags hide a window
  }
  dirty_ = true;
}

QRect TVirtualScreen::PictureRect() const {
  // The panel's inner area in window coordinates; its size is what the renderer draws for the
  // window.
  return panel_->InnerRect().translated(panel_->pos());
}

void TVirtualScreen::Place(int Left, int Top, double Zoom, int Width, int Height) {
  picture_ = QSize(std::max(1, Width), std::max(1, Height));
  const QMargins m = FrameMargins(this, parentWidget() ? FrameMargins(parentWidget()) : QMargins());
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect avail = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  const int extra = 2 * kBevel;
  const QSize frame(m.left() + m.right() + extra, m.top() + m.bottom() + extra);
  const QRect now = frameGeometry();
  int left = Left < 0 ? now.left() : Left;
  int top = Top < 0 ? now.top() : Top;
  // The picture at zoom 1 with its frame fits on the monitor (as far as it can).
  left = std::clamp(left, avail.left(),
                    std::max(avail.left(), avail.right() + 1 - picture_.width() - frame.width()));
  top = std::clamp(top, avail.top(),
                   std::max(avail.top(), avail.bottom() + 1 - picture_.height() - frame.height()));
  const double room =
      std::min(double(avail.right() + 1 - left - frame.width()) / picture_.width(),
               double(avail.bottom() + 1 - top - frame.height()) / picture_.height());
  // The zoom stays between 1 and 3 and never grows beyond what fits from the clamped position; in
  // the example room is (1920 - 1100 - 20) / 800 = 1, so any zoom becomes 1.
  const double zoom = std::clamp(Zoom, 1.0, std::max(1.0, std::min(3.0, room)));
  const QSize client(static_cast<int>(std::lround(picture_.width() * zoom)) + extra,
                     static_cast<int>(std::lround(picture_.height() * zoom)) + extra);
  // The largest client size whose frame still fits in the free screen area; it caps both size
  // limits.
  const QSize most = avail.size() - frame + QSize(extra, extra);
  setMinimumSize((picture_ + QSize(extra, extra)).boundedTo(most));
  setMaximumSize((picture_ * 3 + QSize(extra, extra)).boundedTo(most).expandedTo(minimumSize()));
  // Recorded so the resizeEvent raised by this resize does not report a new scale.
  placed_ = client - QSize(extra, extra);
  adjusting_ = true;
  resize(client);
  move(left, top);
  adjusting_ = false;
  // The geometry KeepAspect compares later resizes against.
  before_ = geometry();
  dirty_ = true;
}

QRect TVirtualScreen::KeepAspect(const QRect& Before, const QRect& Requested, QSize Picture) {
  const int extra = 2 * kBevel;
  if (Picture.isEmpty()) return Requested;
  const double w = std::max(1, Requested.width() - extra);
  const double h = std::max(1, Requested.height() - extra);
  // The scale is the geometric mean of the two stretches: a 400 × 300 picture dragged to 800 × 300
  // inside gives k = √(2 × 1) ≈ 1.414 and 566 × 424.
  const double k = std::sqrt(w / Picture.width() * (h / Picture.height()));
  const QSize size(static_cast<int>(std::lround(Picture.width() * k)) + extra,
                   static_cast<int>(std::lround(Picture.height() * k)) + extra);
  QRect r(Requested.topLeft(), size);
  // Only the left, the top and the top-left edge move what they drag; every
  // other drag moves the right or bottom edge.
  const bool sameLeft = Requested.left() == Before.left();
  const bool sameTop = Requested.top() == Before.top();
  const bool sameRight = Requested.right() == Before.right();
  const bool sameBottom = Requested.bottom() == Before.bottom();
  const bool left = !sameLeft && sameRight && sameTop && sameBottom;
  const bool top = !sameTop && sameBottom && sameLeft && sameRight;
  const bool topLeft = !sameLeft && sameRight && !sameTop && sameBottom;
  if (left || topLeft) r.moveRight(Before.right());
  if (top || topLeft) r.moveBottom(Before.bottom());
  return r;
}

void TVirtualScreen::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  // Only user resizes are corrected; the setGeometry below runs with adjusting_ set, so its own
  // resize event skips this step.
  if (!adjusting_ && before_.isValid() && geometry() != before_) {
    const QRect want = KeepAspect(before_, geometry(), picture_);
    if (want != geometry()) {
      adjusting_ = true;
      setGeometry(want);
      adjusting_ = false;
    }
  }
  const QSize inner = size() - QSize(2 * kBevel, 2 * kBevel);
  if (!adjusting_ && inner != placed_ && isVisible()) {
    placed_ = inner;
    // The scale in thousandths: an inner width of 600 for a 400-px picture is reported as 1500.
    emit OnScreenScaleChanged(
        static_cast<int>(std::lround(inner.width() * 1000.0 / picture_.width())));
  }
  before_ = geometry();
  // A visible window asks at once for a frame at the new size.
  if (isVisible()) Tick();
}

void TVirtualScreen::SetLocator(int32_t Ms) {
  // No Tick here; the running timer picks up the new time.
  locator_ = Ms;
}

// Switches from the show at the locator time to one slide of the store until SetShowMode.
void TVirtualScreen::SetSingleSlide(int Tray, int Position) {
  singleSlide_ = true;
  singleTray_ = Tray;
  singlePosition_ = Position;
  dirty_ = true;
  Tick();
}

void TVirtualScreen::SetShowMode() {
  singleSlide_ = false;
  dirty_ = true;
  Tick();
}

void TVirtualScreen::Tick() {
  // The list is built here, on the thread that edits the show, so the worker
  // never reads slides or events that are being changed; a still show costs
  // only this and the comparison.
  TScreenRequest r;
  if (singleSlide_)
    BuildSingleSlideList(show_.Dias(), singleTray_, singlePosition_, r.List);
  else
    BuildVisibleList(show_, locator_, sourceBitmaps_, r.List);
  r.Window = PictureRect().size();
  r.Full = fullScreen_ ? fullScreen_->PictureRect().size() : QSize();
  r.Time = locator_;
  // Nothing is sent when the list, both target sizes and the dirty flag are as at the last
  // request.
  if (!dirty_ && r.List.SameAs(sent_) && r.Window == sentWindow_ && r.Full == sentFull_) return;
  dirty_ = false;
  sent_ = r.List;
  sentWindow_ = r.Window;
  sentFull_ = r.Full;
  renderer_->Request(r);
}

void TVirtualScreen::TakeFrame(const QImage& Mixed, const QImage& Window, const QImage& Full,
                               int32_t Time) {
  // The mixed picture is kept so a newly opened full-screen view has something to show at once.
  mixed_ = Mixed;
  frame_ = Window;
  frameTime_ = Time;
  panel_->update();
  if (fullScreen_ && !Full.isNull()) fullScreen_->SetFrame(Full);
}

// Waits until the renderer is idle and then delivers its queued FrameReady calls to this window,
// so the latest frame is taken before returning.
void TVirtualScreen::WaitForFrame() {
  renderer_->WaitIdle();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QMenu* TVirtualScreen::MakePopup(QWidget* Parent) {
  auto* menu = new QMenu(Parent);
  menu->setObjectName(QStringLiteral("VirtualScreenPopup"));
  menu->setToolTipsVisible(true);
  QAction* designer = menu->addAction(GetText(kTextDesigner));
  designer->setObjectName(QStringLiteral("ScreenDesignerItem"));
  designer->setToolTip(QStringLiteral("Größe der Leinwand und Lage der Bildflächen festlegen"));
  // The item follows the enabled state of the designer action, and is disabled when there is none.
  designer->setEnabled(designerAction_ && designerAction_->isEnabled());
  connect(designer, &QAction::triggered, this, [this] {
    if (designerAction_) designerAction_->trigger();
  });
  QMenu* screens = menu->addMenu(QStringLiteral("Vollbild auf Bildschirm …"));
  screens->setObjectName(QStringLiteral("FullScreenMenu"));
  screens->setToolTipsVisible(true);
  screens->menuAction()->setToolTip(
      QStringLiteral("Das Bild ohne Rahmen auf einem ganzen Bildschirm zeigen"));
  const QList<QScreen*> all = QGuiApplication::screens();
  for (int i = 0; i < all.size(); ++i) {
    QScreen* s = all[i];
    const QRect g = s->geometry();
    QAction* a = screens->addAction(QStringLiteral("%1: %2 (%3 × %4)")
                                        .arg(i + 1)
                                        .arg(s->name())
                                        .arg(g.width())
                                        .arg(g.height()));
    a->setToolTip(
        QStringLiteral("Vollbild auf diesem Bildschirm; Esc oder Doppelklick beendet es"));
    // QPointer makes the item do nothing if its screen is gone before the click.
    connect(a, &QAction::triggered, this, [this, s = QPointer<QScreen>(s)] {
      if (s) ShowFullScreen(s);
    });
  }
  screens->setEnabled(!all.isEmpty());
  return menu;
}

void TVirtualScreen::ShowFullScreen(QScreen* Screen) {
  if (!Screen) return;
  // Any earlier full-screen view is replaced, and disconnected first so its destroyed handler does
  // not run.
  if (fullScreen_) {
    fullScreen_->disconnect(this);
    delete fullScreen_;
  }
  fullScreen_ = new TFullScreenPreview(Screen, picture_, this);
  connect(fullScreen_, &TFullScreenPreview::OnKeyPressed, this, &TVirtualScreen::OnKeyPressed);
  // Told while the view is half gone: only the flag, not the pointer.
  fullOpen_ = true;
  connect(fullScreen_, &QObject::destroyed, this, [this] {
    fullOpen_ = false;
    UpdateTimer();
  });
  fullScreen_->showFullScreen();
  fullScreen_->raise();
  fullScreen_->activateWindow();
  // The last mixed picture fills the view until a frame at its own size arrives; dirty_ makes sure
  // that frame is requested.
  if (!frame_.isNull()) fullScreen_->SetFrame(mixed_);
  dirty_ = true;
  UpdateTimer();
  Tick();
}

void TVirtualScreen::UpdateTimer() {
  // The timer runs while either the window or the full-screen view is visible.
  if (isVisible() || fullOpen_)
    timer_.start();
  else
    timer_.stop();
}

void TVirtualScreen::keyPressEvent(QKeyEvent* E) {
  // Keys are passed on to the owner, just as the full-screen view's keys are.
  emit OnKeyPressed(E);
}

void TVirtualScreen::showEvent(QShowEvent* E) {
  QWidget::showEvent(E);
  // A fresh reference geometry for KeepAspect, and a new request at once.
  before_ = geometry();
  dirty_ = true;
  UpdateTimer();
  Tick();
}

void TVirtualScreen::hideEvent(QHideEvent* E) {
  QWidget::hideEvent(E);
  UpdateTimer();
}

void TVirtualScreen::contextMenuEvent(QContextMenuEvent* E) {
  QMenu* menu = MakePopup(this);
  // The menu deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(E->globalPos());
}

}  // namespace kadrin
