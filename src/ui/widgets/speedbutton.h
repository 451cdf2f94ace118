#pragma once
// A flat speed button: raised when up, sunken and in its down colour when
// down. A toggle (its own group with all-up allowed) is a checkable button.

#include <QAbstractButton>
#include <QColor>

namespace kadrin {

class TSpeedButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TSpeedButton(QWidget* parent = nullptr);

  int Tag() const { return tag_; }
  void SetTag(int V) { tag_ = V; }
  QColor CaptionColor() const { return captionColor_; }
  void SetCaptionColor(const QColor& C);
  QColor DownColor() const { return downColor_; }
  void SetDownColor(const QColor& C);
  // Toggle: each click changes the state (a group of its own with all-up allowed).
  void SetToggle(bool V) { setCheckable(V); }
  bool Down() const { return isChecked() || isDown(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int tag_ = 0;
  QColor captionColor_ = Qt::black;
  QColor downColor_;
};

}  // namespace kadrin
