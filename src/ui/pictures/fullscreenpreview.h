#pragma once
// The virtual screen's picture alone on a whole monitor, without a frame:
// for judging a show on a large display or a projector. The picture keeps
// the screen's proportions; the rest of the monitor stays black. Esc or a
// double click ends it, and so does the monitor going away.

#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace kadrin {

class TFullScreenPreview : public QWidget {
  Q_OBJECT

 public:
  // Picture: the proportions of the virtual screen's picture.
  TFullScreenPreview(QScreen* Screen, QSize Picture, QWidget* parent = nullptr);

  QScreen* TargetScreen() const { return screen_; }
  // Where the picture stands: as large as fits, centred.
  QRect PictureRect() const;
  static QRect FitInto(const QRect& Area, QSize Picture);
  void SetPictureSize(QSize Picture);
  // A finished frame at PictureRect's size (another size is stretched until
  // the next one comes).
  void SetFrame(const QImage& Frame);
  const QImage& Frame() const { return frame_; }

 signals:
  // Every other key, for the main window's keyboard handling.
  void OnKeyPressed(QKeyEvent* E);

 protected:
  void paintEvent(QPaintEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;

 private:
  QPointer<QScreen> screen_;
  QSize picture_;
  QImage frame_;
};

}  // namespace kadrin
