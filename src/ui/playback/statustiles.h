#pragma once
// The small tiles of the controller status window: one per projector, aux
// relay and dimmer channel. They only show the wanted state the owner pushes
// into them; the user moves them around their panel with the left button.
//
// Each tile paints from a picture of its own size at the screen's pixel
// ratio, redrawn only when a value that shows differs from the last one.

#include <QImage>
#include <QWidget>
#include <cstdint>

namespace kadrin {

class TStatusTile : public QWidget {
  Q_OBJECT

 public:
  // Grid steps of a drag (at least 1).
  int GridX() const { return gridX_; }
  int GridY() const { return gridY_; }
  void SetGrid(int X, int Y);
  // 0-based channel; its letter is part of the picture.
  int Nr() const { return nr_; }
  void SetNr(int V);
  bool Dragging() const { return dragging_; }

 protected:
  TStatusTile(QSize Size, QWidget* parent);
  // Draws the whole tile in logical pixels.
  virtual void Render(QPainter& P) const = 0;
  // The picture is out of date: rebuild it and repaint.
  void Redraw();

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int gridX_ = 1, gridY_ = 1;
  int nr_ = 0;
  bool dragging_ = false;
  QPoint grab_;  // where the tile was taken, in its own coordinates
  QImage buffer_;
  bool bufferValid_ = false;
};

// 72 × 36: letter, tray position, lamp bar and snap marks.
class TProjektor : public TStatusTile {
  Q_OBJECT

 public:
  static constexpr int kWidth = 72, kHeight = 36;
  explicit TProjektor(QWidget* parent = nullptr);

  int Pos() const { return pos_; }
  void SetPos(int V);
  int Hell() const { return hell_; }  // 0..1000
  void SetHell(int V);
  bool Snap() const { return snap_; }
  void SetSnap(bool V);

  // How far the lamp bar's top lies below its full height: 0 (full) .. 12 (dark).
  static int BarOffset(int Hell);

 protected:
  void Render(QPainter& P) const override;

 private:
  int pos_ = 0;
  int hell_ = 0;
  bool snap_ = false;
};

// 28 × 36: relay letter and an on or off picture.
class TRelais : public TStatusTile {
  Q_OBJECT

 public:
  static constexpr int kWidth = 28, kHeight = 36;
  explicit TRelais(QWidget* parent = nullptr);

  bool State() const { return state_; }
  void SetState(bool V);

  // Relays 0..11 are called A, B, C, E, F, G, I, J, K, M, N, O.
  static QChar Letter(int Nr);

 protected:
  void Render(QPainter& P) const override;

 private:
  bool state_ = false;
};

// 28 × 36: channel name and output voltage with one decimal.
class TDimmer : public TStatusTile {
  Q_OBJECT

 public:
  static constexpr int kWidth = 28, kHeight = 36;
  explicit TDimmer(QWidget* parent = nullptr);

  int Volt() const { return volt_; }  // units of 10 mV, 0..1000
  void SetVolt(int V);

  // "5.2" for 523.
  static QString VoltText(int Volt);

 protected:
  void Render(QPainter& P) const override;

 private:
  int volt_ = 0;
};

}  // namespace kadrin
